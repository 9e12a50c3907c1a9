// ThreadUtility: the main thread's identity, the queue of callbacks waiting for it, and
// runs of work on worker threads.
//
//   ThreadUtility::ExecuteOnMainThread([ref] { if (auto* o = ref.Get()) o->Refresh(); });
//   std::thread t = ThreadUtility::RunMethodInThread({"ParseQueue", [&] { Parse(); }}, {});
//
// The engine records its main thread once (SetMainThreadId) after the first scene has
// loaded; before that IsMainThread is false everywhere, so early callers queue. The queue
// is a lock-free list: adding is one compare-and-swap on its head, and the pump
// (InvokeAwaitingCallbacks, run each frame by the host service) takes the whole list with
// one atomic exchange and runs it in the order queued, so callbacks queued while a batch
// runs wait for the next pump. No lock is held while callbacks run.
//
// Threads: SetMainThreadId and InvokeAwaitingCallbacks on the main thread; everything else
// from any thread. Worker runs log their start and their outcome through Log.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

#include "base/task.h"
#include "framework/core/exceptions.h"

namespace Pellago::Utility {

// Ends a worker method early, the way aborting its thread would; RunMethodInThread reports
// it as "Aborted".
class ThreadAbortException : public Exception {
 public:
  ThreadAbortException() : Exception("Thread was being aborted.") {}
};

// A method to run on a worker thread, with the name its thread and log lines carry.
struct ThreadMethod {
  std::string name;
  std::function<void()> method;
};
struct AsyncThreadMethod {
  std::string name;
  std::function<base::Task<>()> method;
};

class ThreadUtility {
 public:
  using Callback = std::function<void()>;
  // Names a callback added with AddAwaitingCallback.
  using CallbackToken = std::uint64_t;

  ThreadUtility() = delete;

  // Records the calling thread as the main thread.
  static void SetMainThreadId();
  // The main thread's id (see CurrentThreadId); 0 until SetMainThreadId.
  static int mainThreadId() { return mainThreadId_.load(std::memory_order_acquire); }
  // A small positive number per thread, fixed for the thread's life.
  static int CurrentThreadId();
  static bool IsMainThread() { return mainThreadId() != 0 && CurrentThreadId() == mainThreadId(); }
  // True once the pump has run.
  static bool wasDispatched() { return wasDispatched_.load(std::memory_order_acquire); }

  // Runs `callback` on the main thread: at once when called there, else at the next pump.
  // An empty callback is ignored. On the main thread before any pump, logs the warning
  // "The main thread dispatcher method was never called. ..." and still runs it.
  static void ExecuteOnMainThread(Callback callback);

  // The pump: runs every callback queued before it began, in order. A callback that throws
  // is reported through base::ReportUnhandledException and the rest of the batch still runs.
  static void InvokeAwaitingCallbacks();

  // Direct access to the waiting list, for code that queues without the main-thread check
  // (the list's add and remove). Removing drops the callback when it still waits (the
  // latest addition of that token); a callback the pump has already taken still runs.
  static CallbackToken AddAwaitingCallback(Callback callback);
  static void RemoveAwaitingCallback(CallbackToken token);

  // Runs `targetMethod` on a new thread named after it, logging "[Thread / <name>] Started"
  // and "[Thread / <name>] Result: <outcome>", then runs `callback` (may be empty) on that
  // same thread. The caller owns the returned thread (join or detach it).
  static std::thread RunMethodInThread(ThreadMethod targetMethod, Callback callback);
  // The same for a method that returns a task; the worker waits for the task. A cancelled
  // task gives the outcome "Async task cancelled.".
  static std::thread RunMethodInThreadAsync(AsyncThreadMethod targetMethod, Callback callback);

  // Forgets the main thread, the pump flag and every waiting callback (tests only; no
  // other thread may use the queue meanwhile).
  static void ResetForTests();

 private:
  static inline std::atomic<int> mainThreadId_{0};
  static inline std::atomic<bool> wasDispatched_{false};
};

}  // namespace Pellago::Utility
