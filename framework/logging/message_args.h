// MessageArgs: a format and its arguments, kept unformatted until an output accepts the
// line.
//
// The arguments are base::FormatArg references: they point at the caller's values without
// converting them, so a MessageArgs is valid only while those values live (for the length
// of the log call that made it). `argsCount` says which arguments are used: 1, 2 or 3
// selects arg1..arg3, kParametersCount selects `parameters`, anything else (0 included)
// means "no arguments" and GetMessage returns the format unchanged.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/text.h"

namespace Pellago::FilteredLogger {

struct MessageArgs {
  static constexpr std::int16_t kParametersCount = 32767;

  std::string_view format;
  std::optional<base::FormatArg> arg1;
  std::optional<base::FormatArg> arg2;
  std::optional<base::FormatArg> arg3;
  std::int16_t argsCount = 0;
  std::span<const base::FormatArg> parameters;

  static MessageArgs Of(std::string_view format) { return MessageArgs{format}; }
  static MessageArgs Of(std::string_view format, base::FormatArg a1) {
    return MessageArgs{format, a1, std::nullopt, std::nullopt, 1, {}};
  }
  static MessageArgs Of(std::string_view format, base::FormatArg a1, base::FormatArg a2) {
    return MessageArgs{format, a1, a2, std::nullopt, 2, {}};
  }
  static MessageArgs Of(std::string_view format, base::FormatArg a1, base::FormatArg a2, base::FormatArg a3) {
    return MessageArgs{format, a1, a2, a3, 3, {}};
  }
  static MessageArgs Of(std::string_view format, std::span<const base::FormatArg> parameters) {
    return MessageArgs{format, std::nullopt, std::nullopt, std::nullopt, kParametersCount, parameters};
  }

  // The format filled with the selected arguments (composite formatting, {0}, {1}, ...).
  // Throws base::FormatException for a malformed format or a missing argument.
  std::string GetMessage() const;
  // The same, appended to `out`.
  void AppendMessage(std::string& out) const;
};

}  // namespace Pellago::FilteredLogger
