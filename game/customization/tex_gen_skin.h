// TexGenSkin: composes the fighter's skin texture: the base skin resized to 1024 pixels
// wide, then the eyes, hair, face details and the four tattoo areas, each layer scaled and
// placed into its own rectangle of the texture atlas (see texture_layers.h for the
// placements). Tattoos are drawn at 58 % strength, the other layers at full strength.
//
// The source is always the equipped skin item's texture; the result goes to the fighter's
// (or the character description's) skin render texture, which the texture processor may
// create or replace. When destroyed it asks the processor to release its shared resources.
//
// Main thread only; compositions run synchronously when called.
#pragma once

#include <memory>

#include "game/customization/character_so.h"
#include "game/customization/texture_generator.h"
#include "platform/texproc/layer_step.h"
#include "platform/texproc/resize_step.h"

class TexGenSkin : public engine::Cloneable<TexGenSkin, TextureGenerator> {
 public:
  TexGenSkin() = default;
  TexGenSkin(const TexGenSkin&) = default;

  std::shared_ptr<CharacterSO> characterData;

  texproc::ResizeStep TexResize;
  texproc::LayerStep EyeImport;
  texproc::LayerStep HairImport;
  texproc::LayerStep FaceImport;
  texproc::LayerStep FrontImport;
  texproc::LayerStep BackImport;
  texproc::LayerStep ArmLeftImport;
  texproc::LayerStep ArmRightImport;

  bool ComposesClothing() const override { return false; }
  void GenerateTexture(Player& player, bool isClothing) override;
  void GenerateTexture(Player& player) override;
  void GenerateTexture() override;

 protected:
  void Start() override;
  void OnDestroy() override;

 private:
  // Sets the steps up for the atlas; runs at start-up, or at the first composition if that
  // comes earlier.
  void Configure();
  template <class Look>
  void Compose(const Look& look, std::shared_ptr<engine::RenderTexture>& target);

  bool configured_ = false;
};
