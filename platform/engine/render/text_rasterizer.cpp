/*
 * Turns UTF-8 text into a single 8-bit coverage bitmap with FreeType, its first row at the top.
 * The constructor opens the font; if that fails, the face stays null, the reason is kept in
 * `error_`, and rasterizing gives back a default bitmap. Rasterizing splits the text into lines,
 * measures them all, and only then sizes the bitmap and draws, because centring needs the widest
 * line first.
 */
#include "platform/engine/render/text_rasterizer.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "base/text.h"

namespace engine::render {
namespace {

// Fonts are files of a few megabytes; anything far larger is not one.
constexpr std::uintmax_t kMaxFontFileBytes = 64u << 20;

// Code points of the text, lines split at '\n', at most `limit` characters in all.
std::vector<std::u32string> Lines(std::string_view utf8, int limit) {
  // The result holds at least one line, even for empty text, and a trailing '\n' adds an empty
  // one. Line breaks and '\r' count towards the limit too.
  const std::u16string units = base::Utf8ToUtf16(utf8);
  std::vector<std::u32string> lines(1);
  int count = 0;
  for (std::size_t i = 0; i < units.size() && count < limit; ++i, ++count) {
    char32_t c = units[i];
    // Joins a surrogate pair into one code point, counted once: D83D DE00 gives 0x10000 + 0xF400 +
    // 0x200 = 0x1F600. A lone surrogate passes through unchanged.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00);
      ++i;
    }
    if (c == U'\n') {
      lines.emplace_back();
      continue;
    }
    if (c == U'\r') continue;
    lines.back().push_back(c);
  }
  return lines;
}

}  // namespace

// A member's destructor runs after the owner's destructor body, so the face is released before the
// library that it belongs to.
struct TextRasterizer::Library {
  FT_Library handle = nullptr;
  ~Library() {
    if (handle != nullptr) FT_Done_FreeType(handle);
  }
};

TextRasterizer::TextRasterizer(const std::string& fontFile) : library_(std::make_unique<Library>()) {
  std::error_code ec;
  // The error_code overload reports a missing file through `ec` instead of throwing.
  const std::uintmax_t size = std::filesystem::file_size(fontFile, ec);
  if (ec) {
    error_ = "cannot read the font file '" + fontFile + "': " + ec.message();
    return;
  }
  if (size > kMaxFontFileBytes) {
    error_ = "the font file '" + fontFile + "' is too large to be a font";
    return;
  }
  if (FT_Init_FreeType(&library_->handle) != 0) {
    error_ = "FreeType did not start";
    return;
  }
  FT_Face face = nullptr;
  if (FT_New_Face(library_->handle, fontFile.c_str(), 0, &face) != 0 || face == nullptr) {
    error_ = "the font file '" + fontFile + "' is not a font FreeType can read";
    return;
  }
  face_ = face;
}

TextRasterizer::~TextRasterizer() {
  if (face_ != nullptr) FT_Done_Face(static_cast<FT_Face>(face_));
}

TextBitmap TextRasterizer::Rasterize(std::string_view utf8, int pixelSize) {
  TextBitmap bitmap;
  if (face_ == nullptr || utf8.empty()) return bitmap;
  auto* face = static_cast<FT_Face>(face_);
  const int size = std::clamp(pixelSize, 1, kMaxPixelSize);
  if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(size)) != 0) return bitmap;
  const std::vector<std::u32string> lines = Lines(utf8, kMaxCharacters);

  // FreeType gives these metrics in 1/64 pixel, so the shift by 6 leaves whole pixels. The
  // descender is negative below the baseline: -300 >> 6 is -5, hence 5 pixels.
  const int ascender = static_cast<int>(face->size->metrics.ascender >> 6);
  const int descender = static_cast<int>(-(face->size->metrics.descender >> 6));
  // A font may state a height smaller than its ascender plus descender; the larger value keeps the
  // extents of neighbouring lines apart.
  const int lineHeight = std::max(static_cast<int>(face->size->metrics.height >> 6), ascender + descender);
  const bool kerning = FT_HAS_KERNING(face);

  // First the width of every line, then the drawing, each line centred.
  auto advanceOf = [&](const std::u32string& line) {
    long pen = 0;
    FT_UInt previous = 0;
    for (char32_t c : line) {
      const FT_UInt glyph = FT_Get_Char_Index(face, c);
      // Glyph 0 stands for a character the font lacks, so it takes no part in kerning.
      if (kerning && previous != 0 && glyph != 0) {
        FT_Vector delta{};
        FT_Get_Kerning(face, previous, glyph, FT_KERNING_DEFAULT, &delta);
        pen += delta.x >> 6;
      }
      // A glyph that fails to load adds no width. The drawing loop must move its pen by the same
      // rules, or lines would end up off centre.
      if (FT_Load_Glyph(face, glyph, FT_LOAD_DEFAULT) == 0) pen += face->glyph->advance.x >> 6;
      previous = glyph;
    }
    return pen;
  };
  std::vector<long> widths;
  long widest = 0;
  for (const std::u32string& line : lines) {
    widths.push_back(advanceOf(line));
    widest = std::max(widest, widths.back());
  }
  // Text without any advance, such as bare line breaks, yields no bitmap.
  if (widest <= 0) return bitmap;
  // One spare pixel on each side: a widest line of 100 gives 102 columns. Past the maximum side,
  // the bounds checks in the drawing loop cut the text off.
  bitmap.width = static_cast<int>(std::min<long>(widest + 2, kMaxBitmapSide));
  bitmap.height = std::min(lineHeight * static_cast<int>(lines.size()), kMaxBitmapSide);
  bitmap.coverage.assign(static_cast<std::size_t>(bitmap.width) * static_cast<std::size_t>(bitmap.height), 0);

  for (std::size_t l = 0; l < lines.size(); ++l) {
    const int baseline = static_cast<int>(l) * lineHeight + ascender;
    if (baseline - ascender >= bitmap.height) break;
    // With a widest line of 100, a line of 60 starts at 1 + 20 = 21.
    long pen = 1 + (widest - widths[l]) / 2;
    FT_UInt previous = 0;
    for (char32_t c : lines[l]) {
      const FT_UInt glyph = FT_Get_Char_Index(face, c);
      if (kerning && previous != 0 && glyph != 0) {
        FT_Vector delta{};
        FT_Get_Kerning(face, previous, glyph, FT_KERNING_DEFAULT, &delta);
        pen += delta.x >> 6;
      }
      previous = glyph;
      // Rendering fills the face's single glyph slot, which the next load overwrites, so the
      // pixels are copied out at once.
      if (FT_Load_Glyph(face, glyph, FT_LOAD_RENDER) != 0) continue;
      const FT_GlyphSlot slot = face->glyph;
      const FT_Bitmap& source = slot->bitmap;
      const int left = static_cast<int>(pen) + slot->bitmap_left;
      const int top = baseline - slot->bitmap_top;
      for (unsigned row = 0; row < source.rows; ++row) {
        const int y = top + static_cast<int>(row);
        if (y < 0 || y >= bitmap.height) continue;
        // `pitch` is the distance in bytes between rows and can differ from the width.
        const unsigned char* from = source.buffer + static_cast<std::ptrdiff_t>(row) * source.pitch;
        for (unsigned column = 0; column < source.width; ++column) {
          const int x = left + static_cast<int>(column);
          if (x < 0 || x >= bitmap.width) continue;
          std::uint8_t& to = bitmap.coverage[static_cast<std::size_t>(y) * static_cast<std::size_t>(bitmap.width) +
                                             static_cast<std::size_t>(x)];
          // Boxes of neighbouring glyphs can overlap; keeping the larger coverage stops a later
          // glyph's empty pixels from erasing an earlier one.
          to = std::max(to, static_cast<std::uint8_t>(from[column]));
        }
      }
      pen += slot->advance.x >> 6;
    }
  }
  return bitmap;
}

}  // namespace engine::render
