/*
 * Tells the type registry which appearance components exist and which of their members can be
 * reached by name, and offers the switch that installs CharacterCustomizer. Each registration
 * pairs a text name with a member pointer, and chained calls add to the class just registered.
 * Registering the types does not install the customizer; that takes a separate call.
 */
#include "game/customization/appearance_types.h"

#include "base/type_registry.h"
#include "game/customization/blend_shape_copy.h"
#include "game/customization/body_strong_fat_blend_shape_control.h"
#include "game/customization/character_customizer.h"
#include "game/customization/player_body_parts.h"
#include "game/customization/set_player_texture.h"
#include "game/customization/tex_gen_clothing.h"
#include "game/customization/tex_gen_skin.h"
#include "platform/engine/assets/object_fields.h"

namespace {
constexpr const char* kGameModule = "Game";
}

void RegisterAppearanceTypes(base::TypeRegistry& registry) {
  // BodyStrongFatBlendShapeControl's fields below are references to these two types: four
  // renderers and two sliders.
  engine::DeclareRefType<engine::SkinnedMeshRenderer>();
  engine::DeclareRefType<engine::Slider>();

  // Entry is a plain class and not a component, so it goes through registry.Class. Its registered
  // name is "BodyPart", which differs from the C++ name.
  registry.Class<PlayerBodyParts::Entry>("BodyPart", kGameModule)
      .Field("bodyType", &PlayerBodyParts::Entry::bodyType)
      .Field("bodyPartReference", &PlayerBodyParts::Entry::bodyPartReference);
  engine::RegisterComponent<PlayerBodyParts>(registry, "PlayerBodyParts", kGameModule)
      .Field("playerBodyParts", &PlayerBodyParts::playerBodyParts);

  // The two values matter mainly where a slider is missing: SetValues overwrites each one whose
  // slider is present.
  engine::RegisterComponent<BodyStrongFatBlendShapeControl>(registry, "BodyStrongFatBlendShapeControl", kGameModule)
      .Field("_torsoObject", &BodyStrongFatBlendShapeControl::_torsoObject)
      .Field("_handsObject", &BodyStrongFatBlendShapeControl::_handsObject)
      .Field("_legsObject", &BodyStrongFatBlendShapeControl::_legsObject)
      .Field("_feetObject", &BodyStrongFatBlendShapeControl::_feetObject)
      .Field("_strongSlider", &BodyStrongFatBlendShapeControl::_strongSlider)
      .Field("_fatSlider", &BodyStrongFatBlendShapeControl::_fatSlider)
      .Field("strongValue", &BodyStrongFatBlendShapeControl::strongValue)
      .Field("fatValue", &BodyStrongFatBlendShapeControl::fatValue);

  // Only SourceObject is registered; Start works out the other public members from it.
  engine::RegisterComponent<BlendShapeCopy>(registry, "BlendShapeCopy", kGameModule)
      .Field("SourceObject", &BlendShapeCopy::SourceObject);

  engine::RegisterComponent<TexGenSkin>(registry, "TexGenSkin", kGameModule)
      .Base<TextureGenerator>()
      .Field("characterData", &TexGenSkin::characterData);
  engine::RegisterComponent<TexGenClothing>(registry, "TexGenClothing", kGameModule)
      .Base<TextureGenerator>()
      .Field("characterData", &TexGenClothing::characterData);

  engine::RegisterComponent<SetPlayerTexture>(registry, "SetPlayerTexture", kGameModule);
}

void InstallAppearanceBuilder() { CharacterCustomizer::Install(); }
