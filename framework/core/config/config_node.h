// Settings objects of the framework's services.
//
// ConfigNode is the base of a service's settings object: the JSON reader fills a node from
// the configuration document's subtree under the node's Key() (Config reads it), and the
// node's owner raises UpdatedExternally (OnContentExternallyUpdated) after changing its
// content, so that whoever follows the node re-reads it. JsonConfigNode is the same
// contract for plain settings objects whose key is their own type name;
// SerializedConfigNode keeps free-form data as a PropertyTree. IVersionedConfigNode is the
// hook for tools that migrate stored values; nothing at run time calls it.
//
// Register a node class with Base<ConfigNode>() (or Base<JsonConfigNode>(), ...) and its
// fields; the base's fields (useThisConfig, isUpToDateWithConfig, googleSheetsCache) follow
// the node's own. ConfigNode registers IDeserializationCallback, so a node hears
// OnDeserialization once the reader has set its fields.
//
// Nodes here are plain objects owned through shared pointers, not engine assets: the host
// engine has no asset database, so there is nothing to hide from it or keep it from saving.
//
// Threads: main thread, like the configuration.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "base/event.h"
#include "framework/core/google_sheets_cache.h"
#include "framework/core/json/deserialization_callback.h"
#include "framework/core/property_tree.h"
#include "framework/core/config/i_versioned_config_node.h"
#include "framework/core/config/json_config_node.h"

namespace Pellago {

class ConfigNode : public IDeserializationCallback {
 public:
  ConfigNode() = default;
  ~ConfigNode() override = default;
  ConfigNode(const ConfigNode&) = delete;
  ConfigNode& operator=(const ConfigNode&) = delete;

  bool useThisConfig = false;
  bool isUpToDateWithConfig = false;
  GoogleSheetsCache googleSheetsCache;

  // Raised when the node's owner says that the node's content changed.
  base::Event<> UpdatedExternally;

  // The configuration key (a '/'-separated path) of this node.
  virtual std::string Key() const = 0;
  virtual bool SupportsCache() const { return false; }
  virtual bool SupportsGoogleSheets() const { return false; }

  // Following UpdatedExternally; a node may route the subscription elsewhere.
  virtual base::Subscription SubscribeUpdatedExternally(std::function<void()> handler) {
    return UpdatedExternally.Subscribe(std::move(handler));
  }
  virtual void UnsubscribeUpdatedExternally(base::Subscription subscription) {
    UpdatedExternally.Unsubscribe(subscription);
  }
  // Hearing of changes of the container that holds the node: plain nodes have none, so
  // subscribing has no effect.
  virtual base::Subscription SubscribeContainerUpdated(std::function<void()> /*handler*/) { return {}; }
  virtual void UnsubscribeContainerUpdated(base::Subscription /*subscription*/) {}

  // Before the node is written out.
  virtual void OnWillSerialize() {}
  // After the JSON reader has set the node's fields; `sender` is the PropertyTree read.
  void OnDeserialization(const void* /*sender*/) override {}
  virtual bool IsValid() const { return true; }
  virtual bool Validate() { return true; }
  virtual void OnOwnerContainerUpdated() {}
  // The owner's way of saying that the content changed: raises UpdatedExternally.
  virtual void OnContentExternallyUpdated() { UpdatedExternally.Raise(); }
  virtual bool WantsExternalUpdates() const { return false; }

  // How a service reports that its node is missing or incomplete before it returns without
  // starting: "'<node>' is not set up. This is required for <service> to work."
  static constexpr std::string_view NotSetUpFormat = "'{0}' is not set up. This is required for {1} to work.";
  static void LogNotSetUp(std::string_view nodeName, std::string_view serviceName);
};

}  // namespace Pellago

// Declared in headers of their own, after what they build on here.
#include "framework/core/config/serialized_config_node.h"
