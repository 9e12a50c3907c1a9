// SerializedConfigNode, in a header named after it; config_node.h tells how it fits with the rest.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "base/event.h"
#include "framework/core/config/config_node.h"
#include "framework/core/google_sheets_cache.h"
#include "framework/core/json/deserialization_callback.h"
#include "framework/core/property_tree.h"

namespace Pellago {

// A node that keeps free-form data: genericData is written to serializedGenericData before
// the node is saved (OnWillSerialize) and parsed back from it when the node is read
// (OnDeserialization). isDirty marks changes not yet written.
class SerializedConfigNode : public ConfigNode {
 public:
  SerializedConfigNode();

  PropertyTree::TreePtr genericData;
  std::string serializedGenericData;
  bool isDirty = false;

  void OnWillSerialize() override;
  void OnDeserialization(const void* sender) override;
};

}  // namespace Pellago
