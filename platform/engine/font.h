// Font: a typeface as far as text layout needs to know it, namely which characters it has
// glyphs for. Glyphs themselves are not drawn.
//
// The engine ships one built-in font, "Arial.ttf", covering Basic Latin, Latin-1,
// Latin Extended-A and B, Greek, Cyrillic, general punctuation and the currency signs;
// other fonts are made by the content or the tests with the ranges they cover.
//
// Threads: a Font is immutable once made and may be read from any thread.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

class Font {
 public:
  // Inclusive code point ranges.
  using Range = std::pair<char32_t, char32_t>;

  Font(std::string name, std::vector<Range> ranges);

  const std::string& name() const { return name_; }
  const std::vector<Range>& ranges() const { return ranges_; }

  // Whether the font has a glyph for `c`.
  bool HasCharacter(char32_t c) const;

  // The built-in font of that name ("Arial.ttf"), the same object on every call; null for
  // any other name.
  static std::shared_ptr<const Font> GetBuiltinFont(std::string_view name);

 private:
  std::string name_;
  std::vector<Range> ranges_;  // sorted, merged
};

}  // namespace engine
