// The graph's start action: the SDK after the framework, the crash reports of exception
// entries, the failure path; and the animation proxies and the level-prize claim.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "game/customization/rewards_manager.h"
#include "game/presentation/set_anim_proxies.h"
#include "game/presentation/velkor_initialize.h"
#include "platform/engine/assets/scene_files.h"
#include "platform/engine/debug.h"
#include "platform/engine/scene_manager.h"
#include "platform/engine/message_delivery.h"
#include "velkor_actions_fixture.h"

namespace game_test {
namespace {

using InitializeActionTest = VelkorActionsTest;

// Runs the action before the framework is up, so it has to wait in its state and carry on when the
// framework reports success. No extra events are passed to the graph, so FINISHED is the only way
// from "Act" to "Done".
TEST_F(InitializeActionTest, TheSdkStartsOnlyOnceTheFrameworkIsUpAndExceptionsReachCrashReports) {
  GrantStoredConsent();
  fsm::StateMachine* machine = Run(OneAction("VelkorInitialize", "{}", {}));
  Ticks(3);
  EXPECT_EQ(machine->ActiveStateName(), "Act") << "waiting for the framework";
  EXPECT_EQ(Velkor::Existing(), nullptr);
  // Fetches the live action out of the running machine, because its crash-report service is not
  // visible through the graph. The service must be missing while the action waits and present once
  // the framework is up.
  auto* action = dynamic_cast<VelkorInitialize*>(machine->ActionsOf("Act").at(0));
  ASSERT_NE(action, nullptr);
  EXPECT_EQ(action->CrashlyticsService(), nullptr);

  ASSERT_TRUE(StartCore());
  EXPECT_EQ(machine->ActiveStateName(), "Done");
  EXPECT_NE(Velkor::Existing(), nullptr) << "started on the framework's success";
  EXPECT_NE(action->CrashlyticsService(), nullptr);

  // Counted just before logging, so reports made during start-up do not matter. The warning and
  // the exception together may add exactly one.
  const std::size_t before = plugins.crashReport->Messages().size();
  engine::Debug::LogWarning("a warning is not a crash report");
  engine::Debug::LogUnhandledException("the fight routine", std::make_exception_ptr(std::runtime_error("fell over")));
  const Strings messages = plugins.crashReport->Messages();
  ASSERT_EQ(messages.size(), before + 1);
  EXPECT_NE(messages.back().find("the fight routine"), std::string::npos) << "the entry's stack trace: " << messages.back();
}

// Covers the other order: the framework is up first, so the action finishes within the single
// frame that Run gives it.
TEST_F(InitializeActionTest, WithTheFrameworkAlreadyUpItStartsTheSdkAtOnceAndListensToTheLogOnce) {
  ASSERT_TRUE(StartCore());
  fsm::StateMachine* machine = Run(OneAction("VelkorInitialize", "{}", {}));
  EXPECT_EQ(machine->ActiveStateName(), "Done");
  EXPECT_NE(Velkor::Existing(), nullptr);
  // Runs the action again on the same machine. If each entry added another log listener, the one
  // exception below would be reported twice.
  machine->SendEvent("AGAIN");  // entered a second time
  const std::size_t before = plugins.crashReport->Messages().size();
  engine::Debug::LogException(std::runtime_error("once"));
  EXPECT_EQ(plugins.crashReport->Messages().size(), before + 1);
}

TEST_F(InitializeActionTest, AFailedFrameworkStartIsAnErrorAndTheSdkStaysDown) {
  fsm::StateMachine* machine = Run(OneAction("VelkorInitialize", "{}", {}));
  // Raises the failure by hand instead of making a real start fail. The action still finishes, so
  // the graph reaches "Done" just as after a success; only the log entry and the absent SDK tell
  // the two apart.
  Pellago::Core::InitializationFailed();
  EXPECT_EQ(logs.Count("Core initialization failed!"), 1u);
  EXPECT_EQ(machine->ActiveStateName(), "Done");
  EXPECT_EQ(Velkor::Existing(), nullptr);

  // A machine destroyed while waiting leaves nothing behind on the framework's events.
  fsm::StateMachine* gone = Run(OneAction("VelkorInitialize", "{}", {}));
  // Destroyed while its action is still waiting, so the successful start below must not call into
  // the dead action.
  engine::Object::DestroyImmediate(gone->gameObject());
  ASSERT_TRUE(StartCore());
  EXPECT_NE(Velkor::Existing(), nullptr);
}

// The log listener runs on whatever thread logs: exceptions logged elsewhere reach the crash
// reports, also while the main thread destroys the machine that added the listener.
TEST_F(InitializeActionTest, ThreadExceptionsLoggedElsewhereReachCrashReportsWhileTheMachineGoes) {
  ASSERT_TRUE(StartCore());
  fsm::StateMachine* machine = Run(OneAction("VelkorInitialize", "{}", {}));
  ASSERT_EQ(machine->ActiveStateName(), "Done");
  const std::size_t before = plugins.crashReport->Messages().size();
  // Large enough that the worker is likely still logging when the machine is destroyed half-way
  // through.
  constexpr int kEntries = 200;
  std::atomic<int> logged{0};
  // Use no ASSERT between here and the join: it would return from the test with the thread still
  // joinable, and destroying such a std::thread ends the process.
  std::thread worker([&] {
    for (int i = 0; i < kEntries; ++i) {
      engine::Debug::LogUnhandledException("the worker", std::make_exception_ptr(std::runtime_error("bad answer")));
      // Raised only after the log call has returned, so a count of 100 means at least 100
      // exceptions have already passed through the listener.
      ++logged;
    }
  });
  while (logged < kEntries / 2) std::this_thread::yield();
  // Destroys the action on the main thread while the worker may be inside the listener; this
  // overlap is what the test is about.
  engine::Object::DestroyImmediate(machine->gameObject());
  const std::size_t atDestruction = plugins.crashReport->Messages().size();
  // Joined before the final count is read, so no late entry from the worker can change it.
  worker.join();
  EXPECT_GE(atDestruction, before + kEntries / 2);
  const std::size_t after = plugins.crashReport->Messages().size();
  // Only an upper bound: how many of the remaining entries still get through depends on timing,
  // but none may be reported twice.
  EXPECT_LE(after, before + kEntries);
  engine::Debug::LogUnhandledException("the main thread", std::make_exception_ptr(std::runtime_error("later")));
  EXPECT_EQ(plugins.crashReport->Messages().size(), after) << "the listener left with its action";
}

// Sends values from animation proxies to a state machine and reads them back from its variables,
// which shows that both the event and the data it carries arrived.
class AnimationProxyTest : public VelkorActionsTest {
 protected:
  // A machine that reads the event data in state "Got" after the proxy's event "VALUE".
  fsm::StateMachine* Receiver() {
    // The global transition lets VALUE enter "Got" even when the machine is already there, so one
    // receiver can take several values in a row. Each entry runs the action that copies the event
    // data into the variables.
    return Run(R"({"type": "StateMachineGraph", "startState": "Idle", "events": ["VALUE"],
      "variables": [{"name": "b", "type": "Bool", "value": false}, {"name": "i", "type": "Int", "value": 0},
                    {"name": "s", "type": "String", "value": ""}],
      "globalTransitions": [{"event": "VALUE", "to": "Got"}],
      "states": [{"name": "Idle"},
                 {"name": "Got", "actions": [{"type": "Fsm.GetEventData", "fields": {
                   "getBool": {"variable": "b"}, "getInt": {"variable": "i"}, "getString": {"variable": "s"}}}]}]})");
  }
  // Each call makes a new object named "Fighter". Tests that send messages by that name therefore
  // create only one proxy.
  template <class P>
  P* Proxy(fsm::StateMachine* target, bool debug) {
    auto* proxy = engine::GameObject::Create("Fighter")->AddComponent<P>();
    proxy->target = target;
    proxy->eventName = "VALUE";
    proxy->debug = debug;
    return proxy;
  }
  // The name must be one of the graph's variables; the result of the lookup is used without a
  // check.
  static fsm::TypedValue Read(fsm::StateMachine* machine, const char* name) { return machine->FindVariable(name)->value(); }
};

TEST_F(AnimationProxyTest, EachProxyCarriesItsValueToTheMachineAndTracesWhenAskedTo) {
  fsm::StateMachine* machine = Receiver();
  Proxy<SetAnimBoolProxy>(machine, true)->SetAnimBool(true);
  EXPECT_EQ(machine->ActiveStateName(), "Got");
  EXPECT_EQ(Read(machine, "b"), fsm::TypedValue(true));
  Proxy<SetAnimIntProxy>(machine, true)->SetAnimInt(-7);
  EXPECT_EQ(Read(machine, "i"), fsm::TypedValue(-7));
  Proxy<SetAnimStringProxy>(machine, true)->SetAnimString("uppercut");
  EXPECT_EQ(Read(machine, "s"), fsm::TypedValue("uppercut"));
  // A missing string is traced as NULL but reaches the machine as the empty string, so the
  // receiver cannot tell the two apart.
  Proxy<SetAnimStringProxy>(machine, true)->SetAnimString(std::nullopt);
  EXPECT_EQ(Read(machine, "s"), fsm::TypedValue(""));
  // Compares the complete list of plain log entries, so an additional trace or a different order
  // fails as well.
  EXPECT_EQ(logs.Texts(engine::LogType::Log),
            (Strings{"SetAnimBoolProxy : SetAnimBool(True)", "SetAnimIntProxy : SetAnimInt(-7)",
                     "SetAnimStringProxy : SetAnimString(uppercut)", "SetAnimStringProxy : SetAnimString(NULL)"}));

  logs.Clear();
  Proxy<SetAnimIntProxy>(machine, false)->SetAnimInt(5);
  // The value still has to arrive; otherwise an empty log could simply mean that the proxy did
  // nothing.
  EXPECT_EQ(Read(machine, "i"), fsm::TypedValue(5));
  EXPECT_TRUE(logs.Texts(engine::LogType::Log).empty()) << "no trace while playing without debug";
}

TEST_F(AnimationProxyTest, MessagesByNameAreReadAsTheProxysTypeAndUnreadableOnesSendNothing) {
  fsm::StateMachine* machine = Receiver();
  SetAnimIntProxy* proxy = Proxy<SetAnimIntProxy>(machine, false);
  engine::SendMessageToObject("Fighter", "SetAnimInt", "12");
  // Gives the message a frame to be delivered before the variable is read.
  Tick();
  EXPECT_EQ(Read(machine, "i"), fsm::TypedValue(12));
  engine::SendMessageToObject("Fighter", "SetAnimInt", "twelve");
  Tick();
  // Still the earlier 12: text that is not a number is dropped with a log entry, not passed on as
  // 0.
  EXPECT_EQ(Read(machine, "i"), fsm::TypedValue(12));
  EXPECT_EQ(logs.Count("SetAnimInt: the message \"twelve\" does not read as its argument"), 1u);
  proxy->SetAnimInt(3);
  EXPECT_EQ(Read(machine, "i"), fsm::TypedValue(3)) << "the proxy still works";
}

TEST_F(AnimationProxyTest, AProxyAuthoredInASceneTakesItsTargetEventAndDebugFlag) {
  // This graph has no global transition: VALUE is handled only in "Idle", where the machine has to
  // be for the test to reach "Got".
  std::ofstream(root / "content" / "Graphs" / "Receiver.json") << R"({"type": "StateMachineGraph", "events": ["VALUE"],
    "variables": [{"name": "s", "type": "String", "value": ""}],
    "states": [{"name": "Idle", "transitions": [{"event": "VALUE", "to": "Got"}]},
               {"name": "Got", "actions": [{"type": "Fsm.GetEventData", "fields": {"getString": {"variable": "s"}}}]}]})";
  std::filesystem::create_directories(root / "content" / "Scenes");
  // The target is written as an object name plus a component type and has to be resolved to the
  // machine of "Flow" when the scene is loaded.
  std::ofstream(root / "content" / "Scenes" / "Ring.json") << R"({"type": "Scene", "name": "Ring", "roots": [
    {"name": "Flow", "components": [{"type": "Fsm.StateMachine", "fields": {"graph": "Graphs/Receiver"}}]},
    {"name": "Fighter", "components": [{"type": "SetAnimStringProxy",
      "fields": {"target": {"object": "Flow", "component": "Fsm.StateMachine"}, "eventName": "VALUE", "debug": true}}]}]})";
  const std::optional<std::string> scene = engine::SceneFiles::Register("Scenes/Ring");
  ASSERT_TRUE(scene.has_value());
  engine::SceneManager::LoadScene(*scene);
  Tick();
  engine::SendMessageToObject("Fighter", "SetAnimString", "jab");
  Tick();
  // Looked up by name, because the scene loader created the machine and the test holds no pointer
  // to it.
  fsm::StateMachine* machine = fsm::StateMachine::Find("Flow");
  ASSERT_NE(machine, nullptr);
  EXPECT_EQ(machine->ActiveStateName(), "Got");
  EXPECT_EQ(Read(machine, "s"), fsm::TypedValue("jab"));
  EXPECT_EQ(logs.Count("SetAnimStringProxy : SetAnimString(jab)"), 1u) << "debug from the scene file";
}

class ClaimLevelPrizeTest : public VelkorActionsTest {
 protected:
  // Builds an item with the level-reward unlock type. The value defaults to 0, which is what an
  // item that is not a currency reports when claimed.
  static ItemPtr Item(const std::string& name, PrizeType prize, std::int32_t value = 0) {
    auto item = std::make_shared<ItemSO>();
    item->SetName(name);
    item->unlockType = UnlockType::LevelReward;
    item->prizeType = prize;
    item->prizeValue = value;
    return item;
  }
};

TEST_F(ClaimLevelPrizeTest, ItemsAreUnlockedCurrencyIsHandedOutAndEachClaimTakesTheNextPrize) {
  const ItemPtr gloves = Item("GlovesGold", PrizeType::CustomizationItem);
  gloves->description = "Golden gloves";
  const ItemPtr coins = Item("Coins250", PrizeType::SoftCurrency, 250);
  auto* rewards = engine::GameObject::Create("RewardsManager")->AddComponent<RewardsManager>();
  // The list is used up from the front, one prize per claim: gloves first, then coins.
  rewards->levelPrizes = ItemList{gloves, coins};
  rewards->Initialize({gloves, coins});
  int unlockedEvents = 0;
  rewards->ItemUnlocked.Subscribe([&](const ItemPtr&) { ++unlockedEvents; });

  // The "value" variable starts at -1, so the 0 read after the first claim proves that the action
  // wrote it. Run already ticks one frame, which makes the first claim.
  fsm::StateMachine* machine = Run(OneAction(
      "ClaimLevelPrize",
      R"({"prizeName": {"variable": "name"}, "prizeValue": {"variable": "value"}, "itemEvent": "ITEM", "currencyEvent": "CURRENCY"})",
      {"ITEM", "CURRENCY"}, R"([{"name": "name", "type": "String", "value": ""}, {"name": "value", "type": "Int", "value": -1}])"));
  EXPECT_EQ(machine->ActiveStateName(), "ITEM");
  EXPECT_FALSE(rewards->IsItemLocked(gloves));
  EXPECT_EQ(unlockedEvents, 1);
  EXPECT_EQ(machine->FindVariable("name")->value(), fsm::TypedValue("Golden gloves"));
  EXPECT_EQ(machine->FindVariable("value")->value(), fsm::TypedValue(0));

  // Each AGAIN leads back to "Act" and makes one more claim before SendEvent returns, so no Tick
  // is needed.
  machine->SendEvent("AGAIN");
  EXPECT_EQ(machine->ActiveStateName(), "CURRENCY");
  EXPECT_EQ(machine->FindVariable("name")->value(), fsm::TypedValue("Coins250")) << "no description: the asset's name";
  EXPECT_EQ(machine->FindVariable("value")->value(), fsm::TypedValue(250));
  EXPECT_TRUE(rewards->levelPrizes->empty());

  machine->SendEvent("AGAIN");
  EXPECT_EQ(machine->ActiveStateName(), "CURRENCY");
  // The machine was in "CURRENCY" before this claim too, so the state alone proves little; the
  // change of name from "Coins250" to "Gold" shows that a third prize was handed out.
  EXPECT_EQ(machine->FindVariable("name")->value(), fsm::TypedValue("Gold")) << "made up once the list is used up";
  EXPECT_EQ(machine->FindVariable("value")->value(), fsm::TypedValue(250)) << "worth the last consumed coins";
}

TEST_F(ClaimLevelPrizeTest, WithoutARewardsManagerItWarnsAndFails) {
  // Sets only the failure event. The prize variables are left out, and the failing path has to
  // manage without them.
  fsm::StateMachine* machine = Run(OneAction("ClaimLevelPrize", R"({"failedEvent": "FAILED"})", {"FAILED"}));
  EXPECT_EQ(machine->ActiveStateName(), "FAILED");
  EXPECT_EQ(logs.Count("ClaimLevelPrize: there is no rewards manager in the scene; no prize is handed out"), 1u);
}

}  // namespace
}  // namespace game_test
