// Low-level pieces of JSON text shared by the tree writer, the object writer and the facade:
// escaping and quoting strings.
//
// Escaping works on UTF-16 units as the rest of the system counts them: a character outside
// the Basic Multilingual Plane is a surrogate pair, and no surrogate is in an escaped range,
// so such characters are always copied unchanged. Bytes that are not valid UTF-8 are copied
// unchanged too. Everything here is a pure function, safe from any thread.
#pragma once

#include <string>
#include <string_view>

namespace Pellago::detail {

// Appends `text` escaped: "\b" "\t" "\n" "\f" "\r", a backslash before '"' and '\\', and
// "\uXXXX" (lower-case hexadecimal) for the other control and invisible formatting units.
void AppendEscaped(std::string& out, std::string_view text);

// Appends '"', `text` escaped, '"'.
inline void AppendQuotedEscaped(std::string& out, std::string_view text) {
  out.push_back('"');
  AppendEscaped(out, text);
  out.push_back('"');
}

}  // namespace Pellago::detail
