// Text forms, composite formatting, invariant number parsing and small string helpers.
//
// One place decides how a value reads as text, so that log lines, configuration values
// and wire documents agree with the runtime the game was written for:
//
//   bool                 "True" / "False"
//   integers             decimal, '-' for negatives
//   float, double        the shortest text that reads back as the same value, '.' as the
//                        separator: 0.58f -> "0.58", 1.0 -> "1", -0.0 -> "-0". Scientific
//                        notation "1E+15", "1.5E-05" when the decimal exponent is >= 15
//                        (float: >= 7) or <= -5 (0.0001 -> "0.0001", 0.00001 -> "1E-05");
//                        "NaN", "Infinity", "-Infinity"
//   char                 the character itself (a UTF-8 unit); char16_t / char32_t the
//                        character encoded as UTF-8 (a lone surrogate reads U+FFFD)
//   strings              themselves; a null const char* reads ""
//   enumerations         the member name through the type registry; flag combinations
//                        "A, B" in ascending value order; a value without a name reads as its
//                        number ("0" for zero without a member); unregistered types as numbers
//   absent objects       "" (null pointers, empty std::optional / std::shared_ptr)
//   other classes        their `std::string ToString() const`, or a `ToText(const T&)`
//                        found by argument-dependent lookup
//
// Composite formatting (Format, AppendFormat) reads "{index[,alignment][:specifier]}" items;
// "{{" and "}}" stand for braces. Alignment pads with spaces to the given width (positive:
// right-aligned, negative: left-aligned). A specifier is applied by numbers (FormatNumber),
// enumerations ("G"/"F" name, "D" number, "X" hexadecimal) and classes with a
// `std::string ToString(std::string_view specifier) const` (DateTime); others ignore it. A
// malformed format string or an index without argument throws FormatException.
//
// Everything is culture-invariant and safe from any thread. The enumeration form reads the
// registry, whose lookups are thread-safe once start-up registration is done.
#pragma once

#include <array>
#include <charconv>
#include <concepts>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <typeinfo>

namespace base {

// The error of a malformed composite format string or numeric format specifier.
class FormatException : public std::runtime_error {
 public:
  FormatException() : std::runtime_error("Input string was not in a correct format.") {}
  explicit FormatException(const std::string& message) : std::runtime_error(message) {}
};

namespace detail {
template <class T>
inline constexpr bool kIsCharType =
    std::is_same_v<T, char> || std::is_same_v<T, wchar_t> || std::is_same_v<T, char8_t> ||
    std::is_same_v<T, char16_t> || std::is_same_v<T, char32_t>;

// Integral types that read as numbers: not bool, not character types. int8_t and uint8_t
// (signed/unsigned char) are numbers.
template <class T>
concept NumberInteger = std::integral<T> && !std::is_same_v<T, bool> && !kIsCharType<T>;

template <class T>
concept HasToStringMember = requires(const T& v) {
  { v.ToString() } -> std::convertible_to<std::string>;
};
template <class T>
concept HasFormattedToString = requires(const T& v, std::string_view specifier) {
  { v.ToString(specifier) } -> std::convertible_to<std::string>;
};

// Implemented by the type registry: the text form of an enumeration value (bits of the
// underlying value in `value`; `isUnsigned` says how to print it when it has no name).
std::string EnumToText(std::type_index type, std::int64_t value, bool isUnsigned);
std::string FormatEnum(std::type_index type, std::int64_t value, bool isUnsigned, int size,
                       std::string_view specifier);
}  // namespace detail

// ---------------------------------------------------------------------------------------
// [SECTION] Text forms
// ---------------------------------------------------------------------------------------

std::string ToText(bool value);
std::string ToText(char value);
std::string ToText(char16_t value);
std::string ToText(char32_t value);
std::string ToText(std::int64_t value);
std::string ToText(std::uint64_t value);
std::string ToText(float value);
std::string ToText(double value);
std::string ToText(std::string_view value);
std::string ToText(const char* value);
std::string ToText(const std::string& value);
std::string ToText(std::u16string_view value);

template <detail::NumberInteger T>
std::string ToText(T value);
template <class E>
  requires std::is_enum_v<E>
std::string ToText(E value);
template <class T>
  requires detail::HasToStringMember<T>
std::string ToText(const T& value);
template <class T>
  requires(!detail::kIsCharType<std::remove_cv_t<T>>)
std::string ToText(T* value);
template <class T>
std::string ToText(const std::optional<T>& value);
template <class T>
std::string ToText(const std::shared_ptr<T>& value);
template <class T, class D>
std::string ToText(const std::unique_ptr<T, D>& value);
inline std::string ToText(std::nullptr_t) { return {}; }

// Whether ToText accepts a T (through the overloads above or one found by ADL).
template <class T>
concept TextConvertible = requires(const T& v) {
  { ToText(v) } -> std::convertible_to<std::string>;
};

// ---------------------------------------------------------------------------------------
// [SECTION] Number formats
// ---------------------------------------------------------------------------------------

// Formats a number with a standard specifier (a letter and an optional precision) or a custom
// pattern, invariant culture (group separator ',', decimal separator '.', percent "n %").
//
//   C[n]  currency "¤1,234.57" / "(¤1,234.57)"       N[n]  grouped fixed "1,234.57"
//   D[n]  integers only, at least n digits            P[n]  percent "12.50 %"
//   E[n]  "1.234560E+003" (e gives "e")               R     shortest round trip
//   F[n]  fixed "1234.57"                             X[n]  integers only, hexadecimal
//   G[n]  general: fixed or scientific, whichever is shorter at n significant digits
//
// Fixed-precision forms round the exact binary value of a float or double to nearest,
// ties to even (0.125 "F2" -> "0.12"); integers, being exact, round half away from zero
// (125 "E1" -> "1.3E+002"). A custom pattern ("0.00", "#,##0.#", "0.###E+0", "0%", "'lit'", sections "pos;neg;zero") rounds
// the value to 15 significant digits (float: 7) first and then halves away from zero, as
// the runtime's custom formats do. An unknown standard letter, or D/X on a floating
// point value, throws FormatException. An empty specifier is the plain text form.
std::string FormatNumber(double value, std::string_view specifier);
std::string FormatNumber(float value, std::string_view specifier);
std::string FormatNumber(std::int64_t value, std::string_view specifier);
std::string FormatNumber(std::uint64_t value, std::string_view specifier);
template <detail::NumberInteger T>
std::string FormatNumber(T value, std::string_view specifier);

// ---------------------------------------------------------------------------------------
// [SECTION] Composite formatting
// ---------------------------------------------------------------------------------------

// A reference to one formatting argument that converts it to text only when a format item
// asks for it, so that a caller that drops the line (a filtered log level) pays nothing for
// the conversion. It refers to the argument without copying it: keep the argument alive
// for as long as the FormatArg is used (the variadic Format does this for you).
class FormatArg {
 public:
  template <class T>
    requires(!std::is_same_v<std::remove_cvref_t<T>, FormatArg>)
  FormatArg(const T& value) noexcept  // NOLINT: implicit on purpose
      : value_(static_cast<const void*>(std::addressof(value))), append_(&AppendValue<T>) {}

  // Appends the argument's text, with `specifier` (the part after ':' in a format item).
  void AppendTo(std::string& out, std::string_view specifier = {}) const { append_(out, value_, specifier); }
  std::string ToString(std::string_view specifier = {}) const {
    std::string out;
    AppendTo(out, specifier);
    return out;
  }

 private:
  template <class T>
  static void AppendValue(std::string& out, const void* value, std::string_view specifier);

  const void* value_;
  void (*append_)(std::string& out, const void* value, std::string_view specifier);
};

// Composite formatting of `format` with `args`; throws FormatException (message "Input
// string was not in a correct format.") for unbalanced braces, a bad item or an index
// without argument.
std::string Format(std::string_view format, std::span<const FormatArg> args);
void AppendFormat(std::string& out, std::string_view format, std::span<const FormatArg> args);

template <class... A>
std::string Format(std::string_view format, const A&... args) {
  const std::array<FormatArg, sizeof...(A)> list{FormatArg(args)...};
  return Format(format, std::span<const FormatArg>(list.data(), list.size()));
}

// ---------------------------------------------------------------------------------------
// [SECTION] Invariant-culture parsing
// ---------------------------------------------------------------------------------------
//
// Leading and trailing white space (space, \t \n \v \f \r) is allowed, as is one leading
// '+' or '-'. Integers take decimal digits only. Floating point takes digits with an
// optional '.' fraction (either side of the '.' may be empty, not both), ',' group
// separators in the integer part, an optional exponent "e5" / "E-05", and "NaN",
// "Infinity", "-Infinity" in any letter case. nullopt for anything else and for values
// outside the type's range (a float beyond its largest finite value overflows; values too
// small for the type read as zero).

std::optional<std::int8_t> ParseInt8(std::string_view text);
std::optional<std::int16_t> ParseInt16(std::string_view text);
std::optional<std::int32_t> ParseInt32(std::string_view text);
std::optional<std::int64_t> ParseInt64(std::string_view text);
std::optional<std::uint8_t> ParseUInt8(std::string_view text);
std::optional<std::uint16_t> ParseUInt16(std::string_view text);
std::optional<std::uint32_t> ParseUInt32(std::string_view text);
std::optional<std::uint64_t> ParseUInt64(std::string_view text);
std::optional<float> ParseFloat(std::string_view text);
std::optional<double> ParseDouble(std::string_view text);
// "True" / "False" in any letter case, with surrounding white space.
std::optional<bool> ParseBool(std::string_view text);

// The parse function above for T (an integer type, float, double or bool).
template <class T>
std::optional<T> ParseNumber(std::string_view text);

// ---------------------------------------------------------------------------------------
// [SECTION] UTF-8 / UTF-16
// ---------------------------------------------------------------------------------------
//
// Every ill-formed sequence (a stray continuation byte, a truncated or overlong sequence, an
// encoded surrogate, a lone UTF-16 surrogate) becomes one U+FFFD per maximal ill-formed
// part, so conversion never fails.

std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);
// Appends the UTF-8 form of `codePoint` (U+FFFD for surrogates and values past U+10FFFF).
void AppendUtf8(std::string& out, char32_t codePoint);

// ---------------------------------------------------------------------------------------
// [SECTION] String helpers
// ---------------------------------------------------------------------------------------
//
// Ordinal comparisons that ignore case fold only the ASCII letters A-Z / a-z; every other
// byte compares by value, so non-ASCII letters differ in case. CompareIgnoreCase orders by
// the upper-case form, byte by byte ("a" < "_" because 'A' < '_'); <0, 0 or >0.

bool EqualsIgnoreCase(std::string_view a, std::string_view b);
int CompareIgnoreCase(std::string_view a, std::string_view b);
bool StartsWithIgnoreCase(std::string_view text, std::string_view prefix);
bool EndsWithIgnoreCase(std::string_view text, std::string_view suffix);
std::string ToLowerAscii(std::string_view text);
std::string ToUpperAscii(std::string_view text);

// Remove white space at the ends: the ASCII white space characters and the Unicode space
// separators (U+0085, U+00A0, U+1680, U+2000-U+200A, U+2028, U+2029, U+202F, U+205F,
// U+3000) in UTF-8.
std::string_view Trim(std::string_view text);
std::string_view TrimStart(std::string_view text);
std::string_view TrimEnd(std::string_view text);

// =======================================================================================
// Template definitions
// =======================================================================================

template <detail::NumberInteger T>
std::string ToText(T value) {
  if constexpr (std::is_signed_v<T>) {
    return ToText(static_cast<std::int64_t>(value));
  } else {
    return ToText(static_cast<std::uint64_t>(value));
  }
}

template <class E>
  requires std::is_enum_v<E>
std::string ToText(E value) {
  using U = std::underlying_type_t<E>;
  return detail::EnumToText(typeid(E), static_cast<std::int64_t>(static_cast<U>(value)),
                            std::is_unsigned_v<U>);
}

template <class T>
  requires detail::HasToStringMember<T>
std::string ToText(const T& value) {
  return value.ToString();
}

template <class T>
  requires(!detail::kIsCharType<std::remove_cv_t<T>>)
std::string ToText(T* value) {
  if (value == nullptr) return {};
  return ToText(*value);
}

template <class T>
std::string ToText(const std::optional<T>& value) {
  if (!value.has_value()) return {};
  return ToText(*value);
}

template <class T>
std::string ToText(const std::shared_ptr<T>& value) {
  if (!value) return {};
  return ToText(*value);
}

template <class T, class D>
std::string ToText(const std::unique_ptr<T, D>& value) {
  if (!value) return {};
  return ToText(*value);
}

template <detail::NumberInteger T>
std::string FormatNumber(T value, std::string_view specifier) {
  if constexpr (std::is_signed_v<T>) {
    // Hexadecimal of a negative value shows the bits of the type's own width.
    if (value < 0 && sizeof(T) < 8 && !specifier.empty() && (specifier[0] == 'X' || specifier[0] == 'x')) {
      using U = std::make_unsigned_t<T>;
      return FormatNumber(static_cast<std::uint64_t>(static_cast<U>(value)), specifier);
    }
    return FormatNumber(static_cast<std::int64_t>(value), specifier);
  } else {
    return FormatNumber(static_cast<std::uint64_t>(value), specifier);
  }
}

template <class T>
void FormatArg::AppendValue(std::string& out, const void* value, std::string_view specifier) {
  const T& v = *static_cast<const T*>(value);
  if constexpr (std::is_array_v<T>) {
    using E = std::remove_cv_t<std::remove_extent_t<T>>;
    if constexpr (std::is_same_v<E, char>) {
      // A character array (a string literal): its text up to the first NUL.
      std::string_view text(v, std::extent_v<T>);
      out += text.substr(0, text.find('\0'));
    } else {
      static_assert(std::is_same_v<E, char>, "FormatArg: arrays other than character arrays have no text form");
    }
  } else if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, std::string_view>) {
    // A text is its own text form: appended without a copy in between.
    out += std::string_view(v);
  } else if constexpr (std::is_same_v<T, bool> || detail::kIsCharType<T>) {
    out += ToText(v);
  } else if constexpr (detail::NumberInteger<T> || std::is_floating_point_v<T>) {
    if constexpr (detail::NumberInteger<T>) {
      if (specifier.empty()) {
        // Decimal digits straight into the output (the hot path of log formats).
        char digits[24];
        const std::to_chars_result written = std::to_chars(digits, digits + sizeof digits, v);
        out.append(digits, written.ptr);
        return;
      }
    }
    if (specifier.empty()) {
      if constexpr (std::is_same_v<T, long double>) {
        out += ToText(static_cast<double>(v));
      } else {
        out += ToText(v);
      }
    } else {
      if constexpr (std::is_same_v<T, long double>) {
        out += FormatNumber(static_cast<double>(v), specifier);
      } else {
        out += FormatNumber(v, specifier);
      }
    }
  } else if constexpr (std::is_enum_v<T>) {
    using U = std::underlying_type_t<T>;
    out += detail::FormatEnum(typeid(T), static_cast<std::int64_t>(static_cast<U>(v)), std::is_unsigned_v<U>,
                              static_cast<int>(sizeof(U)), specifier);
  } else if constexpr (detail::HasFormattedToString<T>) {
    if (specifier.empty()) {
      out += ToText(v);
    } else {
      out += v.ToString(specifier);
    }
  } else {
    static_assert(TextConvertible<T>, "FormatArg: the argument type has no text form (add ToString() or ToText)");
    out += ToText(v);
  }
}

}  // namespace base
