// Index
//   [SECTION] Text forms
//   [SECTION] Digit buffers
//   [SECTION] Standard number formats
//   [SECTION] Custom number formats
//   [SECTION] Composite formatting
//   [SECTION] Parsing
//   [SECTION] UTF-8 / UTF-16
//   [SECTION] String helpers
#include "base/text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>
#include <utility>
#include <vector>

namespace base {

namespace {

// ParseFloating matches the same words without regard to case, so the text written for a
// non-finite value can be read back.
constexpr std::string_view kNaN = "NaN";
constexpr std::string_view kPositiveInfinity = "Infinity";
constexpr std::string_view kNegativeInfinity = "-Infinity";
constexpr std::string_view kCurrencySymbol = "\xC2\xA4";  // U+00A4, the invariant currency sign
constexpr std::string_view kPerMille = "\xE2\x80\xB0";    // U+2030

// The range from tab to carriage return also covers line feed, vertical tab and form feed.
// Comparing characters directly keeps the result independent of the locale and treats bytes of
// multi-byte UTF-8 sequences as non-white.
bool IsAsciiWhite(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// Changes only a to z. Every other byte comes back as it was, so folding a UTF-8 string byte by
// byte cannot damage its multi-byte characters.
char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// The number and bool parsers use this ASCII-only trim, while the public Trim also removes
// multi-byte white space. The result is a view into the caller's storage, and an all-white text
// gives an empty view.
std::string_view TrimAsciiWhite(std::string_view text) {
  while (!text.empty() && IsAsciiWhite(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsAsciiWhite(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// [SECTION] Text forms
// ---------------------------------------------------------------------------------------

std::string ToText(bool value) { return value ? "True" : "False"; }
std::string ToText(char value) { return std::string(1, value); }

// A single UTF-16 unit cannot carry a surrogate pair, so half of one passed here comes out as
// U+FFFD through AppendUtf8.
std::string ToText(char16_t value) {
  std::string out;
  AppendUtf8(out, value);
  return out;
}

std::string ToText(char32_t value) {
  std::string out;
  AppendUtf8(out, value);
  return out;
}

// The longest result, the minimum value with its sign, takes 20 characters, so 24 bytes suffice
// and the error code needs no check. std::to_chars writes no terminator, which is why the length
// comes from the returned pointer.
std::string ToText(std::int64_t value) {
  char buffer[24];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

std::string ToText(std::uint64_t value) {
  char buffer[24];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

std::string ToText(std::string_view value) { return std::string(value); }
// A null pointer gives an empty string, because constructing std::string from null is undefined.
std::string ToText(const char* value) { return value != nullptr ? std::string(value) : std::string(); }
std::string ToText(const std::string& value) { return value; }
std::string ToText(std::u16string_view value) { return Utf16ToUtf8(value); }

// ---------------------------------------------------------------------------------------
// [SECTION] Digit buffers
// ---------------------------------------------------------------------------------------

namespace {

// A decimal number: value = 0.d1d2d3... x 10^scale, digits without leading zeros (empty
// for zero) and without trailing zeros after normalisation.
struct DigitBuffer {
  // Kept apart from the digits, so it survives rounding to zero. GeneralText and the standard
  // layouts then still print a minus, while Render drops it for a zero.
  bool negative = false;
  std::string digits;
  // Counts the digits before the decimal point, and goes negative when zeros follow the point.
  // 1200 is stored as "12" with scale 4, 12.5 as "125" with scale 2, and 0.05 as "5" with scale
  // -1.
  int scale = 0;

  bool IsZero() const { return digits.empty(); }

  // Restores the form that IsZero and DigitAt depend on. Removing a leading zero moves the point,
  // so scale drops by one each time, while removing a trailing zero leaves the value alone. "0050"
  // with scale 2 becomes "5" with scale 0, which is 0.5.
  void Normalise() {
    std::size_t lead = 0;
    while (lead < digits.size() && digits[lead] == '0') ++lead;
    digits.erase(0, lead);
    scale -= static_cast<int>(lead);
    while (!digits.empty() && digits.back() == '0') digits.pop_back();
    // Gives zero a single representation, so layouts that read scale see no integer digits left
    // over from the removed zeros.
    if (digits.empty()) scale = 0;
  }

  // The digit at `index` (0 = first significant digit); '0' beyond the stored ones.
  char DigitAt(int index) const {
    // Negative indexes also give '0'. Layouts rely on this for zeros between the point and the
    // first stored digit: for 0.05, with scale -1, the first decimal is read at index -1.
    return index >= 0 && index < static_cast<int>(digits.size()) ? digits[static_cast<std::size_t>(index)] : '0';
  }

  // Keeps `count` significant digits, rounding half away from zero on the dropped ones.
  void RoundToDigits(int count) {
    // A negative count means the rounding position lies more than one place left of the first
    // digit, so the value is below a tenth of the last kept unit and always becomes zero. 0.0004
    // at two decimals asks for -1 digits.
    if (count < 0) {
      digits.clear();
      scale = 0;
      return;
    }
    // Nothing would be dropped, so the buffer stays as it is. This also guarantees that the digit
    // at index count, read next, exists.
    if (count >= static_cast<int>(digits.size())) return;
    // Must be read before the resize discards the digit. Only this first dropped digit matters,
    // since a 5 or more there already means at least half a unit.
    const bool up = digits[static_cast<std::size_t>(count)] >= '5';
    digits.resize(static_cast<std::size_t>(count));
    if (up) {
      // The carry runs left through nines, turning them into zeros. With a count of 0 the index
      // starts at -1, so rounding up goes straight to the branch that inserts a new digit.
      int i = count - 1;
      while (i >= 0 && digits[static_cast<std::size_t>(i)] == '9') {
        digits[static_cast<std::size_t>(i)] = '0';
        --i;
      }
      if (i < 0) {
        // All kept digits were nines, so the number gains a place: 9.99 to two digits becomes
        // "00", then "100" with scale 2, and Normalise reduces it to "1", which is 10. The same
        // path turns 0.006 at two decimals into 0.01.
        digits.insert(digits.begin(), '1');
        ++scale;
      } else {
        ++digits[static_cast<std::size_t>(i)];
      }
    }
    Normalise();
  }
};

// Every digit of an integer stands before the point, so scale starts as the digit count. Zero
// arrives as "0" and is normalised to an empty buffer.
DigitBuffer FromInteger(bool negative, std::uint64_t magnitude) {
  DigitBuffer b;
  b.negative = negative;
  b.digits = ToText(magnitude);
  b.scale = static_cast<int>(b.digits.size());
  b.Normalise();
  return b;
}

// Parses the output of std::to_chars (fixed or scientific) into a buffer.
DigitBuffer FromCharsText(std::string_view text) {
  DigitBuffer b;
  if (!text.empty() && text.front() == '-') {
    b.negative = true;
    text.remove_prefix(1);
  }
  int exponent = 0;
  if (auto e = text.find('e'); e != std::string_view::npos) {
    std::string_view exp = text.substr(e + 1);
    // std::from_chars rejects a leading plus, which std::to_chars writes for exponents that are
    // not negative. Without this step the exponent would stay 0.
    if (!exp.empty() && exp.front() == '+') exp.remove_prefix(1);
    std::from_chars(exp.data(), exp.data() + exp.size(), exponent);
    text = text.substr(0, e);
  }
  int intDigits = 0;
  bool seenPoint = false;
  for (char c : text) {
    if (c == '.') {
      seenPoint = true;
    } else {
      b.digits += c;
      if (!seenPoint) ++intDigits;
    }
  }
  // Digits before the point set the base scale and the exponent shifts it. "1.25e+03" gives digits
  // "125", one integer digit and exponent 3, so scale 4 and the value 0.125 x 10^4 = 1250.
  b.scale = intDigits + exponent;
  b.Normalise();
  return b;
}

// The 400 spare bytes hold the sign, the point, the exponent and the integer digits, of which the
// largest double has 309 in fixed form. The precision covers the fraction. Callers must pass a
// precision of zero or more.
template <class F>
std::string CharsText(F value, std::chars_format format, int precision) {
  std::string buffer(static_cast<std::size_t>(precision) + 400, '\0');
  auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, format, precision);
  buffer.resize(static_cast<std::size_t>(result.ptr - buffer.data()));
  return buffer;
}

// Without a precision argument std::to_chars yields the fewest digits that read back as the same
// value of type F. A float must therefore not be widened to double first, or it would show extra
// digits.
template <class F>
DigitBuffer Shortest(F value) {
  char buffer[64];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  return FromCharsText(std::string_view(buffer, static_cast<std::size_t>(result.ptr - buffer)));
}

// `significant` digits, correctly rounded (ties to even) from the exact binary value.
template <class F>
DigitBuffer Significant(F value, int significant) {
  // Scientific precision counts only the digits after the point, and one digit always stands
  // before it, hence the subtraction.
  return FromCharsText(CharsText(value, std::chars_format::scientific, std::max(significant, 1) - 1));
}

// The exact binary value rounded (ties to even) to `decimals` digits after the point.
template <class F>
DigitBuffer Fixed(F value, int decimals) {
  return FromCharsText(CharsText(value, std::chars_format::fixed, decimals));
}

// The minimum width counts digits without the sign and never truncates: 5 with a minimum of 3
// gives "E+005". A negative exponent shows its minus whatever alwaysSign says.
void AppendExponent(std::string& out, int exponent, char letter, int minDigits, bool alwaysSign) {
  out += letter;
  if (exponent < 0) {
    out += '-';
  } else if (alwaysSign) {
    out += '+';
  }
  std::string digits = ToText(static_cast<std::int64_t>(exponent < 0 ? -exponent : exponent));
  if (static_cast<int>(digits.size()) < minDigits) out.append(static_cast<std::size_t>(minDigits) - digits.size(), '0');
  out += digits;
}

// The general layout: fixed when the decimal exponent lies in (-5, limit), else scientific
// with a two-digit exponent, as the runtime's default number text does.
std::string GeneralText(const DigitBuffer& b, int limit, char letter) {
  // Expects a finite value already rounded by the caller. A negative zero keeps its sign and
  // prints as "-0".
  std::string out;
  if (b.negative) out += '-';
  if (b.IsZero()) {
    out += '0';
    return out;
  }
  // The buffer puts the point before the first digit, scientific notation after it, so the
  // exponent is one less than scale. With limit 15, 1E+15 is scientific and 123456789012345 plain;
  // at the low end 0.00012 stays plain and 0.000012 becomes 1.2E-05.
  const int exponent = b.scale - 1;
  const int n = static_cast<int>(b.digits.size());
  if (exponent >= limit || exponent <= -5) {
    out += b.digits[0];
    if (n > 1) {
      out += '.';
      out.append(b.digits, 1);
    }
    AppendExponent(out, exponent, letter, 2, true);
  } else if (b.scale <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-b.scale), '0');
    out += b.digits;
  } else if (b.scale >= n) {
    // The stored digits end before the units place, so the stripped zeros are put back: "12" with
    // scale 4 prints as 1200.
    out += b.digits;
    out.append(static_cast<std::size_t>(b.scale - n), '0');
  } else {
    out.append(b.digits, 0, static_cast<std::size_t>(b.scale));
    out += '.';
    out.append(b.digits, static_cast<std::size_t>(b.scale));
  }
  return out;
}

// Returns true once it has written the text, and otherwise leaves `out` untouched. Callers run it
// before any digit conversion, because FromCharsText expects digits and would mangle the words
// std::to_chars writes for such values.
template <class F>
bool AppendNonFinite(std::string& out, F value) {
  if (std::isnan(value)) {
    out += kNaN;
    return true;
  }
  if (std::isinf(value)) {
    out += value < 0 ? kNegativeInfinity : kPositiveInfinity;
    return true;
  }
  return false;
}

}  // namespace

// With limit 7, 1234567 prints in full and 10000000 as 1E+07. The limit only picks the layout and
// does not shorten the digits, so a value may show more than seven.
std::string ToText(float value) {
  std::string out;
  if (AppendNonFinite(out, value)) return out;
  return GeneralText(Shortest(value), 7, 'E');
}

std::string ToText(double value) {
  std::string out;
  if (AppendNonFinite(out, value)) return out;
  return GeneralText(Shortest(value), 15, 'E');
}

// ---------------------------------------------------------------------------------------
// [SECTION] Standard number formats
// ---------------------------------------------------------------------------------------

namespace {

// The letter keeps its case because it selects the case of hex digits and of the exponent letter.
struct StandardSpecifier {
  char letter = 0;     // as written
  int precision = -1;  // -1: not given
};

// A specifier is standard when it is one letter followed by at most nine digits.
std::optional<StandardSpecifier> ParseStandardSpecifier(std::string_view specifier) {
  if (specifier.empty()) return std::nullopt;
  const char c = specifier[0];
  if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return std::nullopt;
  std::string_view rest = specifier.substr(1);
  // Nine digits at most is 999999999, which fits an int, so the conversion below cannot overflow.
  // Anything longer, or with other characters after the letter, yields nullopt and is treated as a
  // custom pattern.
  if (rest.size() > 9 || !std::all_of(rest.begin(), rest.end(), IsDigit)) return std::nullopt;
  StandardSpecifier s;
  s.letter = c;
  if (!rest.empty()) {
    int p = 0;
    std::from_chars(rest.data(), rest.data() + rest.size(), p);
    s.precision = p;
  }
  return s;
}

// The integer digits of `b` (at least "0") and exactly `decimals` fraction digits.
void SplitFixed(const DigitBuffer& b, int decimals, std::string& intPart, std::string& fracPart) {
  intPart.clear();
  fracPart.clear();
  for (int i = 0; i < b.scale; ++i) intPart += b.DigitAt(i);
  if (intPart.empty()) intPart = "0";
  for (int i = 0; i < decimals; ++i) fracPart += b.DigitAt(b.scale + i);
}

// A comma follows a digit when the number of digits still to come is a positive multiple of three:
// in "1234567" that is the case with 6 and 3 left, giving "1,234,567". The input must be bare
// digits without a sign.
std::string Group(const std::string& intPart) {
  std::string out;
  const std::size_t n = intPart.size();
  for (std::size_t i = 0; i < n; ++i) {
    out += intPart[i];
    const std::size_t left = n - 1 - i;
    if (left > 0 && left % 3 == 0) out += ',';
  }
  return out;
}

enum class Layout { Fixed, Number, Percent, Currency };

// Lays out a buffer already rounded to `decimals` places.
std::string LayoutFixed(const DigitBuffer& b, int decimals, Layout layout) {
  std::string intPart, fracPart;
  SplitFixed(b, decimals, intPart, fracPart);
  std::string body = layout == Layout::Fixed ? intPart : Group(intPart);
  if (decimals > 0) {
    body += '.';
    body += fracPart;
  }
  switch (layout) {
    case Layout::Fixed:
    case Layout::Number:
      return b.negative ? "-" + body : body;
    case Layout::Percent:
      return (b.negative ? "-" : "") + body + " %";
    case Layout::Currency:
      return b.negative ? "(" + std::string(kCurrencySymbol) + body + ")" : std::string(kCurrencySymbol) + body;
  }
  return body;
}

// Expects a buffer already rounded to decimals + 1 significant digits. Shorter buffers are padded
// by DigitAt, so 1500 at three decimals gives 1.500E+003.
std::string LayoutScientific(const DigitBuffer& b, int decimals, char letter) {
  std::string out;
  if (b.negative) out += '-';
  out += b.DigitAt(0);
  if (decimals > 0) {
    out += '.';
    for (int i = 1; i <= decimals; ++i) out += b.DigitAt(i);
  }
  // Zero has scale 0, which would come out as exponent -1, so it is given exponent 0 explicitly.
  AppendExponent(out, b.IsZero() ? 0 : b.scale - 1, letter == 'e' ? 'e' : 'E', 3, true);
  return out;
}

// Declared ahead because both the floating-point and the integer formatter hand non-standard
// specifiers to it, while its definition needs the pattern code further down.
std::string CustomFormat(DigitBuffer number, std::string_view format);

// Tries the standard specifier first and treats everything else as a custom pattern. Rounding
// happens in std::to_chars on the exact binary value, before layout, so the layout functions only
// place digits.
template <class F>
std::string FormatFloating(F value, std::string_view specifier) {
  constexpr bool kIsFloat = std::is_same_v<F, float>;
  if (specifier.empty()) return ToText(value);
  std::string out;
  const auto standard = ParseStandardSpecifier(specifier);
  // Checked before the non-finite test, so an unsupported letter such as D or X throws even for
  // NaN instead of depending on the value.
  if (standard && std::string_view("CcEeFfGgNnPpRr").find(standard->letter) == std::string_view::npos) {
    throw FormatException("Format specifier was invalid.");
  }
  // Comes before the custom branch as well, so NaN and the infinities ignore the pattern and print
  // as plain words.
  if (AppendNonFinite(out, value)) return out;
  if (!standard) {
    // Custom patterns see the value at the type's custom-format precision.
    return CustomFormat(Significant(value, kIsFloat ? 7 : 15), specifier);
  }
  const int p = standard->precision;
  switch (standard->letter) {
    case 'R':
    case 'r':
      return ToText(value);
    case 'G':
    case 'g': {
      // A precision of 0 counts as not given and selects the shortest round-trip digits.
      if (p <= 0) {
        std::string text = GeneralText(Shortest(value), kIsFloat ? 7 : 15, standard->letter == 'g' ? 'e' : 'E');
        return text;
      }
      // The precision is also the layout limit: 1234.5 with G2 rounds to 1.2 x 10^3, and since
      // exponent 3 is not below 2 it prints as 1.2E+03.
      return GeneralText(Significant(value, p), p, standard->letter == 'g' ? 'e' : 'E');
    }
    case 'E':
    case 'e': {
      const int decimals = p < 0 ? 6 : p;
      DigitBuffer b = FromCharsText(CharsText(value, std::chars_format::scientific, decimals));
      return LayoutScientific(b, decimals, standard->letter);
    }
    case 'F':
    case 'f':
      return LayoutFixed(Fixed(value, p < 0 ? 2 : p), p < 0 ? 2 : p, Layout::Fixed);
    case 'N':
    case 'n':
      return LayoutFixed(Fixed(value, p < 0 ? 2 : p), p < 0 ? 2 : p, Layout::Number);
    case 'C':
    case 'c':
      return LayoutFixed(Fixed(value, p < 0 ? 2 : p), p < 0 ? 2 : p, Layout::Currency);
    case 'P':
    case 'p': {
      const int decimals = p < 0 ? 2 : p;
      // Two extra decimals are kept because the shift by 100 moves them in front of the point.
      // 0.12345 with P1 is rounded to 0.123 and then shows as 12.3 %. Multiplying the value itself
      // could add a binary rounding error.
      DigitBuffer b = Fixed(value, decimals + 2);  // x100 as a shift of the exact digits
      // Zero must keep scale 0, or SplitFixed would write two integer zeros and give "00".
      if (!b.IsZero()) b.scale += 2;
      return LayoutFixed(b, decimals, Layout::Percent);
    }
    default:
      break;
  }
  throw FormatException("Format specifier was invalid.");
}

// Digits are produced lowest first, so padding zeros are appended and the reversal moves them to
// the front: 255 with minimum 4 goes from "FF" to "FF00" to "00FF". The loop body runs at least
// once, so zero gives "0", and a minimum of -1 adds nothing.
std::string Hex(std::uint64_t bits, bool upper, int minDigits) {
  const char* alphabet = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  std::string out;
  do {
    out += alphabet[bits & 0xF];
    bits >>= 4;
  } while (bits != 0);
  if (static_cast<int>(out.size()) < minDigits) out.append(static_cast<std::size_t>(minDigits) - out.size(), '0');
  std::reverse(out.begin(), out.end());
  return out;
}

// Takes the number twice: sign and magnitude for the decimal formats, and the raw 64 bits for hex,
// where a negative value shows in two's complement. An int64 of -1 therefore prints as sixteen F
// digits.
std::string FormatInteger(bool negative, std::uint64_t magnitude, std::uint64_t bits, std::string_view specifier) {
  if (specifier.empty()) return (negative ? "-" : "") + ToText(magnitude);
  const auto standard = ParseStandardSpecifier(specifier);
  DigitBuffer b = FromInteger(negative, magnitude);
  if (!standard) return CustomFormat(std::move(b), specifier);
  const int p = standard->precision;
  switch (standard->letter) {
    case 'D':
    case 'd': {
      std::string digits = ToText(magnitude);
      // The minimum width leaves out the sign, so -5 with D3 gives "-005". An absent precision is
      // -1 and never pads.
      if (static_cast<int>(digits.size()) < p) digits.insert(0, static_cast<std::size_t>(p) - digits.size(), '0');
      return (negative ? "-" : "") + digits;
    }
    case 'X':
    case 'x':
      return Hex(bits, standard->letter == 'X', p);
    case 'G':
    case 'g': {
      // This rounds a tie away from zero, unlike the floating-point path, which rounds ties to
      // even. 125 with G2 becomes 1.3E+02 as an integer but 1.2E+02 as a double.
      if (p > 0) b.RoundToDigits(p);
      // An integer stays in plain digits unless a precision shorter than it was asked for.
      return GeneralText(b, p > 0 ? p : 1000, standard->letter == 'g' ? 'e' : 'E');
    }
    case 'E':
    case 'e': {
      const int decimals = p < 0 ? 6 : p;
      b.RoundToDigits(decimals + 1);
      return LayoutScientific(b, decimals, standard->letter);
    }
    case 'F':
    case 'f':
      // No rounding is needed in this and the following fixed layouts, because an integer has no
      // fraction to drop. The decimals are all zeros, also after the percent shift.
      return LayoutFixed(b, p < 0 ? 2 : p, Layout::Fixed);
    case 'N':
    case 'n':
      return LayoutFixed(b, p < 0 ? 2 : p, Layout::Number);
    case 'C':
    case 'c':
      return LayoutFixed(b, p < 0 ? 2 : p, Layout::Currency);
    case 'P':
    case 'p':
      if (!b.IsZero()) b.scale += 2;
      return LayoutFixed(b, p < 0 ? 2 : p, Layout::Percent);
    default:
      break;
  }
  throw FormatException("Format specifier was invalid.");
}

}  // namespace

std::string FormatNumber(double value, std::string_view specifier) { return FormatFloating(value, specifier); }
std::string FormatNumber(float value, std::string_view specifier) { return FormatFloating(value, specifier); }

std::string FormatNumber(std::int64_t value, std::string_view specifier) {
  const bool negative = value < 0;
  // Negating in unsigned arithmetic also works for the minimum value, whose magnitude 2^63 does
  // not fit in int64. Writing -value would overflow there.
  const std::uint64_t magnitude =
      negative ? ~static_cast<std::uint64_t>(value) + 1 : static_cast<std::uint64_t>(value);
  return FormatInteger(negative, magnitude, static_cast<std::uint64_t>(value), specifier);
}

std::string FormatNumber(std::uint64_t value, std::string_view specifier) { return FormatInteger(false, value, value, specifier); }

// ---------------------------------------------------------------------------------------
// [SECTION] Custom number formats
// ---------------------------------------------------------------------------------------

namespace {

// Splits a custom format into its ';' sections, honouring quotes and escapes.
std::vector<std::string_view> SplitSections(std::string_view format) {
  // Holds views into `format`, with quotes and backslashes left in for Analyse and Render to
  // interpret. There is always at least one section, possibly empty, so index 0 is valid for the
  // caller.
  std::vector<std::string_view> sections;
  std::size_t start = 0;
  char quote = 0;
  for (std::size_t i = 0; i < format.size(); ++i) {
    const char c = format[i];
    if (quote != 0) {
      if (c == quote) quote = 0;
    } else if (c == '\\') {
      ++i;
    } else if (c == '\'' || c == '"') {
      quote = c;
    } else if (c == ';') {
      sections.push_back(format.substr(start, i - start));
      start = i + 1;
    }
  }
  sections.push_back(format.substr(start));
  return sections;
}

// Summary of one section, filled by Analyse and only read by Prepare and Render. For "#,##0.0#" it
// holds 4 integer placeholders, a zero run of 1, 2 fraction placeholders with 1 forced zero, and
// grouping.
struct Pattern {
  int intPlaceholders = 0;   // '#' / '0' before the decimal point
  int intZeroRun = 0;        // placeholders from the first '0' to the decimal point
  int fracPlaceholders = 0;  // after the decimal point
  int fracZeros = 0;         // fraction placeholders up to and including the last '0'
  bool hasPoint = false;
  bool grouping = false;
  int scaleShift = 0;        // +2 per '%', +3 per per-mille sign, -3 per scaling ','
  bool scientific = false;
};

// Walks the section by the same quote, escape and exponent rules as Render. The two must change
// together, because Render fills placeholders using the counts found here.
Pattern Analyse(std::string_view section) {
  Pattern p;
  bool afterPoint = false;
  int firstZero = -1;        // index among integer placeholders
  int pendingCommas = 0;     // ',' seen after a digit placeholder and not yet followed by one
  bool digitSeen = false;
  char quote = 0;
  for (std::size_t i = 0; i < section.size(); ++i) {
    const char c = section[i];
    if (quote != 0) {
      if (c == quote) quote = 0;
      continue;
    }
    if (p.scientific) {
      // After the exponent only literals follow.
      if (c == '\\') ++i;
      else if (c == '\'' || c == '"') quote = c;
      continue;
    }
    switch (c) {
      case '\\':
        ++i;
        break;
      case '\'':
      case '"':
        quote = c;
        break;
      case '#':
      case '0':
        // A comma groups only if another integer placeholder follows it. Commas that end the
        // integer part divide by a thousand each instead, so the meaning stays open until the next
        // relevant character.
        if (pendingCommas > 0 && !afterPoint) p.grouping = true;
        pendingCommas = 0;
        digitSeen = true;
        if (afterPoint) {
          ++p.fracPlaceholders;
          if (c == '0') p.fracZeros = p.fracPlaceholders;
        } else {
          // Placeholders to the right of the first '0' count as forced digits even if written '#'.
          // In "#0#0" the first zero has index 1 of 4, so at least three digits are shown.
          if (c == '0' && firstZero < 0) firstZero = p.intPlaceholders;
          ++p.intPlaceholders;
        }
        break;
      case '.':
        if (!afterPoint) {
          p.scaleShift -= 3 * pendingCommas;
          pendingCommas = 0;
          afterPoint = true;
          p.hasPoint = true;
        }
        break;
      case ',':
        if (digitSeen && !afterPoint) ++pendingCommas;
        break;
      case '%':
        p.scaleShift += 2;
        break;
      case 'E':
      case 'e': {
        std::size_t j = i + 1;
        if (j < section.size() && (section[j] == '+' || section[j] == '-')) ++j;
        // The letter marks an exponent only when a zero follows, directly or after one sign.
        // Otherwise it is a literal and Render copies it.
        if (j < section.size() && section[j] == '0') {
          if (!afterPoint) {
            p.scaleShift -= 3 * pendingCommas;
            pendingCommas = 0;
          }
          p.scientific = true;
          while (j < section.size() && section[j] == '0') ++j;
          i = j - 1;
        }
        break;
      }
      default:
        // The per-mille sign takes several bytes in UTF-8, so it is compared as a sequence, and
        // the index skips its remaining bytes to avoid looking at them again.
        if (section.compare(i, kPerMille.size(), kPerMille) == 0) {
          p.scaleShift += 3;
          i += kPerMille.size() - 1;
        }
        break;
    }
  }
  // Without a decimal point, commas still pending at the end are scaling ones: "0,," shifts by -6
  // and shows 1234567 as 1. An exponent has already settled and cleared its commas, so nothing is
  // subtracted twice.
  if (!afterPoint) p.scaleShift -= 3 * pendingCommas;
  if (firstZero >= 0) p.intZeroRun = p.intPlaceholders - firstZero;
  return p;
}

// Rounds `number` for `pattern`; returns the exponent of a scientific pattern.
int Prepare(DigitBuffer& number, const Pattern& pattern) {
  int exponent = 0;
  // Percent, per-mille and comma scaling apply before rounding, so the placeholders count digits
  // of the number as shown. Zero is left out to keep its scale at 0.
  if (!number.IsZero()) number.scale += pattern.scaleShift;
  if (pattern.scientific) {
    const int intDigits = std::max(pattern.intPlaceholders, 1);
    if (!number.IsZero()) {
      number.RoundToDigits(intDigits + pattern.fracPlaceholders);
      if (!number.IsZero()) {
        // Taken after rounding, which may have carried into a new digit. With "0.00E+0", 12345 is
        // rounded to "123" at scale 5, giving exponent 4 and then scale 1, and prints as 1.23E+4.
        exponent = number.scale - intDigits;
        number.scale = intDigits;
      }
    }
  } else if (!number.IsZero()) {
    // Integer digits plus fraction placeholders is the number of significant digits to keep. For
    // values below 0.1 this can be zero or negative, cases that RoundToDigits handles.
    number.RoundToDigits(number.scale + pattern.fracPlaceholders);
  }
  return exponent;
}

// Expects a number already scaled and rounded by Prepare with the same pattern. It walks the
// section once, copying literals and replacing each placeholder with a digit or with nothing.
std::string Render(const DigitBuffer& number, std::string_view section, const Pattern& pattern, int exponent,
                   bool writeSign) {
  std::string out;
  // The sign goes in front of everything, literals included, and a value rounded to zero shows
  // none.
  if (writeSign && number.negative && !number.IsZero()) out += '-';

  // A value below 1 has no integer digits of its own, so "#.##" shows 0.5 as ".5". Only a '0'
  // placeholder, through the zero run, forces a leading zero.
  const int numberIntDigits = pattern.scientific ? std::max(pattern.intPlaceholders, 1) : std::max(number.scale, 0);
  const int shownIntDigits = std::max(numberIntDigits, pattern.intZeroRun);
  // Fraction digits shown: up to the last '0' placeholder, or further to the last non-zero
  // digit that the placeholders allow.
  int shownFrac = pattern.fracZeros;
  for (int j = pattern.fracPlaceholders - 1; j >= shownFrac; --j) {
    if (number.DigitAt(number.scale + j) != '0') {
      shownFrac = j + 1;
      break;
    }
  }

  auto emitIntDigit = [&](int position) {  // position counted from the units, 0 = units
    out += number.DigitAt(number.scale - 1 - position);
    // The comma follows the digit at positions 3, 6 and so on, counted from the units. Grouping
    // thus depends on the number and not on where commas stand in the pattern.
    if (pattern.grouping && position > 0 && position % 3 == 0) out += ',';
  };

  int intIndex = 0;   // integer placeholders met so far
  int fracIndex = 0;  // fraction placeholders met so far
  bool afterPoint = false;
  bool intDigitsWritten = false;
  auto writeLeadingDigits = [&] {
    // Integer digits beyond the placeholders go before the first one.
    if (intDigitsWritten) return;
    intDigitsWritten = true;
    // A pattern without placeholders shows no digits at all.
    if (pattern.intPlaceholders == 0 && pattern.fracPlaceholders == 0) return;
    // With pattern "0" and 1234, positions 3 to 1 are written here and the placeholder itself
    // writes position 0. If the number has no more digits than the pattern has placeholders, the
    // loop does nothing.
    for (int position = shownIntDigits - 1; position >= pattern.intPlaceholders; --position) emitIntDigit(position);
  };

  char quote = 0;
  bool exponentDone = false;
  for (std::size_t i = 0; i < section.size(); ++i) {
    const char c = section[i];
    if (quote != 0) {
      if (c == quote) {
        quote = 0;
      } else {
        out += c;
      }
      continue;
    }
    if (exponentDone) {
      if (c == '\\') {
        if (i + 1 < section.size()) out += section[++i];
      } else if (c == '\'' || c == '"') {
        quote = c;
      } else {
        out += c;
      }
      continue;
    }
    switch (c) {
      case '\\':
        if (i + 1 < section.size()) out += section[++i];
        break;
      case '\'':
      case '"':
        quote = c;
        break;
      case '#':
      case '0':
        if (afterPoint) {
          // Placeholders past the last shown digit write nothing, so 1.5 with "0.0##" gives "1.5"
          // and not "1.500".
          if (fracIndex < shownFrac) out += number.DigitAt(number.scale + fracIndex);
          ++fracIndex;
        } else {
          writeLeadingDigits();
          const int position = pattern.intPlaceholders - 1 - intIndex;
          // Placeholders left of the shown digits stay silent: "####" with 12 skips positions 3
          // and 2, whereas "0000" raises the shown count to 4 and gets zeros there.
          if (position < shownIntDigits) emitIntDigit(position);
          ++intIndex;
        }
        break;
      case '.':
        if (!afterPoint) {
          // Needed for patterns such as ".00", where no integer placeholder has triggered the
          // digits before the point.
          writeLeadingDigits();
          afterPoint = true;
          // The point appears only with a fraction digit after it, so 3 with "0.##" prints as "3".
          if (shownFrac > 0) out += '.';
        } else {
          out += c;
        }
        break;
      case ',':
        break;  // grouping or scaling, handled through the pattern
      case '%':
        out += '%';
        break;
      case 'E':
      case 'e': {
        std::size_t j = i + 1;
        bool alwaysSign = false;
        if (j < section.size() && (section[j] == '+' || section[j] == '-')) {
          alwaysSign = section[j] == '+';
          ++j;
        }
        if (j < section.size() && section[j] == '0' && pattern.scientific) {
          writeLeadingDigits();
          int zeros = 0;
          while (j < section.size() && section[j] == '0') {
            ++zeros;
            ++j;
          }
          AppendExponent(out, exponent, c, zeros, alwaysSign);
          exponentDone = true;
          i = j - 1;
        } else {
          out += c;
        }
        break;
      }
      default:
        // Literals are copied byte by byte, which also carries multi-byte UTF-8 characters and the
        // per-mille sign through intact.
        out += c;
        break;
    }
  }
  writeLeadingDigits();
  return out;
}

// Picks a section from the sign, rounds with that section's pattern, then checks whether the
// choice still holds before rendering.
std::string CustomFormat(DigitBuffer number, std::string_view format) {
  const std::vector<std::string_view> sections = SplitSections(format);
  // One section: all values. Two: positive and zero; negative. Three: positive; negative;
  // zero. An empty negative or zero section falls back to the first.
  auto pick = [&](const DigitBuffer& n) -> std::size_t {
    if (n.IsZero() && sections.size() >= 3 && !sections[2].empty()) return 2;
    if (n.negative && !n.IsZero() && sections.size() >= 2 && !sections[1].empty()) return 1;
    return 0;
  };
  std::size_t index = pick(number);
  // Rounds a copy, because a second section may have other scaling or more decimals and must start
  // from the unrounded number.
  DigitBuffer rounded = number;
  Pattern pattern = Analyse(sections[index]);
  int exponent = Prepare(rounded, pattern);
  // Example: -0.3 with "0;(0)" first picks the negative section, rounds to zero there, and is then
  // formatted by the first section as "0" instead of "(0)".
  if (rounded.IsZero() && index != pick(rounded)) {
    // Rounded to zero: the zero section (or the first) formats it.
    index = pick(rounded);
    rounded = number;
    pattern = Analyse(sections[index]);
    exponent = Prepare(rounded, pattern);
  }
  // A negative section supplies its own sign.
  return Render(rounded, sections[index], pattern, exponent, index == 0);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// [SECTION] Composite formatting
// ---------------------------------------------------------------------------------------

void AppendFormat(std::string& out, std::string_view format, std::span<const FormatArg> args) {
  constexpr int kLimit = 1'000'000;
  const std::size_t n = format.size();
  std::size_t pos = 0;
  auto readNumber = [&](int& value) {
    if (pos >= n || !IsDigit(format[pos])) throw FormatException();
    value = 0;
    while (pos < n && IsDigit(format[pos])) {
      value = value * 10 + (format[pos] - '0');
      // Checked after each digit, so the value entering the multiplication is at most 999999 and
      // int cannot overflow. It bounds both index and width.
      if (value >= kLimit) throw FormatException();
      ++pos;
    }
  };
  auto skipSpaces = [&] {
    while (pos < n && format[pos] == ' ') ++pos;
  };
  while (pos < n) {
    const char c = format[pos];
    if (c == '}') {
      if (pos + 1 < n && format[pos + 1] == '}') {
        out += '}';
        pos += 2;
        continue;
      }
      // A closing brace outside an item must be doubled; a single one is an error and not literal
      // text.
      throw FormatException();
    }
    if (c != '{') {
      // Copy the run of plain text at once.
      // (A plain loop: find_first_of tests every character with a library call.)
      std::size_t end = pos;
      while (end < n && format[end] != '{' && format[end] != '}') ++end;
      out.append(format.substr(pos, end - pos));
      pos = end;
      continue;
    }
    if (pos + 1 < n && format[pos + 1] == '{') {
      out += '{';
      pos += 2;
      continue;
    }
    ++pos;
    int index = 0;
    readNumber(index);
    skipSpaces();
    int width = 0;
    bool leftAlign = false;
    if (pos < n && format[pos] == ',') {
      ++pos;
      skipSpaces();
      if (pos < n && format[pos] == '-') {
        leftAlign = true;
        ++pos;
      }
      readNumber(width);
      skipSpaces();
    }
    std::string_view specifier;
    if (pos < n && format[pos] == ':') {
      // The specifier runs to the next closing brace, and an opening brace inside it is rejected,
      // so a specifier cannot contain braces. "{0:}" passes an empty one, just like "{0}".
      const std::size_t start = ++pos;
      while (pos < n && format[pos] != '}') {
        if (format[pos] == '{') throw FormatException();
        ++pos;
      }
      specifier = format.substr(start, pos - start);
    }
    if (pos >= n || format[pos] != '}') throw FormatException();
    ++pos;
    if (static_cast<std::size_t>(index) >= args.size()) throw FormatException();
    if (width == 0) {
      args[static_cast<std::size_t>(index)].AppendTo(out, specifier);
    } else {
      // The argument is appended directly and then measured, which avoids a temporary string.
      // Right alignment inserts spaces at the remembered start, and text already as long as the
      // width is left uncut.
      const std::size_t start = out.size();
      args[static_cast<std::size_t>(index)].AppendTo(out, specifier);
      const std::size_t length = out.size() - start;
      if (length < static_cast<std::size_t>(width)) {
        const std::size_t padding = static_cast<std::size_t>(width) - length;
        if (leftAlign) {
          out.append(padding, ' ');
        } else {
          out.insert(start, padding, ' ');
        }
      }
    }
  }
}

std::string Format(std::string_view format, std::span<const FormatArg> args) {
  std::string out;
  // An estimate of 16 bytes per argument that only saves reallocations; the string still grows
  // when needed.
  out.reserve(format.size() + 16 * args.size());
  AppendFormat(out, format, args);
  return out;
}

// ---------------------------------------------------------------------------------------
// [SECTION] Parsing
// ---------------------------------------------------------------------------------------

namespace {

// Sign and magnitude of a decimal integer text; nullopt for anything else or beyond 2^64-1.
std::optional<std::pair<bool, std::uint64_t>> ParseIntegerText(std::string_view text) {
  text = TrimAsciiWhite(text);
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  // Catches empty or all-white text and a lone sign, which would otherwise pass the loop and read
  // as 0.
  if (text.empty()) return std::nullopt;
  std::uint64_t magnitude = 0;
  for (char c : text) {
    if (!IsDigit(c)) return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Tests for overflow before it happens. With 1844674407370955161 read so far, a 5 gives
    // exactly the uint64 maximum and is accepted, while a 6 lowers the bound to
    // 1844674407370955160 and is refused.
    if (magnitude > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return std::nullopt;
    magnitude = magnitude * 10 + digit;
  }
  return std::make_pair(negative, magnitude);
}

// Parses at full 64-bit width and then checks the range of I, so out-of-range text yields nullopt
// instead of wrapping.
template <class I>
std::optional<I> ParseInteger(std::string_view text) {
  const auto parsed = ParseIntegerText(text);
  if (!parsed) return std::nullopt;
  const auto [negative, magnitude] = *parsed;
  if constexpr (std::is_signed_v<I>) {
    const auto max = static_cast<std::uint64_t>(std::numeric_limits<I>::max());
    if (negative) {
      // The negative range reaches one further than the positive. For int8, "-128" has magnitude
      // 128 = max + 1 and returns the minimum directly, since 128 cannot be held in int8 for
      // negation; "-129" is refused.
      if (magnitude > max + 1) return std::nullopt;
      return static_cast<I>(magnitude == max + 1 ? std::numeric_limits<I>::min() : -static_cast<I>(magnitude));
    }
    if (magnitude > max) return std::nullopt;
    return static_cast<I>(magnitude);
  } else {
    if (negative) {
      // "-0" is still a valid unsigned zero.
      if (magnitude != 0) return std::nullopt;
      return I{0};
    }
    if (magnitude > static_cast<std::uint64_t>(std::numeric_limits<I>::max())) return std::nullopt;
    return static_cast<I>(magnitude);
  }
}

// Checks the grammar by hand, because separators and a leading plus are not accepted by
// std::from_chars, then lets it convert the cleaned text. The sign is applied at the end, so "-0"
// gives negative zero.
template <class F>
std::optional<F> ParseFloating(std::string_view text) {
  text = TrimAsciiWhite(text);
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (EqualsIgnoreCase(text, "Infinity")) {
    return negative ? -std::numeric_limits<F>::infinity() : std::numeric_limits<F>::infinity();
  }
  if (EqualsIgnoreCase(text, "NaN")) return std::numeric_limits<F>::quiet_NaN();

  // digits [, digits]* [. digits] [e [sign] digits], rebuilt without separators for from_chars.
  std::string clean;
  clean.reserve(text.size());
  std::size_t i = 0;
  int intDigits = 0;
  int leadingZeros = 0;
  // Commas are skipped once a digit has been seen, and their spacing is not checked: "1,234" and
  // "12,34" both read as 1234. A leading comma stops the loop and makes the parse fail.
  while (i < text.size() && (IsDigit(text[i]) || (text[i] == ',' && intDigits > 0))) {
    if (text[i] != ',') {
      // The counters match only while all digits so far were zeros, so this counts leading zeros
      // and ignores later ones.
      if (text[i] == '0' && intDigits == leadingZeros) ++leadingZeros;
      clean += text[i];
      ++intDigits;
    }
    ++i;
  }
  int fracDigits = 0;
  int fracLeadingZeros = 0;
  if (i < text.size() && text[i] == '.') {
    clean += '.';
    ++i;
    while (i < text.size() && IsDigit(text[i])) {
      if (text[i] == '0' && fracDigits == fracLeadingZeros) ++fracLeadingZeros;
      clean += text[i];
      ++fracDigits;
      ++i;
    }
  }
  // At least one digit is required on either side of the point, so "5." and ".5" pass but "." does
  // not.
  if (intDigits == 0 && fracDigits == 0) return std::nullopt;
  long long exponent = 0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    clean += 'e';
    ++i;
    bool expNegative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
      expNegative = text[i] == '-';
      clean += text[i++];
    }
    const std::size_t expStart = i;
    while (i < text.size() && IsDigit(text[i])) clean += text[i++];
    // An exponent letter must be followed by digits, so "1e" and "1e+" are refused.
    if (i == expStart) return std::nullopt;
    // Past the int range only the direction matters; the bound also keeps the magnitude sum
    // below from overflowing.
    if (std::from_chars(text.data() + expStart, text.data() + i, exponent).ec != std::errc() ||
        exponent > std::numeric_limits<int>::max()) {
      exponent = std::numeric_limits<int>::max();
    }
    if (expNegative) exponent = -exponent;
  }
  if (i != text.size()) return std::nullopt;

  F value{};
  const auto result = std::from_chars(clean.data(), clean.data() + clean.size(), value, std::chars_format::general);
  if (result.ptr != clean.data() + clean.size()) return std::nullopt;
  if (result.ec == std::errc::result_out_of_range) {
    // Too large overflows; too small (the first significant digit far right of the point)
    // reads as zero.
    const bool allZero = intDigits == leadingZeros && fracDigits == fracLeadingZeros;
    // Finds the power of ten of the first significant digit, since the error code does not tell
    // overflow from underflow. "123e400" gives 3 + 400 = 403 and is refused; "0.001e-400" gives
    // -400 - 2 = -402 and becomes zero.
    const long long magnitude =
        intDigits > leadingZeros ? (intDigits - leadingZeros) + exponent : exponent - fracLeadingZeros;
    if (!allZero && magnitude > 0) return std::nullopt;
    value = F{0};
  } else if (result.ec != std::errc()) {
    return std::nullopt;
  }
  return negative ? -value : value;
}

}  // namespace

std::optional<std::int8_t> ParseInt8(std::string_view text) { return ParseInteger<std::int8_t>(text); }
std::optional<std::int16_t> ParseInt16(std::string_view text) { return ParseInteger<std::int16_t>(text); }
std::optional<std::int32_t> ParseInt32(std::string_view text) { return ParseInteger<std::int32_t>(text); }
std::optional<std::int64_t> ParseInt64(std::string_view text) { return ParseInteger<std::int64_t>(text); }
std::optional<std::uint8_t> ParseUInt8(std::string_view text) { return ParseInteger<std::uint8_t>(text); }
std::optional<std::uint16_t> ParseUInt16(std::string_view text) { return ParseInteger<std::uint16_t>(text); }
std::optional<std::uint32_t> ParseUInt32(std::string_view text) { return ParseInteger<std::uint32_t>(text); }
std::optional<std::uint64_t> ParseUInt64(std::string_view text) { return ParseInteger<std::uint64_t>(text); }
std::optional<float> ParseFloat(std::string_view text) { return ParseFloating<float>(text); }
std::optional<double> ParseDouble(std::string_view text) { return ParseFloating<double>(text); }

// Accepts just the two words, in any letter case and with ASCII white space around them. Numbers
// such as "1" yield nullopt.
std::optional<bool> ParseBool(std::string_view text) {
  text = TrimAsciiWhite(text);
  if (EqualsIgnoreCase(text, "True")) return true;
  if (EqualsIgnoreCase(text, "False")) return false;
  return std::nullopt;
}

// Bool must be tested first: it is neither floating point nor meant for the digit parser, so it
// would otherwise fall into the integer branch.
template <class T>
std::optional<T> ParseNumber(std::string_view text) {
  if constexpr (std::is_same_v<T, bool>) {
    return ParseBool(text);
  } else if constexpr (std::is_floating_point_v<T>) {
    return ParseFloating<T>(text);
  } else {
    return ParseInteger<T>(text);
  }
}

// The template body lives in this source file, so other translation units can link only to the
// types instantiated here. Listing long and long long separately covers the fixed-width aliases
// whichever of them the platform uses.
template std::optional<bool> ParseNumber<bool>(std::string_view);
template std::optional<float> ParseNumber<float>(std::string_view);
template std::optional<double> ParseNumber<double>(std::string_view);
template std::optional<signed char> ParseNumber<signed char>(std::string_view);
template std::optional<short> ParseNumber<short>(std::string_view);
template std::optional<int> ParseNumber<int>(std::string_view);
template std::optional<long> ParseNumber<long>(std::string_view);
template std::optional<long long> ParseNumber<long long>(std::string_view);
template std::optional<unsigned char> ParseNumber<unsigned char>(std::string_view);
template std::optional<unsigned short> ParseNumber<unsigned short>(std::string_view);
template std::optional<unsigned int> ParseNumber<unsigned int>(std::string_view);
template std::optional<unsigned long> ParseNumber<unsigned long>(std::string_view);
template std::optional<unsigned long long> ParseNumber<unsigned long long>(std::string_view);

// ---------------------------------------------------------------------------------------
// [SECTION] UTF-8 / UTF-16
// ---------------------------------------------------------------------------------------

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes the code point at `i`, advancing past it; an ill-formed part becomes U+FFFD and
// only its maximal ill-formed prefix is consumed.
char32_t DecodeUtf8(std::string_view text, std::size_t& i) {
  // Bytes are read as unsigned, because a signed char would turn values from 0x80 up into negative
  // numbers and break the range tests. The caller must ensure that `i` is inside the text.
  const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
  const unsigned char b0 = byte(i);
  if (b0 < 0x80) {
    ++i;
    return b0;
  }
  int need = 0;
  // These bounds narrow only the second byte, which is where overlong forms, surrogates and values
  // past the Unicode range show up. The loop resets them to the full continuation range
  // afterwards.
  unsigned char lower = 0x80;
  unsigned char upper = 0xBF;
  char32_t cp = 0;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1;
    cp = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2;
    cp = b0 & 0x0F;
    if (b0 == 0xE0) lower = 0xA0;
    if (b0 == 0xED) upper = 0x9F;  // no encoded surrogates
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3;
    cp = b0 & 0x07;
    if (b0 == 0xF0) lower = 0x90;
    if (b0 == 0xF4) upper = 0x8F;  // nothing past U+10FFFF
  } else {
    // Stray continuation bytes and bytes that can never start a character are consumed singly, so
    // decoding always advances.
    ++i;
    return kReplacement;
  }
  std::size_t j = i + 1;
  for (int k = 0; k < need; ++k, ++j) {
    if (j >= text.size() || byte(j) < lower || byte(j) > upper) {
      // Stops at the offending byte without consuming it, so it can start the next character: E2
      // 41 gives U+FFFD followed by "A".
      i = j;
      return kReplacement;
    }
    // Each continuation byte adds six bits. For E2 82 AC the value goes 0x2, 0x82, 0x20AC.
    cp = (cp << 6) | (byte(j) & 0x3F);
    lower = 0x80;
    upper = 0xBF;
  }
  i = j;
  return cp;
}

}  // namespace

void AppendUtf8(std::string& out, char32_t cp) {
  // Surrogates and values past the Unicode range have no valid UTF-8 form, so the replacement
  // character keeps the output well-formed.
  if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) cp = kReplacement;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::u16string Utf8ToUtf16(std::string_view text) {
  std::u16string out;
  // A UTF-8 sequence never yields more UTF-16 units than it has bytes, so this reservation is
  // enough for the whole conversion.
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const char32_t cp = DecodeUtf8(text, i);
    if (cp >= 0x10000) {
      // Code points past 0xFFFF need a surrogate pair carrying 20 bits, ten in each half. U+1F600
      // leaves 0xF600, which splits into D83D and DE00.
      const char32_t v = cp - 0x10000;
      out += static_cast<char16_t>(0xD800 | (v >> 10));
      out += static_cast<char16_t>(0xDC00 | (v & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t u = text[i];
    // A high surrogate is combined only when a low one follows directly. The bounds check comes
    // before the look at the next unit, so a high surrogate at the end counts as a lone one.
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      AppendUtf8(out, 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (text[i + 1] - 0xDC00));
      ++i;
    } else {
      AppendUtf8(out, u);  // lone surrogates become U+FFFD
    }
  }
  return out;
}

// ---------------------------------------------------------------------------------------
// [SECTION] String helpers
// ---------------------------------------------------------------------------------------

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  // Folding is byte for byte and never changes the length, so different sizes settle the answer
  // early. Letters outside ASCII match only when their bytes are identical.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
  }
  return true;
}

int CompareIgnoreCase(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    // Compares as unsigned so that non-ASCII bytes sort after ASCII whether or not char is signed.
    // Folding to upper case also fixes the place of characters between the two letter ranges: '_'
    // sorts after all letters.
    const auto x = static_cast<unsigned char>(UpperAscii(a[i]));
    const auto y = static_cast<unsigned char>(UpperAscii(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  // With an equal common part the shorter text comes first. The result is 0 exactly when
  // EqualsIgnoreCase is true.
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

bool StartsWithIgnoreCase(std::string_view text, std::string_view prefix) {
  // The size test must come first, as it keeps the slice within the text. An empty prefix matches
  // everything.
  return text.size() >= prefix.size() && EqualsIgnoreCase(text.substr(0, prefix.size()), prefix);
}

bool EndsWithIgnoreCase(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && EqualsIgnoreCase(text.substr(text.size() - suffix.size()), suffix);
}

std::string ToLowerAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = LowerAscii(c);
  return out;
}

std::string ToUpperAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = UpperAscii(c);
  return out;
}

namespace {

// The length of the white-space character that `text` starts (or, with `atEnd`, ends)
// with, or 0.
std::size_t WhiteSpaceLength(std::string_view text, bool atEnd) {
  static constexpr std::string_view kMultiByte[] = {
      "\xC2\x85",     "\xC2\xA0",     "\xE1\x9A\x80", "\xE2\x80\x80", "\xE2\x80\x81", "\xE2\x80\x82",
      "\xE2\x80\x83", "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86", "\xE2\x80\x87", "\xE2\x80\x88",
      "\xE2\x80\x89", "\xE2\x80\x8A", "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F",
      "\xE3\x80\x80"};
  if (text.empty()) return 0;
  if (IsAsciiWhite(atEnd ? text.back() : text.front())) return 1;
  for (std::string_view w : kMultiByte) {
    // Returns the length of the whole sequence, so trimming never leaves part of a multi-byte
    // character behind.
    if (atEnd ? text.ends_with(w) : text.starts_with(w)) return w.size();
  }
  return 0;
}

}  // namespace

// Removes one white-space character per pass until the length comes back as 0, which also happens
// on empty text. The result is a view that stays valid only as long as the caller's storage.
std::string_view TrimStart(std::string_view text) {
  while (std::size_t n = WhiteSpaceLength(text, false)) text.remove_prefix(n);
  return text;
}

std::string_view TrimEnd(std::string_view text) {
  while (std::size_t n = WhiteSpaceLength(text, true)) text.remove_suffix(n);
  return text;
}

std::string_view Trim(std::string_view text) { return TrimEnd(TrimStart(text)); }

}  // namespace base
