// CharacterSO: a character description asset with the fighter's appearance fields, so that
// the texture generators can compose a look without a fighter in the scene.
#pragma once

#include <memory>

#include "game/customization/base_scriptable_object.h"
#include "game/customization/item_so.h"
#include "platform/engine/graphics/render_texture.h"

class CharacterSO : public BaseScriptableObject {
 public:
  std::shared_ptr<engine::RenderTexture> skinRenderTexture;
  std::shared_ptr<engine::RenderTexture> clothingRenderTexture;
  float strongSlider = 0.0f;
  float fatSlider = 0.0f;

  // The nineteen slots, in the fighter's slot order.
  ItemPtr skinTexture;
  ItemPtr eyeTexture;
  ItemPtr hairTexture;
  ItemPtr faceTexture;
  ItemPtr lipsTexture;
  ItemPtr frontTexture;
  ItemPtr backTexture;
  ItemPtr armLeftTexture;
  ItemPtr armRightTexture;
  ItemPtr shirtTexture;
  ItemPtr pantsTexture;
  ItemPtr handsTexture;
  ItemPtr feetTexture;
  ItemPtr headMesh;
  ItemPtr hairPrefab;
  ItemPtr torsoMesh;
  ItemPtr handsMesh;
  ItemPtr legsMesh;
  ItemPtr feetMesh;
};
