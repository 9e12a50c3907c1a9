/*
 * Builds a message's text from its format and the arguments that argsCount selects.
 */
#include "framework/logging/message_args.h"

#include <array>

namespace Pellago::FilteredLogger {

std::string MessageArgs::GetMessage() const {
  std::string out;
  AppendMessage(out);
  return out;
}

void MessageArgs::AppendMessage(std::string& out) const {
  auto fill = [&](std::span<const base::FormatArg> args) { base::AppendFormat(out, format, args); };
  switch (argsCount) {
    case 1:
      if (arg1) return fill(std::array{*arg1});
      break;
    case 2:
      if (arg1 && arg2) return fill(std::array{*arg1, *arg2});
      break;
    case 3:
      if (arg1 && arg2 && arg3) return fill(std::array{*arg1, *arg2, *arg3});
      break;
    case kParametersCount:
      return fill(parameters);
    default:
      break;
  }
  // Also reached when a selected argument is unset: with argsCount 2 and no arg2, "{0} {1}" is
  // appended as it stands.
  out.append(format);
}

}  // namespace Pellago::FilteredLogger
