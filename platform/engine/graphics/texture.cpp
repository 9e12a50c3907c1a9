/*
 * Owns a texture's pixels and reads them under a wrap mode. Construction and replacement both go
 * through ResetPixels, which keeps the pixel count equal to width times height, and GetPixel
 * relies on that after wrapping its coordinates. Replacing pixels or asking for write access takes
 * a new content version.
 */
#include "platform/engine/graphics/texture.h"

#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <string>

namespace engine {
namespace {

std::uint64_t NextContentVersion() {
  static std::atomic<std::uint64_t> next{1};
  return next.fetch_add(1, std::memory_order_relaxed);
}

int Wrap(int i, int size, TextureWrapMode mode) {
  if (i >= 0 && i < size) return i;
  switch (mode) {
    case TextureWrapMode::Repeat: {
      // The remainder of a negative number is negative in C++, hence the correction: with size 4,
      // -1 becomes 3 and 5 becomes 1.
      int m = i % size;
      return m < 0 ? m + size : m;
    }
    case TextureWrapMode::Clamp:
      return std::clamp(i, 0, size - 1);
    case TextureWrapMode::Mirror: {
      // Period 2·size: 0..size-1 forwards, then size-1..0 backwards.
      long period = 2L * size;
      // With size 4 the period is 8: 4 maps to 3, and -1 becomes 7 and then 0, so edge pixels
      // appear twice in a row.
      long m = i % period;
      if (m < 0) m += period;
      return static_cast<int>(m < size ? m : period - 1 - m);
    }
    case TextureWrapMode::MirrorOnce: {
      // One reflection about the left/bottom edge, clamped beyond it.
      long mirrored = i < 0 ? -static_cast<long>(i) - 1 : i;
      // With size 4, -1 gives 0 and -3 gives 2, while 6 and -9 both end at 3.
      return static_cast<int>(std::min<long>(mirrored, size - 1));
    }
  }
  return std::clamp(i, 0, size - 1);
}

}  // namespace

bool Texture::IsValidSize(std::int64_t width, std::int64_t height) {
  // The product is computed only once both sides are within kMaxSize, so huge arguments cannot
  // overflow it.
  return width >= 1 && height >= 1 && width <= kMaxSize && height <= kMaxSize &&
         width * height <= kMaxPixelCount;
}

Texture::Texture(int width, int height) {
  // ResetPixels checks again, but the size must be known good before the vector below is allocated
  // from it.
  if (!IsValidSize(width, height))
    throw std::invalid_argument("texture size " + std::to_string(width) + "x" + std::to_string(height) +
                                " is out of range");
  ResetPixels(width, height, std::vector<Color32>(static_cast<std::size_t>(width) * height));
}

Color32 Texture::GetPixel(int x, int y) const {
  int col = Wrap(x, width_, wrapMode_);
  int row = Wrap(y, height_, wrapMode_);
  return pixels_[static_cast<std::size_t>(row) * width_ + col];
}

void Texture::ResetPixels(int width, int height, std::vector<Color32> pixels) {
  // Throws before any member is touched, so a refused replacement leaves the old pixels and size
  // in place.
  if (!IsValidSize(width, height) || pixels.size() != static_cast<std::size_t>(width) * height)
    throw std::invalid_argument("texture pixels do not match the size " + std::to_string(width) + "x" +
                                std::to_string(height));
  width_ = width;
  height_ = height;
  pixels_ = std::move(pixels);
  MarkChanged();
}

std::span<Color32> Texture::MutablePixels() {
  // Writes through the span go unseen here, so the version changes when it is handed out.
  MarkChanged();
  return pixels_;
}

void Texture::MarkChanged() { contentVersion_ = NextContentVersion(); }

}  // namespace engine
