/*
 * Drives the engine frame by frame and checks the order in which component callbacks, routines,
 * invoked and posted work, the render step and deferred destruction run. Recorder components,
 * routines and lambdas append to one shared string log, which a test clears after set-up and
 * compares with the expected sequence after Tick. Exceptions thrown by components, routines,
 * posted work or the render step must not stop a frame; the tests read them from the fixture's
 * list of reports. The last test moves a manual clock by hand, so each expected time can be worked
 * out exactly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include "base/main_thread_queue.h"
#include "platform/engine/routine.h"
#include "platform/engine/time.h"
#include "support/engine_test.h"

namespace engine::testing {
namespace {

class Pinger : public Recorder {
 public:
  using Recorder::Recorder;
  // Ping is registered under a string because the test calls Invoke("Ping", ...), which has only
  // that name to find the method by.
  Pinger(Strings* log, std::string label) : Recorder(log, std::move(label)) { RegisterInvokable("Ping", &Pinger::Ping); }
  void Ping() { Note("Ping"); }
};

// The coroutine keeps a reference to the log, not a copy, so the log must outlive the routine.
// StartCoroutine runs it to the first co_await at once; the other two entries mark the points in a
// frame where each kind of wait resumes.
Routine Stages(Strings& log) {
  log.push_back("routine:started");
  co_await EndOfFrame{};
  log.push_back("routine:end-of-frame");
  co_await NextFrame{};
  log.push_back("routine:next-frame");
}

using FrameLoopTest = EngineTest;

TEST_F(FrameLoopTest, OneFrameRunsItsStagesInOrder) {
  auto* go = GameObject::Create("probe");
  auto* pinger = go->AddComponent<Pinger>(&log, "a");
  EXPECT_EQ(log, (Strings{"a:Awake", "a:OnEnable"})) << "an active object wakes at AddComponent";
  log.clear();

  pinger->StartCoroutine(Stages(log));
  pinger->Invoke("Ping", 0.0f);
  // Queued before the frame, yet expected after Update and the zero-delay Ping, and before
  // LateUpdate.
  engine->mainThreadQueue().Post([&] { log.push_back("posted"); });
  EXPECT_EQ(Time::frameCount(), 0);
  Tick();
  // "routine:started" comes first because StartCoroutine wrote it before Tick began. The rest is
  // one whole frame, in which the routine gets as far as its second wait.
  EXPECT_EQ(log, (Strings{"routine:started", "a:Start", "a:Update", "a:Ping", "posted", "a:LateUpdate",
                          "routine:end-of-frame"}));
  EXPECT_EQ(Time::frameCount(), 1);

  log.clear();
  Tick();
  // The wait for the next frame began at the end of frame one, so it resumes in frame two, between
  // Update and LateUpdate.
  EXPECT_EQ(log, (Strings{"a:Update", "routine:next-frame", "a:LateUpdate"})) << "Start runs once";
}

TEST_F(FrameLoopTest, TheRenderStepDrawsAfterLateUpdateAndBeforeEndOfFrameRoutines) {
  auto* go = GameObject::Create("probe");
  auto* pinger = go->AddComponent<Pinger>(&log, "a");
  // Uses up the frame that calls Start, so the sequence expected below begins with Update.
  Tick();
  log.clear();
  engine->SetRenderStep([&] { log.push_back("render"); });
  pinger->StartCoroutine(Stages(log));
  Tick();
  EXPECT_EQ(log, (Strings{"routine:started", "a:Update", "a:LateUpdate", "render", "routine:end-of-frame"}));

  // A step that fails is reported and the frame goes on; one that clears itself stops.
  log.clear();
  int calls = 0;
  engine->SetRenderStep([&] {
    // On its second call the step removes itself while it is still running, then throws as before.
    // That gives two calls and two reports, and the third Tick finds no step to run. Nothing
    // captured is touched after the removal.
    if (++calls == 2) engine->SetRenderStep({});
    throw std::runtime_error("no context");
  });
  Tick();
  Tick();
  Tick();
  EXPECT_EQ(calls, 2);
  ASSERT_EQ(reported.size(), 2u);
  EXPECT_NE(reported[0].find("render step"), std::string::npos) << reported[0];
  EXPECT_NE(reported[0].find("no context"), std::string::npos) << reported[0];
  EXPECT_EQ(std::count(log.begin(), log.end(), "a:LateUpdate"), 3) << "every frame ran to its end";
}

// Creates a recorder during its own Update, once.
class Spawner : public Recorder {
 public:
  using Recorder::Recorder;
  // Must be set before the first Update, which hands it to the new Recorder. The test does so
  // right after AddComponent.
  Strings* log = nullptr;

 protected:
  void Update() override {
    Recorder::Update();
    if (!spawned_) {
      // Set before the object is made; without the flag every later frame would add another
      // "late".
      spawned_ = true;
      GameObject::Create("late")->AddComponent<Recorder>(log, "late");
    }
  }

 private:
  bool spawned_ = false;
};

TEST_F(FrameLoopTest, StartComesBeforeTheFirstUpdateAndOnlyWhileEnabled) {
  auto* spawner = GameObject::Create("spawner")->AddComponent<Spawner>(&log, "s");
  spawner->log = &log;
  auto* sleeper = GameObject::Create("sleeper")->AddComponent<Recorder>(&log, "z");
  // Awake and OnEnable have already run in AddComponent. Disabling it before the first Tick holds
  // back Start and Update, so "z" is missing from the first frame.
  sleeper->SetEnabled(false);
  log.clear();

  Tick();
  // The component made during Update wakes at once but starts with the next frame.
  EXPECT_EQ(log, (Strings{"s:Start", "s:Update", "late:Awake", "late:OnEnable", "s:LateUpdate"}));

  log.clear();
  // OnEnable is logged here, before Tick. "late" was enabled during frame one and "z" only now, so
  // "late" starts first although "z" was created earlier.
  sleeper->SetEnabled(true);
  Tick();
  // Starts in the order components were enabled, updates in the order they were created.
  EXPECT_EQ(log, (Strings{"z:OnEnable", "late:Start", "z:Start", "s:Update", "z:Update", "late:Update", "s:LateUpdate",
                          "z:LateUpdate", "late:LateUpdate"}));
}

class SelfDestroyer : public Recorder {
 public:
  using Recorder::Recorder;
  bool immediate = false;

 protected:
  void Update() override {
    Recorder::Update();
    // Taken before the destroy call, so that reading it afterwards shows whether references empty
    // at once, while this method is still running. Note can still be called because the
    // component's memory is freed only at the end of the frame.
    Ref<GameObject> self = gameObject();
    if (immediate)
      DestroyImmediate(gameObject());  // its own code is running: the engine defers the free
    else
      Destroy(gameObject());
    Note(self ? "still-referenced" : "reference-empty");
  }
};

TEST_F(FrameLoopTest, DestroyedObjectsLeaveAtOnceAndAreFreedAtTheEndOfTheFrame) {
  for (bool immediate : {false, true}) {
    SCOPED_TRACE(immediate ? "DestroyImmediate from its own Update" : "Destroy");
    log.clear();
    auto* doomed = GameObject::Create("doomed");
    auto* destroyer = doomed->AddComponent<SelfDestroyer>(&log, "d");
    destroyer->immediate = immediate;
    auto* watcher = GameObject::Create("watcher")->AddComponent<Recorder>(&log, "w");
    watcher->StartCoroutine(Stages(log));
    // The raw pointer must not be used once Tick has freed the component; the Ref can still be
    // asked.
    Ref<SelfDestroyer> ref = destroyer;
    log.clear();

    Tick();
    EXPECT_FALSE(ref);
    // "d" gets no LateUpdate after destroying itself, and its OnDisable and OnDestroy come only
    // after the end-of-frame routines. Both ways of destroying must give this same sequence.
    EXPECT_EQ(log, (Strings{"d:Start", "w:Start", "d:Update", "d:reference-empty", "w:Update", "w:LateUpdate",
                            "routine:end-of-frame", "d:OnDisable", "d:OnDestroy"}));
    // Removes the watcher and runs the frame that frees it, so the second pass starts without
    // leftover callbacks in its log.
    Object::Destroy(watcher->gameObject());
    Tick();
  }
}

class Counter : public Behaviour {
 public:
  // Never ends by itself, so the counter stops growing only when something stops the routine. The
  // pointed-to int must outlive it.
  static Routine Count(int* steps) {
    for (;;) {
      ++*steps;
      co_await NextFrame{};
    }
  }
};

TEST_F(FrameLoopTest, RoutinesStopWithTheirObjectButNotWithTheirBehaviour) {
  struct Case {
    const char* what;
    void (*act)(Counter&);
    bool keepsRunning;
  };
  // The lambdas capture nothing, which lets them convert to the plain function pointer in Case.
  // Only disabling the behaviour leaves the routine running.
  const Case cases[] = {
      {"disabling the behaviour", [](Counter& c) { c.SetEnabled(false); }, true},
      {"deactivating the object", [](Counter& c) { c.gameObject()->SetActive(false); }, false},
      {"deactivating a parent", [](Counter& c) { c.transform()->parent()->gameObject()->SetActive(false); }, false},
      {"destroying the behaviour", [](Counter& c) { Object::Destroy(&c); }, false},
      {"destroying the object", [](Counter& c) { Object::Destroy(c.gameObject()); }, false},
      {"destroying the object at once", [](Counter& c) { Object::DestroyImmediate(c.gameObject()); }, false},
      {"stopping every routine", [](Counter& c) { c.StopAllCoroutines(); }, false},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    int steps = 0;
    auto* parent = GameObject::Create("parent");
    auto* counter = GameObject::Create("counter", parent->transform())->AddComponent<Counter>();
    RoutineHandle handle = counter->StartCoroutine(Counter::Count(&steps));
    Tick();
    // One step runs inside StartCoroutine and one in the Tick, which gives 2.
    ASSERT_EQ(steps, 2);
    test.act(*counter);
    Tick();
    Tick();
    // Two more frames add two steps to a routine that goes on, 2 + 2 = 4; a stopped one stays at
    // 2.
    EXPECT_EQ(steps, test.keepsRunning ? 4 : 2);
    // The handle is asked only where the counter still exists: in the destroying cases the pointer
    // is no longer valid here.
    if (test.keepsRunning) {
      EXPECT_TRUE(counter->IsCoroutineRunning(handle));
    }
    Object::DestroyImmediate(parent);
  }
}

TEST_F(FrameLoopTest, ARoutineCannotStartOnAnInactiveObject) {
  int steps = 0;
  auto* counter = GameObject::Create("counter")->AddComponent<Counter>();
  counter->gameObject()->SetActive(false);
  // The returned handle tests false. A routine that is accepted takes its first step at once, so
  // zero steps shows that the refusal came before the body ran.
  EXPECT_FALSE(counter->StartCoroutine(Counter::Count(&steps)));
  EXPECT_EQ(steps, 0);
  ASSERT_EQ(reported.size(), 1u);
}

class Thrower : public Recorder {
 public:
  using Recorder::Recorder;

 protected:
  void Update() override {
    Recorder::Update();
    throw std::runtime_error("boom");
  }
};

// The wait gets it past StartCoroutine, so the throw happens inside the first Tick and not in the
// test's own call.
Routine ThrowAfterAFrame() {
  co_await NextFrame{};
  throw std::runtime_error("routine failed");
}

TEST_F(FrameLoopTest, ExceptionsAreReportedAndTheFrameGoesOn) {
  auto* thrower = GameObject::Create("bad")->AddComponent<Thrower>(&log, "bad");
  GameObject::Create("good")->AddComponent<Recorder>(&log, "good");
  thrower->StartCoroutine(ThrowAfterAFrame());
  engine->mainThreadQueue().Post([] { throw std::runtime_error("posted failed"); });
  log.clear();
  Tick();
  Tick();
  EXPECT_EQ(std::count(log.begin(), log.end(), "good:Update"), 2);
  EXPECT_EQ(std::count(log.begin(), log.end(), "good:LateUpdate"), 2);
  // Frame one reports Update, the routine and the posted work, in that order. Frame two adds the
  // second Update failure, since throwing does not disable the component: 3 + 1 = 4.
  ASSERT_EQ(reported.size(), 4u);
  EXPECT_NE(reported[0].find("Update of engine::testing::(anonymous namespace)::Thrower on 'bad': boom"),
            std::string::npos)
      << reported[0];
  EXPECT_NE(reported[1].find("a routine on 'bad': routine failed"), std::string::npos) << reported[1];
  EXPECT_NE(reported[2].find("posted failed"), std::string::npos) << reported[2];
}

TEST_F(FrameLoopTest, TimeFollowsTheClockAndTheScale) {
  Tick(0.25);
  EXPECT_FLOAT_EQ(Time::deltaTime(), 0.25f);
  Time::SetTimeScale(0.5f);
  clock->Advance(1.0);
  // The fixture's Tick is bypassed because the clock has already been moved by hand; the engine
  // takes the step of 1.0 from it.
  engine->Tick();
  EXPECT_FLOAT_EQ(Time::deltaTime(), 0.5f);
  EXPECT_FLOAT_EQ(Time::unscaledDeltaTime(), 1.0f);
  // The first frame ran at scale 1 and the second at 0.5: 0.25 + 1.0 × 0.5 = 0.75. Unscaled time
  // is 0.25 + 1.0 = 1.25.
  EXPECT_FLOAT_EQ(Time::time(), 0.75f);
  EXPECT_FLOAT_EQ(Time::unscaledTime(), 1.25f);
  clock->Advance(2.0);  // real time is read live, game time only per frame
  // 1.25 from the two frames plus the 2.0 just added, with no Tick in between.
  EXPECT_FLOAT_EQ(Time::realtimeSinceStartup(), 3.25f);
  EXPECT_FLOAT_EQ(Time::time(), 0.75f);
  EXPECT_THROW(Time::SetTimeScale(-1.0f), std::invalid_argument);
}

}  // namespace
}  // namespace engine::testing
