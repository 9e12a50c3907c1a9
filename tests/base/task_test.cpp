/*
 * Checks Task coroutines, their completion sources and the main-thread queue together, mostly by
 * completing a source and looking at when and where the awaiting coroutine goes on. With the
 * fixture, the test's own thread is the main thread: a coroutine that suspends there resumes
 * inline when completed from that thread, and through Pump when completed from another. A
 * coroutine that suspends on a worker resumes on whichever thread completes it. Witness objects
 * show when and on which thread a frame lets go of its parameters. Tests that install an
 * unhandled-exception handler put the previous one back, because theirs refers to their own
 * locals.
 */
#include "base/task.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/small_stack.h"

namespace base {
namespace {

// Installs a fresh main-thread queue bound to the test's thread.
class TaskTest : public ::testing::Test {
 protected:
  TaskTest() { MainThreadQueue::SetCurrent(&queue_); }
  // A destructor's body runs before the members are destroyed, so the queue is uninstalled while
  // it still exists.
  ~TaskTest() override { MainThreadQueue::SetCurrent(nullptr); }
  MainThreadQueue queue_;
};

using TaskThreadTest = TaskTest;

// A failure of the awaited task is rethrown by co_await and ends up in the returned task, so
// AddOne also serves to pass exceptions along.
Task<int> AddOne(Task<int> in) { co_return co_await in + 1; }

Task<int> Throws() {
  throw std::runtime_error("boom");
  // Not reached, but it makes the function a coroutine. Without it the exception would leave the
  // call itself instead of being stored in the task.
  co_return 0;
}

// Records the thread that destroyed it; moved-from copies record nothing.
class Witness {
 public:
  explicit Witness(std::optional<std::thread::id>* where) : where_(where) {}
  // Parameters are moved into the coroutine frame. The source gives up its slot here, or the
  // caller's temporary would record its own, earlier destruction.
  Witness(Witness&& other) noexcept : where_(std::exchange(other.where_, nullptr)) {}
  ~Witness() {
    if (where_ != nullptr) *where_ = std::this_thread::get_id();
  }

 private:
  std::optional<std::thread::id>* where_;
};

// Keeps the witness in the frame until the awaited task completes or the frame is destroyed, so
// the slot tells when the frame went away.
Task<> HoldWitness(Task<> until, Witness witness) {
  (void)witness;
  co_await until;
}

TEST_F(TaskTest, StartsEagerlyAndAwaitingACompletedTaskContinuesAtOnce) {
  std::vector<std::string> log;
  auto body = [&]() -> Task<int> {
    log.push_back("started");
    int v = co_await Task<int>::FromResult(4);
    log.push_back("continued");
    co_return v;
  };
  // The log is checked before Result is called, which shows that the body ran to its end inside
  // this call.
  Task<int> t = body();
  EXPECT_EQ(log, (std::vector<std::string>{"started", "continued"}));
  EXPECT_EQ(t.Result(), 4);
  EXPECT_EQ(queue_.PendingCount(), 0u);
}

TEST_F(TaskTest, ManyAwaitersSeeTheSameValue) {
  TaskCompletionSource<std::string> tcs;
  std::vector<Task<std::string>> awaiters;
  // The closure is a temporary that dies with the statement, so it captures nothing; the task goes
  // in as a parameter, which lives in the frame.
  for (int i = 0; i < 3; ++i)
    awaiters.push_back([](Task<std::string> t) -> Task<std::string> { co_return co_await t + "!"; }(tcs.GetTask()));
  tcs.SetResult("done");
  for (auto& a : awaiters) EXPECT_EQ(a.Result(), "done!");
  // Completion happens once: a second SetResult throws, while TrySetResult reports the same
  // situation by returning false.
  EXPECT_THROW(tcs.SetResult("again"), std::logic_error);
  EXPECT_FALSE(tcs.TrySetResult("again"));
}

TEST_F(TaskTest, ExceptionsTravelToTheAwaiter) {
  auto catcher = []() -> Task<std::string> {
    try {
      co_await Throws();
    } catch (const std::runtime_error& e) {
      co_return e.what();
    }
    co_return "not thrown";
  };
  EXPECT_EQ(catcher().Result(), "boom");
  // Throws fails before AddOne starts, and the exception passes through the co_await into AddOne's
  // own task.
  Task<int> failed = AddOne(Throws());
  EXPECT_TRUE(failed.IsFaulted());
  EXPECT_THROW(failed.Result(), std::runtime_error);
}

TEST_F(TaskTest, ResultBeforeCompletionIsAnError) {
  TaskCompletionSource<int> tcs;
  EXPECT_THROW(tcs.GetTask().Result(), std::logic_error);
}

TEST_F(TaskTest, CancellationIsNotAFault) {
  TaskCompletionSource<> tcs;
  tcs.TrySetCanceled();
  EXPECT_TRUE(tcs.GetTask().IsCanceled());
  EXPECT_FALSE(tcs.GetTask().IsFaulted());
  // Cancellation still has no result to give, so Result throws, but with its own exception type.
  EXPECT_THROW(tcs.GetTask().Result(), TaskCanceledException);
}

TEST_F(TaskThreadTest, WorkerThreadCompletionResumesMainAwaiterOnlyAtNextPump) {
  TaskCompletionSource<int> tcs;
  std::thread::id resumedOn;
  auto body = [&]() -> Task<int> {
    int v = co_await tcs.GetTask();
    resumedOn = std::this_thread::get_id();
    co_return v;
  };
  Task<int> t = body();
  std::thread worker([&] { tcs.SetResult(41); });
  // Once the worker is joined, SetResult has returned, so an unfinished task here means that the
  // resumption is waiting in the queue.
  worker.join();
  EXPECT_FALSE(t.IsCompleted()) << "resumed before the main thread pumped";
  EXPECT_EQ(queue_.Pump(), 1u);
  EXPECT_TRUE(t.IsCompleted());
  EXPECT_EQ(resumedOn, std::this_thread::get_id());
  // The task is complete by now, so AddOne runs straight through: 41 + 1 = 42.
  EXPECT_EQ(AddOne(t).Result(), 42);
}

TEST_F(TaskThreadTest, WorkerThreadAwaiterResumesOnTheCompletingThread) {
  TaskCompletionSource<int> tcs;
  std::thread::id resumedOn, completer;
  Task<int> onWorker;
  // The coroutine lambda must outlive its frame: its captures live in the closure.
  auto body = [&]() -> Task<int> {
    int v = co_await tcs.GetTask();
    resumedOn = std::this_thread::get_id();
    co_return v;
  };
  // The body starts on this thread and suspends here, so its resumption is not tied to the main
  // thread's queue. The join orders the write to onWorker before the main thread reads it.
  std::thread awaiting([&] { onWorker = body(); });
  awaiting.join();
  std::thread completing([&] {
    completer = std::this_thread::get_id();
    tcs.SetResult(7);
  });
  completing.join();
  EXPECT_EQ(queue_.PendingCount(), 0u);
  EXPECT_EQ(onWorker.Result(), 7);
  EXPECT_EQ(resumedOn, completer);
}

TEST_F(TaskTest, MainThreadCompletionResumesMainAwaiterInline) {
  TaskCompletionSource<> tcs;
  bool resumed = false;
  auto body = [&]() -> Task<> {
    co_await tcs.GetTask();
    resumed = true;
  };
  Task<> t = body();
  // Called on the fixture's main thread, so the awaiter runs inside SetResult and nothing is
  // queued.
  tcs.SetResult();
  EXPECT_TRUE(resumed);
  EXPECT_EQ(queue_.PendingCount(), 0u);
}

TEST_F(TaskTest, DetachedTaskReportsUnobservedFailureWithItsStarter) {
  std::string context, message;
  auto previous = SetUnhandledExceptionHandler([&](std::string_view c, std::exception_ptr e) {
    context = c;
    message = DescribeException(e);
  });
  TaskCompletionSource<> tcs;
  auto body = [](Task<> t) -> Task<> {
    co_await t;
    throw std::runtime_error("late failure");
  };
  // The body is still suspended when it is detached, so there is no failure to report until
  // SetResult lets it reach the throw.
  body(tcs.GetTask()).Detach("the test's downloader");
  EXPECT_TRUE(context.empty());
  tcs.SetResult();
  EXPECT_EQ(context, "the task started by the test's downloader");
  EXPECT_EQ(message, "late failure");
  // Detaching an already failed task reports at once.
  context.clear();
  Throws().Detach("an early failure");
  EXPECT_EQ(context, "the task started by an early failure");
  SetUnhandledExceptionHandler(previous);
}

TEST_F(TaskTest, AbandonedSourceFreesWaitingFramesWithoutResuming) {
  bool resumed = false;
  Task<> waiting;
  auto body = [&](Task<> t) -> Task<> {
    co_await t;
    resumed = true;
  };
  {
    // The inner block destroys the source without completing it, while the waiting task is still
    // held outside.
    TaskCompletionSource<> tcs;
    waiting = body(tcs.GetTask());
  }
  // The waiting frame is gone (LeakSanitizer checks that), and nothing ran.
  EXPECT_FALSE(resumed);
  EXPECT_FALSE(waiting.IsCompleted());
}

TEST_F(TaskTest, AwaitersRunOnlyOnceTheFinishedBodysLocalsAndParametersAreGone) {
  std::mutex mutex;
  std::optional<std::thread::id> parameterGone;
  TaskCompletionSource<> go;
  auto inner = [&](Witness parameter) -> Task<int> {
    // Held across the suspension. Locking, resuming and unlocking all happen on the test's one
    // thread, as a mutex requires.
    std::lock_guard lock(mutex);
    co_await go.GetTask();
    (void)parameter;
    co_return 5;
  };
  bool lockFree = false, parameterFreed = false;
  auto outer = [&]() -> Task<int> {
    // The witness moves into the inner frame. Resuming this coroutine from within the inner
    // co_return, before the frame's parameters are destroyed, would leave parameterGone empty.
    int v = co_await inner(Witness(&parameterGone));
    lockFree = mutex.try_lock();
    // Gives back the lock taken as a probe, since a mutex must not be destroyed while locked.
    if (lockFree) mutex.unlock();
    parameterFreed = parameterGone.has_value();
    co_return v;
  };
  Task<int> t = outer();
  go.SetResult();
  EXPECT_EQ(t.Result(), 5);
  EXPECT_TRUE(lockFree) << "the inner body's lock was still held when its awaiter ran";
  EXPECT_TRUE(parameterFreed) << "the inner frame still held its parameter";
}

TEST_F(TaskTest, ACompletionCallbackThatThrowsIsReportedAndTheOtherAwaitersStillRun) {
  std::vector<std::string> reported;
  auto previous = SetUnhandledExceptionHandler([&](std::string_view c, std::exception_ptr e) {
    reported.push_back(std::string(c) + ": " + DescribeException(e));
  });
  TaskCompletionSource<int> tcs;
  Task<int> before = AddOne(tcs.GetTask());
  // Registered between the two awaiters, so the checks cover those that come before the throwing
  // callback as well as those after it.
  tcs.GetTask().OnCompleted([] { throw std::runtime_error("callback failed"); });
  bool laterCallback = false;
  tcs.GetTask().OnCompleted([&] { laterCallback = true; });
  Task<int> after = AddOne(tcs.GetTask());
  // The callback's exception goes to the handler, not to whoever completes the task.
  EXPECT_NO_THROW(tcs.SetResult(1));
  ASSERT_TRUE(before.IsCompleted() && after.IsCompleted());
  // Each awaiter yields 1 + 1 = 2.
  EXPECT_EQ(before.Result() + after.Result(), 4);
  EXPECT_TRUE(laterCallback);
  // A callback registered on a completed task runs at once, and is reported the same way.
  tcs.GetTask().OnCompleted([] { throw std::runtime_error("late callback failed"); });
  EXPECT_EQ(reported, (std::vector<std::string>{"a task's completion callback: callback failed",
                                                "a task's completion callback: late callback failed"}));
  SetUnhandledExceptionHandler(previous);
}

TEST(TaskStackThreadTest, ChainsOfThirtyThousandTasksRunAndUnwindInConstantStack) {
  // Spread over the 262144-byte stack below, this many tasks leaves fewer than 9 bytes for each,
  // too little for nested calls.
  constexpr int kDepth = 30000;
  // Small enough that one stack frame per task of the chain would overflow it.
  constexpr std::size_t kStack = 256 * 1024;
  int completedWith = -1;
  int unwound = 0;
  // The lambda only fills the two counters; the expectations run afterwards on the ordinary stack.
  engine::testing::RunOnSmallStack(kStack, [&] {
    {
      TaskCompletionSource<int> source;
      Task<int> last = source.GetTask();
      // Each round suspends on the task of the round before. Completing the source with 0 then
      // runs the whole chain, and each link adds 1, which gives 30000.
      for (int i = 0; i < kDepth; ++i) last = AddOne(last);
      source.SetResult(0);
      completedWith = last.Result();
    }
    // A chain whose source is abandoned: every waiting frame is destroyed, none resumed.
    std::vector<std::optional<std::thread::id>> gone(kDepth);
    {
      TaskCompletionSource<> source;
      Task<> last = source.GetTask();
      // Each frame gets its own slot. The vector has its full size from the start and outlives the
      // block, so the slot addresses stay valid while the frames unwind.
      for (int i = 0; i < kDepth; ++i) last = HoldWitness(last, Witness(&gone[i]));
    }
    for (const auto& g : gone) unwound += g.has_value() ? 1 : 0;
  });
  EXPECT_EQ(completedWith, kDepth);
  EXPECT_EQ(unwound, kDepth);
}

// Uses no fixture, because the queue has to be destroyed in the middle of the test.
TEST(TaskQueueThreadTest, ACompletionAfterTheQueueIsGoneDropsTheResumptionSafely) {
  std::optional<std::thread::id> frameGone;
  bool resumed = false;
  // Both sources are declared outside the queue's block so that they can be completed after it is
  // gone.
  TaskCompletionSource<> source, waitedFor;
  auto body = [&](Witness witness) -> Task<> {
    co_await source.GetTask();
    (void)witness;
    resumed = true;
  };
  {
    MainThreadQueue queue;
    MainThreadQueue::SetCurrent(&queue);
    // Suspends while the queue is installed, so its resumption belongs to that queue.
    Task<> waiting = body(Witness(&frameGone));
    // A test helper that gave up waiting leaves its wake-up behind.
    EXPECT_THROW(WaitWhilePumping(waitedFor.GetTask(), std::chrono::milliseconds(1)), std::runtime_error);
    EXPECT_EQ(MainThreadQueue::Current(), &queue);
  }
  EXPECT_EQ(MainThreadQueue::Current(), nullptr) << "a destroyed queue uninstalls itself";
  std::thread::id worker;
  std::thread late([&] {
    worker = std::this_thread::get_id();
    source.SetResult();
    // Completes the task that the timed-out wait was registered on; by now both that call and its
    // queue have ended.
    waitedFor.SetResult();
  });
  late.join();
  EXPECT_FALSE(resumed);
  ASSERT_TRUE(frameGone.has_value()) << "the dropped frame leaked";
  EXPECT_EQ(*frameGone, worker) << "with its queue gone, the frame is freed where the completion came";
}

TEST_F(TaskThreadTest, AnAbandonedMainThreadFrameIsDestroyedOnTheMainThread) {
  std::optional<std::thread::id> frameGone;
  bool resumed = false;
  auto body = [&](Task<> until, Witness witness) -> Task<> {
    co_await until;
    (void)witness;
    resumed = true;
  };
  // Held by pointer so that the worker can destroy the source at a chosen moment.
  auto source = std::make_unique<TaskCompletionSource<>>();
  Task<> waiting = body(source->GetTask(), Witness(&frameGone));
  std::thread dropper([&] { source.reset(); });
  dropper.join();
  EXPECT_FALSE(frameGone.has_value()) << "destroyed on the worker that dropped the source";
  // The one item pumped is the destruction of the frame, not a resumption, as resumed staying
  // false confirms.
  EXPECT_EQ(queue_.Pump(), 1u);
  ASSERT_TRUE(frameGone.has_value());
  EXPECT_EQ(*frameGone, std::this_thread::get_id());
  EXPECT_FALSE(resumed);
  EXPECT_FALSE(waiting.IsCompleted());
}

TEST_F(TaskTest, WhenAllWaitsForEveryTaskAndReportsTheFirstFailure) {
  TaskCompletionSource<> a, b;
  Task<> all = WhenAll({a.GetTask(), b.GetTask()});
  a.SetResult();
  EXPECT_FALSE(all.IsCompleted());
  // The second completion finishes the combined task and hands its exception on.
  b.SetException(std::make_exception_ptr(std::runtime_error("b failed")));
  EXPECT_TRUE(all.IsFaulted());
}

TEST_F(TaskThreadTest, WaitWhilePumpingRunsMainThreadContinuations) {
  TaskCompletionSource<int> tcs;
  Task<int> t = AddOne(tcs.GetTask());
  std::thread worker([&] { tcs.SetResult(1); });
  // The coroutine suspended on the main thread, so it can go on only when this thread pumps;
  // merely blocking here would never finish it. The value is 1 + 1.
  EXPECT_EQ(WaitWhilePumping(t), 2);
  worker.join();
}

TEST_F(TaskTest, WaitWhilePumpingTimesOut) {
  TaskCompletionSource<int> tcs;
  // Nothing completes the source, so only the 20 ms limit ends the wait, and it does so by
  // throwing.
  EXPECT_THROW(WaitWhilePumping(tcs.GetTask(), std::chrono::milliseconds(20)), std::runtime_error);
}

TEST_F(TaskTest, PostedWorkThatThrowsDoesNotStopThePump) {
  std::string context;
  auto previous = SetUnhandledExceptionHandler([&](std::string_view c, std::exception_ptr) { context = c; });
  bool secondRan = false;
  queue_.Post([] { throw std::runtime_error("bad item"); });
  queue_.Post([&] { secondRan = true; });
  // The item that threw counts as run, hence 2.
  EXPECT_EQ(queue_.Pump(), 2u);
  EXPECT_TRUE(secondRan);
  EXPECT_EQ(context, "a posted work item");
  SetUnhandledExceptionHandler(previous);
}

}  // namespace
}  // namespace base
