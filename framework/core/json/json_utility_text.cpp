// The text helpers of JsonUtility: the number check used by the reader and the pretty
// printer used by the writers.
#include <string>
#include <string_view>

#include "framework/core/json/json_utility.h"

namespace Pellago::Utility {
namespace {
bool IsDecimalDigit(char c) { return c >= '0' && c <= '9'; }

void AppendLineBreak(std::string& out, int indent) {
  out.push_back('\n');
  out.append(static_cast<std::size_t>(indent > 0 ? indent : 0), '\t');
}
}  // namespace

bool JsonUtility::IsValidJsonNumber(std::string_view val) {
  std::size_t i = 0;
  const std::size_t n = val.size();
  if (i < n && val[i] == '-') ++i;
  // Integer part: 0, or a digit 1-9 followed by any digits.
  if (i == n || !IsDecimalDigit(val[i])) return false;
  if (val[i] == '0') {
    ++i;
  } else {
    while (i < n && IsDecimalDigit(val[i])) ++i;
  }
  if (i < n && val[i] == '.') {
    ++i;
    if (i == n || !IsDecimalDigit(val[i])) return false;
    while (i < n && IsDecimalDigit(val[i])) ++i;
  }
  if (i < n && (val[i] == 'e' || val[i] == 'E')) {
    ++i;
    if (i < n && (val[i] == '+' || val[i] == '-')) ++i;
    if (i == n || !IsDecimalDigit(val[i])) return false;
    while (i < n && IsDecimalDigit(val[i])) ++i;
  }
  return i == n;
}

std::string JsonUtility::PrettyPrintJson(std::string_view str) {
  std::string out;
  out.reserve(str.size() + str.size() / 2);
  int indent = 0;
  bool inString = false;
  bool escaped = false;
  for (const char c : str) {
    if (inString) {
      out.push_back(c);
      // A backslash escapes the next character only; "\\\\" before a quote leaves the quote
      // free to end the string.
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        inString = false;
      }
      continue;
    }
    switch (c) {
      case '"':
        inString = true;
        out.push_back(c);
        break;
      case '{':
      case '[':
        out.push_back(c);
        AppendLineBreak(out, ++indent);
        break;
      case '}':
      case ']':
        AppendLineBreak(out, --indent);
        out.push_back(c);
        break;
      case ',':
        out.push_back(c);
        AppendLineBreak(out, indent);
        break;
      case ':':
        out.push_back(c);
        out.push_back(' ');
        break;
      default:
        out.push_back(c);
    }
  }
  return out;
}

}  // namespace Pellago::Utility
