/*
 * Answers whether a typeface covers a character by binary search over code point ranges, which the
 * constructor first puts into the sorted, disjoint form the search relies on.
 */
#include "platform/engine/font.h"

#include <algorithm>

namespace engine {

Font::Font(std::string name, std::vector<Range> ranges) : name_(std::move(name)) {
  std::sort(ranges.begin(), ranges.end());
  for (const Range& r : ranges) {
    if (r.first > r.second) continue;
    // After sorting, only the last merged range can touch this one. The + 1 also joins neighbours:
    // 0x0370-0x03FF and 0x0400-0x04FF become one.
    if (!ranges_.empty() && r.first <= ranges_.back().second + 1)
      ranges_.back().second = std::max(ranges_.back().second, r.second);
    else
      ranges_.push_back(r);
  }
}

bool Font::HasCharacter(char32_t c) const {
  auto it = std::upper_bound(ranges_.begin(), ranges_.end(), c,
                             [](char32_t v, const Range& r) { return v < r.first; });
  // Only the range before `it` can hold `c`: 0x7F lands on 0x20-0x7E and fails.
  return it != ranges_.begin() && c <= std::prev(it)->second;
}

std::shared_ptr<const Font> Font::GetBuiltinFont(std::string_view name) {
  if (name != "Arial.ttf") return nullptr;
  static const std::shared_ptr<const Font> arial = std::make_shared<const Font>(
      "Arial", std::vector<Range>{
                   {0x0020, 0x007E},  // Basic Latin
                   {0x00A0, 0x024F},  // Latin-1 Supplement, Latin Extended-A and B
                   {0x0370, 0x03FF},  // Greek and Coptic
                   {0x0400, 0x04FF},  // Cyrillic
                   {0x2000, 0x206F},  // General Punctuation
                   {0x20A0, 0x20BF},  // Currency Symbols
               });
  return arial;
}

}  // namespace engine
