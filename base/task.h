// Task<T>, Task<> and TaskCompletionSource<T>: the system's awaitable operations.
//
// A Task is a C++20 coroutine that starts at once when called (eager) and completes once,
// with a value or an exception. Any number of awaiters may co_await it; a Task is a cheap,
// copyable handle to shared state, and the coroutine frame owns itself (it is freed when
// the body finishes), so a caller may drop the Task and let the work run on ("start it
// without waiting for it"). Detach(name) additionally reports a failure nobody observed.
//
// Resumption follows the main thread's synchronization context (MainThreadQueue::Current()):
// an awaiter that suspended on the main thread resumes on the main thread. When the task
// completes on another thread, the resumption is posted and runs at the next pump; when it
// completes on the main thread, the awaiter resumes inline. An awaiter that suspended on any
// other thread resumes on the thread that completes the task. Awaiting a completed task
// continues at once, without suspending.
//
// A task whose producer goes away without completing it (every TaskCompletionSource copy
// destroyed, or a coroutine frame destroyed while suspended) is abandoned: it never
// completes, and awaiting coroutine frames of Task type are destroyed, never resumed, so
// that nothing leaks. Callbacks registered with OnCompleted are dropped.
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
  std::coroutine_handle<> handle;   // resumed, when set
  bool ownsFrame = false;           // destroy the frame when the task is abandoned
  std::function<void()> callback;   // run, when there is no handle
  MainThreadQueue* resumeOn = nullptr;  // the queue whose thread must resume it, or null
};

class TaskStateBase {
 public:
  TaskStateBase() = default;
  TaskStateBase(const TaskStateBase&) = delete;
  TaskStateBase& operator=(const TaskStateBase&) = delete;
  ~TaskStateBase() { DropContinuations(); }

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
    {
      std::lock_guard lock(mutex_);
      if (done_.load(std::memory_order_relaxed) || abandoned_) return;
      abandoned_ = true;
    }
    DropContinuations();
  }

  // Blocks the calling thread until the task completes or the time-out passes.
  bool WaitFor(std::chrono::steady_clock::duration timeout) {
    std::unique_lock lock(mutex_);
    return cv_.wait_for(lock, timeout, [&] { return done_.load(std::memory_order_relaxed); });
  }

  void RethrowIfFaulted() const {
    if (error_) std::rethrow_exception(error_);
  }

 protected:
  template <class Store>
  bool Complete(Store store) {
    std::vector<Continuation> run;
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
    for (Continuation& c : run) Resume(std::move(c));
    return true;
  }

 private:
  static void Resume(Continuation c) {
    if (c.resumeOn != nullptr && !c.resumeOn->IsMainThread()) {
      // The awaiter was on the main thread and we are not: hand it over. If the queue is
      // torn down unrun, the token destroys an owned frame so it does not leak.
      auto token = std::make_shared<PostedResume>(std::move(c));
      token->queue->Post([token] { token->Run(); });
      return;
    }
    if (c.handle)
      c.handle.resume();
    else if (c.callback)
      c.callback();
  }

  struct PostedResume {
    explicit PostedResume(Continuation c) : queue(c.resumeOn), continuation(std::move(c)) {}
    ~PostedResume() {
      if (!ran && continuation.handle && continuation.ownsFrame) continuation.handle.destroy();
    }
    void Run() {
      ran = true;
      if (continuation.handle)
        continuation.handle.resume();
      else if (continuation.callback)
        continuation.callback();
    }
    MainThreadQueue* queue;
    Continuation continuation;
    bool ran = false;
  };

  void DropContinuations() {
    std::vector<Continuation> dropped;
    {
      std::lock_guard lock(mutex_);
      dropped.swap(continuations_);
    }
    for (Continuation& c : dropped)
      if (c.handle && c.ownsFrame) c.handle.destroy();
  }

  mutable std::mutex mutex_;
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

inline MainThreadQueue* QueueIfOnMainThread() {
  MainThreadQueue* q = MainThreadQueue::Current();
  return (q != nullptr && q->IsMainThread()) ? q : nullptr;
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
    c.resumeOn = QueueIfOnMainThread();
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
  std::suspend_never final_suspend() noexcept { return {}; }
  void unhandled_exception() noexcept { state_->TrySetException(std::current_exception()); }

 protected:
  std::shared_ptr<TaskState<T>> state_;
};

template <class T>
class Promise : public PromiseBase<T> {
 public:
  Task<T> get_return_object();
  template <class U>
  void return_value(U&& value) {
    this->state_->TrySetValue(std::forward<U>(value));
  }
};

template <>
class Promise<void> : public PromiseBase<void> {
 public:
  Task<void> get_return_object();
  void return_void() { state_->TrySetValue(); }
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
  void OnCompleted(std::function<void()> callback) const {
    detail::Continuation c;
    c.callback = std::move(callback);
    c.resumeOn = detail::QueueIfOnMainThread();
    if (!state_->AddContinuation(c)) c.callback();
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
