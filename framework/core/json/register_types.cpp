/*
 * Describes two interfaces and the JSON value-kind enum to the process-wide type registry, all in
 * one guarded function.
 */
#include "framework/core/json/register_types.h"

#include "base/type_registry.h"
#include "framework/core/json/custom_json_serialization.h"
#include "framework/core/json/deserialization_callback.h"
#include "framework/core/json/json_object_type.h"

namespace Pellago {

void RegisterJsonTypes() {
  auto& registry = base::TypeRegistry::Instance();
  // The module name acts as the guard: a false result means it was already marked, so a repeated
  // call leaves before registering any type again.
  if (!registry.MarkModuleRegistered("Pellago.Core.Json")) return;
  registry.Class<ICustomJsonSerialization>("Pellago.ICustomJsonSerialization", "Pellago.Core").AsInterface();
  registry.Class<IDeserializationCallback>("Pellago.IDeserializationCallback", "Pellago.Core").AsInterface();
  registry.Enum<JsonObjectType>("Pellago.JsonObjectType",
                                {{"String", 0}, {"Object", 1}, {"Number", 2}, {"Boolean", 3}, {"Array", 4}, {"Null", 5}},
                                false, "Pellago.Core");
}

}  // namespace Pellago
