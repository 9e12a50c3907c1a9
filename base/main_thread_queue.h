// MainThreadQueue: the main thread's queue of posted work (its synchronization context).
//
// Any thread may Post; only the main thread Pumps. A pump runs the work that was queued
// when it started, in posting order; work posted while it runs waits for the next pump, so
// a callback that posts itself cannot starve the frame. The engine owns one queue, installs
// it as Current() and pumps it once per frame; tasks use Current() to bring a main-thread
// awaiter back to the main thread.
//
// Work dropped unrun (the queue destroyed with items in it) is destroyed on the destroying
// thread; posted coroutine resumptions rely on that to free their frames.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace base {

class MainThreadQueue {
 public:
  // Binds the queue to the constructing thread.
  MainThreadQueue();
  ~MainThreadQueue();
  MainThreadQueue(const MainThreadQueue&) = delete;
  MainThreadQueue& operator=(const MainThreadQueue&) = delete;

  void BindToCurrentThread();
  bool IsMainThread() const;
  std::thread::id MainThreadId() const;

  void Post(std::function<void()> work);

  // Runs what was queued before the call. Returns how many items ran. Main thread only.
  std::size_t Pump();

  // Blocks until work is posted, Wake is called, or the time-out passes. Returns whether
  // there is work.
  bool WaitForWork(std::chrono::steady_clock::duration timeout);
  void Wake();

  std::size_t PendingCount() const;

  // The installed queue (the engine's), or nullptr.
  static MainThreadQueue* Current();
  static void SetCurrent(MainThreadQueue* queue);

 private:
  mutable std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> items_;
  std::thread::id main_;
  bool woken_ = false;
};

// Whether the calling thread is the installed queue's main thread (false with no queue).
bool IsMainThread();

}  // namespace base
