// Texture: the common part of the engine's textures and render targets.
//
// Graphics here are data, not GPU memory: a texture holds width × height RGBA8 pixels with
// straight alpha. Rows are stored bottom to top: row 0 is the bottom row of the image and
// pixel (x, y) has x running left to right and y running bottom to top, the way texture
// coordinates run on a GPU (v = 0 at the bottom). Image files store their top row first;
// decoding and encoding (ImageConversion) flip rows, so a texture loaded from a file and
// encoded again gives the same file image.
//
// Every change of the pixel content gets a new content version, unique across all textures
// of the process, so a cache keyed by the version can never confuse two images (not even a
// texture destroyed and another created at the same address).
//
// Main thread only, like every engine object.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/engine/graphics/color32.h"

namespace engine {

// What sampling does outside the [0, 1] coordinate range, and GetPixel outside the image.
enum class TextureWrapMode { Repeat = 0, Clamp = 1, Mirror = 2, MirrorOnce = 3 };

// How the texture is sampled when drawn. Kept as state; texture processing always filters
// bilinearly.
enum class FilterMode { Point = 0, Bilinear = 1, Trilinear = 2 };

class Texture {
 public:
  // Largest width or height a texture may have, and the largest pixel count (256 MiB of
  // pixels): sizes read from untrusted files are checked against these before allocating.
  static constexpr int kMaxSize = 16384;
  static constexpr std::int64_t kMaxPixelCount = std::int64_t{16384} * 4096;

  // Whether width × height is a size a texture may have.
  static bool IsValidSize(std::int64_t width, std::int64_t height);

  virtual ~Texture() = default;
  Texture(const Texture&) = delete;
  Texture& operator=(const Texture&) = delete;

  int width() const { return width_; }
  int height() const { return height_; }

  TextureWrapMode wrapMode() const { return wrapMode_; }
  void SetWrapMode(TextureWrapMode mode) { wrapMode_ = mode; }

  FilterMode filterMode() const { return filterMode_; }
  void SetFilterMode(FilterMode mode) { filterMode_ = mode; }

  // A copy of all pixels, row 0 (the bottom row) first.
  std::vector<Color32> GetPixels32() const { return pixels_; }

  // The pixel at (x, y), y counted from the bottom. Coordinates outside the image follow
  // the wrap mode (Repeat wraps around, Clamp takes the nearest edge pixel, Mirror reflects,
  // MirrorOnce reflects once and then clamps).
  Color32 GetPixel(int x, int y) const;

  // The pixels in place, row 0 first, width() pixels per row with no padding.
  std::span<const Color32> pixelData() const { return pixels_; }

  std::uint64_t contentVersion() const { return contentVersion_; }

 protected:
  Texture(int width, int height);

  // Replaces size and content; `pixels` must hold width × height pixels.
  void ResetPixels(int width, int height, std::vector<Color32> pixels);
  std::span<Color32> MutablePixels();
  void MarkChanged();

 private:
  int width_ = 0;
  int height_ = 0;
  TextureWrapMode wrapMode_ = TextureWrapMode::Repeat;
  FilterMode filterMode_ = FilterMode::Bilinear;
  std::vector<Color32> pixels_;
  std::uint64_t contentVersion_ = 0;
};

}  // namespace engine
