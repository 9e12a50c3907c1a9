/*
 * Implements the pixel writes of a texture whose size and storage live in the Texture base class.
 * SetPixels32 checks the pixel count before touching the storage, so a throw leaves the old image
 * whole.
 */
#include "platform/engine/graphics/texture_2d.h"

#include <algorithm>
#include <stdexcept>

namespace engine {

Texture2D::Texture2D(int width, int height) : Texture(width, height) {}

void Texture2D::SetPixels32(std::span<const Color32> pixels) {
  if (pixels.size() != static_cast<std::size_t>(width()) * height())
    throw std::invalid_argument("SetPixels32: pixel count does not match the texture size");
  std::ranges::copy(pixels, MutablePixels().begin());
}

void Texture2D::SetPixel(int x, int y, Color32 color) {
  if (x < 0 || y < 0 || x >= width() || y >= height()) return;
  // Rows are width() pixels long: in a texture 4 wide, (1, 2) is index 2 * 4 + 1 = 9.
  MutablePixels()[static_cast<std::size_t>(y) * width() + x] = color;
}

void Texture2D::Reinitialize(int width, int height) {
  if (!IsValidSize(width, height)) throw std::invalid_argument("Reinitialize: texture size out of range");
  ResetPixels(width, height, std::vector<Color32>(static_cast<std::size_t>(width) * height));
}

}  // namespace engine
