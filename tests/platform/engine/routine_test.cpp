/*
 * Tests coroutines that a behaviour starts and the frame loop resumes. StartCoroutine runs a
 * routine up to its first suspension at once, and each Tick then advances one frame and resumes
 * those whose wait is over. The routines report through pointers to locals of the test or to the
 * fixture's log, so what they point at must outlive them. The tests cover timed and predicate
 * waits, nested routines, stopping, and tasks completed on this or another thread.
 */
#include "platform/engine/routine.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

#include "base/task.h"
#include "platform/engine/time.h"
#include "support/engine_test.h"

namespace engine::testing {
namespace {

// Adds no behaviour of its own; it is here because routines belong to a behaviour and end with it.
class Host : public Behaviour {};

using RoutineTest = EngineTest;
// Tests that complete tasks on worker threads, so the ThreadSanitizer run includes them.
using RoutineThreadTest = EngineTest;

Routine WaitGame(float seconds, bool* done) {
  co_await WaitSeconds{seconds};
  *done = true;
}

Routine WaitReal(float seconds, bool* done) {
  co_await WaitSecondsRealtime{seconds};
  *done = true;
}

TEST_F(RoutineTest, TimedWaitsUseScaledOrUnscaledTime) {
  auto* host = GameObject::Create("host")->AddComponent<Host>();
  bool game = false;
  bool real = false;
  host->StartCoroutine(WaitGame(1.0f, &game));
  host->StartCoroutine(WaitReal(1.0f, &real));
  Time::SetTimeScale(0.5f);
  // At scale 0.5 this adds 0.5 s of game time. The next Tick brings the sum to 0.95 s, still short
  // of the 1 s wait, and the one after to 1.05 s.
  Tick(1.0);
  EXPECT_FALSE(game) << "half a second of game time";
  EXPECT_TRUE(real);
  Tick(0.9);
  EXPECT_FALSE(game);
  Tick(0.2);
  EXPECT_TRUE(game);

  // A frozen game clock holds game waits but not real ones.
  game = real = false;
  Time::SetTimeScale(0.0f);
  host->StartCoroutine(WaitGame(0.0f, &game));
  host->StartCoroutine(WaitReal(0.5f, &real));
  Tick(10.0);
  EXPECT_TRUE(game) << "a zero wait ends at the next frame even with time frozen";
  EXPECT_TRUE(real);
  game = false;
  host->StartCoroutine(WaitGame(0.1f, &game));
  Tick(10.0);
  EXPECT_FALSE(game);
}

// The flag comes by pointer so that the predicate reads its current value at each check.
Routine WaitFor(const bool* flag, int* resumedAtFrame) {
  co_await WaitUntil{[flag] { return *flag; }};
  *resumedAtFrame = Time::frameCount();
}

TEST_F(RoutineTest, WaitUntilChecksOncePerFrameFromTheNextFrame) {
  auto* host = GameObject::Create("host")->AddComponent<Host>();
  bool flag = true;
  int resumedAt = -1;
  Tick();
  host->StartCoroutine(WaitFor(&flag, &resumedAt));
  EXPECT_EQ(resumedAt, -1) << "even a true predicate waits for the frame loop";
  Tick();
  // The first Tick was frame 0 and the second frame 1. Further down, frames 2 and 3 pass with the
  // flag false, so the routine resumes in frame 4.
  EXPECT_EQ(resumedAt, 1);

  flag = false;
  resumedAt = -1;
  host->StartCoroutine(WaitFor(&flag, &resumedAt));
  Tick();
  Tick();
  EXPECT_EQ(resumedAt, -1);
  flag = true;
  Tick();
  EXPECT_EQ(resumedAt, 4);
}

// It fails only after its suspension, so the exception arises during a later Tick and has to
// travel to the routine that awaits it.
Routine Inner(Strings* log, bool fail) {
  log->push_back("inner:begin");
  co_await NextFrame{};
  if (fail) throw std::runtime_error("inner failed");
  log->push_back("inner:end");
}

Routine Outer(Strings* log, bool fail) {
  log->push_back("outer:begin");
  try {
    co_await Inner(log, fail);
  } catch (const std::exception& e) {
    log->push_back(std::string("outer:caught ") + e.what());
  }
  log->push_back("outer:end");
}

TEST_F(RoutineTest, AnAwaitedRoutineRunsToItsEndBeforeTheOuterOneGoesOn) {
  auto* host = GameObject::Create("host")->AddComponent<Host>();
  host->StartCoroutine(Outer(&log, false));
  // Awaiting a routine starts it at once, so both beginnings are logged before any frame has run.
  EXPECT_EQ(log, (Strings{"outer:begin", "inner:begin"}));
  Tick();
  // One Tick is enough for both: the outer routine goes on in the same frame in which the inner
  // one ends.
  EXPECT_EQ(log, (Strings{"outer:begin", "inner:begin", "inner:end", "outer:end"}));

  log.clear();
  host->StartCoroutine(Outer(&log, true));
  Tick();
  EXPECT_EQ(log, (Strings{"outer:begin", "inner:begin", "outer:caught inner failed", "outer:end"}));
  EXPECT_TRUE(reported.empty());
}

// Lives as a local in a routine, so its destructor shows when the coroutine frame is destroyed,
// even if the body never ran to its end.
struct FrameProbe {
  bool* freed;
  ~FrameProbe() { *freed = true; }
};

Routine InnerWithProbe(bool* freed, bool* resumed) {
  FrameProbe probe{freed};
  co_await NextFrame{};
  *resumed = true;
}

Routine OuterWithProbe(bool* innerFreed, bool* outerFreed, bool* resumed) {
  FrameProbe probe{outerFreed};
  co_await InnerWithProbe(innerFreed, resumed);
  *resumed = true;
}

TEST_F(RoutineTest, StoppingARoutineFreesItAndTheRoutinesItAwaits) {
  auto* host = GameObject::Create("host")->AddComponent<Host>();
  bool innerFreed = false, outerFreed = false, resumed = false;
  RoutineHandle handle = host->StartCoroutine(OuterWithProbe(&innerFreed, &outerFreed, &resumed));
  ASSERT_TRUE(host->IsCoroutineRunning(handle));
  // Both routines are suspended here, the inner one on NextFrame and the outer one on the inner.
  // Their locals must be gone by the time this call returns, without waiting for a Tick.
  host->StopCoroutine(handle);
  EXPECT_TRUE(innerFreed);
  EXPECT_TRUE(outerFreed);
  EXPECT_FALSE(host->IsCoroutineRunning(handle));
  Tick();
  Tick();
  EXPECT_FALSE(resumed);
}

// The handle comes by pointer because the body starts running before StartCoroutine has returned
// it. It is read only after the first NextFrame, when the test has stored it.
Routine StopsItself(Host* host, RoutineHandle* self, int* steps) {
  ++*steps;
  co_await NextFrame{};
  ++*steps;
  host->StopCoroutine(*self);  // takes effect when the routine next suspends
  ++*steps;
  co_await NextFrame{};
  ++*steps;
}

TEST_F(RoutineTest, ARoutineCanStopItself) {
  auto* host = GameObject::Create("host")->AddComponent<Host>();
  RoutineHandle self;
  int steps = 0;
  self = host->StartCoroutine(StopsItself(host, &self, &steps));
  Tick();
  Tick();
  // One step runs at the start and two in the first Tick, including the one after StopCoroutine.
  // The fourth, behind the next suspension, is never reached.
  EXPECT_EQ(steps, 3);
  EXPECT_FALSE(host->IsCoroutineRunning(self));
}

// The thread id is taken after the await, so it names the thread that resumed the routine, not the
// one that completed the task.
Routine AwaitTask(base::Task<int> task, Strings* log, int* value, std::thread::id* thread) {
  *value = co_await task;
  *thread = std::this_thread::get_id();
  log->push_back("routine:resumed");
}

class LateProbe : public Behaviour {
 public:
  Strings* log = nullptr;

 protected:
  void LateUpdate() override { log->push_back("LateUpdate"); }
};

TEST_F(RoutineThreadTest, ATaskCompletedOnAWorkerResumesTheRoutineInTheFrameLoop) {
  auto* host = GameObject::Create("host")->AddComponent<Host>();
  host->gameObject()->AddComponent<LateProbe>()->log = &log;
  base::TaskCompletionSource<int> source;
  int value = 0;
  std::thread::id resumedOn;
  host->StartCoroutine(AwaitTask(source.GetTask(), &log, &value, &resumedOn));
  Tick();
  // Drops the LateUpdate entry of the frame just run, so that the final comparison covers a single
  // frame.
  log.clear();

  std::thread worker([&] { source.SetResult(42); });
  // Joining first makes sure the result has been set, so a value of 0 below shows that setting it
  // did not run the routine.
  worker.join();
  EXPECT_EQ(value, 0) << "nothing resumes outside the frame loop";
  Tick();
  EXPECT_EQ(value, 42);
  EXPECT_EQ(resumedOn, std::this_thread::get_id());
  EXPECT_EQ(log, (Strings{"routine:resumed", "LateUpdate"})) << "resumed after the pump, before LateUpdate";
}

Routine AwaitFailing(base::Task<> task, Strings* log) {
  try {
    co_await task;
  } catch (const std::exception& e) {
    log->push_back(e.what());
  }
}

TEST_F(RoutineTest, ATaskFailureIsThrownInsideTheRoutine) {
  auto* host = GameObject::Create("host")->AddComponent<Host>();
  base::TaskCompletionSource<> source;
  host->StartCoroutine(AwaitFailing(source.GetTask(), &log));
  source.SetException(std::make_exception_ptr(std::runtime_error("download failed")));
  EXPECT_TRUE(log.empty()) << "completion on the main thread still waits for the frame loop";
  Tick();
  EXPECT_EQ(log, (Strings{"download failed"}));

  log.clear();
  // This task has already failed when it is awaited, so the exception is thrown and caught within
  // StartCoroutine, before any Tick.
  host->StartCoroutine(AwaitFailing(base::Task<>::FromException(std::make_exception_ptr(std::runtime_error("at once"))), &log));
  EXPECT_EQ(log, (Strings{"at once"})) << "a completed task does not suspend";
}

TEST_F(RoutineThreadTest, ARoutineWaitingOnATaskIsFreedWhenItsOwnerDies) {
  auto* host = GameObject::Create("host")->AddComponent<Host>();
  base::TaskCompletionSource<int> source;
  int value = 0;
  std::thread::id thread;
  host->StartCoroutine(AwaitTask(source.GetTask(), &log, &value, &thread));
  Object::Destroy(host->gameObject());
  // Lets the destruction take effect before the task completes, so the result arrives when there
  // is no routine left to resume.
  Tick();
  std::thread worker([&] { source.SetResult(1); });
  worker.join();
  Tick();
  EXPECT_EQ(value, 0);
  EXPECT_TRUE(log.empty());
}

}  // namespace
}  // namespace engine::testing
