#include "framework/core/json/json_parser.h"

#include <string>
#include <vector>

#include "base/text.h"
#include "framework/core/exceptions.h"
#include "framework/logging/log.h"
#include "framework/core/json/json_property.h"
#include "framework/core/json/json_text_reader.h"

namespace Pellago {
namespace {

// Builds the tree as the reader goes. Every node is muted while it is filled (nobody can
// observe a node that is not handed out yet, and a raise costs a lock) and unmuted at the
// end.
class TreeSink {
 public:
  using Node = PropertyTree*;

  TreeSink() { nodes_.reserve(32); }

  ~TreeSink() {
    for (PropertyTree* node : nodes_) node->SetEventsMuted(false);
  }

  Node Root(bool array) {
    root_ = PropertyTree::Create(array);
    return Track(root_.get());
  }

  Node Child(Node parent, std::string_view key, bool array) {
    try {
      return Track(parent->AddPropertyTree(std::string(key), array).get());
    } catch (const ArgumentException& e) {
      throw InvalidJsonFormatException(e.Message(), std::current_exception());
    }
  }

  void Leaf(Node parent, std::string_view key, std::string_view value, JsonObjectType type) {
    try {
      parent->AddProperty(std::string(key), std::make_shared<JsonProperty>(std::string(value), type));
    } catch (const ArgumentException& e) {
      throw InvalidJsonFormatException(e.Message(), std::current_exception());
    }
  }

  void ImproperValue(std::string_view text) {
    Log::Error(base::Format(
        "The value {0} is not a proper unescaped value in JSON. This will throw exceptions in future updates", text));
  }

  PropertyTree::TreePtr TakeRoot() { return std::move(root_); }

 private:
  Node Track(PropertyTree* node) {
    node->SetEventsMuted(true);
    nodes_.push_back(node);
    return node;
  }

  PropertyTree::TreePtr root_;
  std::vector<PropertyTree*> nodes_;
};

}  // namespace

PropertyTree::TreePtr JsonParser::ParseJsonToPropertyTree(std::string_view json) {
  TreeSink sink;
  detail::JsonTextReader<TreeSink> reader(json, sink);
  if (!reader.Read()) return nullptr;
  return sink.TakeRoot();
}

PropertyTree::TreePtr JsonParser::ParseJsonToPropertyTree(std::string_view json, std::size_t start, std::size_t end) {
  if (start > json.size()) start = json.size();
  if (end > json.size()) end = json.size();
  if (end < start) end = start;
  return ParseJsonToPropertyTree(json.substr(start, end - start));
}

void JsonParser::ParseJsonToContainer(std::string_view) {
  throw NotSupportedException("This operation is no longer supported, due to Container being removed");
}

}  // namespace Pellago
