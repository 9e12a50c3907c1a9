// ImageConversion: PNG and JPEG files to textures and textures to PNG files.
//
// File bytes are untrusted input. A file that is not PNG or JPEG, is corrupt or truncated,
// or declares a size beyond Texture::kMaxSize per side or Texture::kMaxPixelCount pixels
// (checked before any pixel memory is allocated) makes LoadImage return false, log one
// warning to the engine log and leave the texture as it was; it never crashes and never
// allocates what the header merely claims. JPEG decoding also stops at an absurd number of
// progressive scans and at a working-memory limit, so a small file cannot keep the decoder
// busy for minutes.
//
// Decoded images are 8-bit RGBA with straight alpha (grey, palette and 16-bit PNGs are
// converted; JPEGs are opaque). Rows are flipped on the way in and out, because files store
// the top row first and textures the bottom row first.
//
// Main thread only (it writes textures); the codecs themselves keep no shared state.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/engine/graphics/texture.h"
#include "platform/engine/graphics/texture_2d.h"

namespace engine {

class ImageConversion {
 public:
  // Decodes a PNG or JPEG file into `texture`, which takes the image's size. Returns false,
  // logs why and leaves `texture` unchanged when the bytes are not a decodable image.
  static bool LoadImage(Texture2D& texture, std::span<const std::uint8_t> data);

  // The same, with the reason for a failure written to `error` instead of the log.
  static bool LoadImage(Texture2D& texture, std::span<const std::uint8_t> data, std::string& error);

  // The texture as an 8-bit RGBA PNG file; empty only if encoding failed (which is logged).
  static std::vector<std::uint8_t> EncodeToPNG(const Texture& texture);
};

}  // namespace engine
