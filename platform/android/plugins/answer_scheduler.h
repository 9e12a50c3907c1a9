// AnswerScheduler: how a native plugin stand-in delivers its answers.
//
// Real plugins answer their callers later, usually on a thread of their own. A stand-in
// hands each answer to a scheduler, which runs it according to the mode a test or the host
// program chose:
//   Immediately     on the calling thread, before the plugin call returns;
//   OnPluginThread  on a new thread of the plugin's own;
//   Held            kept until ReleaseHeld(), which runs each on a thread of its own;
//   Never           dropped: the caller waits for ever.
// An answer that throws (a listener without the method, a failing handler) is written to
// the engine log as an exception; it never ends the plugin thread's process.
//
// Threads: every member may be called from any thread. The destructor (and Join) waits for
// every plugin thread started so far; answers never hold the scheduler's owner, so the
// owner is never destroyed on one of its own threads.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace android::plugins {

enum class AnswerMode { Immediately, OnPluginThread, Held, Never };

class AnswerScheduler {
 public:
  explicit AnswerScheduler(std::string pluginName) : pluginName_(std::move(pluginName)) {}
  ~AnswerScheduler() { Join(); }
  AnswerScheduler(const AnswerScheduler&) = delete;
  AnswerScheduler& operator=(const AnswerScheduler&) = delete;

  void Schedule(AnswerMode mode, std::function<void()> answer);
  // Runs every held answer, each on a thread of its own; returns how many.
  int ReleaseHeld();
  int HeldCount() const;
  // Waits for every plugin thread started so far.
  void Join();

 private:
  void Run(const std::function<void()>& answer) const;

  std::string pluginName_;
  mutable std::mutex mutex_;
  std::vector<std::thread> threads_;
  std::vector<std::function<void()>> held_;
};

}  // namespace android::plugins
