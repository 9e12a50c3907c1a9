// JsonDeserializer: PropertyTree to objects, field by field, through the type registry.
//
// A tree is read into a value of a described type:
//   registered class      created with its argumentless constructor (or, when the tree has a
//                         non-empty "core_InstanceType" leaf naming a registered class, that
//                         class, former names included); an ICustomJsonSerialization object is
//                         handed the tree; any other object has every leaf and then every child
//                         tree matched to a field (by name, then by SerializeToJsonAs alias;
//                         unknown keys are ignored) and set from it; fields without a key keep
//                         what the constructor gave them
//   list                  the leaves (parsed as the element type), then the child trees
//   array                 the same, sized to the element count first
//   dictionary            every leaf and then every child tree as an entry, the member name
//                         parsed as the key type
//   shared PropertyTree   the subtree itself
// A leaf holding JSON null or the text "null" sets its field empty (zero, false, empty text,
// no object); only a quoted "null" read into a text field stays that text. Other leaf texts
// are parsed for the field's type (TryParseValueType); a text that does not parse logs
// "Can't parse and match type for field: {0} with value '{1}'" and leaves the field as it
// was. An object implementing IDeserializationCallback hears of it once its fields are set.
//
// One read keeps the serialisable fields of every class it meets, with their name and alias
// lookups, in its DeserializationArgs.
//
// Safe from any thread once type registration is done; the objects made belong to the caller.
#pragma once

#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/type_registry.h"
#include "framework/core/property_tree.h"

namespace Pellago {

// What one read remembers about the classes it meets.
struct DeserializationArgs {
  struct ClassFields {
    std::vector<const base::FieldInfo*> fields;  // JsonUtility::GetSerializableFields
    std::unordered_map<std::string_view, const base::FieldInfo*> byName;
    std::unordered_map<std::string_view, const base::FieldInfo*> byAlias;
  };

  // The class's fields, computed on first use.
  const ClassFields& FieldsOf(const base::ClassInfo& type);

  std::unordered_map<const base::ClassInfo*, ClassFields> fieldCache;
};

class JsonDeserializer {
 public:
  // A new object of `type` (or of the class the tree names) read from `propertyTree`; empty
  // when the class cannot be created. An absent tree or type fails through
  // Exceptions::Throw with "Property tree cannot be null" or "Type cannot be null when
  // deserializing object" (and gives nothing when the policy only logs).
  static base::SharedObject DeserializeFromPropertyTree(const base::ClassInfo* type,
                                                        const PropertyTree::TreePtr& propertyTree);
  static base::SharedObject DeserializeFromPropertyTree(const base::ClassInfo* type,
                                                        const PropertyTree::TreePtr& propertyTree,
                                                        DeserializationArgs& args);

  // Reads `propertyTree` into the existing value at `value` of the described type (a
  // class's fields are set in place). Throws InvalidJsonFormatException for a tree nested
  // deeper than kJsonMaxNestingDepth.
  static void DeserializeInto(void* value, const base::TypeDesc& type, const PropertyTree::TreePtr& propertyTree,
                              DeserializationArgs& args);

  // Reads `propertyTree` into the existing object `object` (of its registered class, which
  // may be more derived than any static type the caller knows): every key of the tree sets
  // its field, fields without a key keep their values. Used to apply a patch to a settings
  // object that is already in use.
  static void DeserializeInto(base::ObjectRef object, const PropertyTree::TreePtr& propertyTree,
                              DeserializationArgs& args);

  // The serialisable field of `type` whose name is `key`, else the one whose alias is.
  static const base::FieldInfo* GetFieldForKey(const base::ClassInfo& type, std::string_view key,
                                               DeserializationArgs& args);

  // `text` read as a value of the scalar `type`: strings as they are; booleans "true" or
  // "false" in any letter case; numbers in the invariant format; a character as a
  // one-character text, else its decimal code; an enumeration as a decimal number or a
  // member's exact name (flag enumerations also "A, B"); DateTime in the invariant forms.
  // Nothing when it does not parse (or `type` is no scalar).
  static std::optional<base::Value> TryParseValueType(const base::TypeDesc& type, std::string_view text);
  // The same for the member `fieldName`; logs "Can't parse and match type for field: {0}
  // with value '{1}'" (the field's name, the text) when the text does not parse.
  static std::optional<base::Value> TryParseValueType(const base::TypeDesc& type, std::string_view text,
                                                      std::string_view fieldName);
};

}  // namespace Pellago
