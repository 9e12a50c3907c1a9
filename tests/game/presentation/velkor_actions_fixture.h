// The SDK fixture (framework, facade, vendor and plugin stand-ins) with graphs of the SDK's
// state-machine actions, and a mediation provider whose adverts answer as a test scripts.
//
//   SetRemote({{"INTERSTITIALS_ACTIVE", "TRUE"}});
//   StartWithProvider();
//   fsm::StateMachine* machine = Run(OneAction("VelkorShowInterstitial", R"({"successEvent": "SUCCESS"})"));
//   provider->interstitialReady = true;
//   ... Tick(); EXPECT_EQ(machine->ActiveStateName(), "SUCCESS");
//
// A shown advert answers in the frame after the show call, as the mediation SDK's callbacks do.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/adapters/i_firebase_remote_config_service.h"
#include "framework/core/services/core.h"
#include "game/presentation/velkor_show_interstitial.h"
#include "platform/engine/game_object.h"
#include "platform/engine/time.h"
#include "platform/fsm/graph.h"
#include "platform/fsm/state_machine.h"
#include "platform/fsm/variable.h"
#include "sdk/mediation/banner_mechanism.h"
#include "sdk/mediation/interstitial_mechanism.h"
#include "sdk/mediation/rewarded_mechanism.h"
#include "../../sdk/sdk_fixture.h"

namespace game_test {

using sdk_test::Pairs;
using sdk_test::Strings;

// A mediation provider whose readiness the test sets and whose shows answer in the frame
// after the show call with the outcome the test chose.
class ScriptedProvider : public engine::Behaviour, public IAdsProvider {
 public:
  enum class Answer { Close, Fail, Reward, Cancel, Nothing };

  bool interstitialReady = false;
  bool videoReady = false;
  bool videoShowed = false;
  Answer interstitialAnswer = Answer::Close;
  Answer videoAnswer = Answer::Reward;
  Strings calls;

  void Initialize(bool) override {}
  void SetConsent(bool) override {}
  void StartCachingInterstitial() override {}
  bool IsInterstitialReady(const std::string&) override { return interstitialReady; }
  void ShowAdWithLocation(const std::string& placement) override {
    calls.push_back("ShowAdWithLocation " + placement);
    pending_.push_back({false, interstitialAnswer, placement, engine::Time::frameCount()});
  }
  bool IsVideoAvailable(const std::string&) override { return videoReady; }
  bool IsVideoShowed() override { return videoShowed; }
  void ShowVideo(const std::string& placement) override {
    calls.push_back("ShowVideo " + placement);
    pending_.push_back({true, videoAnswer, placement, engine::Time::frameCount()});
  }
  void ShowBanner() override { calls.push_back("ShowBanner"); }
  void HideBanner() override { calls.push_back("HideBanner"); }

  int Shows(const std::string& prefix) const {
    int n = 0;
    for (const std::string& call : calls) n += call.rfind(prefix, 0) == 0 ? 1 : 0;
    return n;
  }

 protected:
  void Update() override {
    std::vector<Pending> due;
    for (auto it = pending_.begin(); it != pending_.end();) {
      if (it->frame < engine::Time::frameCount()) {
        due.push_back(*it);
        it = pending_.erase(it);
      } else {
        ++it;
      }
    }
    for (const auto& [video, answer, placement, frame] : due) {
      switch (answer) {
        case Answer::Close:
          InterstitialDisplayEvent(placement);
          EndOfAdEvent();
          break;
        case Answer::Fail:
          if (video)
            VideoFailEvent(placement);
          else
            AdFailEvent();
          break;
        case Answer::Reward:
          VideoDisplayEvent(placement);
          VideoSuccessEvent();
          break;
        case Answer::Cancel:
          VideoDisplayEvent(placement);
          VideoCaneceledEvent();
          break;
        case Answer::Nothing: break;
      }
    }
  }

 private:
  struct Pending {
    bool video;
    Answer answer;
    std::string placement;
    int frame;  // of the show call: the answer comes in a later one
  };
  std::vector<Pending> pending_;
};

class VelkorActionsTest : public sdk_test::SdkTest {
 protected:
  VelkorActionsTest() {
    fsm::GlobalVariables::Clear();
    fsm::EventData::Global() = {};
    VelkorShowInterstitial::_watchedTime = 0.0f;
    std::filesystem::create_directories(root / "content" / "Graphs");
    AnalyticsTracker::SetConnectivityProbe(std::make_shared<sdk_test::ProbeDouble>(sdk_test::ProbeDouble::Mode::Online));
  }
  ~VelkorActionsTest() override {
    for (const auto& machine : machines_)
      if (machine.Get() != nullptr) engine::Object::DestroyImmediate(machine.Get()->gameObject());
    fsm::GlobalVariables::Clear();
    VelkorShowInterstitial::_watchedTime = 0.0f;
  }

  // Consent granted, framework and facade up, the scripted provider with the mechanisms.
  void StartWithProvider() {
    GrantStoredConsent();
    StartAll();
    provider = engine::GameObject::Create("ScriptedProvider")->AddComponent<ScriptedProvider>();
    Velkor::Instance()->Interstitials()->SetAdsProvider(provider);
    Velkor::Instance()->Rewarded()->SetAdsProvider(provider);
    ASSERT_TRUE(TickUntil(Velkor::InitializationComplete, 2.0));
    BannerMechanism::Instance()->SetAdsProvider(provider);
    provider->calls.clear();
  }

  // What the remote configuration serves. Before the framework starts, its first fetch
  // activates them; later a fetch is asked for and answered at the next frame.
  void SetRemote(Pairs values) {
    plugins.remoteConfig->SetValues(std::move(values));
    if (!Pellago::Core::IsInitialized()) return;
    auto remote = Pellago::Core::GetService<Pellago::Firebase::IFirebaseRemoteConfigService>();
    ASSERT_NE(remote, nullptr);
    remote->FetchRemoteConfig();
    Tick();
  }

  // A graph whose start state "Act" runs one action; each of `events` leads to a state of
  // its name, FINISHED to "Done", and AGAIN from anywhere back to "Act". `variables` is the
  // JSON of the graph's local variables.
  static std::string OneAction(const std::string& type, const std::string& fields,
                               const Strings& events = {"SUCCESS", "FAILED", "SKIPPED"},
                               const std::string& variables = "[]") {
    std::string eventList = R"(["AGAIN")";
    std::string transitions = R"({"event": "FINISHED", "to": "Done"})";
    std::string states;
    for (const std::string& event : events) {
      eventList += ", \"" + event + "\"";
      transitions += R"(, {"event": ")" + event + R"(", "to": ")" + event + "\"}";
      states += R"(, {"name": ")" + event + "\"}";
    }
    return R"({"type": "StateMachineGraph", "startState": "Act", "events": )" + eventList +
           R"(], "variables": )" + variables + R"(, "globalTransitions": [{"event": "AGAIN", "to": "Act"}],
      "states": [{"name": "Act", "actions": [{"type": ")" + type + R"(", "fields": )" + fields +
           R"(}], "transitions": [)" + transitions + R"(]}, {"name": "Done"})" + states + "]}";
  }

  // A machine running `graph` (JSON text, written as a graph file), started by one frame.
  fsm::StateMachine* Run(const std::string& graph) {
    const std::string path = "Graphs/Test" + std::to_string(machines_.size());
    std::ofstream(root / "content" / (path + ".json")) << graph;
    auto* machine = engine::GameObject::Create("Flow" + std::to_string(machines_.size()))->AddComponent<fsm::StateMachine>();
    machine->graph = fsm::Graph::Load(path);
    EXPECT_NE(machine->graph, nullptr) << graph;
    machines_.emplace_back(machine);
    Tick();
    return machine;
  }

  // Moves real time on to `seconds` since start-up (in frames of at most one second).
  void TickTo(double seconds) {
    while (engine::Time::realtimeSinceStartupAsDouble() + 1.0 < seconds) Tick(1.0);
    const double rest = seconds - engine::Time::realtimeSinceStartupAsDouble();
    if (rest > 0) Tick(rest);
  }

  static std::string Now() { return std::to_string(engine::Time::realtimeSinceStartup()); }

  ScriptedProvider* provider = nullptr;

 private:
  std::vector<engine::Ref<fsm::StateMachine>> machines_;
};

// What the SDK logs when an interstitial is asked for before its interval has passed.
inline constexpr const char* kIntervalTooShort = "Interstitial Ad not ready yet- time since last watch too short";

}  // namespace game_test
