/*
 * Joins the JSON parser, serializer, tree writer and deserializer behind static calls that share
 * no state. Writing builds compact text in a local string and passes it through Finish; reading
 * parses text to a tree, then builds an object from that tree. Malformed text throws out of the
 * parse step, before any object is made.
 */
#include "framework/core/json/json.h"

#include "framework/logging/log.h"
#include "framework/core/json/json_parser.h"
#include "framework/core/json/json_text.h"
#include "framework/core/json/json_tree_writer.h"
#include "framework/core/json/json_utility.h"

namespace Pellago {

std::string Json::Finish(std::string text, bool prettyPrint) {
  // Pretty printing is a second pass over finished compact text; otherwise the string is moved
  // out.
  return prettyPrint ? Utility::JsonUtility::PrettyPrintJson(text) : std::move(text);
}

void Json::LogCantDeserialize() { Log::Error("Can't deserialize as object"); }

std::string Json::SerializeToString(const void* value, const base::TypeDesc& type, bool prettyPrint) {
  std::string text;
  JsonSerializer::Serialize(text, value, type);
  return Finish(std::move(text), prettyPrint);
}

std::string Json::SerializeToString(base::ObjectRef value, bool prettyPrint) {
  std::string text;
  // False leaves out the concrete type name, which the template overload requests only for
  // abstract types.
  JsonSerializer::SerializeClass(text, value, false);
  return Finish(std::move(text), prettyPrint);
}

PropertyTree::TreePtr Json::GetPropertyTreeFromJson(std::string_view input) {
  return JsonParser::ParseJsonToPropertyTree(input);
}

std::string Json::GetJsonFromPropertyTree(const PropertyTree& propertyTree, bool prettyPrint) {
  std::string text;
  detail::AppendPropertyTree(text, propertyTree);
  return Finish(std::move(text), prettyPrint);
}

std::string Json::GetJsonFromPropertyTree(const PropertyTree::TreePtr& propertyTree, bool prettyPrint) {
  // Guards the dereference below.
  if (!propertyTree) return "null";
  return GetJsonFromPropertyTree(*propertyTree, prettyPrint);
}

base::SharedObject Json::DeserializeFromPropertyTree(const base::ClassInfo* type, const PropertyTree::TreePtr& propertyTree) {
  return JsonDeserializer::DeserializeFromPropertyTree(type, propertyTree);
}

base::SharedObject Json::DeserializeFromString(const base::ClassInfo* type, std::string_view input) {
  PropertyTree::TreePtr tree = GetPropertyTreeFromJson(input);
  // Text such as 42 gives no tree and stops here; empty text gives an empty tree and goes on.
  if (!tree) {
    LogCantDeserialize();
    return {};
  }
  return DeserializeFromPropertyTree(type, tree);
}

// Adds no escapes: a quote inside `val` stays bare.
std::string Json::Enquote(std::string_view val) {
  std::string out;
  out.reserve(val.size() + 2);
  out.push_back('"');
  out += val;
  out.push_back('"');
  return out;
}

std::string Json::Escape(std::string_view stringToEscape) {
  std::string out;
  detail::AppendEscaped(out, stringToEscape);
  return out;
}

// Has no return value, so the parser call must throw, as [[noreturn]] promises.
PropertyTree::TreePtr Json::GetContainerFromJson(std::string_view input) { JsonParser::ParseJsonToContainer(input); }

}  // namespace Pellago
