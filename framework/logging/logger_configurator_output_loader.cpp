/*
 * Keeps one configuration node for all loaders in the process and tells loggers when it changes.
 * The node arrives through SetNode, or is pulled from the installed source by Load() or
 * SetNodeSource; both routes end in SetNode, which swaps it under the mutex and raises events
 * after unlocking. A loader takes part in this only once its Load() has got past the authoring
 * tool check.
 */
#include "framework/logging/logger_configurator_output_loader.h"

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

namespace Pellago::FilteredLoggerConfigurator {
namespace {

struct Shared {
  std::mutex mutex;
  std::shared_ptr<LoggerConfiguratorConfigNode> node;
  std::shared_ptr<const LoggerConfiguratorOutputLoader::NodeSource> source;
  std::vector<LoggerConfiguratorOutputLoader*> loaders;
};

// The node from the installed source, when there is a source and no node yet. The source
// reads the configuration, which may log and so reach a loader again: it runs unlocked.
std::shared_ptr<LoggerConfiguratorConfigNode> FromSource(Shared& shared) {
  std::shared_ptr<const LoggerConfiguratorOutputLoader::NodeSource> source;
  {
    std::lock_guard lock(shared.mutex);
    if (shared.node || !shared.source) return nullptr;
    // The copied shared_ptr keeps the function alive during the unlocked call, even if
    // SetNodeSource replaces it meanwhile.
    source = shared.source;
  }
  return (*source)();
}

// Never destroyed: loaders owned by the facade's logger live until the process ends.
Shared& State() {
  static Shared* shared = new Shared;
  return *shared;
}

}  // namespace

LoggerConfiguratorOutputLoader::LoggerConfiguratorOutputLoader() {
  Shared& shared = State();
  std::lock_guard lock(shared.mutex);
  shared.loaders.push_back(this);
}

LoggerConfiguratorOutputLoader::~LoggerConfiguratorOutputLoader() {
  Shared& shared = State();
  std::lock_guard lock(shared.mutex);
  // Leaves the list first, so that SetNode no longer reaches this loader. The handler captures
  // this, so it must be unsubscribed before the loader is gone.
  std::erase(shared.loaders, this);
  FollowLocked(nullptr);
}

void LoggerConfiguratorOutputLoader::FollowLocked(const std::shared_ptr<LoggerConfiguratorConfigNode>& node) {
  if (followed_ == node) return;
  if (followed_) followed_->UpdatedExternally.UnsubscribeAll(this);
  followed_ = node;
  if (!followed_) return;
  // The handler is stored in the node's own event: a strong pointer here would make the node own
  // itself and never be freed.
  std::weak_ptr<LoggerConfiguratorConfigNode> weak = followed_;
  followed_->UpdatedExternally.Subscribe(this, [this, weak] {
    if (std::shared_ptr<LoggerConfiguratorConfigNode> updated = weak.lock()) {
      LoggerOutputConfigChangedFrom.Raise(updated, updated);
    }
  });
}

std::shared_ptr<FilteredLogger::ILoggerOutputConfig> LoggerConfiguratorOutputLoader::Load() {
  if (CurrentBuildKind() == BuildKind::Editor) return nullptr;
  Shared& shared = State();
  // Loggers that loaded nothing before follow the node as well.
  if (std::shared_ptr<LoggerConfiguratorConfigNode> fromSource = FromSource(shared)) SetNode(std::move(fromSource));
  std::lock_guard lock(shared.mutex);
  // Set only after SetNode above, so that call raises no event for this loader's first node; its
  // logger gets the node through the return value.
  loaded_ = true;
  FollowLocked(shared.node);
  return shared.node;
}

bool LoggerConfiguratorOutputLoader::AutogenerateCategories() const {
  std::shared_ptr<LoggerConfiguratorConfigNode> node = Node();
  return node ? node->CurrentBuildSettings().autogenerateCategories : false;
}

std::shared_ptr<LoggerConfiguratorConfigNode> LoggerConfiguratorOutputLoader::Node() {
  Shared& shared = State();
  std::lock_guard lock(shared.mutex);
  return shared.node;
}

void LoggerConfiguratorOutputLoader::SetNode(std::shared_ptr<LoggerConfiguratorConfigNode> node) {
  Shared& shared = State();
  std::shared_ptr<LoggerConfiguratorConfigNode> old;
  std::vector<LoggerConfiguratorOutputLoader*> following;
  {
    std::lock_guard lock(shared.mutex);
    if (shared.node == node) return;
    old = std::exchange(shared.node, node);
    for (LoggerConfiguratorOutputLoader* loader : shared.loaders) {
      if (!loader->loaded_) continue;
      loader->FollowLocked(node);
      following.push_back(loader);
    }
  }
  // Raised after unlocking: a handler may ask AutogenerateCategories(), which locks the same
  // non-recursive mutex through Node() and would deadlock.
  for (LoggerConfiguratorOutputLoader* loader : following) loader->LoggerOutputConfigChangedFrom.Raise(node, old);
}

void LoggerConfiguratorOutputLoader::SetNodeSource(NodeSource source) {
  Shared& shared = State();
  bool loadNow = false;
  {
    std::lock_guard lock(shared.mutex);
    // An empty std::function becomes a null pointer, which is what FromSource tests; calling an
    // empty one would throw.
    shared.source = source ? std::make_shared<const NodeSource>(std::move(source)) : nullptr;
    // A logger that already exists loaded nothing: it gets the node now.
    loadNow = shared.source && !shared.node &&
              std::any_of(shared.loaders.begin(), shared.loaders.end(), [](auto* l) { return l->loaded_; });
  }
  if (!loadNow) return;
  if (std::shared_ptr<LoggerConfiguratorConfigNode> node = FromSource(shared)) SetNode(std::move(node));
}

}  // namespace Pellago::FilteredLoggerConfigurator
