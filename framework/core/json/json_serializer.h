// JsonSerializer: objects to compact JSON text, field by field, through the type registry.
//
// What a value becomes:
//   absent (null pointer, empty optional)   null
//   string                                   quoted and escaped
//   enumeration                              its number; with SerializeToJsonAsString its
//                                            member name, quoted
//   boolean, character, number               true/false, the character's code, the invariant
//                                            number text; quoted with SerializeToJsonAsString
//   DateTime                                 quoted "yyyy-MM-ddTHH:mm:ss"
//   PropertyTree                             the tree (leaves first, then child trees)
//   ICustomJsonSerialization                 the tree its Serialize() returns
//   dictionary                               an object keyed by the keys' text; keys must be
//                                            strings, booleans, characters or numbers
//   list, array                              an array
//   registered class                         an object: "core_InstanceType" first when the
//                                            type is encoded, then every serialisable field
//                                            (JsonUtility::GetSerializableFields) under its
//                                            alias or name
// The concrete type is encoded ("Full.Name, Module") when the object's class is declared
// EncodeInstanceTypeToJson, when the field holding it is, or when the declared type of the
// place it is written from (the field, the list or array element, the dictionary value) is
// abstract or an interface, so that the reader can tell which class to create.
//
// Writing never fails: an unsupported dictionary or value, or a value nested deeper than
// kJsonMaxNestingDepth (which is how a cycle of shared objects shows), logs an error and is
// written as null. Everything goes into one text buffer.
//
// Safe from any thread once type registration is done, as long as the objects written are
// not changed meanwhile.
#pragma once

#include <string>
#include <string_view>

#include "base/type_registry.h"

namespace Pellago {

class JsonSerializer {
 public:
  static constexpr std::string_view EncodedTypeKey = "core_InstanceType";
  static constexpr std::string_view EncodedValueKey = "core_InstanceValue";

  // Appends the value at `value`, whose type `type` describes, to `out`: under `key` when it
  // is non-empty (quoted, unless it already contains a double quote), with the JSON
  // declarations of `field` when given.
  static void Serialize(std::string& out, const void* value, const base::TypeDesc& type, std::string_view key = {},
                        const base::FieldInfo* field = nullptr);

  // Appends an object of a registered class (`object` points at it as that class).
  static void SerializeClass(std::string& out, base::ObjectRef object, bool encodeInstanceType);

  // The scalar text of a value (numbers, booleans, characters, dates; "null" for nothing;
  // other values by their text form, escaped), as dictionary keys are written.
  static std::string ObjectValueToString(const void* value, const base::TypeDesc& type);
};

}  // namespace Pellago
