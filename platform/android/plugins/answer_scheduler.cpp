// AnswerScheduler: immediate, threaded, held and lost answers.
#include "platform/android/plugins/answer_scheduler.h"

#include <exception>

#include "platform/engine/debug.h"

namespace android::plugins {

// Answers wait in one of two lists under one mutex, as running threads or as held functions, and
// ReleaseHeld moves them from the second to the first. Every path that runs an answer goes through
// Run, whose catch-all is needed because an exception leaving a std::thread function ends the
// process.
void AnswerScheduler::Run(const std::function<void()>& answer) const {
  try {
    answer();
  } catch (...) {
    engine::Debug::LogUnhandledException("the answer of the native plugin " + pluginName_, std::current_exception());
  }
}

void AnswerScheduler::Schedule(AnswerMode mode, std::function<void()> answer) {
  switch (mode) {
    case AnswerMode::Immediately:
      Run(answer);
      return;
    case AnswerMode::OnPluginThread: {
      std::lock_guard lock(mutex_);
      threads_.emplace_back([this, answer = std::move(answer)] { Run(answer); });
      return;
    }
    case AnswerMode::Held: {
      std::lock_guard lock(mutex_);
      held_.push_back(std::move(answer));
      return;
    }
    case AnswerMode::Never:
      return;
  }
}

int AnswerScheduler::ReleaseHeld() {
  std::lock_guard lock(mutex_);
  std::vector<std::function<void()>> held;
  held.swap(held_);
  for (auto& answer : held) threads_.emplace_back([this, answer = std::move(answer)] { Run(answer); });
  return static_cast<int>(held.size());
}

int AnswerScheduler::HeldCount() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(held_.size());
}

void AnswerScheduler::Join() {
  // Joining without the lock lets a running answer schedule another. If A starts B, one pass joins
  // A, the next joins B, and a third finds nothing and returns.
  for (;;) {
    std::vector<std::thread> threads;
    {
      std::lock_guard lock(mutex_);
      threads.swap(threads_);
    }
    if (threads.empty()) return;
    for (std::thread& t : threads)
      if (t.joinable()) t.join();
  }
}

}  // namespace android::plugins
