// Writing a PropertyTree as compact JSON text.
//
// A node is written as an array when it has sequential layout, else as an object; its
// leaves come first in insertion order, then its child nodes in insertion order (so the
// scalars of an array precede its nested objects and arrays). A leaf is quoted and escaped
// when it is a string (a JsonProperty of type String, or any plain SmartProperty), written
// bare otherwise. The walk keeps its own stack, so a tree of any depth can be written.
#pragma once

#include <string>

#include "framework/core/property_tree.h"

namespace Pellago::detail {

void AppendPropertyTree(std::string& out, const PropertyTree& tree);

}  // namespace Pellago::detail
