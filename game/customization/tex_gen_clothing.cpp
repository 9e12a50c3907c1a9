/*
 * Builds the clothing texture from a look, which is either the live fighter or a character
 * description. Both routes end in Compose, a template that relies on the two types having the same
 * slot names. It points each layer at the current item's texture and runs all steps through the
 * shared texture processor into the look's own target.
 */
#include "game/customization/tex_gen_clothing.h"

#include "game/customization/logger.h"
#include "game/customization/player.h"
#include "game/customization/texture_layers.h"
#include "platform/texproc/texture_processor.h"

namespace {

const engine::Texture* LayerOf(const ItemPtr& item) { return item != nullptr ? item->texObject.get() : nullptr; }

}  // namespace

void TexGenClothing::Start() { Configure(); }

void TexGenClothing::Configure() {
  if (configured_) return;
  configured_ = true;
  using texture_layers::ConfigureLayer;
  texture_layers::ConfigureResize(TexResize);
  // The four offsets are the four combinations of 0 and -1, one for each quarter.
  ConfigureLayer(ShirtImport, {2, 2}, {0, -1});
  ConfigureLayer(PantsImport, {2, 2}, {-1, -1});
  ConfigureLayer(HandsImport, {2, 2}, {0, 0});
  ConfigureLayer(FeetImport, {2, 2}, {-1, 0});
}

template <class Look>
void TexGenClothing::Compose(const Look& look, std::shared_ptr<engine::RenderTexture>& target) {
  // Repeated here because a composition may be requested before Start has run; the flag makes the
  // second call free.
  Configure();
  // Set on every run, to null for an empty slot, so no texture from the previous look lingers. The
  // layers hold plain pointers, and the look's items keep the textures alive meanwhile.
  ShirtImport.texture = LayerOf(look.shirtTexture);
  PantsImport.texture = LayerOf(look.pantsTexture);
  HandsImport.texture = LayerOf(look.handsTexture);
  FeetImport.texture = LayerOf(look.feetTexture);
  // The clothing starts from the base skin, not from the composed skin texture.
  const engine::Texture* source = LayerOf(look.skinTexture);
  if (source == nullptr) {
    Logger::ShowWarning("TexGenClothing: the skin slot has no texture to compose from");
    return;
  }
  const texproc::Step* steps[] = {&TexResize, &ShirtImport, &PantsImport, &HandsImport, &FeetImport};
  texproc::TextureProcessor::Shared().Process(*source, steps, target);
}

void TexGenClothing::GenerateTexture(Player& player, bool isClothing) {
  if (isClothing) GenerateTexture(player);
}

void TexGenClothing::GenerateTexture(Player& player) { Compose(player, player.clothingRenderTexture); }

void TexGenClothing::GenerateTexture() {
  if (characterData == nullptr) {
    Logger::ShowWarning("TexGenClothing: no character data to compose from");
    return;
  }
  Compose(*characterData, characterData->clothingRenderTexture);
}
