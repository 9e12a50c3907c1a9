/*
 * Turns JSON text into a property tree by letting a streaming reader drive a sink. The text's
 * length is checked first, then the reader reports containers and leaves to the sink, which passes
 * them to one builder, and the finished root is taken only after a successful read. The builder
 * tracks the open container itself, so calls must arrive in document order with every child closed
 * before its parent goes on.
 */
#include "framework/core/json/json_parser.h"

#include <string>

#include "base/text.h"
#include "framework/core/exceptions.h"
#include "framework/core/json/json_limits.h"
#include "framework/core/json/json_text_reader.h"
#include "framework/core/property_tree_store.h"
#include "framework/logging/log.h"

namespace Pellago {
namespace {

// Builds the tree as the reader goes, all of it in one store sized for the text. Nobody can
// observe a node before the tree is handed out, so building raises no events.
class TreeSink {
 public:
  using Node = PropertyTree*;

  explicit TreeSink(std::size_t textBytes) : builder_(detail::TreeStore::ForText(textBytes), true) {}

  Node Root(bool array) { return builder_.Root(array); }
  // The parent node is ignored, since the builder adds to whichever container is open. Its
  // ArgumentException is rethrown as a format error with the same message and the original
  // attached, so callers see one exception type for bad text.
  Node Child(Node, std::string_view key, bool array) {
    try {
      return builder_.Child(key, array);
    } catch (const ArgumentException& e) {
      throw InvalidJsonFormatException(e.Message(), std::current_exception());
    }
  }
  Node Child(Node, std::uint32_t index, bool array) { return builder_.Child(index, array); }
  void Leaf(Node, std::string_view key, std::string_view value, JsonObjectType type) {
    try {
      builder_.Leaf(key, value, static_cast<std::uint8_t>(type));
    } catch (const ArgumentException& e) {
      throw InvalidJsonFormatException(e.Message(), std::current_exception());
    }
  }
  void Leaf(Node, std::uint32_t index, std::string_view value, JsonObjectType type) {
    builder_.Leaf(index, value, static_cast<std::uint8_t>(type));
  }
  void Close(Node) { builder_.Close(); }

  // Only logs; parsing goes on after it.
  void ImproperValue(std::string_view text) {
    Log::Error(base::Format(
        "The value {0} is not a proper unescaped value in JSON. This will throw exceptions in future updates", text));
  }

  PropertyTree::TreePtr TakeRoot() { return builder_.Finish(); }

 private:
  detail::TreeBuilder builder_;
};

}  // namespace

PropertyTree::TreePtr JsonParser::ParseJsonToPropertyTree(std::string_view json) {
  // Must come before the sink is made, because the store is sized from this length.
  if (json.size() > kJsonMaxTextBytes) {
    throw InvalidJsonFormatException(base::Format("The JSON text is {0} bytes long; more than {1} are refused",
                                                  json.size(), kJsonMaxTextBytes));
  }
  TreeSink sink(json.size());
  detail::JsonTextReader<TreeSink> reader(json, sink);
  if (!reader.Read()) return nullptr;
  return sink.TakeRoot();
}

PropertyTree::TreePtr JsonParser::ParseJsonToPropertyTree(std::string_view json, std::size_t start, std::size_t end) {
  // Clamping in this order keeps substr in range and the subtraction from wrapping. With 10 bytes,
  // start 12 and end 20 both become 10; start 5 and end 3 become 5 and 5. Either way the range is
  // empty.
  if (start > json.size()) start = json.size();
  if (end > json.size()) end = json.size();
  if (end < start) end = start;
  return ParseJsonToPropertyTree(json.substr(start, end - start));
}

void JsonParser::ParseJsonToContainer(std::string_view) {
  throw NotSupportedException("This operation is no longer supported, due to Container being removed");
}

}  // namespace Pellago
