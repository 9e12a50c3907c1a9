// The host program's tap driver: drives the loaded game scene's customization screen from a
// tap script (TapScript), read from a file or the built-in tour.
//
// Loading comes first and on its own, before the engine starts, so that a script that cannot
// be read or has malformed lines stops the run before anything happens.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "game/presentation/tap_script.h"

namespace engine {
class Engine;
}

namespace app {

struct TapPlan {
  std::string source;  // what to call the script in messages
  std::vector<TapScript::Step> steps;
  bool takesShots = false;  // some step is a `shot`
};

// The script of `file` (empty: the built-in tour). False, with every reason printed to
// `err`, for a file that cannot be read or a script with malformed lines.
bool LoadTaps(const std::string& file, TapPlan& plan, std::ostream& err);

// Runs the plan against the screen of the loaded scenes, stepping `engine` (on a
// ManualClock) frame by frame, and prints each command with what it changed. A scene that
// has not run its first frame yet runs it first, so the screen is up before the first tap.
// `shot` takes the pictures the script asks for (none: shots are reported as not taken).
// Returns 0 when every command was carried out, 1 when some could not be.
int RunTaps(engine::Engine& engine, const TapPlan& plan, double frameSeconds, TapScript::ShotHandler shot,
            std::ostream& out);

}  // namespace app
