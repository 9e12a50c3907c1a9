/*
 * Declares the engine handle types, then describes the engine's value types and the scriptable
 * object base to the shared type registry by field name, and finally hands over to the graphics
 * and UI registrations. The handle declarations run on every call, while the rest depends on the
 * module mark.
 */
#include "platform/engine/register_types.h"

#include "base/type_registry.h"
#include "platform/engine/assets/object_fields.h"
#include "platform/engine/assets/scriptable_object.h"
#include "platform/engine/graphics/color.h"
#include "platform/engine/graphics/renderer.h"
#include "platform/engine/quaternion.h"
#include "platform/engine/transform.h"
#include "platform/engine/ui/register_ui_types.h"
#include "platform/engine/vector3.h"

namespace engine {

void RegisterEngineTypes() {
  // Handle declarations live outside the registry and survive its resets.
  DeclareRefType<GameObject>();
  DeclareRefType<Transform>();
  DeclareRefType<Component>();

  base::TypeRegistry& registry = base::TypeRegistry::Instance();
  // A false result means the module is already marked, so a repeated call adds no class twice.
  if (!registry.MarkModuleRegistered("Engine")) return;
  registry.Class<Color>("Engine.Color", "Engine")
      .Field("r", &Color::r)
      .Field("g", &Color::g)
      .Field("b", &Color::b)
      .Field("a", &Color::a);
  registry.Class<Vector3>("Engine.Vector3", "Engine")
      .Field("x", &Vector3::x)
      .Field("y", &Vector3::y)
      .Field("z", &Vector3::z);
  // These are the raw components, not Euler degrees; they should form a unit quaternion, because
  // Inverse is just the conjugate.
  registry.Class<Quaternion>("Engine.Quaternion", "Engine")
      .Field("x", &Quaternion::x)
      .Field("y", &Quaternion::y)
      .Field("z", &Quaternion::z)
      .Field("w", &Quaternion::w);
  // A bare ScriptableObject carries nothing worth authoring; data assets are of its
  // derived classes.
  registry.Class<ScriptableObject>("Engine.ScriptableObject", "Engine").Abstract();
  RegisterGraphicsTypes(registry);
  RegisterUITypes();
}

}  // namespace engine
