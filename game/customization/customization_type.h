// The enumerations of the customization model: which body slot an item belongs to, which
// fighter gender may wear it, how it becomes available and what it is when handed out as a
// prize. All are 32-bit with fixed values: the values are stored in the authored item assets
// and must never be renumbered.
#pragma once

#include <cstdint>

enum class CustomizationType : std::int32_t {
  None = 0,
  Eyes = 1,
  FaceDetails = 2,
  Feet = 3,
  HairStyle = 4,
  Hands = 5,
  Head = 6,
  Legs = 7,
  Lips = 8,
  Torso = 9,
  Skin = 10,
  TattooArmLeft = 11,
  TattooArmRight = 12,
  TattooBack = 13,
  TattooFront = 14,
  TattooLegLeft = 15,
  TattooLegRight = 16,
  Top = 17,
};

// Which fighter gender may wear an item; `Both` means any (and, as a default gender, "no
// preference").
enum class Gender : std::int32_t {
  Both = 0,
  Female = 1,
  Male = 2,
};

// How an item becomes available. `AlwaysUnlocked` items are unlocked from the start (once
// their dependency is); `LevelReward` is what the level prize list expects.
enum class UnlockType : std::int32_t {
  AlwaysUnlocked = 0,
  LevelReward = 1,
  Prize = 2,
  InApp = 3,
  SeasonalReward = 4,
  StoreItem = 5,
};

// What an item is when handed out as a prize.
enum class PrizeType : std::int32_t {
  None = 0,
  CustomizationItem = 1,
  SoftCurrency = 2,
  HardCurrency = 3,
  RandomCurrency = 4,
};
