// IVersionedConfigNode, in a header named after it; config_node.h tells how it fits with the rest.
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

// A node whose stored values may need migrating.
class IVersionedConfigNode {
 public:
  virtual ~IVersionedConfigNode() = default;
  // Rewrites outdated values in place; true when something changed.
  virtual bool UpgradeVersion() = 0;
};

}  // namespace Pellago
