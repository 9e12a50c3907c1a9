// EngineTest: a fresh engine on a manual clock per test, with unhandled exceptions captured;
// and Recorder, a component that records its lifecycle calls.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/unhandled_exception.h"
#include "platform/engine/behaviour.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/transform.h"

namespace engine::testing {

using Strings = std::vector<std::string>;

class EngineTest : public ::testing::Test {
 protected:
  EngineTest() {
    clock = std::make_shared<ManualClock>();
    engine = std::make_unique<Engine>(EngineSettings{.clock = clock});
    previousHandler = base::SetUnhandledExceptionHandler([this](std::string_view context, std::exception_ptr error) {
      reported.push_back(std::string(context) + ": " + base::DescribeException(error));
    });
  }
  ~EngineTest() override {
    engine.reset();
    base::SetUnhandledExceptionHandler(previousHandler);
  }

  void Tick(double seconds = 0.1) { engine->Tick(seconds); }

  // Declared before the engine so that recorders can still write during its teardown.
  Strings log;
  std::shared_ptr<ManualClock> clock;
  std::unique_ptr<Engine> engine;
  Strings reported;
  base::UnhandledExceptionHandler previousHandler;
};

// Appends "<label>:<call>" to a shared log for every lifecycle call.
class Recorder : public Cloneable<Recorder, Behaviour> {
 public:
  Recorder(Strings* log = nullptr, std::string label = {}) : log_(log), label_(std::move(label)) {}
  void Note(const std::string& what) {
    if (log_ != nullptr) log_->push_back(label_ + ":" + what);
  }

 protected:
  void Awake() override { Note("Awake"); }
  void OnEnable() override { Note("OnEnable"); }
  void Start() override { Note("Start"); }
  void Update() override { Note("Update"); }
  void LateUpdate() override { Note("LateUpdate"); }
  void OnApplicationPause(bool paused) override { Note(paused ? "Pause(true)" : "Pause(false)"); }
  void OnApplicationFocus(bool focus) override { Note(focus ? "Focus(true)" : "Focus(false)"); }
  void OnApplicationQuit() override { Note("Quit"); }
  void OnDisable() override { Note("OnDisable"); }
  void OnDestroy() override { Note("OnDestroy"); }

 private:
  Strings* log_;
  std::string label_;
};

}  // namespace engine::testing
