// MainThreadQueue: the main thread's queue of posted work (its synchronization context).
//
// Any thread may Post; only the main thread Pumps. A pump runs the work that was queued
// when it started, in posting order; work posted while it runs waits for the next pump, so
// a callback that posts itself cannot starve the frame. The engine owns one queue, installs
// it as Current() and pumps it once per frame; tasks use it to bring a main-thread awaiter
// back to the main thread.
//
// Work that may outlive the queue (a task continuation, a plugin answering later) holds a
// Handle, never the queue itself: once the queue is destroyed, a Handle refuses new work
// (Post returns false and the work is destroyed on the posting thread) and reads as no
// longer being any thread's queue. Work dropped unrun (the queue destroyed with items in it)
// is destroyed on the destroying thread; posted coroutine resumptions rely on that to free
// their frames.
//
// Thread safety: Post, Wake, PendingCount, CurrentHandle and every Handle member are safe
// from any thread. Pump, WaitForWork and Current() belong to the main thread.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <thread>

namespace base {

class MainThreadQueue {
  struct State;

 public:
  // A weak hold on a queue, safe to keep and use on any thread after the queue is gone.
  class Handle {
   public:
    Handle() = default;

    // Whether this names a queue at all (it may have been destroyed since).
    explicit operator bool() const { return bound_; }
    // Whether the queue still exists.
    bool IsAlive() const;
    // Whether the calling thread is the queue's main thread; false once the queue is gone.
    bool IsMainThread() const;
    // Queues `work`; false when the queue is gone, in which case `work` is destroyed here.
    bool Post(std::function<void()> work) const;
    // Wakes a WaitForWork on the queue; nothing once it is gone.
    void Wake() const;

   private:
    friend class MainThreadQueue;
    explicit Handle(std::weak_ptr<State> state) : state_(std::move(state)), bound_(true) {}
    std::weak_ptr<State> state_;
    bool bound_ = false;
  };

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

  Handle GetHandle() const { return Handle(state_); }

  // The installed queue (the engine's), or nullptr. Read it on the main thread only: another
  // thread could see it destroyed under its feet, and takes CurrentHandle() instead.
  static MainThreadQueue* Current();
  // A handle to the installed queue (an unbound one when none is installed). Any thread.
  static Handle CurrentHandle();
  static void SetCurrent(MainThreadQueue* queue);

 private:
  std::shared_ptr<State> state_;
};

// Whether the calling thread is the installed queue's main thread (false with no queue).
// Any thread.
bool IsMainThread();

}  // namespace base
