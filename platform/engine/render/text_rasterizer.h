// TextRasterizer: lays out and draws a UI text into a coverage bitmap with FreeType.
//
// A text is one or more lines (split at '\n'), each laid out left to right at the glyphs'
// advances with the font's kerning, the lines `lineHeight` apart; the bitmap holds all of it
// with every line centred, one byte of coverage (0..255) per pixel, row 0 at the top.
// Characters the font lacks show as its missing-glyph box. Text is input: only the first
// kMaxCharacters characters are drawn, sizes are clamped to 1..kMaxPixelSize, and a bitmap
// never exceeds kMaxBitmapSide pixels a side (what does not fit is cut off).
//
// One font file, opened once; a file that cannot be opened leaves the rasterizer without a
// font (ok() false, error() says why) and every text empty. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine::render {

struct TextBitmap {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> coverage;  // width * height, top row first
};

class TextRasterizer {
 public:
  static constexpr int kMaxCharacters = 4096;
  static constexpr int kMaxPixelSize = 512;
  static constexpr int kMaxBitmapSide = 4096;

  explicit TextRasterizer(const std::string& fontFile);
  ~TextRasterizer();
  TextRasterizer(const TextRasterizer&) = delete;
  TextRasterizer& operator=(const TextRasterizer&) = delete;

  bool ok() const { return face_ != nullptr; }
  const std::string& error() const { return error_; }

  // The text at a font size of `pixelSize` pixels (the em size). Empty for an empty text
  // or without a font.
  TextBitmap Rasterize(std::string_view utf8, int pixelSize);

 private:
  struct Library;
  std::unique_ptr<Library> library_;
  void* face_ = nullptr;  // FT_Face, kept opaque so that users need no FreeType headers
  std::string error_;
};

}  // namespace engine::render
