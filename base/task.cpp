#include "base/task.h"

namespace base {

namespace detail {

namespace {

// The innermost ResumeHere running on this thread: the frame it resumed last and the frame
// that one handed on when it finished.
struct ResumeLoop {
  void* running = nullptr;
  std::coroutine_handle<> next;
  ResumeLoop* outer = nullptr;
};
thread_local ResumeLoop* t_resumeLoop = nullptr;

// Frames waiting to be destroyed while DestroyFrame runs on this thread.
thread_local std::vector<std::coroutine_handle<>>* t_doomedFrames = nullptr;

void RunCallback(const std::function<void()>& callback) {
  try {
    callback();
  } catch (...) {
    ReportUnhandledException("a task's completion callback", std::current_exception());
  }
}

void Release(Continuation& c) {
  if (c.handle && c.ownsFrame) DestroyFrame(std::exchange(c.handle, {}));
  c.callback = nullptr;
}

// A continuation on its way to its main thread, posted in a shared token because posted work
// must be copyable. Run resumes it (or, for a dropped waiter, does nothing); a token
// destroyed without having resumed its continuation releases it instead, on the thread that
// destroys it: the main thread when the pump ran it or the queue dropped it, the poster when
// the queue was already gone.
struct PostedContinuation {
  PostedContinuation(Continuation c, bool resume) : continuation(std::move(c)), resume(resume) {}
  PostedContinuation(const PostedContinuation&) = delete;
  PostedContinuation& operator=(const PostedContinuation&) = delete;
  ~PostedContinuation() { Release(continuation); }

  void Run() {
    if (!std::exchange(resume, false)) return;
    if (continuation.handle) {
      ResumeHere(std::exchange(continuation.handle, {}));
    } else if (continuation.callback) {
      auto callback = std::move(continuation.callback);
      continuation.callback = nullptr;
      RunCallback(callback);
    }
  }

  Continuation continuation;
  bool resume;
};

void PostHome(Continuation& c, bool resume) {
  MainThreadQueue::Handle home = c.home;
  auto token = std::make_shared<PostedContinuation>(std::move(c), resume);
  // Refused when the queue is gone: `token` is the last holder then and releases here.
  home.Post([token] { token->Run(); });
}

bool ElsewhereOnMain(const Continuation& c) { return c.home && !c.home.IsMainThread(); }

}  // namespace

void ResumeHere(std::coroutine_handle<> h) {
  ResumeLoop loop;
  loop.outer = t_resumeLoop;
  t_resumeLoop = &loop;
  struct Restore {
    ResumeLoop& loop;
    ~Restore() { t_resumeLoop = loop.outer; }
  } restore{loop};
  while (h) {
    loop.running = h.address();
    loop.next = {};
    h.resume();
    h = std::exchange(loop.next, {});
  }
}

bool RunningInResumeLoop(void* frameAddress) {
  return t_resumeLoop != nullptr && t_resumeLoop->running == frameAddress;
}

std::coroutine_handle<> TransferTo(bool inResumeLoop, std::coroutine_handle<> next) {
  if (!next) return std::noop_coroutine();
  if (!inResumeLoop) return next;
  t_resumeLoop->next = next;
  return std::noop_coroutine();
}

void DestroyFrame(std::coroutine_handle<> frame) {
  if (t_doomedFrames != nullptr) {
    t_doomedFrames->push_back(frame);
    return;
  }
  std::vector<std::coroutine_handle<>> doomed{frame};
  t_doomedFrames = &doomed;
  while (!doomed.empty()) {
    std::coroutine_handle<> next = doomed.back();
    doomed.pop_back();
    next.destroy();
  }
  t_doomedFrames = nullptr;
}

std::coroutine_handle<> RunContinuations(std::vector<Continuation>& run, bool transfer) {
  for (std::size_t i = 0; i < run.size(); ++i) {
    Continuation& c = run[i];
    if (ElsewhereOnMain(c)) {
      PostHome(c, /*resume=*/true);
    } else if (c.handle) {
      if (transfer && i + 1 == run.size()) return std::exchange(c.handle, {});
      ResumeHere(std::exchange(c.handle, {}));
    } else if (c.callback) {
      RunCallback(c.callback);
    }
  }
  return {};
}

void DropContinuations(std::vector<Continuation>& dropped) {
  for (Continuation& c : dropped) {
    if (ElsewhereOnMain(c))
      PostHome(c, /*resume=*/false);
    else
      Release(c);
  }
  dropped.clear();
}

}  // namespace detail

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
  // Wake the pump loop as soon as the task completes, from whichever thread completes it. The
  // task may complete long after this wait gave up and the queue is gone: hold it weakly.
  detail::Continuation wake;
  wake.callback = [home = queue->GetHandle()] { home.Wake(); };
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
