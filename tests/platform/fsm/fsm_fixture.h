// A fresh engine on a manual clock with a content folder of its own, the state-machine
// types registered, and test actions that record what the machine asks of them.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/event.h"
#include "base/type_registry.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/register_types.h"
#include "support/temp_folder.h"
#include "support/log_recorder.h"
#include "platform/fsm/action.h"
#include "platform/fsm/graph.h"
#include "platform/fsm/register_types.h"
#include "platform/fsm/state_machine.h"

namespace fsm::testing {

using Strings = std::vector<std::string>;

// Every test action appends "<label>:<step>" here.
inline Strings& Journal() {
  static Strings journal;
  return journal;
}

// Records its steps; finishes on enter, or sends an event on enter, as configured.
class RecordAction : public Action {
 public:
  StringSetting label;
  bool finishOnEnter = true;
  EventSetting sendOnEnter;
  int updates = 0;
  bool resetSawDefaultLabel = false;

  void Reset() override {
    resetSawDefaultLabel = label.Value().empty();
    Note("Reset");
  }
  void OnEnter() override {
    Note("Enter");
    if (finishOnEnter) Finish();
    SendEvent(sendOnEnter);
  }
  void OnUpdate() override {
    ++updates;
    Note("Update");
  }
  void OnExit() override { Note("Exit"); }
  void Complete() { Finish(); }

 private:
  void Note(const char* step) { Journal().push_back(label.Value() + ":" + step); }
};

// Throws from OnEnter.
class ThrowingAction : public Action {
 public:
  void OnEnter() override { throw std::runtime_error("the vendor answered nonsense"); }
};

// The shape of an action that asks another module for something and waits for its answer:
// it checks readiness (every frame if asked), starts the operation, stays subscribed to the
// outcome events until the first one arrives, and sends the configured event for it.
struct FakeService {
  bool ready = true;
  bool answerAtOnce = false;  // raise the outcome inside Show, as a synchronous SDK would
  int shows = 0;
  std::string lastPlacement;
  base::Event<> Succeeded;
  base::Event<> Failed;

  void Show(const std::string& placement) {
    ++shows;
    lastPlacement = placement;
    if (answerAtOnce) Succeeded.Raise();
  }
  static FakeService& Instance() {
    static FakeService service;
    return service;
  }
};

// An enumeration whose member names are remote keys, as an action setting may be.
enum class RemoteKey { NONE, REWARDED_ACTIVE, SHOP_ACTIVE };

class ShowWithServiceAction : public Action {
 public:
  StringSetting placement;
  RemoteKey remoteKey = RemoteKey::NONE;
  EventSetting successEvent;
  EventSetting failedEvent;
  BoolSetting isReady;
  bool everyFrame = false;

  void OnEnter() override {
    FakeService& service = FakeService::Instance();
    isReady.Set(service.ready);
    if (!service.ready) {
      if (failedEvent.IsSet())
        SendEvent(failedEvent);
      else
        Finish();
      return;
    }
    if (everyFrame) return;  // checked again each frame until ready is gone
    Subscribe();
    service.Show(placement.Value().empty() ? "DEFAULT" : placement.Value());
    if (!successEvent.IsSet() && !failedEvent.IsSet()) Finish();
  }
  void OnUpdate() override {
    if (!everyFrame) return;
    isReady.Set(FakeService::Instance().ready);
    if (!isReady.Value()) SendEvent(failedEvent);
  }
  void OnExit() override { Unsubscribe(); }
  ~ShowWithServiceAction() override { Unsubscribe(); }

  bool Subscribed() const { return subscribed_; }

 private:
  void Subscribe() {
    FakeService& s = FakeService::Instance();
    subscribed_ = true;
    success_ = s.Succeeded.Subscribe([this] { Outcome(successEvent); });
    failure_ = s.Failed.Subscribe([this] { Outcome(failedEvent); });
  }
  void Unsubscribe() {
    if (!subscribed_) return;
    subscribed_ = false;
    FakeService::Instance().Succeeded.Unsubscribe(success_);
    FakeService::Instance().Failed.Unsubscribe(failure_);
  }
  void Outcome(const EventSetting& event) {
    Unsubscribe();
    SendEvent(event);
  }
  bool subscribed_ = false;
  base::Subscription success_{};
  base::Subscription failure_{};
};

inline void RegisterTestActions() {
  auto& reg = base::TypeRegistry::Instance();
  if (!reg.MarkModuleRegistered("FsmTests")) return;
  reg.Class<RecordAction>("Tests.Record", "FsmTests")
      .Base<Action>()
      .Field("label", &RecordAction::label)
      .Field("finishOnEnter", &RecordAction::finishOnEnter)
      .Field("sendOnEnter", &RecordAction::sendOnEnter);
  reg.Class<ThrowingAction>("Tests.Throwing", "FsmTests").Base<Action>();
  reg.Enum<RemoteKey>("Tests.RemoteKey", {{"NONE", 0}, {"REWARDED_ACTIVE", 1}, {"SHOP_ACTIVE", 2}}, false, "FsmTests");
  reg.Class<ShowWithServiceAction>("Tests.ShowWithService", "FsmTests")
      .Base<Action>()
      .Field("placement", &ShowWithServiceAction::placement)
      .Field("remoteKey", &ShowWithServiceAction::remoteKey)
      .Field("successEvent", &ShowWithServiceAction::successEvent)
      .Field("failedEvent", &ShowWithServiceAction::failedEvent)
      .Field("isReady", &ShowWithServiceAction::isReady)
      .Field("everyFrame", &ShowWithServiceAction::everyFrame);
}

class FsmTest : public ::testing::Test {
 protected:
  FsmTest() {
    engine::RegisterEngineTypes();
    RegisterFsmTypes();
    RegisterTestActions();
    GlobalVariables::Clear();
    EventData::Global() = {};
    Journal().clear();
    FakeService::Instance().ready = true;
    FakeService::Instance().answerAtOnce = false;
    FakeService::Instance().shows = 0;
    engine = std::make_unique<engine::Engine>(
        engine::EngineSettings{.contentFolder = (folder / "content").string(), .clock = clock});
  }
  ~FsmTest() override {
    engine.reset();
    GlobalVariables::Clear();
  }

  void Write(const std::string& path, std::string_view text) {
    engine::testing::WriteFile(folder / "content" / (path + ".json"), text);
  }
  // A machine on a new game object running the graph at `path`, started by one frame.
  StateMachine* Run(const std::string& path, const std::string& objectName = "Flow") {
    auto* machine = engine::GameObject::Create(objectName)->AddComponent<StateMachine>();
    machine->graph = Graph::Load(path);
    Tick();
    return machine;
  }
  void Tick(double seconds = 0.1) { engine->Tick(seconds); }

  engine::testing::LogRecorder log;
  engine::testing::TempFolder folder;
  std::shared_ptr<engine::ManualClock> clock = std::make_shared<engine::ManualClock>();
  std::unique_ptr<engine::Engine> engine;
};

}  // namespace fsm::testing
