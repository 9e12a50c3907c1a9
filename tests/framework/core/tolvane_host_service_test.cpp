/*
 * Drives TolvaneHostService against an engine whose frames the tests step by hand. Initialize
 * creates a persistent game object with a HostTolvane component; from then on the service offers
 * frame and application events, runs routines and delayed calls, and pumps the callbacks queued
 * through ThreadUtility. Deinitialize removes the object and drops pending work. The fixture sets
 * up the thread state, then the clock, engine and error handler, and destroys the service before
 * the engine. The last test covers how the application class attaches to an engine.
 */
#include "framework/core/tolvane_host_service.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/unhandled_exception.h"
#include "framework/core/exceptions.h"
#include "framework/core/services/core_service.h"
#include "framework/core/thread_utility.h"
#include "framework/core/vessen_application.h"
#include "platform/engine/application.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/scene_manager.h"
#include "platform/engine/time.h"
#include "support/log_recorder.h"

namespace {

using Pellago::HostTolvane;
using Pellago::InvokeHandle;
using Pellago::TolvaneHostService;
using Pellago::Utility::ThreadUtility;

// Compared in full with the logged warnings, so its spelling has to follow the logging code
// exactly.
constexpr const char* kCannotCancel = "Could not find delegate. Impossible to cancel invokation.";

class TolvaneHostServiceTest : public ::testing::Test {
 protected:
  TolvaneHostServiceTest() {
    ThreadUtility::ResetForTests();
    ThreadUtility::SetMainThreadId();
    clock_ = std::make_shared<engine::ManualClock>();
    engine_ = std::make_unique<engine::Engine>(engine::EngineSettings{.clock = clock_});
    // The handler captures this and fills reported_, so the destructor has to put the earlier one
    // back before the members are gone.
    previousHandler_ = base::SetUnhandledExceptionHandler(
        [this](std::string_view, std::exception_ptr error) { reported_.push_back(base::DescribeException(error)); });
  }
  ~TolvaneHostServiceTest() override {
    // Goes before the engine, because the service's host object lives there.
    service_.reset();
    engine_.reset();
    base::SetUnhandledExceptionHandler(previousHandler_);
    ThreadUtility::ResetForTests();
  }

  TolvaneHostService& Started() {
    service_ = std::make_unique<TolvaneHostService>();
    service_->Initialize();
    return *service_;
  }
  void Tick(double seconds = 0.1) { engine_->Tick(seconds); }

  engine::testing::LogRecorder log_;
  std::shared_ptr<engine::ManualClock> clock_;
  std::unique_ptr<engine::Engine> engine_;
  std::unique_ptr<TolvaneHostService> service_;
  std::vector<std::string> reported_;
  base::UnhandledExceptionHandler previousHandler_;
};

// label is taken by value and so copied into the coroutine's frame; a reference to the caller's
// temporary would dangle after the first wait. order is only a pointer and must outlive the
// routine. With frames at 0 the body does not wait at all.
engine::Routine FramesThen(int frames, std::vector<std::string>* order, std::string label) {
  for (int i = 0; i < frames; ++i) co_await engine::NextFrame{};
  order->push_back(label);
}

TEST_F(TolvaneHostServiceTest, ConstructionPumpsTheQueueOnce) {
  int runs = 0;
  // Queued before the service exists, so its constructor must have run it; Initialize is not
  // called in this test.
  ThreadUtility::AddAwaitingCallback([&] { ++runs; });
  TolvaneHostService service;
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(ThreadUtility::wasDispatched());
  EXPECT_FALSE(service.IsInitialized());
}

TEST_F(TolvaneHostServiceTest, InitializeCreatesAPersistentHostAndDeinitializeDestroysIt) {
  engine::SceneManager::RegisterScene("Other", [](engine::Scene&) {});
  TolvaneHostService& host = Started();
  ASSERT_TRUE(host.IsInitialized());
  engine::GameObject* object = engine::GameObject::Find("TolvaneHost");
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object->GetComponent<HostTolvane>(), host.behaviour());

  engine::SceneManager::LoadScene("Other");
  Tick();
  EXPECT_NE(engine::GameObject::Find("TolvaneHost"), nullptr) << "survives scene loads";

  int disables = 0;
  // Subscribed while the service is running, since asking for an event after the stop throws, as
  // the last checks show for Update.
  host.Disable().Subscribe([&] { ++disables; });
  host.Deinitialize();
  Tick();
  EXPECT_FALSE(host.IsInitialized());
  EXPECT_EQ(engine::GameObject::Find("TolvaneHost"), nullptr);
  EXPECT_EQ(disables, 1);
  EXPECT_THROW(host.Update(), Pellago::InvalidOperationException) << "subscriptions need an initialized service";
  EXPECT_THROW(host.InvokeAfter([] {}, 1.0f), Pellago::InvalidOperationException);
}

TEST_F(TolvaneHostServiceTest, ASecondStartOrAStopOfAStoppedHostOnlyWarns) {
  const std::string name = Pellago::ServiceTypeName(TolvaneHostService{});
  // The name has a Vessen part that the C++ namespace of the class lacks, so it is not simply the
  // qualified C++ name.
  EXPECT_EQ(name, "Pellago.Vessen.TolvaneHostService");
  TolvaneHostService& host = Started();
  HostTolvane* first = host.behaviour();
  host.Initialize();
  EXPECT_EQ(log_.Count("Cannot initialize service of type '" + name + "'. It's already initialized."), 1u);
  EXPECT_EQ(host.behaviour(), first) << "the running host is kept";
  Tick();
  // A single host after a tick shows that the refused second start left no extra object behind.
  EXPECT_EQ(engine::Object::FindObjectsOfType<HostTolvane>().size(), 1u);

  host.Deinitialize();
  host.Deinitialize();
  EXPECT_EQ(log_.Count("Cannot deinitialize service of type '" + name + "'. It is not initialized."), 1u);
  host.Initialize();
  EXPECT_TRUE(host.IsInitialized()) << "a stopped host starts again";
  EXPECT_NE(host.behaviour(), nullptr);
}

TEST_F(TolvaneHostServiceTest, FrameEventsThenThePumpOfWorkerThreadCallbacksEveryFrame) {
  TolvaneHostService& host = Started();
  std::vector<std::string> order;
  host.Update().Subscribe([&] { order.push_back("update"); });
  host.LateFrameUpdate().Subscribe([&] { order.push_back("late"); });
  host.ApplicationPause().Subscribe([&](bool paused) { order.push_back(paused ? "pause" : "resume"); });
  host.ApplicationFocus().Subscribe([&](bool focus) { order.push_back(focus ? "focus" : "blur"); });
  host.ApplicationQuit().Subscribe([&] { order.push_back("quit"); });

  // Queued by a worker: runs in the next frame, right after the update event.
  std::thread([&] { ThreadUtility::ExecuteOnMainThread([&] { order.push_back("queued"); }); }).join();
  // The first frame gives update, queued, late; the second finds the queue empty and gives update,
  // late. The pause, focus and quit calls that follow report at once, without another tick.
  Tick();
  Tick();
  engine_->SetPaused(true);
  engine_->SetPaused(false);
  engine_->SetFocus(false);
  engine_->Quit();
  EXPECT_EQ(order, (std::vector<std::string>{"update", "queued", "late", "update", "late", "pause", "resume", "blur",
                                             "quit"}));
}

TEST_F(TolvaneHostServiceTest, RoutineCallbacksRunAfterTheRoutineUnlessItIsStopped) {
  TolvaneHostService& host = Started();
  std::vector<std::string> order;
  host.StartRoutine(FramesThen(2, &order, "plain"));
  engine::RoutineHandle finishing = host.StartRoutine(FramesThen(1, &order, "body"), [&] { order.push_back("done"); });
  engine::RoutineHandle stopped = host.StartRoutine(FramesThen(1, &order, "never"), [&] { order.push_back("never done"); });
  EXPECT_TRUE(finishing);
  // Three routines are running, but only the two with a callback are counted.
  EXPECT_EQ(host.PendingCallbackRoutines(), 2u);
  // Drops the callback together with the routine, so neither of its two labels appears in the
  // order below.
  host.StopRoutine(stopped);
  EXPECT_EQ(host.PendingCallbackRoutines(), 1u);

  Tick();
  Tick();
  EXPECT_EQ(order, (std::vector<std::string>{"body", "done", "plain"}));
  EXPECT_EQ(host.PendingCallbackRoutines(), 0u) << "the pair is forgotten after the callback";

  // A routine that ends without waiting calls back before StartRoutine returns.
  host.StartRoutine(FramesThen(0, &order, "at once"), [&] { order.push_back("at once done"); });
  EXPECT_EQ(order.back(), "at once done");
  // A routine that ends inside StartRoutine must leave no entry, or the count would stay at 1.
  EXPECT_EQ(host.PendingCallbackRoutines(), 0u);
}

TEST_F(TolvaneHostServiceTest, InvokeAfterCountsGameTimeAndRealtimeCountsUnscaledTime) {
  TolvaneHostService& host = Started();
  // At half speed a tick adds half its length to game time. The ticks of 0.6, 0.6, 0.6 and 0.3
  // bring real time to 0.6, 1.2, 1.8 and 2.1 and game time to 0.3, 0.6, 0.9 and 1.05, so one call
  // fires in the second tick and the other in the fourth.
  engine::Time::SetTimeScale(0.5f);
  std::vector<std::string> fired;
  host.InvokeAfter([&] { fired.push_back("game"); }, 1.0f);
  host.InvokeAfterRealtime([&] { fired.push_back("real"); }, 1.0f);
  EXPECT_EQ(host.PendingInvokes(), 2u);

  Tick(0.6);
  EXPECT_TRUE(fired.empty());
  Tick(0.6);  // 1.2 s real, 0.6 s of game time
  EXPECT_EQ(fired, (std::vector<std::string>{"real"}));
  Tick(0.6);
  EXPECT_EQ(fired, (std::vector<std::string>{"real"}));
  Tick(0.3);  // 1.05 s of game time
  EXPECT_EQ(fired, (std::vector<std::string>{"real", "game"}));
  Tick(5.0);
  EXPECT_EQ(fired.size(), 2u) << "once only";
  EXPECT_EQ(host.PendingInvokes(), 0u);
}

TEST_F(TolvaneHostServiceTest, CancelInvokeAfterStopsAPendingCallOrOnlyWarns) {
  TolvaneHostService& host = Started();
  int cancelledRuns = 0;
  int firedRuns = 0;
  InvokeHandle cancelled = host.InvokeAfter([&] { ++cancelledRuns; }, 1.0f);
  InvokeHandle fired = host.InvokeAfter([&] { ++firedRuns; }, 0.5f);
  host.CancelInvokeAfter(cancelled);
  EXPECT_EQ(log_.Count(kCannotCancel), 0u);
  // Long enough for both delays, so the cancelled call would have run had it still been pending.
  Tick(2.0);
  EXPECT_EQ(cancelledRuns, 0);
  EXPECT_EQ(firedRuns, 1);

  host.CancelInvokeAfter(fired);        // already ran
  host.CancelInvokeAfter(cancelled);    // already cancelled
  host.CancelInvokeAfter(InvokeHandle{12345});  // never scheduled
  // The whole warning list is compared, so each of the three misses logs exactly one line and
  // nothing else warns.
  EXPECT_EQ(log_.Texts(engine::LogType::Warning),
            (std::vector<std::string>{kCannotCancel, kCannotCancel, kCannotCancel}));
}

TEST_F(TolvaneHostServiceTest, DeinitializeStopsRoutinesAndDelayedCalls) {
  TolvaneHostService& host = Started();
  std::vector<std::string> order;
  host.StartRoutine(FramesThen(1, &order, "routine"), [&] { order.push_back("callback"); });
  host.InvokeAfter([&] { order.push_back("delayed"); }, 0.1f);
  host.Deinitialize();
  // Checked before any tick: the stop empties both lists itself and does not wait for a frame.
  EXPECT_EQ(host.PendingCallbackRoutines(), 0u);
  EXPECT_EQ(host.PendingInvokes(), 0u);
  // Each tick outlasts both the 0.1 second delay and the one-frame wait, so work that survived the
  // stop would show up in order.
  Tick(1.0);
  Tick(1.0);
  EXPECT_TRUE(order.empty());
}

TEST_F(TolvaneHostServiceTest, AFailingQueuedCallbackIsReportedAndTheNextFrameGoesOn) {
  TolvaneHostService& host = Started();
  int updates = 0;
  host.Update().Subscribe([&] { ++updates; });
  // Added after Started, because the service's constructor pumps the queue and would run it there.
  // It is reported once over two ticks, so a failed callback is not tried again.
  ThreadUtility::AddAwaitingCallback([] { throw std::runtime_error("bad callback"); });
  Tick();
  Tick();
  EXPECT_EQ(updates, 2);
  EXPECT_EQ(reported_, (std::vector<std::string>{"bad callback"}));
}

}  // namespace

namespace {

TEST(VessenApplicationTest, AttachedToTheEngineItCachesItsFoldersAndLearnsTheMainThreadWithTheFirstScene) {
  // There is no fixture here, so the shared state is reset by hand; a main thread left over from
  // an earlier test would spoil the IsMainThread check before the scene loads.
  Pellago::Utility::ThreadUtility::ResetForTests();
  Pellago::Vessen::Application::ResetForTests();
  engine::EngineSettings settings;
  settings.contentFolder = "content-folder";
  settings.clock = std::make_shared<engine::ManualClock>();
  {
    // Lives in the inner block so that it is destroyed before the final resets.
    engine::Engine engine(std::move(settings));
    engine::SceneManager::RegisterScene("First", [](engine::Scene&) {});
    // Attached before the first scene loads: attaching alone makes the paths available but leaves
    // the main thread unknown, and loading the scene then sets it.
    Pellago::Vessen::Application::AttachToEngine(engine);
    EXPECT_EQ(Pellago::Vessen::Application::DataPath(), "content-folder");
    EXPECT_EQ(Pellago::Vessen::Application::StreamingAssetsPath(), engine::Application::streamingAssetsPath());
    EXPECT_FALSE(Pellago::Utility::ThreadUtility::IsMainThread());
    engine::SceneManager::LoadScene("First");
    EXPECT_TRUE(Pellago::Utility::ThreadUtility::IsMainThread());
  }
  Pellago::Utility::ThreadUtility::ResetForTests();
  Pellago::Vessen::Application::ResetForTests();
}

}  // namespace
