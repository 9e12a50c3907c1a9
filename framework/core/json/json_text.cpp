/*
 * Copies UTF-8 text into the caller's buffer in one forward pass, putting in JSON escapes where
 * needed. A 256-entry table sorts the bytes first: an unmarked byte just extends the pending run,
 * while a marked one is escaped at once or, if it is a lead byte, checked against the bytes after
 * it. Runs are appended whole before each escape and once at the end. The table and the switch on
 * lead bytes must agree, because a lead byte missing from the table never reaches the switch.
 */
#include "framework/core/json/json_text.h"

#include <array>
#include <cstdint>

#include "base/text.h"

namespace Pellago::detail {
namespace {

// Bytes that may start something to escape: the control units, '"', '\\', DEL, and the lead
// bytes of the UTF-8 forms of the escaped ranges above U+007F.
constexpr std::array<bool, 256> MakeAttentionTable() {
  std::array<bool, 256> table{};
  for (int c = 0; c < 0x20; ++c) table[static_cast<std::size_t>(c)] = true;
  table['"'] = table['\\'] = table[0x7F] = true;
  for (int lead : {0xC2, 0xD8, 0xDC, 0xE1, 0xE2, 0xEF}) table[static_cast<std::size_t>(lead)] = true;
  return table;
}
constexpr std::array<bool, 256> kAttention = MakeAttentionTable();

// Neither decoder validates; the caller has already matched the continuation bytes. C2 AD gives
// (0x02 << 6) | 0x2D = 0xAD.
std::uint32_t Decode2(const unsigned char* p) { return ((p[0] & 0x1Fu) << 6) | (p[1] & 0x3Fu); }
std::uint32_t Decode3(const unsigned char* p) { return ((p[0] & 0x0Fu) << 12) | ((p[1] & 0x3Fu) << 6) | (p[2] & 0x3Fu); }

// The UTF-16 unit that starts at `p` when it lies in one of the escaped ranges above U+007F,
// with the length of its UTF-8 form; 0 otherwise.
std::size_t EscapedUnitAt(const unsigned char* p, const unsigned char* end, std::uint32_t& unit) {
  // Each case tests this before p[1] or p[2], so a sequence cut off by the end of the text counts
  // as no match.
  const std::size_t available = static_cast<std::size_t>(end - p);
  switch (p[0]) {
    case 0xC2:  // U+0080-U+009F, U+00AD
      if (available >= 2 && ((p[1] >= 0x80 && p[1] <= 0x9F) || p[1] == 0xAD)) {
        unit = Decode2(p);
        return 2;
      }
      return 0;
    case 0xD8:  // U+0600-U+0604
      if (available >= 2 && p[1] >= 0x80 && p[1] <= 0x84) {
        unit = Decode2(p);
        return 2;
      }
      return 0;
    case 0xDC:  // U+070F
      if (available >= 2 && p[1] == 0x8F) {
        unit = Decode2(p);
        return 2;
      }
      return 0;
    case 0xE1:  // U+17B4, U+17B5
      if (available >= 3 && p[1] == 0x9E && (p[2] == 0xB4 || p[2] == 0xB5)) {
        unit = Decode3(p);
        return 3;
      }
      return 0;
    case 0xE2:  // U+200C-U+200F, U+2028-U+202F, U+2060-U+206F
      if (available >= 3 && p[1] == 0x80 && ((p[2] >= 0x8C && p[2] <= 0x8F) || (p[2] >= 0xA8 && p[2] <= 0xAF))) {
        unit = Decode3(p);
        return 3;
      }
      if (available >= 3 && p[1] == 0x81 && p[2] >= 0xA0 && p[2] <= 0xAF) {
        unit = Decode3(p);
        return 3;
      }
      return 0;
    case 0xEF:  // U+FEFF, U+FFF0-U+FFFF
      if (available >= 3 && p[1] == 0xBB && p[2] == 0xBF) {
        unit = Decode3(p);
        return 3;
      }
      if (available >= 3 && p[1] == 0xBF && p[2] >= 0xB0 && p[2] <= 0xBF) {
        unit = Decode3(p);
        return 3;
      }
      return 0;
    default:
      return 0;
  }
}

void AppendUnitEscape(std::string& out, std::uint32_t unit) { out += base::Format("\\u{0:x4}", unit); }

}  // namespace

void AppendEscaped(std::string& out, std::string_view text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* end = p + text.size();
  // First byte not yet copied to `out`; each escape must move it past the bytes it replaced.
  const auto* run = p;
  auto flush = [&](const unsigned char* upTo) { out.append(reinterpret_cast<const char*>(run), static_cast<std::size_t>(upTo - run)); };
  while (p != end) {
    const unsigned char c = *p;
    if (!kAttention[c]) {
      ++p;
      continue;
    }
    if (c >= 0x80) {
      std::uint32_t unit = 0;
      const std::size_t length = EscapedUnitAt(p, end, unit);
      if (length == 0) {
        // `run` stays put, so the character is copied unchanged later; its continuation bytes
        // (0x80 to 0xBF) are unmarked in the table and pass straight through.
        ++p;
        continue;
      }
      flush(p);
      AppendUnitEscape(out, unit);
      p += length;
      run = p;
      continue;
    }
    flush(p);
    switch (c) {
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      default: AppendUnitEscape(out, c); break;
    }
    ++p;
    run = p;
  }
  flush(p);
}

}  // namespace Pellago::detail
