// TextureGenerator: the component base of the fighter's two texture generators, one that
// composes the skin texture and one that composes the clothing texture.
//
// Both sit on the fighter's object; the fighter finds them at its start-up by what they
// compose and calls both with an item's `isClothing` flag whenever an item with a texture
// is equipped, so that exactly one of them recomposes.
//
// Main thread only.
#pragma once

#include "platform/engine/behaviour.h"

class Player;

class TextureGenerator : public engine::Behaviour {
 public:
  // True for the generator of the clothing texture, false for that of the skin texture.
  virtual bool ComposesClothing() const = 0;

  // Composes from the fighter when the triggering item belongs to this generator
  // (ComposesClothing() == isClothing); does nothing otherwise.
  virtual void GenerateTexture(Player& player, bool isClothing) = 0;
  // Composes from the fighter unconditionally.
  virtual void GenerateTexture(Player& player) = 0;
  // Composes from the authored character description into its render targets.
  virtual void GenerateTexture() = 0;

 protected:
  TextureGenerator() = default;
  TextureGenerator(const TextureGenerator&) = default;
};
