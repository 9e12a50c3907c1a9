// PNG and JPEG decoding (engine::ImageConversion::LoadImage).
//
// A file that does not decode leaves the texture as it was and says why. One that does gives
// a texture within the size limits, which encodes as PNG and decodes again to the same
// pixels.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "platform/engine/graphics/image_conversion.h"
#include "platform/engine/graphics/texture_2d.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::FuzzEngine::Instance();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  engine::Texture2D texture(3, 2);
  const std::vector<engine::Color32> before = texture.GetPixels32();
  std::string error;
  if (!engine::ImageConversion::LoadImage(texture, std::span<const std::uint8_t>(data, size), error)) {
    FUZZ_CHECK(!error.empty(), "a failure without a reason");
    FUZZ_CHECK(texture.width() == 3 && texture.height() == 2 && texture.GetPixels32() == before,
               "a failed decode changed the texture: " + error);
    return 0;
  }
  FUZZ_CHECK(texture.width() > 0 && texture.height() > 0, "an empty image decoded");
  FUZZ_CHECK(texture.width() <= engine::Texture::kMaxSize && texture.height() <= engine::Texture::kMaxSize,
             "an image past the size limit decoded");
  FUZZ_CHECK(static_cast<std::int64_t>(texture.width()) * texture.height() <= engine::Texture::kMaxPixelCount,
             "an image past the pixel limit decoded");

  const std::vector<std::uint8_t> png = engine::ImageConversion::EncodeToPNG(texture);
  FUZZ_CHECK(!png.empty(), "a decoded image does not encode");
  engine::Texture2D again(1, 1);
  FUZZ_CHECK(engine::ImageConversion::LoadImage(again, png, error), "the encoded image does not decode: " + error);
  FUZZ_CHECK(again.width() == texture.width() && again.height() == texture.height(), "the size changed");
  FUZZ_CHECK(again.GetPixels32() == texture.GetPixels32(), "the pixels changed");
  return 0;
}
