// ItemSlots: the nineteen item slots of a look, declared once for the fighter (Player) and
// the character description (CharacterSO), which both derive from it.
//
// kItemSlots is the one table of the slots, in the fixed order every walk follows: the
// fighter's _allFields and the type registration of both classes (RegisterItemSlots) read
// it, so a slot is added, renamed or reordered in this file alone.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "game/customization/item_so.h"

struct ItemSlots {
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

  // A slot; `&Player::hairTexture` and `&CharacterSO::hairTexture` are of this type.
  using Member = ItemPtr ItemSlots::*;
  struct Entry {
    std::string_view name;  // the field's name in content and the JSON layer
    Member member;
  };
};

inline constexpr std::array<ItemSlots::Entry, 19> kItemSlots{{
    {"skinTexture", &ItemSlots::skinTexture},
    {"eyeTexture", &ItemSlots::eyeTexture},
    {"hairTexture", &ItemSlots::hairTexture},
    {"faceTexture", &ItemSlots::faceTexture},
    {"lipsTexture", &ItemSlots::lipsTexture},
    {"frontTexture", &ItemSlots::frontTexture},
    {"backTexture", &ItemSlots::backTexture},
    {"armLeftTexture", &ItemSlots::armLeftTexture},
    {"armRightTexture", &ItemSlots::armRightTexture},
    {"shirtTexture", &ItemSlots::shirtTexture},
    {"pantsTexture", &ItemSlots::pantsTexture},
    {"handsTexture", &ItemSlots::handsTexture},
    {"feetTexture", &ItemSlots::feetTexture},
    {"headMesh", &ItemSlots::headMesh},
    {"hairPrefab", &ItemSlots::hairPrefab},
    {"torsoMesh", &ItemSlots::torsoMesh},
    {"handsMesh", &ItemSlots::handsMesh},
    {"legsMesh", &ItemSlots::legsMesh},
    {"feetMesh", &ItemSlots::feetMesh},
}};

// The slots alone, in table order.
constexpr std::array<ItemSlots::Member, kItemSlots.size()> ItemSlotMembers() {
  std::array<ItemSlots::Member, kItemSlots.size()> members{};
  for (std::size_t i = 0; i < kItemSlots.size(); ++i) members[i] = kItemSlots[i].member;
  return members;
}

// Registers the slots as fields of a class derived from ItemSlots, in table order.
template <class Builder>
void RegisterItemSlots(Builder& builder) {
  for (const ItemSlots::Entry& slot : kItemSlots) builder.Field(std::string(slot.name), slot.member);
}
