// The host program's tap scripts (TapScript::Parse), which it reads from a file named on its
// command line.
//
// Every line that holds a command, and every over-long line, gives exactly one step or one
// error "line N: ...", in line order; no error holds a control character (script text is
// echoed escaped). A step is a known command with its number of arguments; "wait", "at" and
// a slider's value are finite numbers ("wait" 0 to 3600 seconds, a drag's points within the
// float range of the engine's screen points) and a shot's name is a safe
// file name. The steps written out one per line parse again to the same steps, without
// errors. Then the steps run against an engine with an event system and an empty scene, so
// that taps, drags and slider values reach the engine's input with whatever numbers parsed
// (each frame is a minute of game time, so a long wait stays short).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "base/register_types.h"
#include "base/text.h"
#include "fuzz_support.h"
#include "game/presentation/register_types.h"
#include "game/presentation/tap_script.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/ui/event_system.h"

namespace {

// The commands with a fixed number of arguments; "drag" takes two or more points, "press" a
// label of one or more words.
const std::map<std::string, std::size_t, std::less<>> kArity = {
    {"tab", 1},  {"tap", 1},    {"gender", 1}, {"hover", 1},  {"at", 2},      {"wait", 1},
    {"unlock", 1}, {"slider", 2}, {"screen", 0}, {"shot", 1}, {"message", 2}};

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Lines holding a command (not blank, not starting with '#') or too long to read.
std::size_t CommandLines(std::string_view text) {
  std::size_t count = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (line.size() > TapScript::kMaxLineLength) {
      ++count;
      if (end == std::string_view::npos) break;
      text.remove_prefix(end + 1);
      continue;
    }
    std::size_t first = 0;
    while (first < line.size() && IsSpace(line[first])) ++first;
    if (first < line.size() && line[first] != '#') ++count;
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return count;
}

double Number(const std::string& text) {
  const std::optional<double> value = base::ParseDouble(text);
  FUZZ_CHECK(value && std::isfinite(*value), "not a finite number: " + text);
  return *value;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  base::RegisterBaseTypes();
  RegisterPresentationTypes();
  fuzz::FuzzEngine::Instance();
  engine::GameObject::Create("EventSystem")->AddComponent<engine::EventSystem>();
  fuzz::FuzzEngine::Instance().Tick();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::AsText(data, size);
  std::vector<std::string> errors;
  const std::vector<TapScript::Step> steps = TapScript::Parse(text, errors);

  FUZZ_CHECK(steps.size() + errors.size() == CommandLines(text),
             std::to_string(steps.size()) + " steps and " + std::to_string(errors.size()) + " errors for " +
                 std::to_string(CommandLines(text)) + " command lines");
  for (const std::string& error : errors) {
    FUZZ_CHECK(error.rfind("line ", 0) == 0, "error text: " + error);
    for (const char c : error)
      FUZZ_CHECK(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F, "a control character in: " + TapScript::Printable(error, 200));
  }

  int previousLine = 0;
  std::string written;
  for (const TapScript::Step& step : steps) {
    FUZZ_CHECK(step.line > previousLine, "steps out of line order");
    previousLine = step.line;
    if (step.command == "drag") {
      FUZZ_CHECK(step.args.size() >= 4 && step.args.size() % 2 == 0, "a drag of " + std::to_string(step.args.size()));
      for (const std::string& arg : step.args)
        FUZZ_CHECK(std::fabs(Number(arg)) <= std::numeric_limits<float>::max(), "a drag point past the float range");
    } else if (step.command == "press") {
      FUZZ_CHECK(!step.args.empty(), "a press without a label");
    } else {
      auto arity = kArity.find(step.command);
      FUZZ_CHECK(arity != kArity.end(), "unknown command taken: " + step.command);
      FUZZ_CHECK(step.args.size() == arity->second, "wrong argument count for " + step.command);
    }
    if (step.command == "at") {
      Number(step.args[0]);
      Number(step.args[1]);
    }
    if (step.command == "wait") {
      const double seconds = Number(step.args[0]);
      FUZZ_CHECK(seconds >= 0 && seconds <= 3600, "wait of " + step.args[0]);
    }
    if (step.command == "slider") Number(step.args[1]);
    if (step.command == "shot") {
      const std::string& name = step.args[0];
      FUZZ_CHECK(name.size() <= 64 && name[0] != '.' && name.find('/') == std::string::npos, "shot name " + name);
    }
    written += step.command;
    for (const std::string& arg : step.args) {
      FUZZ_CHECK(!arg.empty(), "an empty argument");
      written += ' ' + arg;
    }
    written += '\n';
  }

  std::vector<std::string> againErrors;
  const std::vector<TapScript::Step> again = TapScript::Parse(written, againErrors);
  FUZZ_CHECK(againErrors.empty(), "the written steps have errors: " + (againErrors.empty() ? "" : againErrors[0]));
  FUZZ_CHECK(again.size() == steps.size(), "the written steps read as " + std::to_string(again.size()));
  for (std::size_t i = 0; i < steps.size(); ++i) {
    FUZZ_CHECK(again[i].line == static_cast<int>(i) + 1, "line numbers of the written steps");
    FUZZ_CHECK(again[i].command == steps[i].command && again[i].args == steps[i].args, "step " + std::to_string(i + 1));
  }

  std::ostream discard(nullptr);
  engine::Engine& running = fuzz::FuzzEngine::Instance().Engine();
  TapScript driver([&running](double seconds) { running.Tick(seconds); }, discard, 60.0);
  const int failed = driver.Run(steps);
  FUZZ_CHECK(failed >= 0 && static_cast<std::size_t>(failed) <= steps.size(), std::to_string(failed) + " failed");
  return 0;
}
