// Player: the fighter whose appearance the player edits.
//
// The fighter holds one item in each of nineteen named slots, its gender and the two render
// targets its skin and clothing textures are composed into. Which CustomizationType and
// which kind (base item or colour) a slot holds is given by the item authored in it, so
// every walk below identifies a slot by its current item; an empty slot matches nothing and
// can never be filled, which is why every slot must be authored with an item.
//
// Equipping replaces the slot's attached object and mesh through the appearance builder
// (ICharacterCustomizer) and recomposes the texture the item belongs to through the two
// texture generators on the same object. A gender switch swaps every slot item that does
// not suit the new gender for one that does, searching the catalogue in catalogue order and
// never choosing a locked item.
//
// Ownership: the items are shared catalogue assets; the fighter owns its builder.
// Main thread only.
#pragma once

#include <array>
#include <memory>

#include "base/event.h"
#include "game/customization/customization_type.h"
#include "game/customization/i_character_customizer.h"
#include "game/customization/item_slots.h"
#include "game/customization/item_so.h"
#include "game/customization/texture_generator.h"
#include "platform/engine/behaviour.h"
#include "platform/engine/graphics/render_texture.h"
#include "platform/engine/ref.h"
#include "platform/engine/routine.h"

class Player : public engine::Behaviour, public ItemSlots {
 public:
  // A slot: one of the nineteen item fields (declared in ItemSlots).
  using Slot = ItemSlots::Member;

  // Targets of the skin and clothing compositions; the generators may replace them.
  std::shared_ptr<engine::RenderTexture> skinRenderTexture;
  std::shared_ptr<engine::RenderTexture> clothingRenderTexture;
  Gender gender = Gender::Male;
  // Authored physique values; the fighter itself does not read them (see
  // docs/architecture.md on what drives the physique).
  float strongSlider = 0.0f;
  float fatSlider = 0.0f;

  // The generators on the fighter's own object, found at start-up.
  engine::Ref<TextureGenerator> clothingGenerator;
  engine::Ref<TextureGenerator> skinGenerator;

  // The slots in the fixed order every walk follows (the table of item_slots.h).
  static constexpr std::array<Slot, 19> _allFields = ItemSlotMembers();

  // The pending (or finished) deferred texture generation; empty until one is requested.
  engine::RoutineHandle generateTexturesOnNextFrame;

  // Raised after an item was equipped with feedback.
  base::Event<ItemPtr> PlayerUpdated;
  // Raised once at the end of every gender switch.
  base::Event<Gender> PlayerGenderChanged;

  Player();
  ~Player() override;

  // The appearance builder made at start-up; nullptr before, or when no builder factory is
  // installed (the fighter then still composes its first textures at the end of its first
  // frame, but replaces no objects or meshes).
  ICharacterCustomizer* Customizer() const { return customizer_.get(); }

  // Equips `changes` in every slot whose current item has its type and kind.
  void UpdatePlayer(const ItemPtr& changes, bool sendFeedback);
  // Equips `changes` in one slot: stores it, replaces the attached object and the mesh when
  // the item has them, recomposes its texture when it has one, then raises PlayerUpdated
  // when `sendFeedback`.
  void UpdatePlayer(Slot slot, const ItemPtr& changes, bool sendFeedback);

  // The current item of the first slot (in slot order) of that type and kind, or nullptr.
  ItemPtr GetObject(CustomizationType itemType, bool isColor) const;

  // Sets the gender and swaps every slot item that does not suit it, then raises
  // PlayerGenderChanged (also when nothing changed).
  void ChangePhysique(Gender newGender);

  // The first unlocked catalogue item that suits the fighter's gender, has the original's
  // type and kind and has the fighter's gender as its default; the original when none does.
  ItemPtr GetGenderDefault(const ItemPtr& originalItem) const;
  // The same search without the default-gender condition.
  ItemPtr GetItemEquivalentForGender(const ItemPtr& originalItem) const;

  // Recomposes the texture the item belongs to (clothing or skin); both textures when the
  // item is the fighter's base skin, which both start from.
  void GenerateTexture(const ItemPtr& item);
  // The same for every item of `textures`, in order, at the end of the current frame. Only
  // the first request in the fighter's life is carried out; later ones are ignored.
  void GenerateTexturesOnNextFrame(ItemList textures);

  // The builder factory used at every fighter's start-up; an empty one means no builder.
  static void SetCustomizerFactory(CharacterCustomizerFactory factory);
  static const CharacterCustomizerFactory& CustomizerFactory();

 protected:
  void Start() override;

 private:
  ItemPtr FindReplacement(const ItemPtr& originalItem, bool requireDefaultGender) const;
  engine::Routine GenerateTexturesAtEndOfFrame(ItemList textures);

  std::unique_ptr<ICharacterCustomizer> customizer_;
};
