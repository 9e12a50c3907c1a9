// The host program's tap driver: loads the game scene, drives its customization screen from
// a tap script (TapScript) and writes the fighter's textures when the script is done.
#pragma once

#include <filesystem>
#include <ostream>
#include <string>

namespace engine {
class Engine;
}

namespace app {

struct TapRun {
  std::string script;                    // the script's text
  std::string source;                    // its file name, or "demo", for messages
  std::filesystem::path textureFolder;   // where the fighter's textures are written
  double frameSeconds = 1.0 / 60.0;
};

// Registers the game's types, loads the game scene on `engine` (which must be on a
// ManualClock), lets it start, runs the script and writes FighterSkin.png and
// FighterClothing.png into the texture folder. Returns 0 when every line ran, 1 when some
// tap could not be carried out or a texture could not be written, 2 for a malformed script.
int RunTaps(engine::Engine& engine, const TapRun& run, std::ostream& out, std::ostream& err);

}  // namespace app
