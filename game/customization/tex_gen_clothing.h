// TexGenClothing: composes the fighter's clothing texture: the base skin (not the composed
// skin texture) resized to 1024 pixels wide, then shirt, trousers, gloves and shoes, each
// layer in its quarter of the atlas at full strength (see texture_layers.h).
//
// The result goes to the fighter's (or the character description's) clothing render
// texture, which the texture processor may create or replace. It releases nothing when
// destroyed: the skin generator owns that.
//
// Main thread only; compositions run synchronously when called.
#pragma once

#include <memory>

#include "game/customization/character_so.h"
#include "game/customization/texture_generator.h"
#include "platform/texproc/layer_step.h"
#include "platform/texproc/resize_step.h"

class TexGenClothing : public engine::Cloneable<TexGenClothing, TextureGenerator> {
 public:
  TexGenClothing() = default;
  TexGenClothing(const TexGenClothing&) = default;

  std::shared_ptr<CharacterSO> characterData;

  texproc::ResizeStep TexResize;
  texproc::LayerStep ShirtImport;
  texproc::LayerStep PantsImport;
  texproc::LayerStep HandsImport;
  texproc::LayerStep FeetImport;

  bool ComposesClothing() const override { return true; }
  void GenerateTexture(Player& player, bool isClothing) override;
  void GenerateTexture(Player& player) override;
  void GenerateTexture() override;

 protected:
  void Start() override;

 private:
  void Configure();
  template <class Look>
  void Compose(const Look& look, std::shared_ptr<engine::RenderTexture>& target);

  bool configured_ = false;
};
