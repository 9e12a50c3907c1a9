// LoggerConfiguratorOutputLoader: the loader that every build contains; it supplies the
// framework's logger configuration node.
//
// All instances share one node (Node / SetNode). Until the framework's configuration hands
// one over, there is none and Load() returns null. Load() also returns null inside the
// authoring tool (BuildKind::Editor). After a Load(), the instance follows the node: when
// the node's owner raises UpdatedExternally the loader raises
// LoggerOutputConfigChangedFrom(node, node), so that the logger removes and re-adds it with
// its new content; when SetNode replaces the node, it raises (newNode, oldNode).
//
// Threads: every function may be called from any thread; the change events are raised on
// the thread that caused them, with no lock held. Destroy a loader only while no other
// thread calls SetNode.
#pragma once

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

 private:
  // Under the loaders' mutex.
  void FollowLocked(const std::shared_ptr<LoggerConfiguratorConfigNode>& node);

  std::shared_ptr<LoggerConfiguratorConfigNode> followed_;
  bool loaded_ = false;
};

}  // namespace Pellago::FilteredLoggerConfigurator
