/*
 * Checks how a message template, its arguments and a flag turn into log lines. The tests call the
 * static logging functions while a recorder listens, then compare what it caught, in order. The
 * last argument marks a line as authoring-only: with false it is written, with true it is dropped.
 */
#include "game/customization/logger.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/log_recorder.h"

namespace {

using engine::LogEntry;
using engine::LogType;

// Pairing level with text lets one comparison check both, along with the number and order of the
// lines.
std::vector<std::pair<LogType, std::string>> Lines(const engine::testing::LogRecorder& log) {
  std::vector<std::pair<LogType, std::string>> out;
  for (const LogEntry& e : log.Entries()) out.emplace_back(e.type, e.text);
  return out;
}

TEST(GameLogger, FormatsWithArgumentsAndWritesAtTheMatchingLevel) {
  engine::testing::LogRecorder log;
  Logger::ShowError("Bad value {0}", {5}, false);
  // Placeholders pick arguments by position in the list: {1} takes a and {0} takes b.
  Logger::ShowWarning("{1} before {0}", {"b", "a"}, false);
  // With no arguments the text is left unformatted, so {0} comes through as written.
  Logger::ShowLog("Plain {0} braces stay", {}, false);
  Logger::ShowLog("Item {0} unlocked", {std::string("Hat")}, false);
  using Line = std::pair<LogType, std::string>;
  EXPECT_EQ(Lines(log), (std::vector<Line>{{LogType::Error, "Bad value 5"},
                                           {LogType::Warning, "a before b"},
                                           {LogType::Log, "Plain {0} braces stay"},
                                           {LogType::Log, "Item Hat unlocked"}}));
}

TEST(GameLogger, AuthoringOnlyLinesAreDropped) {
  engine::testing::LogRecorder log;
  Logger::ShowError("Bad value {0}", {5}, true);
  Logger::ShowWarning("warning", {}, true);
  Logger::ShowLog("info", {}, true);
  Logger::ShowColoredLog("coloured", {}, "ff0000", true);
  // The default is authoring-only too: the game's own classes stay silent when released.
  Logger::ShowLog("default");
  EXPECT_TRUE(log.Entries().empty());
}

TEST(GameLogger, ColouredLinesGetOneHashWhateverTheCallerWrote) {
  engine::testing::LogRecorder log;
  Logger::ShowColoredLog("Hello {0}", {"there"}, "ff0000", false);
  // The hash is optional in the argument; this call must give the same tag as the one above, not a
  // doubled ##.
  Logger::ShowColoredLog("Hello {0}", {"there"}, "#ff0000", false);
  Logger::ShowColoredLog("{0} stays", {}, "00ff00", false);
  using Line = std::pair<LogType, std::string>;
  EXPECT_EQ(Lines(log), (std::vector<Line>{{LogType::Log, "<color=#ff0000>Hello there</color>"},
                                           {LogType::Log, "<color=#ff0000>Hello there</color>"},
                                           {LogType::Log, "<color=#00ff00>{0} stays</color>"}}));
}

}  // namespace
