#include "base/task.h"

namespace base {

namespace {
Task<> AwaitAll(std::vector<Task<>> tasks) {
  std::exception_ptr first;
  for (const Task<>& t : tasks) {
    try {
      co_await t;
    } catch (...) {
      if (!first) first = std::current_exception();
    }
  }
  if (first) std::rethrow_exception(first);
}
}  // namespace

Task<> WhenAll(std::vector<Task<>> tasks) { return AwaitAll(std::move(tasks)); }

void WaitWhilePumping(const std::shared_ptr<detail::TaskStateBase>& state,
                      std::chrono::steady_clock::duration timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  MainThreadQueue* queue = MainThreadQueue::Current();
  if (queue == nullptr || !queue->IsMainThread()) {
    if (!state->WaitFor(timeout)) throw std::runtime_error("timed out waiting for a task");
    return;
  }
  // Wake the pump loop as soon as the task completes, from whichever thread completes it.
  detail::Continuation wake;
  wake.callback = [queue] { queue->Wake(); };
  state->AddContinuation(wake);
  while (true) {
    queue->Pump();
    if (state->IsDone()) return;
    auto now = std::chrono::steady_clock::now();
    if (now >= deadline) throw std::runtime_error("timed out waiting for a task");
    queue->WaitForWork(deadline - now);
  }
}

}  // namespace base
