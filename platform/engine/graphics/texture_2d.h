// Texture2D: an image texture whose pixels the program sets or loads from a file.
//
// Pixels are stored bottom row first (see texture.h). Writes take effect at once; Apply()
// exists for callers written against engines that upload to a GPU and does nothing here.
// Main thread only.
#pragma once

#include <span>

#include "platform/engine/graphics/texture.h"

namespace engine {

class Texture2D : public Texture {
 public:
  // A width × height texture of transparent black pixels. Throws std::invalid_argument for
  // a size outside 1..kMaxSize (or more than kMaxPixelCount pixels).
  Texture2D(int width, int height);

  // Replaces every pixel, bottom row first; throws std::invalid_argument unless `pixels`
  // holds exactly width × height pixels.
  void SetPixels32(std::span<const Color32> pixels);

  // Sets one pixel; coordinates outside the image are ignored.
  void SetPixel(int x, int y, Color32 color);

  // Changes the size; the content becomes transparent black.
  void Reinitialize(int width, int height);

  // Replaces size and content at once (what decoding an image does).
  void Assign(int width, int height, std::vector<Color32> pixels) { ResetPixels(width, height, std::move(pixels)); }

  void Apply() {}
};

}  // namespace engine
