// What the session prints while it runs: one line per step, and one progress line for the
// creative downloads.
//
//     12.50 s  ads              interstitial 'fight_end': shown by mediation
//     30.02 s  ads              interstitial 'fight_end': nothing shown
//                               why: pacing interval (TavikInterstitialInterval = 60)
//   creatives: 3 of 8 files, 1.2 MiB, 850 KiB/s
//
// On a terminal the progress line is redrawn in place (carriage return and erase to the end of
// the line) and step lines are printed above it; anywhere else (a file, a pipe, a test) there
// is no cursor to move, so each milestone (a file finished, the last one) prints as a plain
// line of its own and the byte-by-byte updates are left out.
//
// Text that came from outside (log lines, server answers) may hold control characters; they are
// printed escaped, so nothing received can move the cursor or recolour the terminal.
//
// Threads: main thread.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "session_timeline.h"

namespace app {

// What the creative downloads have come to.
struct DownloadProgress {
  int filesDone = 0;
  int filesTotal = 0;       // files asked for so far
  std::uint64_t bytes = 0;  // received, finished files and those under way
  double seconds = 0;       // real time since the first download began
};
// "3 of 8 files, 1.2 MiB, 850 KiB/s" (no rate before a millisecond has passed).
std::string DownloadProgressText(const DownloadProgress& progress);
// "1.2 MiB", "850 KiB", "12 bytes".
std::string ByteSize(std::uint64_t bytes);

// One step as a line (no line break at the end; a rule follows on its own line).
std::string StepLine(const SessionStep& step);

class SessionConsole {
 public:
  // `terminal`: whether `out` is a terminal (isatty), so that the progress line updates in place.
  SessionConsole(std::FILE* out, bool terminal);
  ~SessionConsole();
  SessionConsole(const SessionConsole&) = delete;
  SessionConsole& operator=(const SessionConsole&) = delete;

  void Step(const SessionStep& step);
  // The progress line's new text; `milestone` when a plain output should show it too.
  void Progress(const std::string& text, bool milestone);
  // Leaves the progress line as it stands; later output starts on a new line.
  void EndProgress();
  // Any other text, whole lines.
  void Print(const std::string& text);

 private:
  void ClearProgress();
  void Write(const std::string& text);

  std::FILE* out_;
  bool terminal_;
  std::string progress_;  // shown at the bottom of a terminal, else empty
};

}  // namespace app
