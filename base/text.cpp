// Placeholder definitions; the implementation follows.
#include "base/text.h"

namespace base {

std::string ToText(bool value) { return value ? "True" : "False"; }
std::string ToText(char value) { return std::string(1, value); }
std::string ToText(char16_t) { return {}; }
std::string ToText(char32_t) { return {}; }
std::string ToText(std::int64_t value) { return std::to_string(value); }
std::string ToText(std::uint64_t value) { return std::to_string(value); }
std::string ToText(float) { return {}; }
std::string ToText(double) { return {}; }
std::string ToText(std::string_view value) { return std::string(value); }
std::string ToText(const char* value) { return value ? value : ""; }
std::string ToText(const std::string& value) { return value; }
std::string ToText(std::u16string_view) { return {}; }
std::string FormatNumber(double, std::string_view) { return {}; }
std::string FormatNumber(float, std::string_view) { return {}; }
std::string FormatNumber(std::int64_t, std::string_view) { return {}; }
std::string FormatNumber(std::uint64_t, std::string_view) { return {}; }
std::string Format(std::string_view, std::span<const FormatArg>) { return {}; }
void AppendFormat(std::string&, std::string_view, std::span<const FormatArg>) {}
std::optional<std::int8_t> ParseInt8(std::string_view) { return {}; }
std::optional<std::int16_t> ParseInt16(std::string_view) { return {}; }
std::optional<std::int32_t> ParseInt32(std::string_view) { return {}; }
std::optional<std::int64_t> ParseInt64(std::string_view) { return {}; }
std::optional<std::uint8_t> ParseUInt8(std::string_view) { return {}; }
std::optional<std::uint16_t> ParseUInt16(std::string_view) { return {}; }
std::optional<std::uint32_t> ParseUInt32(std::string_view) { return {}; }
std::optional<std::uint64_t> ParseUInt64(std::string_view) { return {}; }
std::optional<float> ParseFloat(std::string_view) { return {}; }
std::optional<double> ParseDouble(std::string_view) { return {}; }
std::optional<bool> ParseBool(std::string_view) { return {}; }
std::u16string Utf8ToUtf16(std::string_view) { return {}; }
std::string Utf16ToUtf8(std::u16string_view) { return {}; }
void AppendUtf8(std::string&, char32_t) {}
bool EqualsIgnoreCase(std::string_view, std::string_view) { return false; }
int CompareIgnoreCase(std::string_view, std::string_view) { return 0; }
bool StartsWithIgnoreCase(std::string_view, std::string_view) { return false; }
bool EndsWithIgnoreCase(std::string_view, std::string_view) { return false; }
std::string ToLowerAscii(std::string_view t) { return std::string(t); }
std::string ToUpperAscii(std::string_view t) { return std::string(t); }
std::string_view Trim(std::string_view t) { return t; }
std::string_view TrimStart(std::string_view t) { return t; }
std::string_view TrimEnd(std::string_view t) { return t; }

}  // namespace base
