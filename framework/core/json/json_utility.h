// JsonUtility: field selection for the object reader and writer, and small text helpers.
//
// A class's serialisable fields are its own instance fields in declaration order, then
// those of its base class, and so on up the chain. Constants and callbacks are never
// serialised. A public field is kept unless it is declared DontSerializeToJson, or carries
// the runtime's not-serialised mark without SerializeToJson; a non-public field is kept only
// when it carries the engine's serialise-field mark or SerializeToJson, and not
// DontSerializeToJson.
//
// Safe from any thread once type registration is done.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "base/type_registry.h"

namespace Pellago::Utility {

class JsonUtility {
 public:
  // The serialisable fields of `type` (see above), leaving out fields that carry any of the
  // declaration types in `ignoreFieldAttributesTypes`.
  static std::vector<const base::FieldInfo*> GetSerializableFields(
      const base::ClassInfo& type, std::span<const std::type_index> ignoreFieldAttributesTypes = {});

  // Whether `val` is a JSON number: an optional minus, an integer part (0 or digits not
  // starting with 0), an optional fraction of '.' and digits, an optional exponent of 'e' or
  // 'E' with an optional sign and digits.
  static bool IsValidJsonNumber(std::string_view val);

  // Compact JSON text laid out for reading: a line break and one more tab after '{' and '[',
  // a line break at one tab less before '}' and ']', a line break after ',', a space after
  // ':'; quoted strings are copied unchanged.
  static std::string PrettyPrintJson(std::string_view str);
};

}  // namespace Pellago::Utility
