/*
 * Picks the fields of a class that take part in JSON by passing each through a chain of
 * exclusions, keeping the order AllFields() gives.
 */
#include "framework/core/json/json_utility.h"

namespace Pellago::Utility {

std::vector<const base::FieldInfo*> JsonUtility::GetSerializableFields(
    const base::ClassInfo& type, std::span<const std::type_index> ignoreFieldAttributesTypes) {
  std::vector<const base::FieldInfo*> result;
  for (const base::FieldInfo* field : type.AllFields()) {
    if (field->isConstant || field->isDelegate) continue;
    // Tested before the access rules, so it wins even over serializeToJson.
    if (field->dontSerializeToJson) continue;
    if (field->access == base::FieldAccess::Public) {
      if (field->hasNonSerializedMark && !field->serializeToJson) continue;
    } else if (!field->hasSerializeFieldMark && !field->serializeToJson) {
      continue;
    }
    bool ignored = false;
    // One match drops the field; an empty span drops none.
    for (const std::type_index& declaration : ignoreFieldAttributesTypes) {
      if (field->declarations.Has(declaration)) {
        ignored = true;
        break;
      }
    }
    if (!ignored) result.push_back(field);
  }
  return result;
}

}  // namespace Pellago::Utility
