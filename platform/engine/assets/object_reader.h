// ObjectReader: fills registered objects from the JSON of content files, field by field,
// through the type registry's descriptions. Internal to the content loaders (assets.cpp,
// object_tree.cpp); other code loads content through Assets and SceneFiles.
//
// Value forms, by the member's kind:
//   scalars          JSON booleans, numbers and texts as the registry converts them
//                    (enumerations by member name or number)
//   by-value object  {"field": value, ...}, or an array of the fields in declaration order
//                    ([1, 1, 1, 1] for a colour)
//   list, array      a JSON array; optional: null or the value; dictionary: a JSON object
//   shared pointer   a resource path (loaded through Assets, shared), an inline object
//                    {"type": "...", "fields": {...}} (owned by the member), or null
//   Ref<T>           a resource path (a template, or the template root's T component), or
//                    {"object": "Root/Child/...", "component": "<class>"} naming an object
//                    of the same file (scenes and templates only)
// A value that does not fit leaves the member unchanged and logs a warning naming the file
// and the field.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/type_desc.h"
#include "base/type_registry.h"

namespace engine {
class Object;
}

namespace engine::detail {

// Finds the objects that {"object": ..., "component": ...} references name.
class ReferenceResolver {
 public:
  virtual ~ReferenceResolver() = default;
  // The named object, or nullptr with `error` saying why.
  virtual Object* Resolve(const nlohmann::json& reference, std::string& error) = 0;
};

struct ReadContext {
  std::string source;                     // the file, for messages
  ReferenceResolver* resolver = nullptr;  // none in data assets
};

// Fills the fields of `object` (of class `classInfo`, see type_registry.h on object
// pointers) named in the JSON object `fields`. Unknown names are warned about and skipped.
void ReadFields(const nlohmann::json& fields, void* object, const base::ClassInfo& classInfo, ReadContext& context);

// Reads one value into `member` (of type `type`); `where` names it in messages. False, and
// a warning logged, when the value does not fit.
bool ReadValue(const nlohmann::json& value, void* member, const base::TypeDesc& type, ReadContext& context,
               const std::string& where);

// Warns "<source>: <message>" in the engine log.
void ContentWarning(const ReadContext& context, std::string_view message);

// Limits of a content document, far above any authored file (the game scene nests 13
// levels and is a few kilobytes).
inline constexpr int kMaxContentNesting = 256;
inline constexpr std::uintmax_t kMaxContentFileBytes = 64u << 20;

// The parsed JSON document of the content file at `path` (a .json file); nullopt when
// there is no such file (silent), or it does not parse, is larger than
// kMaxContentFileBytes or nests objects and arrays deeper than kMaxContentNesting (each
// warned about, with the file).
std::optional<nlohmann::json> ReadContentJson(std::string_view path);

// The name of the asset at a resource path: its last segment ("Items/Hair/HairLong" is
// "HairLong").
std::string AssetName(std::string_view path);

}  // namespace engine::detail
