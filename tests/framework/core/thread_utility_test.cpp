/*
 * Checks how work reaches the main thread and how methods run on threads of their own. A callback
 * handed over on a worker waits in a queue until InvokeAwaitingCallbacks takes the batch; handed
 * over on the main thread, it runs at once. The worker-thread tests start methods through
 * RunMethodInThread or its async form and read the outcome from recorded log lines. ThreadUtility
 * keeps process-wide state, so the fixture resets it around each test and then names the test
 * thread as the main one.
 */
#include "framework/core/thread_utility.h"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "base/task.h"
#include "base/unhandled_exception.h"
#include "support/log_recorder.h"

namespace {

using Pellago::Utility::AsyncThreadMethod;
using Pellago::Utility::ThreadAbortException;
using Pellago::Utility::ThreadMethod;
using Pellago::Utility::ThreadUtility;

// Has to match the logged warning. If the wording drifted apart, the checks that expect 2 would
// fail, but the one that expects 0 would pass without proving anything.
constexpr const char* kNeverDispatched =
    "The main thread dispatcher method was never called. Make sure that the method "
    "ThreadUtility.InvokeAwaitingCallbacks is invoked, or that TolvaneHost service is installed for Vessen.";

class ThreadUtilityTest : public ::testing::Test {
 protected:
  ThreadUtilityTest() {
    ThreadUtility::ResetForTests();
    ThreadUtility::SetMainThreadId();
  }
  ~ThreadUtilityTest() override { ThreadUtility::ResetForTests(); }

  // Queues from a worker thread, as a download completion would.
  static void FromWorker(ThreadUtility::Callback callback) {
    // The thread is joined before returning, so the callback is already queued when the caller
    // goes on, and two calls in a row queue in a known order. The join also keeps the captured
    // reference valid.
    std::thread([&] { ThreadUtility::ExecuteOnMainThread(std::move(callback)); }).join();
  }

  engine::testing::LogRecorder log_;
};

TEST_F(ThreadUtilityTest, OnTheMainThreadRunsAtOnceAndWarnsUntilThePumpHasRun) {
  EXPECT_TRUE(ThreadUtility::IsMainThread());
  EXPECT_NE(ThreadUtility::mainThreadId(), 0);
  int runs = 0;
  ThreadUtility::ExecuteOnMainThread([&] { ++runs; });
  EXPECT_EQ(runs, 1) << "ran before returning";
  ThreadUtility::ExecuteOnMainThread([&] { ++runs; });
  EXPECT_EQ(runs, 2);
  EXPECT_EQ(log_.Count(kNeverDispatched), 2u) << "once per call while the pump has never run";

  // The queue is empty here; the call alone marks the pump as having run and ends the warnings.
  ThreadUtility::InvokeAwaitingCallbacks();
  EXPECT_TRUE(ThreadUtility::wasDispatched());
  ThreadUtility::ExecuteOnMainThread([&] { ++runs; });
  EXPECT_EQ(runs, 3);
  EXPECT_EQ(log_.Count(kNeverDispatched), 2u);

  ThreadUtility::ExecuteOnMainThread({});  // ignored
  EXPECT_EQ(log_.Count(kNeverDispatched), 2u);
}

TEST_F(ThreadUtilityTest, BeforeTheMainThreadIsKnownEveryCallerQueues) {
  // Undoes the fixture's SetMainThreadId. An id of 0 stands for unknown, so even this thread is
  // not taken as the main one and its callback is queued.
  ThreadUtility::ResetForTests();
  EXPECT_EQ(ThreadUtility::mainThreadId(), 0);
  EXPECT_FALSE(ThreadUtility::IsMainThread());
  int runs = 0;
  ThreadUtility::ExecuteOnMainThread([&] { ++runs; });
  EXPECT_EQ(runs, 0);
  EXPECT_EQ(log_.Count(kNeverDispatched), 0u) << "the warning is for callers on the main thread";
  ThreadUtility::SetMainThreadId();
  ThreadUtility::InvokeAwaitingCallbacks();
  EXPECT_EQ(runs, 1);
}

TEST_F(ThreadUtilityTest, ThePumpRunsOneBatchInOrderAndLaterAdditionsWait) {
  std::vector<std::string> order;
  FromWorker([&] {
    order.push_back("a");
    // Queued while the batch runs: waits for the next pump.
    ThreadUtility::AddAwaitingCallback([&] { order.push_back("c"); });
  });
  FromWorker([&] { order.push_back("b"); });
  EXPECT_TRUE(order.empty());

  // Takes a and b as one batch. Callback a adds c while the batch runs, and c stays for the second
  // pump, so a callback that kept adding itself again would not trap the pump in an endless loop.
  ThreadUtility::InvokeAwaitingCallbacks();
  EXPECT_EQ(order, (std::vector<std::string>{"a", "b"}));
  ThreadUtility::InvokeAwaitingCallbacks();
  EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "c"}));
  ThreadUtility::InvokeAwaitingCallbacks();
  EXPECT_EQ(order.size(), 3u) << "each callback runs once";
}

TEST_F(ThreadUtilityTest, AThrowingCallbackIsReportedAndTheRestOfItsBatchStillRuns) {
  std::vector<std::string> reported;
  // The handler refers to the local vector, so the earlier one must be put back before the test
  // returns.
  auto previous = base::SetUnhandledExceptionHandler([&](std::string_view context, std::exception_ptr error) {
    reported.push_back(std::string(context) + ": " + base::DescribeException(error));
  });
  std::vector<std::string> order;
  ThreadUtility::AddAwaitingCallback([&] { order.push_back("first"); });
  ThreadUtility::AddAwaitingCallback([] { throw std::runtime_error("broken callback"); });
  ThreadUtility::AddAwaitingCallback([&] { order.push_back("after"); });
  // An int is not a std::exception, so a handler for that type alone would let it escape, and
  // "last" would not run.
  ThreadUtility::AddAwaitingCallback([] { throw 42; });
  ThreadUtility::AddAwaitingCallback([&] { order.push_back("last"); });
  EXPECT_NO_THROW(ThreadUtility::InvokeAwaitingCallbacks());
  base::SetUnhandledExceptionHandler(std::move(previous));

  EXPECT_EQ(order, (std::vector<std::string>{"first", "after", "last"})) << "nothing queued is lost";
  ASSERT_EQ(reported.size(), 2u);
  EXPECT_NE(reported[0].find("broken callback"), std::string::npos) << reported[0];
  ThreadUtility::InvokeAwaitingCallbacks();
  EXPECT_EQ(order.size(), 3u) << "each callback runs once";
}

TEST_F(ThreadUtilityTest, RemovingAWaitingCallbackDropsItOnly) {
  std::vector<std::string> order;
  ThreadUtility::AddAwaitingCallback([&] { order.push_back("kept"); });
  auto removed = ThreadUtility::AddAwaitingCallback([&] { order.push_back("removed"); });
  ThreadUtility::AddAwaitingCallback([&] { order.push_back("last"); });
  ThreadUtility::RemoveAwaitingCallback(removed);
  ThreadUtility::InvokeAwaitingCallbacks();
  EXPECT_EQ(order, (std::vector<std::string>{"kept", "last"}));

  // Removing after the pump took it changes nothing, now or at a later pump.
  auto ran = ThreadUtility::AddAwaitingCallback([&] { order.push_back("ran"); });
  ThreadUtility::InvokeAwaitingCallbacks();
  // The handle is stale by now. The callback added next must still run, so a late removal may
  // neither hit a newer entry nor be held against one.
  ThreadUtility::RemoveAwaitingCallback(ran);
  ThreadUtility::AddAwaitingCallback([&] { order.push_back("next"); });
  ThreadUtility::InvokeAwaitingCallbacks();
  EXPECT_EQ(order, (std::vector<std::string>{"kept", "last", "ran", "next"}));
}

// ---------------------------------------------------------------------------------------
// Worker threads
// ---------------------------------------------------------------------------------------

class ThreadUtilityThreadTest : public ThreadUtilityTest {};

TEST_F(ThreadUtilityThreadTest, CallbacksFromManyThreadsRunOnceEachInTheirThreadsOrder) {
  constexpr int kThreads = 4;
  constexpr int kPerThread = 500;
  std::vector<std::vector<int>> seen(kThreads);
  std::atomic<int> finished{0};
  // Holds each worker until all four have arrived, so that they add at the same time and not one
  // after the other.
  std::latch start(kThreads);
  std::vector<std::thread> workers;
  for (int t = 0; t < kThreads; ++t) {
    workers.emplace_back([&, t] {
      start.arrive_and_wait();
      for (int i = 0; i < kPerThread; ++i) {
        // t and i are copied, since the loop moves on before the callback runs. The vectors need
        // no lock, as the pump fills them on the main thread.
        ThreadUtility::ExecuteOnMainThread([&seen, t, i] { seen[t].push_back(i); });
      }
      finished.fetch_add(1);
    });
  }
  // Pump while they add, as the frame loop would.
  while (finished.load() < kThreads) ThreadUtility::InvokeAwaitingCallbacks();
  for (auto& worker : workers) worker.join();
  // The loop above can end with callbacks still queued: a worker may add its last ones after a
  // pump and raise the count before the next check. After the joins nothing more can be added, so
  // this pump takes the rest.
  ThreadUtility::InvokeAwaitingCallbacks();

  for (int t = 0; t < kThreads; ++t) {
    ASSERT_EQ(seen[t].size(), static_cast<std::size_t>(kPerThread)) << "thread " << t;
    for (int i = 0; i < kPerThread; ++i) EXPECT_EQ(seen[t][i], i);
  }
}

TEST_F(ThreadUtilityThreadTest, RunMethodInThreadLogsItsOutcomeAndCallsBackOnTheWorker) {
  struct Case {
    const char* name;
    std::function<void()> method;
    std::string result;
    std::string errorLine;  // empty: none
  };
  // Each row pairs what the method throws with its logged result. An abort is recognised even as
  // the inner exception of another error, while a runtime_error counts as unexpected and its
  // message goes to the error log.
  const std::vector<Case> cases = {
      {"Plain", [] {}, "Success", ""},
      {"Aborting", [] { throw ThreadAbortException(); }, "Aborted", "Thread aborted while executing Aborting"},
      {"NestedAbort",
       [] {
         throw Pellago::InvalidOperationException("wrapped", std::make_exception_ptr(ThreadAbortException()));
       },
       "Aborted with nested exception", "Thread aborted with nested exception while executing NestedAbort"},
      {"Failing", [] { throw std::runtime_error("disk on fire"); }, "Unexpected error",
       "Exception while executing thread:\ndisk on fire"},
      // Only an awaited task ends as cancelled; a plain method that throws it has failed.
      {"Cancelling", [] { throw base::TaskCanceledException(); }, "Unexpected error",
       "Exception while executing thread:\nA task was canceled."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log_.Clear();
    // Written on the worker and read only after join, which orders the accesses, so plain
    // variables are enough.
    std::thread::id methodThread;
    std::thread::id callbackThread;
    std::thread worker = ThreadUtility::RunMethodInThread(
        {c.name,
         [&] {
           methodThread = std::this_thread::get_id();
           c.method();
         }},
        [&] { callbackThread = std::this_thread::get_id(); });
    // Must be read before join, which leaves the thread object with an empty id.
    const std::thread::id workerId = worker.get_id();
    worker.join();
    EXPECT_EQ(methodThread, workerId);
    // This holds in all five cases, so the callback signals the end of the method and not its
    // success.
    EXPECT_EQ(callbackThread, workerId) << "the callback runs on the worker, after the method";
    EXPECT_EQ(log_.Texts(engine::LogType::Log),
              (std::vector<std::string>{std::string("[Thread / ") + c.name + "] Started",
                                        std::string("[Thread / ") + c.name + "] Result: " + c.result}));
    std::vector<std::string> errors = log_.Texts(engine::LogType::Error);
    if (c.errorLine.empty()) {
      EXPECT_TRUE(errors.empty());
    } else {
      EXPECT_EQ(errors, (std::vector<std::string>{c.errorLine}));
    }
  }
}

TEST_F(ThreadUtilityThreadTest, AnEmptyMethodOnlyLogsAnError) {
  bool called = false;
  // Calling join on an empty std::thread would throw, so even the rejected call has to return a
  // joinable one.
  ThreadUtility::RunMethodInThread({"Nothing", {}}, [&] { called = true; }).join();
  EXPECT_FALSE(called);
  EXPECT_EQ(log_.Texts(engine::LogType::Error), (std::vector<std::string>{"Target method passed to the thread is null"}));
  EXPECT_TRUE(log_.Texts(engine::LogType::Log).empty());
}

TEST_F(ThreadUtilityThreadTest, AsyncRunsWaitForTheTaskAndReportCancellation) {
  // A task completed later by another thread.
  base::TaskCompletionSource<> source;
  std::atomic<bool> calledBack{false};
  // SetResult may come before or after the worker asks for the task, and the test has to pass in
  // both orders. The worker ends only once the task does.
  std::thread worker = ThreadUtility::RunMethodInThreadAsync({"Later", [&] { return source.GetTask(); }},
                                                             [&] { calledBack = true; });
  std::thread completer([&] { source.SetResult(); });
  completer.join();
  worker.join();
  EXPECT_TRUE(calledBack.load());
  EXPECT_EQ(log_.Count("[Thread / Later] Result: Success"), 1u);

  base::TaskCompletionSource<> cancelled;
  cancelled.TrySetCanceled();
  // The task is already cancelled when the thread starts, and the empty callback is accepted.
  ThreadUtility::RunMethodInThreadAsync({"Cancelled", [&] { return cancelled.GetTask(); }}, {}).join();
  EXPECT_EQ(log_.Count("[Thread / Cancelled] Result: Async task cancelled."), 1u);

  base::TaskCompletionSource<> failed;
  // The exception stored in the task is logged with its message in the same form as one thrown by
  // a plain method.
  failed.SetException(std::make_exception_ptr(std::runtime_error("no network")));
  ThreadUtility::RunMethodInThreadAsync({"Failed", [&] { return failed.GetTask(); }}, {}).join();
  EXPECT_EQ(log_.Count("[Thread / Failed] Result: Unexpected error"), 1u);
  EXPECT_EQ(log_.Count("Exception while executing thread:\nno network"), 1u);
}

}  // namespace
