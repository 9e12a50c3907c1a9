// Routine: a C++20 coroutine that the frame loop resumes, owned by a Behaviour.
//
// A routine body co_awaits one of:
//   NextFrame{}               resume in the next frame, after Update
//   EndOfFrame{}              resume in this frame, after LateUpdate
//   WaitSeconds{s}            resume once s seconds of scaled game time have passed
//   WaitSecondsRealtime{s}    the same in unscaled real time
//   WaitUntil{predicate}      resume in the first later frame where predicate() is true
//   another Routine           run it now; resume when it finishes (its exception rethrows here)
//   a base::Task<T>           resume in the frame loop once the task completes; yields its
//                             value or rethrows its exception (include base/task.h)
// Every wait except an awaited routine or an already completed task suspends until at least
// the next resumption point of the frame loop (see engine.h for the order).
//
// A Routine does nothing until Behaviour::StartCoroutine runs it (it runs synchronously up
// to its first wait) or another routine awaits it. The engine then owns its frame, and frees
// it when the routine finishes, when it is stopped (StopCoroutine, StopAllCoroutines), or
// when its owner is destroyed or its game object deactivated. A stopped routine never
// resumes. An exception that leaves the outermost routine is reported through
// base::ReportUnhandledException and ends that routine only.
//
// Main thread only.
#pragma once

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <type_traits>
#include <utility>

namespace base {
template <class T>
class Task;
}

namespace engine {

struct NextFrame {};
struct EndOfFrame {};
struct WaitSeconds {
  float seconds = 0.0f;
};
struct WaitSecondsRealtime {
  float seconds = 0.0f;
};
struct WaitUntil {
  std::function<bool()> predicate;
};

// Names a started routine; empty when the start was refused.
struct RoutineHandle {
  std::uint64_t id = 0;
  explicit operator bool() const { return id != 0; }
  friend bool operator==(RoutineHandle, RoutineHandle) = default;
};

namespace detail {

struct RoutineRecord;  // the engine's state for one started routine
enum class RoutineWait : std::uint8_t { None, NextFrame, EndOfFrame, GameTime, RealTime, Predicate, Task };

void SetRoutineWait(RoutineRecord* record, std::coroutine_handle<> leaf, RoutineWait wait, double seconds = 0.0);
void SetRoutinePredicate(RoutineRecord* record, std::coroutine_handle<> leaf, std::function<bool()> predicate);
// Returns the callback that marks the task as done; register it with Task::OnCompleted.
std::function<void()> SetRoutineTaskWait(RoutineRecord* record, std::coroutine_handle<> leaf);
// Rethrows an exception raised by the wait itself (a throwing WaitUntil predicate).
void RethrowRoutineWaitError(RoutineRecord* record);

struct RoutineWaitAwaiter {
  RoutineRecord* record;
  RoutineWait wait;
  double seconds;
  std::function<bool()> predicate;
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> h) {
    if (wait == RoutineWait::Predicate)
      SetRoutinePredicate(record, h, std::move(predicate));
    else
      SetRoutineWait(record, h, wait, seconds);
  }
  void await_resume() const { RethrowRoutineWaitError(record); }
};

template <class T>
struct RoutineTaskAwaiter {
  base::Task<T> task;
  RoutineRecord* record;
  bool await_ready() const { return task.IsCompleted(); }
  void await_suspend(std::coroutine_handle<> h) { task.OnCompleted(SetRoutineTaskWait(record, h)); }
  T await_resume() const {
    if constexpr (std::is_void_v<T>)
      task.Result();
    else
      return task.Result();
  }
};

}  // namespace detail

class Routine {
 public:
  class promise_type;
  using Handle = std::coroutine_handle<promise_type>;

  class promise_type {
   public:
    Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    auto final_suspend() noexcept {
      struct FinalAwaiter {
        bool await_ready() noexcept { return false; }
        std::coroutine_handle<> await_suspend(Handle h) noexcept {
          std::coroutine_handle<> parent = h.promise().parent_;
          return parent ? parent : std::noop_coroutine();
        }
        void await_resume() noexcept {}
      };
      return FinalAwaiter{};
    }
    void return_void() noexcept {}
    void unhandled_exception() noexcept { error_ = std::current_exception(); }

    detail::RoutineWaitAwaiter await_transform(NextFrame) { return {record_, detail::RoutineWait::NextFrame, 0.0, {}}; }
    detail::RoutineWaitAwaiter await_transform(EndOfFrame) {
      return {record_, detail::RoutineWait::EndOfFrame, 0.0, {}};
    }
    detail::RoutineWaitAwaiter await_transform(WaitSeconds w) {
      return {record_, detail::RoutineWait::GameTime, w.seconds, {}};
    }
    detail::RoutineWaitAwaiter await_transform(WaitSecondsRealtime w) {
      return {record_, detail::RoutineWait::RealTime, w.seconds, {}};
    }
    detail::RoutineWaitAwaiter await_transform(WaitUntil w) {
      return {record_, detail::RoutineWait::Predicate, 0.0, std::move(w.predicate)};
    }
    auto await_transform(Routine& inner) { return NestedAwaiter{inner.handle_}; }
    auto await_transform(Routine&& inner) { return NestedAwaiter{inner.handle_}; }
    template <class T>
    detail::RoutineTaskAwaiter<T> await_transform(const base::Task<T>& task) {
      return {task, record_};
    }

    std::exception_ptr error() const { return error_; }
    void SetRecord(detail::RoutineRecord* record) { record_ = record; }

   private:
    friend class Routine;
    detail::RoutineRecord* record_ = nullptr;
    std::coroutine_handle<> parent_;
    std::exception_ptr error_;
  };

  Routine() = default;
  Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
  Routine& operator=(Routine&& other) noexcept {
    if (this != &other) {
      Reset();
      handle_ = std::exchange(other.handle_, {});
    }
    return *this;
  }
  ~Routine() { Reset(); }

  bool Valid() const { return static_cast<bool>(handle_); }

  // Hands the frame over (to the engine's scheduler).
  Handle Release() { return std::exchange(handle_, {}); }

 private:
  explicit Routine(Handle h) : handle_(h) {}
  void Reset() {
    if (handle_) std::exchange(handle_, {}).destroy();
  }

  struct NestedAwaiter {
    Handle inner;
    bool await_ready() const noexcept { return !inner || inner.done(); }
    std::coroutine_handle<> await_suspend(Handle outer) noexcept {
      inner.promise().record_ = outer.promise().record_;
      inner.promise().parent_ = outer;
      return inner;
    }
    void await_resume() const {
      if (inner && inner.promise().error_) std::rethrow_exception(inner.promise().error_);
    }
  };

  Handle handle_;
};

}  // namespace engine
