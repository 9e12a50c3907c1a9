/*
 * Checks loading PNG and JPEG bytes into a texture and writing a texture back out as PNG. Image
 * files hold the top row first, while row 0 of a texture is its bottom row, so the helpers convert
 * between the two orders and most checks name pixels by texture coordinates. The failure tests
 * derive damaged files from valid ones and load them into a small marker texture, which must keep
 * its size and pixels whenever loading fails.
 */
#include "platform/engine/graphics/image_conversion.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <memory>
#include <string>

#include "image_test_support.h"
#include "platform/engine/graphics/render_texture.h"
#include "support/log_recorder.h"

namespace engine {
namespace {

using engine::testing::LogRecorder;
using engine::testing::WriteJpeg;
using engine::testing::WritePng;
using engine::testing::WritePngRgba;

// 4×3, top row red, bottom row blue, a half-transparent green pixel at the top left.
std::vector<Color32> TopFirstRows() {
  // The three rows differ, so a vertical flip shows. The middle row, (10, 20, 30, 200), has a
  // different value in every channel, so swapped channels or a lost alpha show as well.
  std::vector<Color32> rows;
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x)
      rows.push_back(y == 0 ? Color32{255, 0, 0, 255} : y == 2 ? Color32{0, 0, 255, 255} : Color32{10, 20, 30, 200});
  rows[0] = {0, 255, 0, 128};
  return rows;
}

// The pixels of a loaded image, top row first again.
std::vector<Color32> TopFirst(const Texture& texture) {
  std::vector<Color32> rows;
  // Starts at the highest y, the texture's top row, and goes down to 0, which gives the same order
  // as TopFirstRows.
  for (int y = texture.height() - 1; y >= 0; --y)
    for (int x = 0; x < texture.width(); ++x) rows.push_back(texture.GetPixel(x, y));
  return rows;
}

// Texture that a failed load must leave as it was.
std::unique_ptr<Texture2D> Marker() {
  auto texture = std::make_unique<Texture2D>(2, 1);
  texture->SetPixels32(std::vector<Color32>{{1, 2, 3, 4}, {5, 6, 7, 8}});
  return texture;
}

// The size is asserted before the pixel is read, because a replaced texture might have no pixel
// (1, 0). A failed ASSERT leaves only this helper; the calling test goes on.
void ExpectUnchanged(const Texture2D& texture) {
  ASSERT_EQ(texture.width(), 2);
  ASSERT_EQ(texture.height(), 1);
  EXPECT_EQ(texture.GetPixel(1, 0), (Color32{5, 6, 7, 8}));
}

TEST(ImageConversionTest, PngLoadsWithTheFilesTopRowAsTheTexturesTopRow) {
  // Starts at 1×1, so the load has to resize it to 4×3.
  Texture2D texture(1, 1);
  ASSERT_TRUE(ImageConversion::LoadImage(texture, WritePngRgba(4, 3, TopFirstRows())));
  EXPECT_EQ(texture.width(), 4);
  EXPECT_EQ(texture.height(), 3);
  EXPECT_EQ(texture.GetPixel(0, 2), (Color32{0, 255, 0, 128}));  // straight alpha kept
  EXPECT_EQ(texture.GetPixel(3, 2), (Color32{255, 0, 0, 255}));
  EXPECT_EQ(texture.GetPixel(3, 0), (Color32{0, 0, 255, 255}));
  EXPECT_EQ(TopFirst(texture), TopFirstRows());
}

TEST(ImageConversionTest, EncodeToPngWritesTheTopRowFirstAndRoundTrips) {
  RenderTexture source(4, 3);
  auto pixels = source.BeginWrite();
  auto rows = TopFirstRows();
  // Writes the rows upside down into the texture's bottom-first memory: file row 0 goes to index
  // (2 - 0) * 4 = 8, the last row, and file row 2 goes to index 0.
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) pixels[static_cast<std::size_t>(2 - y) * 4 + x] = rows[static_cast<std::size_t>(y) * 4 + x];
  std::vector<std::uint8_t> file = ImageConversion::EncodeToPNG(source);
  ASSERT_FALSE(file.empty());

  // Read back with libpng itself: top row first in the file.
  png_image image;
  // libpng's simplified API requires a zeroed structure with its version set before the first
  // call.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_memory(&image, file.data(), file.size()));
  image.format = PNG_FORMAT_RGBA;
  // 4 × 3 = 12 pixels. Color32 must be exactly four bytes in r, g, b, a order for libpng to fill
  // it directly; the stride of 0 below asks for rows packed without gaps.
  std::vector<Color32> read(12);
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, read.data(), 0, nullptr));
  EXPECT_EQ(read, rows);

  Texture2D again(1, 1);
  ASSERT_TRUE(ImageConversion::LoadImage(again, file));
  EXPECT_EQ(again.GetPixels32(), source.GetPixels32());
}

TEST(ImageConversionTest, GreyPngsBecomeRgba) {
  std::vector<std::uint8_t> grey = {0, 100, 200, 255};  // 2×2, top row first
  Texture2D texture(1, 1);
  ASSERT_TRUE(ImageConversion::LoadImage(texture, WritePng(2, 2, grey.data(), PNG_FORMAT_GRAY)));
  // (1, 1) is the top right pixel, the second byte, 100. (0, 0) is the bottom left, the third
  // byte, 200. Grey is copied to all three colours and alpha becomes 255.
  EXPECT_EQ(texture.GetPixel(1, 1), (Color32{100, 100, 100, 255}));
  EXPECT_EQ(texture.GetPixel(0, 0), (Color32{200, 200, 200, 255}));
}

TEST(ImageConversionTest, JpegLoadsOpaqueWithTheRightOrientation) {
  constexpr int kSize = 16;
  std::vector<std::uint8_t> rgb;
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      bool top = y < kSize / 2;
      rgb.insert(rgb.end(), {static_cast<std::uint8_t>(top ? 250 : 5), 5, static_cast<std::uint8_t>(top ? 5 : 250)});
    }
  // Runs the same picture through both JPEG layouts, baseline and progressive.
  for (bool progressive : {false, true}) {
    Texture2D texture(1, 1);
    ASSERT_TRUE(ImageConversion::LoadImage(texture, WriteJpeg(kSize, kSize, rgb, progressive)));
    ASSERT_EQ(texture.width(), kSize);
    // JPEG is lossy, so the checks use limits and not exact values: 250 has to stay above 230 and
    // 5 below 30. Rows 14 and 1 lie well away from the colour edge between rows 7 and 8.
    Color32 top = texture.GetPixel(3, kSize - 2);
    Color32 bottom = texture.GetPixel(3, 1);
    EXPECT_GT(top.r, 230);
    EXPECT_LT(top.b, 30);
    EXPECT_GT(bottom.b, 230);
    EXPECT_LT(bottom.r, 30);
    EXPECT_EQ(top.a, 255);
  }
}

// Sets width and height in a PNG's header chunk and fixes the chunk's checksum, so that
// only the size is wrong.
std::vector<std::uint8_t> WithPngSize(std::vector<std::uint8_t> file, std::uint32_t width, std::uint32_t height) {
  // signature (8), length (4), "IHDR" (4), width (4), height (4), ...
  auto put = [&](std::size_t at, std::uint32_t v) {
    // PNG numbers are big-endian, so the highest byte goes first: 16000 is written as 00 00 3E 80.
    for (int i = 0; i < 4; ++i) file[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
  };
  put(16, width);
  put(20, height);
  // Has to run after both size writes. It starts at the chunk type, 8 + 4 = 12, and covers 4 + 13
  // = 17 bytes, so the stored checksum follows at 12 + 17 = 29.
  uLong crc = crc32(0, file.data() + 12, 17);  // chunk type and 13 data bytes
  put(29, static_cast<std::uint32_t>(crc));
  return file;
}

// Finds the first baseline (C0) or progressive (C2) frame header and overwrites its size, height
// before width. JPEG has no checksum over the header, so nothing else needs adjusting.
std::vector<std::uint8_t> WithJpegSize(std::vector<std::uint8_t> file, std::uint16_t width, std::uint16_t height) {
  // Begins after the two-byte start marker. The bound keeps i + 8, the last byte written, inside
  // the file.
  for (std::size_t i = 2; i + 8 < file.size(); ++i)
    if (file[i] == 0xFF && (file[i + 1] == 0xC0 || file[i + 1] == 0xC2)) {
      // marker (2), length (2), precision (1), height (2), width (2)
      file[i + 5] = static_cast<std::uint8_t>(height >> 8);
      file[i + 6] = static_cast<std::uint8_t>(height);
      file[i + 7] = static_cast<std::uint8_t>(width >> 8);
      file[i + 8] = static_cast<std::uint8_t>(width);
      return file;
    }
  // Marks the test as failed without stopping it; the caller gets the file back unchanged.
  ADD_FAILURE() << "no frame header";
  return file;
}

TEST(ImageConversionTest, BadBytesFailWithAWarningAndLeaveTheTextureAlone) {
  std::vector<std::uint8_t> png = WritePngRgba(4, 3, TopFirstRows());
  std::vector<std::uint8_t> rgb(32 * 32 * 3, 128);
  std::vector<std::uint8_t> jpeg = WriteJpeg(32, 32, rgb);
  std::vector<std::uint8_t> badCrc = png;
  badCrc[40] ^= 0x55;  // inside the image data chunk

  struct Case {
    std::string name;
    std::vector<std::uint8_t> bytes;
  };
  // The PNG end chunk is 12 bytes, so cutting 20 also takes 8 bytes from the chunk before it. The
  // 16000 × 16000 headers claim 256 million pixels, about 1 GB at four bytes each, with almost no
  // data behind them.
  const std::vector<Case> cases = {
      {"empty", {}},
      {"not an image", {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0}},
      {"png signature only", std::vector<std::uint8_t>(png.begin(), png.begin() + 8)},
      {"png without its last chunks", std::vector<std::uint8_t>(png.begin(), png.end() - 20)},
      {"png with a damaged data chunk", badCrc},
      {"png wider than allowed", WithPngSize(png, Texture::kMaxSize + 1, 3)},
      {"png with too many pixels", WithPngSize(png, 16000, 16000)},
      {"png of width zero", WithPngSize(png, 0, 3)},
      {"jpeg start only", std::vector<std::uint8_t>(jpeg.begin(), jpeg.begin() + 3)},
      {"jpeg cut in half", std::vector<std::uint8_t>(jpeg.begin(), jpeg.begin() + static_cast<long>(jpeg.size() / 2))},
      {"jpeg wider than allowed", WithJpegSize(jpeg, 20000, 32)},
      {"jpeg with too many pixels", WithJpegSize(jpeg, 16000, 16000)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new recorder for each case, so that exactly one warning can be demanded per file.
    LogRecorder log;
    auto marker = Marker();
    Texture2D& texture = *marker;
    EXPECT_FALSE(ImageConversion::LoadImage(texture, c.bytes));
    ExpectUnchanged(texture);
    auto warnings = log.OfType(LogType::Warning);
    ASSERT_EQ(warnings.size(), 1u);
    // Searching backwards from position 0 can match only at the start, so this tests for the
    // prefix.
    EXPECT_EQ(warnings[0].text.rfind("LoadImage: ", 0), 0u) << warnings[0].text;
  }
}

// Tries every prefix of a PNG and of a JPEG, from no bytes to one byte short, so a cut falls at
// each position inside headers, chunks and image data.
TEST(ImageConversionTest, EveryTruncationOfAFileFails) {
  std::vector<std::uint8_t> png = WritePngRgba(4, 3, TopFirstRows());
  std::vector<std::uint8_t> rgb(24 * 24 * 3);
  // Gives the JPEG changing content, with values wrapping at 256, in place of one flat colour.
  for (std::size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<std::uint8_t>(i * 7);
  std::vector<std::uint8_t> jpeg = WriteJpeg(24, 24, rgb);
  for (const auto* file : {&png, &jpeg}) {
    for (std::size_t length = 0; length < file->size(); ++length) {
      // A new marker for every length, because a cut inside the trailer may load and replace the
      // pixels.
      auto marker = Marker();
    Texture2D& texture = *marker;
      std::string error;
      // This overload hands the reason back in a string, which must be filled whenever the load
      // fails.
      bool loaded = ImageConversion::LoadImage(texture, std::span(file->data(), length), error);
      // The end marker of a JPEG (2 bytes) and of a PNG (12 bytes) carry no image data;
      // a file cut there still has every pixel.
      std::size_t trailer = file == &png ? 12 : 2;
      // For a PNG of 100 bytes, lengths 0 to 87 must fail. Lengths 88 to 99 lose only trailer
      // bytes, and there either result is accepted.
      if (length < file->size() - trailer) {
        EXPECT_FALSE(loaded) << "length " << length << " of " << file->size();
        EXPECT_FALSE(error.empty());
        ExpectUnchanged(texture);
      }
    }
  }
}

}  // namespace
}  // namespace engine
