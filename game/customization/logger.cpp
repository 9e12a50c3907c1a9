#include "game/customization/logger.h"

#include <string>

#include "platform/engine/debug.h"

namespace {

std::string Compose(std::string_view message, Logger::Args args) {
  if (args.empty()) return std::string(message);
  return base::Format(message, args);
}

}  // namespace

void Logger::ShowLog(std::string_view message, Args args, bool onlyInEditor) {
  if (onlyInEditor) return;
  engine::Debug::Log(Compose(message, args));
}

void Logger::ShowColoredLog(std::string_view message, Args args, std::string_view hexColor, bool onlyInEditor) {
  if (onlyInEditor) return;
  // The tags wrap the format itself, so a colour text never takes part in the formatting.
  // Built up by appending: GCC 12 reports a false -Wrestrict for an insert at the front.
  std::string line = "<color=";
  if (hexColor.find('#') == std::string_view::npos) line += '#';
  line += hexColor;
  line += '>';
  line += Compose(message, args);
  line += "</color>";
  engine::Debug::Log(line);
}

void Logger::ShowWarning(std::string_view message, Args args, bool onlyInEditor) {
  if (onlyInEditor) return;
  engine::Debug::LogWarning(Compose(message, args));
}

void Logger::ShowError(std::string_view message, Args args, bool onlyInEditor) {
  if (onlyInEditor) return;
  engine::Debug::LogError(Compose(message, args));
}
