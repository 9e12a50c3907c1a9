// JsonConfigNode, in a header named after it; config_node.h tells how it fits with the rest.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "base/event.h"
#include "framework/core/google_sheets_cache.h"
#include "framework/core/json/deserialization_callback.h"
#include "framework/core/property_tree.h"

namespace Pellago {

// A plain settings object with the UpdatedExternally contract. Its key is its registered
// type name qualified by its module ("Full.Name, Module"), stripped of version, culture and
// public-key parts; the C++ type name when the class is not registered.
class JsonConfigNode {
 public:
  JsonConfigNode() = default;
  virtual ~JsonConfigNode() = default;
  JsonConfigNode(const JsonConfigNode&) = delete;
  JsonConfigNode& operator=(const JsonConfigNode&) = delete;

  base::Event<> UpdatedExternally;

  virtual std::string Key() const;
  virtual void OnContentExternallyUpdated() { UpdatedExternally.Raise(); }
};

}  // namespace Pellago
