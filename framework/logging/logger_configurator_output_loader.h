// LoggerConfiguratorOutputLoader: the loader that every build contains; it supplies the
// framework's logger configuration node.
//
// All instances share one node (Node / SetNode). The node is the logger's for the rest of
// the process once it is there: the framework installs a node source (SetNodeSource, its
// configuration loader) when the host program wires it up, and the first Load() (the
// logger's first use) takes the node from it, so the node filters from the first line on,
// before the framework starts and after it stops. Without a source, or while the source has
// nothing yet (no engine, not on the main thread), there is no node and Load() returns null
// until the framework's start hands one over with SetNode. Load() also returns null inside
// the authoring tool (BuildKind::Editor). After a Load(), the instance follows the node: when
// the node's owner raises UpdatedExternally the loader raises
// LoggerOutputConfigChangedFrom(node, node), so that the logger removes and re-adds it with
// its new content; when SetNode replaces the node, it raises (newNode, oldNode).
//
// Threads: every function may be called from any thread; the change events are raised on
// the thread that caused them, with no lock held. Destroy a loader only while no other
// thread calls SetNode.
#pragma once

#include <functional>
#include <memory>

#include "framework/logging/logger_configurator_config_node.h"
#include "framework/logging/logger_output_config_loader.h"

namespace Pellago::FilteredLoggerConfigurator {

class LoggerConfiguratorOutputLoader : public FilteredLogger::ILoggerOutputConfigLoader {
 public:
  LoggerConfiguratorOutputLoader();
  ~LoggerConfiguratorOutputLoader() override;
  LoggerConfiguratorOutputLoader(const LoggerConfiguratorOutputLoader&) = delete;
  LoggerConfiguratorOutputLoader& operator=(const LoggerConfiguratorOutputLoader&) = delete;

  std::shared_ptr<FilteredLogger::ILoggerOutputConfig> Load() override;
  // The node's autogenerateCategories for the running build kind; false without a node.
  bool AutogenerateCategories() const override;

  // The node shared by all loaders, or null.
  static std::shared_ptr<LoggerConfiguratorConfigNode> Node();
  // Replaces the shared node (null removes it); every loader that has loaded follows the
  // new node and raises LoggerOutputConfigChangedFrom(newNode, oldNode).
  static void SetNode(std::shared_ptr<LoggerConfiguratorConfigNode> node);

  // Where a loader takes the node from while there is none; it may give null (nothing to
  // read yet) and is called without the loaders' lock. When a loader has already loaded
  // nothing, the source is asked at once. An empty source removes it.
  using NodeSource = std::function<std::shared_ptr<LoggerConfiguratorConfigNode>()>;
  static void SetNodeSource(NodeSource source);

 private:
  // Under the loaders' mutex.
  void FollowLocked(const std::shared_ptr<LoggerConfiguratorConfigNode>& node);

  std::shared_ptr<LoggerConfiguratorConfigNode> followed_;
  bool loaded_ = false;
};

}  // namespace Pellago::FilteredLoggerConfigurator
