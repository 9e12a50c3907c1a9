// JsonParser: JSON text to PropertyTree.
//
// An object becomes a tree whose leaves are its scalar members and whose child trees are its
// object and array members, each kind in the order of the text; an array becomes a tree with
// sequential layout whose keys are the element indices "0", "1", ... in text order. Scalars
// become JsonProperty leaves holding the value's text (strings with their escapes resolved)
// and its JsonObjectType. An unquoted value that is not true, false, null or a JSON number is
// kept as a string and logged.
//
// Safe from any thread; the result belongs to the caller.
#pragma once

#include <memory>
#include <string_view>

#include "framework/core/property_tree.h"

namespace Pellago {

class JsonParser {
 public:
  // The tree of `json`: an empty object tree for empty text (or only white space), null when
  // the text holds a single scalar rather than an object or an array. Throws
  // InvalidJsonFormatException for malformed text, for a key repeated within one object
  // (with the property tree's duplicate-key message, whatever the kinds of the values), for
  // nesting deeper than kJsonMaxNestingDepth and for a text longer than kJsonMaxTextBytes.
  static PropertyTree::TreePtr ParseJsonToPropertyTree(std::string_view json);
  // The same for json[start, end).
  static PropertyTree::TreePtr ParseJsonToPropertyTree(std::string_view json, std::size_t start, std::size_t end);

  // Containers are gone: throws NotSupportedException.
  [[noreturn]] static void ParseJsonToContainer(std::string_view json);
};

}  // namespace Pellago
