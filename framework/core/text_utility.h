// TextUtility: case conversion (upper, lower, sentence and title case by a culture's rules)
// and right-to-left detection for UI texts.
//
// Texts are UTF-8. Where a culture is optional, a null culture means the current culture
// (CultureInfo::CurrentCulture()). Right-to-left detection also takes UTF-16 text, whose
// lone surrogates are the malformed input it reports; in UTF-8 text any malformed byte
// sequence is.
//
// Thread safety: every function may be called from any thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "framework/core/culture_info.h"

namespace Pellago::Utility {

enum class TextCaseFormat { Raw = 0, UpperCase = 1, LowerCase = 2, SentenceCase = 3, TitleCase = 4 };

class TextUtility {
 public:
  // The text in `format`; fails with ArgumentOutOfRangeException ("format") for a value
  // outside the enumeration.
  static std::string ToCase(std::string_view item, TextCaseFormat format, const CultureInfo* culture = nullptr);

  // Each `delimiter`-separated sentence with its first letter upper-cased and the rest
  // lower-cased; white space around the text is trimmed and white-space-only sentences
  // are dropped (their delimiters stay).
  static std::string ToSentenceCase(std::string_view item, char32_t delimiter = U'.',
                                    const CultureInfo* culture = nullptr);
  static std::string ToSentenceCase(std::string_view item, const CultureInfo* culture) {
    return ToSentenceCase(item, U'.', culture);
  }

  // The text lower-cased by `culture`, then each word's first letter title-cased by the
  // current culture's rules.
  static std::string ToTitleCase(std::string_view item, const CultureInfo* culture = nullptr);

  // The text in `caseFormat`. Texts are not reordered for display: `rightToLeft` has no
  // effect.
  static std::string GetNonWrappedVisualStringFromBdiString(std::string_view text, bool rightToLeft,
                                                            TextCaseFormat caseFormat,
                                                            const CultureInfo* cultureInfo = nullptr);

  // Whether any code point is of bidirectional class R or AL. Malformed text is reported
  // through Exceptions::Throw; when the policy lets the caller continue the answer is false.
  static bool IsAnyCharacterRightToLeft(std::string_view text);
  static bool IsAnyCharacterRightToLeft(std::u16string_view text);

  // Whether the code point at `positionInText` (a byte offset; a UTF-16 index for the
  // UTF-16 form, where a surrogate pair reads as one) is of class R or AL. False for empty
  // text; ArgumentOutOfRangeException for a position outside the text; ArgumentException
  // when no code point can be read there.
  static bool IsCharacterRAndAlCat(std::string_view text, std::size_t positionInText);
  static bool IsCharacterRAndAlCat(std::u16string_view text, std::size_t positionInText);

  // Whether the code point is of class R or AL (the table behind the two above).
  static bool IsRightToLeftCodePoint(char32_t c);

  // Unicode white space, as the trimming above uses it.
  static bool IsWhiteSpace(char32_t c);
};

}  // namespace Pellago::Utility
