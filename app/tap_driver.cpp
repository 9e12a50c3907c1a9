#include "tap_driver.h"

#include <fstream>
#include <sstream>
#include <vector>

#include "game/presentation/tap_script.h"
#include "platform/engine/engine.h"

namespace app {

int RunTaps(engine::Engine& engine, const TapRun& run, std::ostream& out, std::ostream& err) {
  std::string script = TapScript::DemoScript();
  const std::string source = run.file.empty() ? "the built-in tour" : run.file;
  if (!run.file.empty()) {
    std::ifstream file(run.file, std::ios::binary);
    if (!file) {
      err << "cannot read the tap script '" << run.file << "'\n";
      return 2;
    }
    std::ostringstream text;
    text << file.rdbuf();
    script = text.str();
  }
  std::vector<std::string> errors;
  std::vector<TapScript::Step> steps = TapScript::Parse(script, errors);
  for (const std::string& e : errors) err << source << ": " << e << "\n";
  if (!errors.empty()) return 2;

  out << "taps: " << source << " (" << steps.size() << " commands)\n";
  TapScript driver([&engine](double seconds) { engine.Tick(seconds); }, out, run.frameSeconds);
  const int failed = driver.Run(steps);
  out << "taps done: " << steps.size() - static_cast<std::size_t>(failed) << " of " << steps.size()
      << " carried out\n";
  return failed == 0 ? 0 : 1;
}

}  // namespace app
