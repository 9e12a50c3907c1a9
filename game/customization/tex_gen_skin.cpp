/*
 * Builds the skin texture by laying eyes, hair, face and tattoos over the base skin. The fighter
 * and the character description share one Compose template, which refreshes the layer textures,
 * checks the source and hands the ordered steps to the shared texture processor. Layer placement
 * is configured once, by Start or by the first composition, whichever comes first.
 */
#include "game/customization/tex_gen_skin.h"

#include "game/customization/logger.h"
#include "game/customization/player.h"
#include "game/customization/texture_layers.h"
#include "platform/texproc/texture_processor.h"

namespace {

const engine::Texture* LayerOf(const ItemPtr& item) { return item != nullptr ? item->texObject.get() : nullptr; }

}  // namespace

void TexGenSkin::Start() { Configure(); }

void TexGenSkin::Configure() {
  if (configured_) return;
  configured_ = true;
  using texture_layers::ConfigureLayer;
  using texture_layers::kTattooOpacity;
  texture_layers::ConfigureResize(TexResize);
  ConfigureLayer(EyeImport, {8, 8}, {0, -4});
  ConfigureLayer(HairImport, {4, 16}, {-1, -15});
  ConfigureLayer(FaceImport, {2, 2}, {0, -1});
  // The four tattoo layers pass their own opacity, while the three layers above keep the default
  // of ConfigureLayer.
  ConfigureLayer(FrontImport, {4, 2}, {-2, -1}, kTattooOpacity);
  ConfigureLayer(BackImport, {4, 2}, {-3, -1}, kTattooOpacity);
  ConfigureLayer(ArmLeftImport, {4, 4}, {0, -1}, kTattooOpacity);
  ConfigureLayer(ArmRightImport, {4, 4}, {0, 0}, kTattooOpacity);
}

template <class Look>
void TexGenSkin::Compose(const Look& look, std::shared_ptr<engine::RenderTexture>& target) {
  Configure();
  EyeImport.texture = LayerOf(look.eyeTexture);
  HairImport.texture = LayerOf(look.hairTexture);
  FaceImport.texture = LayerOf(look.faceTexture);
  FrontImport.texture = LayerOf(look.frontTexture);
  BackImport.texture = LayerOf(look.backTexture);
  ArmLeftImport.texture = LayerOf(look.armLeftTexture);
  ArmRightImport.texture = LayerOf(look.armRightTexture);
  const engine::Texture* source = LayerOf(look.skinTexture);
  // Only the base skin is required. Without it the method returns before processing, so the target
  // keeps its earlier content.
  if (source == nullptr) {
    Logger::ShowWarning("TexGenSkin: the skin slot has no texture to compose from");
    return;
  }
  // The order matters: the resize comes first, and the tattoos follow the face so that they are
  // applied to the finished base.
  const texproc::Step* steps[] = {&TexResize,  &EyeImport,     &HairImport,    &FaceImport,
                                  &FrontImport, &BackImport, &ArmLeftImport, &ArmRightImport};
  texproc::TextureProcessor::Shared().Process(*source, steps, target);
}

void TexGenSkin::GenerateTexture(Player& player, bool isClothing) {
  // Takes the opposite case to TexGenClothing, so a caller can pass the same flag to both
  // generators and only the matching one composes.
  if (!isClothing) GenerateTexture(player);
}

void TexGenSkin::GenerateTexture(Player& player) { Compose(player, player.skinRenderTexture); }

void TexGenSkin::GenerateTexture() {
  if (characterData == nullptr) {
    Logger::ShowWarning("TexGenSkin: no character data to compose from");
    return;
  }
  Compose(*characterData, characterData->skinRenderTexture);
}

// The processor is shared with the clothing generator, so this releases resources that both use.
void TexGenSkin::OnDestroy() { texproc::TextureProcessor::Shared().ReleaseResources(); }
