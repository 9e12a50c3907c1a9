// Task<T>, Task<> and TaskCompletionSource<T>: the system's awaitable operations.
//
// A Task is a C++20 coroutine that starts at once when called (eager) and completes once,
// with a value or an exception. Any number of awaiters may co_await it; a Task is a cheap,
// copyable handle to shared state, and the coroutine frame owns itself (it is freed when
// the body finishes), so a caller may drop the Task and let the work run on ("start it
// without waiting for it"). Detach(name) additionally reports a failure nobody observed.
//
// A coroutine's task completes at its final suspension, after the body's locals are gone and
// the frame is freed: `co_return` only stores the result, so a lock the body held is released
// before any awaiter runs. Awaiters then resume in the order they came, the last one by
// symmetric transfer, so a chain of tasks each awaiting the previous one runs in constant
// stack however long it is.
//
// Resumption follows the main thread's synchronization context (MainThreadQueue): an awaiter
// that suspended on the main thread resumes on the main thread. When the task completes on
// another thread, the resumption is posted and runs at the next pump; when it completes on
// the main thread, the awaiter resumes inline. An awaiter that suspended on any other thread
// resumes on the thread that completes the task. Awaiting a completed task continues at
// once, without suspending. Awaiters hold their queue weakly: a completion that arrives after
// the queue is gone drops the resumption (the awaiting frame is destroyed, never resumed).
//
// A task whose producer goes away without completing it (every TaskCompletionSource copy
// destroyed, or a coroutine frame destroyed while suspended) is abandoned: it never
// completes, and awaiting coroutine frames of Task type are destroyed, never resumed, so
// that nothing leaks; callbacks registered with OnCompleted are dropped. An awaiter that
// waits on the main thread is destroyed there (posted like a resumption), whichever thread
// dropped the producer.
//
// Thread safety: every member may be called from any thread.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "base/main_thread_queue.h"
#include "base/unhandled_exception.h"

namespace base {

template <class T = void>
class Task;
template <class T = void>
class TaskCompletionSource;

// The exception a cancelled task completes with.
class TaskCanceledException : public std::runtime_error {
 public:
  TaskCanceledException() : std::runtime_error("A task was canceled.") {}
};

namespace detail {

template <class T>
struct IsTaskPromise : std::false_type {};

// One party waiting for a task: a coroutine to resume or a callback to run.
struct Continuation {
  std::coroutine_handle<> handle;  // resumed, when set
  bool ownsFrame = false;          // a task's own frame: destroyed when the task is abandoned
  std::function<void()> callback;  // run, when there is no handle
  MainThreadQueue::Handle home;    // the main-thread queue the awaiter waits on, when it waits on one
};

// Resumes `h` on this thread. A task frame that finishes while this runs hands its awaiter
// back here instead of calling it, so a chain of any length resumes in constant stack
// whatever the compiler does with symmetric transfer (unoptimised and sanitizer builds make
// it a nested call).
void ResumeHere(std::coroutine_handle<> h);

// For a finishing frame: whether the innermost ResumeHere on this thread is running it.
bool RunningInResumeLoop(void* frameAddress);

// Where a finishing frame transfers to: `next` itself, or, when the frame runs in a resume
// loop, the loop takes `next` and the frame returns to it.
std::coroutine_handle<> TransferTo(bool inResumeLoop, std::coroutine_handle<> next);

// Destroys a suspended frame. Frames whose destruction this causes (awaiters of the task it
// abandons) wait in a list instead of nesting, so a long abandoned chain does not overflow.
void DestroyFrame(std::coroutine_handle<> frame);

// Runs what a completed task owes its waiters, in order: a waiter whose main thread is
// another gets its resumption posted there (dropped, frame destroyed, when that queue is
// gone); the others are resumed or called here. A callback that throws is reported through
// the unhandled-exception handler. With `transfer`, the last waiter, when it is a frame to
// resume here, is returned instead, for the finishing frame to transfer to.
std::coroutine_handle<> RunContinuations(std::vector<Continuation>& run, bool transfer);

// Releases what the waiters of an abandoned task hold (owned frames are destroyed, callbacks
// dropped), each on its own main thread when it has one that is not this one.
void DropContinuations(std::vector<Continuation>& dropped);

class TaskStateBase {
 public:
  TaskStateBase() = default;
  TaskStateBase(const TaskStateBase&) = delete;
  TaskStateBase& operator=(const TaskStateBase&) = delete;
  ~TaskStateBase() { DropContinuations(continuations_); }

  bool IsDone() const { return done_.load(std::memory_order_acquire); }
  bool IsFaulted() const { return IsDone() && error_ != nullptr; }
  bool IsCanceled() const { return IsDone() && canceled_; }
  std::exception_ptr Error() const { return IsDone() ? error_ : nullptr; }

  // Adds a continuation; returns false (and keeps nothing) when the task is already done.
  bool AddContinuation(Continuation& c) {
    std::lock_guard lock(mutex_);
    if (done_.load(std::memory_order_relaxed)) return false;
    continuations_.push_back(std::move(c));
    return true;
  }

  // Completes with an exception; returns false when already completed or abandoned.
  bool TrySetException(std::exception_ptr e, bool canceled = false) {
    return Complete([&] {
      error_ = std::move(e);
      canceled_ = canceled;
    });
  }

  // A coroutine body failed: kept until the frame reaches its final suspension.
  void StoreException(std::exception_ptr e) {
    std::lock_guard lock(mutex_);
    error_ = std::move(e);
  }

  void Detach(std::string startedBy) {
    std::unique_lock lock(mutex_);
    detachedBy_ = std::move(startedBy);
    detached_ = true;
    if (done_.load(std::memory_order_relaxed) && error_ && !canceled_) {
      auto error = error_;
      std::string name = detachedBy_;
      lock.unlock();
      ReportUnhandledException("the task started by " + name, error);
    }
  }

  // The producer went away without completing: nobody will ever resume the waiters.
  void Abandon() {
    std::vector<Continuation> dropped;
    {
      std::lock_guard lock(mutex_);
      if (done_.load(std::memory_order_relaxed) || abandoned_) return;
      abandoned_ = true;
      dropped.swap(continuations_);
    }
    DropContinuations(dropped);
  }

  // Blocks the calling thread until the task completes or the time-out passes.
  bool WaitFor(std::chrono::steady_clock::duration timeout) {
    std::unique_lock lock(mutex_);
    return cv_.wait_for(lock, timeout, [&] { return done_.load(std::memory_order_relaxed); });
  }

  void RethrowIfFaulted() const {
    if (error_) std::rethrow_exception(error_);
  }

  // Stores the outcome (`store` runs under the lock), marks the task done and hands back its
  // waiters, to be run by the caller. Returns false when already completed or abandoned.
  template <class Store>
  bool Finish(Store&& store, std::vector<Continuation>& run) {
    bool report = false;
    std::string reportName;
    {
      std::lock_guard lock(mutex_);
      if (done_.load(std::memory_order_relaxed) || abandoned_) return false;
      store();
      done_.store(true, std::memory_order_release);
      run.swap(continuations_);
      report = detached_ && error_ && !canceled_;
      if (report) reportName = detachedBy_;
    }
    cv_.notify_all();
    if (report) ReportUnhandledException("the task started by " + reportName, error_);
    return true;
  }

 protected:
  // Completes from outside a task frame: the waiters run now (or are posted to their thread).
  template <class Store>
  bool Complete(Store&& store) {
    std::vector<Continuation> run;
    if (!Finish(store, run)) return false;
    RunContinuations(run, /*transfer=*/false);
    return true;
  }

  mutable std::mutex mutex_;

 private:
  std::condition_variable cv_;
  std::atomic<bool> done_{false};
  bool abandoned_ = false;
  bool canceled_ = false;
  bool detached_ = false;
  std::string detachedBy_;
  std::exception_ptr error_;
  std::vector<Continuation> continuations_;
};

template <class T>
class TaskState : public TaskStateBase {
 public:
  template <class U>
  bool TrySetValue(U&& value) {
    return Complete([&] { value_.emplace(std::forward<U>(value)); });
  }
  // A coroutine returned: kept until the frame reaches its final suspension.
  template <class U>
  void StoreValue(U&& value) {
    std::lock_guard lock(mutex_);
    value_.emplace(std::forward<U>(value));
  }
  const T& Value() const {
    RethrowIfFaulted();
    return *value_;
  }

 private:
  std::optional<T> value_;
};

template <>
class TaskState<void> : public TaskStateBase {
 public:
  bool TrySetValue() {
    return Complete([] {});
  }
  void Value() const { RethrowIfFaulted(); }
};

// The queue of the main thread when the caller is on it, else an unbound handle.
inline MainThreadQueue::Handle HomeIfOnMainThread() {
  MainThreadQueue::Handle current = MainThreadQueue::CurrentHandle();
  return current.IsMainThread() ? current : MainThreadQueue::Handle();
}

template <class T>
struct TaskAwaiter {
  std::shared_ptr<TaskState<T>> state;

  bool await_ready() const noexcept { return state->IsDone(); }

  template <class Promise>
  bool await_suspend(std::coroutine_handle<Promise> h) {
    Continuation c;
    c.handle = h;
    // Only our own task frames own themselves; other coroutine kinds (routines) are owned
    // elsewhere and must never be destroyed from here.
    c.ownsFrame = IsTaskPromise<Promise>::value;
    c.home = HomeIfOnMainThread();
    return state->AddContinuation(c);
  }

  decltype(auto) await_resume() const {
    if constexpr (std::is_void_v<T>)
      state->Value();
    else
      return T(state->Value());
  }
};

template <class T>
class PromiseBase {
 public:
  PromiseBase() : state_(std::make_shared<TaskState<T>>()) {}
  ~PromiseBase() {
    // Destroyed before the body finished (abandoned while suspended).
    if (!state_->IsDone()) state_->Abandon();
  }
  std::suspend_never initial_suspend() noexcept { return {}; }

  // The task completes here, once the body's locals are gone: the frame is destroyed first
  // (its parameters with it), then the waiters run, the last one by transfer.
  struct FinalAwaiter {
    bool await_ready() const noexcept { return false; }
    template <class Promise>
    std::coroutine_handle<> await_suspend(std::coroutine_handle<Promise> frame) noexcept {
      std::shared_ptr<TaskState<T>> state = frame.promise().state_;
      std::vector<Continuation> run;
      state->Finish([] {}, run);
      const bool inLoop = RunningInResumeLoop(frame.address());
      frame.destroy();  // nothing below touches the frame, this awaiter included
      return TransferTo(inLoop, RunContinuations(run, /*transfer=*/true));
    }
    void await_resume() const noexcept {}
  };
  FinalAwaiter final_suspend() noexcept { return {}; }
  void unhandled_exception() noexcept { state_->StoreException(std::current_exception()); }

 protected:
  std::shared_ptr<TaskState<T>> state_;
};

template <class T>
class Promise : public PromiseBase<T> {
 public:
  Task<T> get_return_object();
  template <class U>
  void return_value(U&& value) {
    this->state_->StoreValue(std::forward<U>(value));
  }
};

template <>
class Promise<void> : public PromiseBase<void> {
 public:
  Task<void> get_return_object();
  void return_void() {}
};

template <class T>
struct IsTaskPromise<Promise<T>> : std::true_type {};

}  // namespace detail

template <class T>
class Task {
 public:
  using promise_type = detail::Promise<T>;
  using ValueType = T;

  // An empty task: Valid() is false. Every other member requires a valid task.
  Task() = default;

  bool Valid() const { return state_ != nullptr; }
  bool IsCompleted() const { return state_->IsDone(); }
  bool IsFaulted() const { return state_->IsFaulted() && !state_->IsCanceled(); }
  bool IsCanceled() const { return state_->IsCanceled(); }
  bool IsCompletedSuccessfully() const { return state_->IsDone() && !state_->Error(); }

  // The value (rethrows the task's exception). Fails when the task has not completed:
  // blocking is reserved for tests, through WaitWhilePumping.
  decltype(auto) Result() const {
    if (!state_->IsDone()) throw std::logic_error("Task.Result read before the task completed");
    return state_->Value();
  }

  std::exception_ptr Exception() const { return state_->Error(); }

  // Runs `callback` once the task completes (at once when it already has), on the main
  // thread when registered there, else on the completing thread.
  // A callback that throws is reported through the unhandled-exception handler; it never
  // reaches whoever completes the task, and the other waiters still run.
  void OnCompleted(std::function<void()> callback) const {
    detail::Continuation c;
    c.callback = std::move(callback);
    c.home = detail::HomeIfOnMainThread();
    if (state_->AddContinuation(c)) return;
    std::vector<detail::Continuation> now;
    now.push_back(std::move(c));
    now.back().home = {};  // already done: run here and now
    detail::RunContinuations(now, /*transfer=*/false);
  }

  // Marks the task as started without anyone waiting for it: a failure is reported with
  // `startedBy` through the unhandled-exception handler instead of being lost.
  const Task& Detach(std::string startedBy) const {
    state_->Detach(std::move(startedBy));
    return *this;
  }

  detail::TaskAwaiter<T> operator co_await() const { return {state_}; }

  static Task FromException(std::exception_ptr error) {
    Task t(std::make_shared<detail::TaskState<T>>());
    t.state_->TrySetException(std::move(error));
    return t;
  }

  template <class U = T>
    requires(!std::is_void_v<U>)
  static Task FromResult(U value) {
    Task t(std::make_shared<detail::TaskState<T>>());
    t.state_->TrySetValue(std::move(value));
    return t;
  }

  static Task CompletedTask()
    requires std::is_void_v<T>
  {
    Task t(std::make_shared<detail::TaskState<T>>());
    t.state_->TrySetValue();
    return t;
  }

  // For the waiting helpers; not part of the everyday surface.
  const std::shared_ptr<detail::TaskState<T>>& State() const { return state_; }

 private:
  friend class detail::Promise<T>;
  friend class TaskCompletionSource<T>;
  explicit Task(std::shared_ptr<detail::TaskState<T>> state) : state_(std::move(state)) {}

  std::shared_ptr<detail::TaskState<T>> state_;
};

namespace detail {
template <class T>
Task<T> Promise<T>::get_return_object() {
  return Task<T>(this->state_);
}
inline Task<void> Promise<void>::get_return_object() { return Task<void>(this->state_); }
}  // namespace detail

// Completes a task from outside (a native callback, an HTTP completion). Copies share the
// task; when the last copy is destroyed without completing it, the task is abandoned.
template <class T>
class TaskCompletionSource {
 public:
  TaskCompletionSource()
      : state_(std::make_shared<detail::TaskState<T>>()), producer_(std::make_shared<Producer>(state_)) {}

  Task<T> GetTask() const { return Task<T>(state_); }

  template <class U = T>
    requires(!std::is_void_v<U>)
  bool TrySetResult(U value) {
    return state_->TrySetValue(std::move(value));
  }
  bool TrySetResult()
    requires std::is_void_v<T>
  {
    return state_->TrySetValue();
  }
  template <class U = T>
    requires(!std::is_void_v<U>)
  void SetResult(U value) {
    if (!TrySetResult(std::move(value))) throw std::logic_error("The task has already completed.");
  }
  void SetResult()
    requires std::is_void_v<T>
  {
    if (!TrySetResult()) throw std::logic_error("The task has already completed.");
  }

  bool TrySetException(std::exception_ptr error) { return state_->TrySetException(std::move(error)); }
  void SetException(std::exception_ptr error) {
    if (!TrySetException(std::move(error))) throw std::logic_error("The task has already completed.");
  }
  bool TrySetCanceled() {
    return state_->TrySetException(std::make_exception_ptr(TaskCanceledException()), true);
  }

 private:
  struct Producer {
    explicit Producer(std::weak_ptr<detail::TaskState<T>> s) : state(std::move(s)) {}
    ~Producer() {
      if (auto s = state.lock()) s->Abandon();
    }
    std::weak_ptr<detail::TaskState<T>> state;
  };

  std::shared_ptr<detail::TaskState<T>> state_;
  std::shared_ptr<Producer> producer_;
};

// Completes when every task has completed; faults with the first failure (in list order).
Task<> WhenAll(std::vector<Task<>> tasks);

// Blocks until the task completes while running the installed main-thread queue's work,
// so that main-thread continuations can make progress. For tests and the host program's
// shutdown only; game code never blocks. Throws std::runtime_error on time-out.
void WaitWhilePumping(const std::shared_ptr<detail::TaskStateBase>& state,
                      std::chrono::steady_clock::duration timeout);

template <class T>
decltype(auto) WaitWhilePumping(const Task<T>& task,
                                std::chrono::steady_clock::duration timeout = std::chrono::seconds(10)) {
  WaitWhilePumping(std::static_pointer_cast<detail::TaskStateBase>(task.State()), timeout);
  return task.Result();
}

}  // namespace base
