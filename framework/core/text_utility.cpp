/*
 * Converts UI text between letter cases and finds right-to-left characters in it. Sentence and
 * title case decode UTF-8 into code points, work on those and encode the result, while plain upper
 * and lower case go straight to the culture. Detection decodes one code point at a time, looks
 * each up in a sorted range table and stops at the first hit. Malformed input is carried through
 * by the decoder but reported, with a hexadecimal dump, by the whole-text detection. The functions
 * keep no state between calls.
 */
#include "framework/core/text_utility.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <optional>
#include <utility>
#include <vector>

#include "framework/core/exceptions.h"
#include "framework/core/unicode_tables.h"
#include "framework/core/utf8_cursor.h"

namespace Pellago::Utility {

namespace {

// Bytes that are not valid UTF-8 travel through the conversions unchanged, as values past
// the last code point.
constexpr char32_t kRawByte = 0x110000;

// Raw values run from 0x110000 to 0x1100FF, above every code point, so one comparison tells them
// apart.
bool IsRaw(char32_t c) { return c >= kRawByte; }

// A byte the cursor rejects is kept as kRawByte plus its value, so 0xFF becomes 0x1100FF and
// Encode can restore it. Only the byte at `start` is kept, so a lossless round trip relies on a
// failed Next() moving on by exactly one byte.
std::u32string Decode(std::string_view text) {
  std::u32string out;
  // The byte count is an upper limit for the number of code points, so the loop never reallocates.
  out.reserve(text.size());
  detail::Utf8Cursor cursor(text);
  while (!cursor.AtEnd()) {
    std::size_t start = cursor.Position();
    if (auto c = cursor.Next())
      out.push_back(*c);
    else
      out.push_back(kRawByte + static_cast<std::uint8_t>(text[start]));
  }
  return out;
}

std::string Encode(std::u32string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t c : text) {
    if (IsRaw(c))
      out.push_back(static_cast<char>(c - kRawByte));
    else
      detail::AppendUtf8(out, c);
  }
  return out;
}

// The result may refer to `holder`, so the caller must keep `holder` alive as long as it uses the
// returned culture.
const CultureInfo& OrCurrent(const CultureInfo* culture, CultureInfo& holder) {
  if (culture != nullptr) return *culture;
  holder = CultureInfo::CurrentCulture();
  return holder;
}

bool IsWhite(char32_t c) { return !IsRaw(c) && TextUtility::IsWhiteSpace(c); }

// A raw byte counts as a separator, so it ends a word in title casing and is never passed to the
// Unicode class lookup.
unicode::WordClass ClassOf(char32_t c) {
  return IsRaw(c) ? unicode::WordClass::Separator : unicode::ClassOf(c);
}

// Both ends are inclusive; a single character has `first` equal to `last`.
struct CodePointRange {
  char32_t first;
  char32_t last;
};

// The characters of bidirectional class R (right-to-left) and AL (Arabic letter) that
// right-to-left detection recognises.
constexpr CodePointRange kRightToLeft[] = {
    {0x05BE, 0x05BE}, {0x05C0, 0x05C0}, {0x05C3, 0x05C3}, {0x05C6, 0x05C6}, {0x05D0, 0x05EA},
    {0x05F0, 0x05F4}, {0x0608, 0x0608}, {0x060B, 0x060B}, {0x060D, 0x060D}, {0x061B, 0x061B},
    {0x061E, 0x064A}, {0x066D, 0x066F}, {0x0671, 0x06D5}, {0x06E5, 0x06E6}, {0x06EE, 0x06EF},
    {0x06FA, 0x070D}, {0x0710, 0x0710}, {0x0712, 0x072F}, {0x074D, 0x07A5}, {0x07B1, 0x07B1},
    {0x07C0, 0x07EA}, {0x07F4, 0x07F5}, {0x07FA, 0x07FA}, {0x0800, 0x0815}, {0x081A, 0x081A},
    {0x0824, 0x0824}, {0x0828, 0x0828}, {0x0830, 0x083E}, {0x0840, 0x0858}, {0x085E, 0x085E},
    {0x200F, 0x200F}, {0xFB1D, 0xFB1D}, {0xFB1F, 0xFB28}, {0xFB2A, 0xFB36}, {0xFB38, 0xFB3C},
    {0xFB3E, 0xFB3E}, {0xFB40, 0xFB41}, {0xFB43, 0xFB44}, {0xFB46, 0xFBC1}, {0xFBD3, 0xFD3D},
    {0xFD50, 0xFD8F}, {0xFD92, 0xFDC7}, {0xFDF0, 0xFDFC}, {0xFE70, 0xFE74}, {0xFE76, 0xFEFC},
    {0x10800, 0x10805}, {0x10808, 0x10808}, {0x1080A, 0x10835}, {0x10837, 0x10838},
    {0x1083C, 0x1083C}, {0x1083F, 0x10855}, {0x10857, 0x1085F}, {0x10900, 0x1091B},
    {0x10920, 0x10939}, {0x1093F, 0x1093F}, {0x10A00, 0x10A00}, {0x10A10, 0x10A13},
    {0x10A15, 0x10A17}, {0x10A19, 0x10A33}, {0x10A40, 0x10A47}, {0x10A50, 0x10A58},
    {0x10A60, 0x10A7F}, {0x10B00, 0x10B35}, {0x10B40, 0x10B55}, {0x10B58, 0x10B72},
    {0x10B78, 0x10B7F},
};

// Digits are not padded: 0x0A gives "A". The buffer holds the eight digits of a 32-bit value with
// room to spare.
std::string Hex(unsigned value) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%X", value);
  return buffer;
}

// Reads the UTF-16 code point at `i`: a valid pair counts as one. Nothing for a lone
// surrogate.
std::optional<char32_t> ReadUtf16(std::u16string_view text, std::size_t i, std::size_t& length) {
  // `i` must be inside the text. `length` is set even when the read fails, so a caller can step
  // over a lone surrogate and go on.
  char16_t unit = text[i];
  length = 1;
  if (unit < 0xD800 || unit > 0xDFFF) return unit;
  if (unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
    length = 2;
    // Each half carries ten bits. For D83D DE00 this is 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    return 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (text[i + 1] - 0xDC00);
  }
  return std::nullopt;
}

std::string Utf16ToUtf8Lossy(std::u16string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t length;
    auto c = ReadUtf16(text, i, length);
    // A lone surrogate has no UTF-8 form, so the replacement character stands in for it.
    detail::AppendUtf8(out, c ? *c : U'\uFFFD');
    i += length;
  }
  return out;
}

// Builds one message from the text, its dump and the cause, and keeps the cause as the inner
// exception. Exceptions::Throw may return, depending on its policy, so callers need a result of
// their own after this call.
void ReportMalformed(const std::string& original, const std::string& hexDump, const ArgumentException& inner) {
  std::string message = "Exception in Right-To-Left text validation.\nOriginal string:\n" + original +
                        "\nHex string dump:\n" + hexDump + "\nInner exception:\n" + inner.what();
  Exceptions::Throw(Exception(message, std::make_exception_ptr(inner)));
}

// The UTF-16 units of UTF-8 text as upper-case hexadecimal; a byte that is not part of a
// valid sequence is dumped as its own value.
std::string Utf16HexDump(std::string_view text) {
  std::string dump;
  auto add = [&](unsigned unit) {
    if (!dump.empty()) dump.push_back(' ');
    dump += Hex(unit);
  };
  for (char32_t c : Decode(text)) {
    // Raw values are also above 0x10000, so this test has to come before the one for surrogate
    // pairs.
    if (IsRaw(c)) {
      add(static_cast<unsigned>(c - kRawByte));
    } else if (c >= 0x10000) {
      // Splits the code point into a surrogate pair, the reverse of ReadUtf16: 0x1F600 leaves
      // 0xF600, whose upper bits 0x3D give D83D and lower ten bits 0x200 give DE00.
      add(0xD800 + ((c - 0x10000) >> 10));
      add(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      add(static_cast<unsigned>(c));
    }
  }
  return dump;
}

// Dumps the units as they stand, so a lone surrogate stays visible here although the lossy
// conversion replaces it.
std::string Utf16HexDump(std::u16string_view text) {
  std::string dump;
  for (char16_t unit : text) {
    if (!dump.empty()) dump.push_back(' ');
    dump += Hex(unit);
  }
  return dump;
}

}  // namespace

bool TextUtility::IsWhiteSpace(char32_t c) {
  // The range ending at U+200A leaves out the zero-width space U+200B, which therefore survives
  // trimming.
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

std::string TextUtility::ToCase(std::string_view item, TextCaseFormat format, const CultureInfo* culture) {
  CultureInfo holder;
  switch (format) {
    // Returns before any culture is looked up.
    case TextCaseFormat::Raw:
      return std::string(item);
    case TextCaseFormat::UpperCase:
      return OrCurrent(culture, holder).ToUpper(item);
    case TextCaseFormat::LowerCase:
      return OrCurrent(culture, holder).ToLower(item);
    case TextCaseFormat::SentenceCase:
      return ToSentenceCase(item, U'.', culture);
    case TextCaseFormat::TitleCase:
      return ToTitleCase(item, culture);
  }
  // Reached only by a value cast from outside the enumeration, since each case above returns.
  throw ArgumentOutOfRangeException("format", std::to_string(static_cast<int>(format)), "Unsupported TextCaseFormat");
}

// Trims the text, cuts it at each delimiter and rebuilds it piece by piece. "hELLO.  wORLD." is
// cut into "hELLO", "  wORLD" and an empty last piece, and gives "Hello.  World.": the spaces
// leading a sentence are kept.
std::string TextUtility::ToSentenceCase(std::string_view item, char32_t delimiter, const CultureInfo* culture) {
  if (item.empty()) return std::string(item);
  CultureInfo holder;
  const CultureInfo& rules = OrCurrent(culture, holder);

  std::u32string text = Decode(item);
  std::size_t begin = 0, end = text.size();
  while (begin < end && IsWhite(text[begin])) ++begin;
  while (end > begin && IsWhite(text[end - 1])) --end;
  if (begin == end) return {};
  // This view and the pieces cut from it point into `text`, which must not change until the output
  // is built.
  std::u32string_view trimmed(text.data() + begin, end - begin);

  std::vector<std::u32string_view> pieces;
  // N delimiters give N + 1 pieces, some of them possibly empty.
  for (std::size_t start = 0;;) {
    std::size_t cut = trimmed.find(delimiter, start);
    if (cut == std::u32string_view::npos) {
      pieces.push_back(trimmed.substr(start));
      break;
    }
    pieces.push_back(trimmed.substr(start, cut - start));
    start = cut + 1;
  }
  // back() is valid because text with nothing but white space has already returned.
  const bool endsWithDelimiter = trimmed.back() == delimiter;
  // A closing delimiter leaves an empty last piece. Processing it too would write a second
  // delimiter at the end.
  const std::size_t processed = endsWithDelimiter ? pieces.size() - 1 : pieces.size();

  std::u32string out;
  out.reserve(trimmed.size());
  for (std::size_t i = 0; i < processed; ++i) {
    std::u32string_view piece = pieces[i];
    std::size_t first = 0;
    while (first < piece.size() && IsWhite(piece[first])) ++first;
    // An empty or white-space piece adds nothing but its delimiter, so "a. .b" becomes "A..B".
    if (first < piece.size()) {
      out.append(piece.substr(0, first));
      // The first character that is not white space takes the upper-casing, letter or not; after
      // an opening bracket the letter is therefore lower-cased with the rest.
      out.push_back(rules.ToUpper(piece[first]));
      for (char32_t c : piece.substr(first + 1)) out.push_back(rules.ToLower(c));
    }
    // With a closing delimiter every processed piece is followed by one; otherwise every piece but
    // the last is.
    if (endsWithDelimiter || i + 1 < pieces.size()) out.push_back(delimiter);
  }
  return Encode(out);
}

std::string TextUtility::ToTitleCase(std::string_view item, const CultureInfo* culture) {
  CultureInfo holder;
  // Lower-casing the whole text first lets the loop below copy the rest of each word unchanged.
  std::u32string text = Decode(OrCurrent(culture, holder).ToLower(item));
  // A copy taken once, so a single culture governs the whole text.
  const CultureInfo current = CultureInfo::CurrentCulture();

  using unicode::WordClass;
  std::u32string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    // Characters before a word's first letter are copied through, so "3rd" becomes "3Rd" and a
    // leading apostrophe does not use up the capital.
    if (ClassOf(text[i]) != WordClass::Letter) {
      out.push_back(text[i++]);
      continue;
    }
    // A word begins at a letter: its first letter (a Dutch "ij" counts as one) in title case,
    // the rest as it is (already lower case), up to the next separator. Digits, marks and
    // apostrophes belong to the word.
    if (current.IsDutch() && i + 1 < text.size() && (text[i] == U'i' || text[i] == U'I') &&
        (text[i + 1] == U'j' || text[i + 1] == U'J')) {
      // Both letters are capitalised and skipped together: "ijsland" becomes "IJsland".
      out += U"IJ";
      i += 2;
    } else {
      out.push_back(current.ToTitle(text[i++]));
    }
    while (i < text.size() && (text[i] == U'\'' || ClassOf(text[i]) != WordClass::Separator)) out.push_back(text[i++]);
  }
  return Encode(out);
}

std::string TextUtility::GetNonWrappedVisualStringFromBdiString(std::string_view text, bool /*rightToLeft*/,
                                                                TextCaseFormat caseFormat,
                                                                const CultureInfo* cultureInfo) {
  return ToCase(text, caseFormat, cultureInfo);
}

bool TextUtility::IsRightToLeftCodePoint(char32_t c) {
  // Finds the first range starting after `c`; only the range before it can contain `c`, which
  // holds as long as the table stays sorted and free of overlaps. For 0x05D5 that is 0x05D0 to
  // 0x05EA, a match; 0x05EB lands on the same range but lies past its end.
  auto it = std::upper_bound(std::begin(kRightToLeft), std::end(kRightToLeft), c,
                             [](char32_t v, const CodePointRange& r) { return v < r.first; });
  // No earlier range exists for a code point below the first entry, so the iterator is checked
  // before stepping back.
  return it != std::begin(kRightToLeft) && c <= std::prev(it)->last;
}

bool TextUtility::IsCharacterRAndAlCat(std::string_view text, std::size_t positionInText) {
  // Checked before the position, so empty text gives false for any position instead of throwing.
  if (text.empty()) return false;
  if (positionInText >= text.size())
    throw ArgumentOutOfRangeException("positionInText", std::to_string(positionInText),
                                      "Index was out of range. Must be non-negative and less than the size of the "
                                      "collection.");
  detail::Utf8Cursor cursor(text, positionInText);
  auto c = cursor.Next();
  if (!c) throw ArgumentException("Invalid UTF-8 sequence at byte " + std::to_string(positionInText) + ".", "text");
  return IsRightToLeftCodePoint(*c);
}

bool TextUtility::IsCharacterRAndAlCat(std::u16string_view text, std::size_t positionInText) {
  if (text.empty()) return false;
  if (positionInText >= text.size())
    throw ArgumentOutOfRangeException("positionInText", std::to_string(positionInText),
                                      "Index was out of range. Must be non-negative and less than the size of the "
                                      "collection.");
  std::size_t length;
  // The read looks forward only, so an index on the second half of a valid pair is treated as a
  // lone surrogate and throws.
  auto c = ReadUtf16(text, positionInText, length);
  if (!c) throw ArgumentException("Found a lone surrogate at index " + std::to_string(positionInText) + ".", "text");
  return IsRightToLeftCodePoint(*c);
}

bool TextUtility::IsAnyCharacterRightToLeft(std::string_view text) {
  if (text.empty()) return false;
  detail::Utf8Cursor cursor(text);
  while (!cursor.AtEnd()) {
    // Saved before Next() moves the cursor, so the message names where the bad sequence starts.
    std::size_t at = cursor.Position();
    auto c = cursor.Next();
    if (!c) {
      ReportMalformed(std::string(text), Utf16HexDump(text),
                      ArgumentException("Invalid UTF-8 sequence at byte " + std::to_string(at) + ".", "text"));
      // Reached only when the report above returned instead of throwing.
      return false;
    }
    // The scan ends here, so malformed bytes after the first right-to-left character go
    // unreported.
    if (IsRightToLeftCodePoint(*c)) return true;
  }
  return false;
}

bool TextUtility::IsAnyCharacterRightToLeft(std::u16string_view text) {
  if (text.empty()) return false;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t length;
    auto c = ReadUtf16(text, i, length);
    if (!c) {
      // The message takes the text as UTF-8 with replacements, while the dump keeps the exact
      // units.
      ReportMalformed(Utf16ToUtf8Lossy(text), Utf16HexDump(text),
                      ArgumentException("Found a lone surrogate at index " + std::to_string(i) + ".", "text"));
      return false;
    }
    if (IsRightToLeftCodePoint(*c)) return true;
    // Steps over both halves of a pair; moving by one would read the second half as a lone
    // surrogate.
    i += length;
  }
  return false;
}

}  // namespace Pellago::Utility
