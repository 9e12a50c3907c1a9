// The host program's tap driver: drives the loaded game scene's customization screen from a
// tap script (TapScript), reading the script from a file or taking the built-in tour.
#pragma once

#include <ostream>
#include <string>

namespace engine {
class Engine;
}

namespace app {

struct TapRun {
  std::string file;  // the script's file; empty: the built-in tour
  double frameSeconds = 1.0 / 60.0;
};

// Runs the script against the screen of the loaded scenes, stepping `engine` (on a
// ManualClock) frame by frame, and prints each command with what it changed. Returns 0 when
// every command was carried out, 1 when some could not be, 2 for a script that cannot be
// read or has malformed lines (nothing runs then).
int RunTaps(engine::Engine& engine, const TapRun& run, std::ostream& out, std::ostream& err);

}  // namespace app
