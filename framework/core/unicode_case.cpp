/*
 * Finds simple case mappings and word classes by binary search, which needs tables sorted by code
 * point; ASCII case is computed without a table.
 */
#include <algorithm>

#include "framework/core/unicode_tables.h"

namespace Pellago::Utility::unicode {

namespace {

char32_t Map(const CaseRange* table, std::size_t size, char32_t c) {
  const CaseRange* end = table + size;
  // The last range whose first code point is not above c.
  const CaseRange* it =
      std::upper_bound(table, end, static_cast<std::uint32_t>(c), [](std::uint32_t v, const CaseRange& r) { return v < r.first; });
  if (it == table) return c;
  --it;
  if (c > it->last) return c;
  // With step 2 only every other code point maps: a range from 0x100 with delta 1 would turn 0x102
  // into 0x103 but leave 0x101 alone.
  if (it->step == 2 && (c - it->first) % 2 != 0) return c;
  return static_cast<char32_t>(static_cast<std::int64_t>(c) + it->delta);
}

}  // namespace

char32_t SimpleUpper(char32_t c) {
  if (c < 0x80) return (c >= U'a' && c <= U'z') ? c - 32 : c;
  return Map(kUpperRanges, kUpperRangesSize, c);
}

char32_t SimpleLower(char32_t c) {
  if (c < 0x80) return (c >= U'A' && c <= U'Z') ? c + 32 : c;
  return Map(kLowerRanges, kLowerRangesSize, c);
}

WordClass ClassOf(char32_t c) {
  const std::uint32_t* end = kWordClasses + kWordClassesSize;
  // Entries hold a start shifted left by two plus a class. For 0x41 the key is 0x107, at or above
  // any entry starting there and below 0x108, where 0x42 begins.
  const std::uint32_t key = (static_cast<std::uint32_t>(c) << 2) | 3u;
  const std::uint32_t* it = std::upper_bound(kWordClasses, end, key);
  if (it == kWordClasses) return WordClass::Separator;
  return static_cast<WordClass>(*(it - 1) & 3u);
}

}  // namespace Pellago::Utility::unicode
