#include "tap_driver.h"

#include <algorithm>

#include "platform/engine/engine.h"
#include "platform/engine/time.h"
#include "platform/vendor/mediation_sdk.h"
#include "tap_file.h"

namespace app {

bool LoadTaps(const std::string& file, TapPlan& plan, std::ostream& err) {
  std::string script = TapScript::DemoScript();
  plan.source = file.empty() ? "the built-in tour" : file;
  if (!file.empty()) {
    std::string error;
    if (!ReadTapScript(file, script, error)) {
      err << "arena: --taps: " << error << "\n";
      return false;
    }
  }
  std::vector<std::string> errors;
  plan.steps = TapScript::Parse(script, errors);
  // Each line is reported once; a script of thousands of bad lines need not print them all.
  constexpr std::size_t kShownErrors = 20;
  for (std::size_t i = 0; i < errors.size() && i < kShownErrors; ++i)
    err << TapScript::Printable(plan.source, 200) << ": " << errors[i] << "\n";
  if (errors.size() > kShownErrors)
    err << TapScript::Printable(plan.source, 200) << ": and " << errors.size() - kShownErrors << " more malformed lines\n";
  if (!errors.empty()) return false;
  if (plan.steps.empty()) {
    err << "arena: --taps: " << TapScript::Printable(plan.source, 200) << " has no commands\n";
    return false;
  }
  plan.takesShots = std::any_of(plan.steps.begin(), plan.steps.end(),
                                [](const TapScript::Step& step) { return step.command == "shot"; });
  return true;
}

int RunTaps(engine::Engine& engine, const TapPlan& plan, double frameSeconds, TapScript::ShotHandler shot,
            std::ostream& out) {
  if (engine::Time::frameCount() == 0) engine.Tick(frameSeconds);
  out << "taps: " << TapScript::Printable(plan.source, 200) << " (" << plan.steps.size() << " commands)\n";
  // The mediation SDK sends from a thread of its own: what is due goes out before each frame,
  // so a run hears its callbacks in the same frames every time.
  TapScript driver(
      [&engine](double seconds) {
        vendor::MediationSdk::Current()->WaitForCallbacks();
        engine.Tick(seconds);
      },
      out, frameSeconds);
  if (shot) driver.SetShotHandler(std::move(shot));
  const int failed = driver.Run(plan.steps);
  out << "taps done: " << plan.steps.size() - static_cast<std::size_t>(failed) << " of " << plan.steps.size()
      << " carried out\n";
  return failed == 0 ? 0 : 1;
}

}  // namespace app
