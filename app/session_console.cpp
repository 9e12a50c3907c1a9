/*
 * Formats session steps and download figures as text and writes them to one stream, flushing after
 * each write-out. Steps and other text pass through Print, which lifts the progress line off the
 * screen, writes, and draws the line again. The stored progress text doubles as the sign that a
 * line is on screen: it is set only on a terminal and emptied by EndProgress.
 */
#include "session_console.h"

#include <cinttypes>

#include "game/presentation/tap_script.h"

namespace app {
namespace {

constexpr int kLaneWidth = 16;
// Outside text (log lines, server answers) is echoed escaped and cut to this many bytes.
constexpr std::size_t kLongestText = 400;

std::string Printable(std::string_view text) { return TapScript::Printable(text, kLongestText); }

std::string OneDecimal(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

}  // namespace

std::string ByteSize(std::uint64_t bytes) {
  if (bytes < 1024) return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
  if (bytes < 1024 * 1024) return OneDecimal(static_cast<double>(bytes) / 1024) + " KiB";
  return OneDecimal(static_cast<double>(bytes) / (1024.0 * 1024.0)) + " MiB";
}

// With 3 of 8 files, 2048 bytes and 2 seconds this gives "3 of 8 files, 2.0 KiB, 1.0 KiB/s".
std::string DownloadProgressText(const DownloadProgress& progress) {
  std::string text = std::to_string(progress.filesDone) + " of " + std::to_string(progress.filesTotal) +
                     (progress.filesTotal == 1 ? " file, " : " files, ") + ByteSize(progress.bytes);
  // Over less than a millisecond a rate would be mostly the clock's grain.
  if (progress.seconds >= 0.001)
    text += ", " + ByteSize(static_cast<std::uint64_t>(static_cast<double>(progress.bytes) / progress.seconds)) + "/s";
  return text;
}

std::string StepLine(const SessionStep& step) {
  char time[32];
  std::snprintf(time, sizeof time, "%9.2f s  ", step.time);
  std::string lane = Printable(step.lane);
  // The length test matters because resize would also cut a longer lane name.
  if (lane.size() < static_cast<std::size_t>(kLaneWidth)) lane.resize(kLaneWidth, ' ');
  std::string line = time + lane + " " + Printable(step.text);
  // The time field takes 13 characters (9 + 4) up to 999999.99, so the rule starts after 29
  // spaces.
  if (!step.rule.empty()) line += "\n" + std::string(13 + kLaneWidth, ' ') + "why: " + Printable(step.rule);
  return line;
}

SessionConsole::SessionConsole(std::FILE* out, bool terminal) : out_(out), terminal_(terminal) {}

SessionConsole::~SessionConsole() { EndProgress(); }

void SessionConsole::Step(const SessionStep& step) { Print(StepLine(step)); }

void SessionConsole::Print(const std::string& text) {
  ClearProgress();
  Write(text + "\n");
  if (!progress_.empty()) Write(progress_);
  std::fflush(out_);
}

void SessionConsole::Progress(const std::string& text, bool milestone) {
  const std::string line = "  creatives: " + Printable(text);
  if (!terminal_) {
    if (milestone) {
      Write(line + "\n");
      std::fflush(out_);
    }
    return;
  }
  if (line == progress_) return;
  // Must come before the assignment: it tests the old text, so the first line is drawn without an
  // erase.
  ClearProgress();
  progress_ = line;
  Write(progress_);
  std::fflush(out_);
}

// A second call does nothing, so the destructor may follow an explicit call.
void SessionConsole::EndProgress() {
  if (progress_.empty()) return;
  Write("\n");
  progress_.clear();
  std::fflush(out_);
}

void SessionConsole::ClearProgress() {
  if (!progress_.empty()) Write("\r\x1b[K");
}

void SessionConsole::Write(const std::string& text) { std::fwrite(text.data(), 1, text.size(), out_); }

}  // namespace app
