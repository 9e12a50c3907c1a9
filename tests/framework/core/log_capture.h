// Records what reaches the engine log while it lives (the framework's log ends there), and
// keeps standard error quiet for the test.
#pragma once

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "platform/engine/debug.h"

namespace core_test {

class LogCapture {
 public:
  struct Line {
    engine::LogType type;
    std::string text;
  };

  // Remembers the earlier setting, so the destructor restores that and doesn't simply turn
  // standard error on.
  LogCapture() : stderrWas_(engine::Debug::StandardErrorEnabled()) {
    engine::Debug::SetStandardErrorEnabled(false);
    subscription_ = engine::Debug::logMessageReceived.Subscribe(
        [this](const std::string& text, const std::string&, engine::LogType type) {
          // Guards against messages logged from several threads, and against a reader copying the
          // lines meanwhile.
          std::lock_guard lock(mutex_);
          lines_.push_back({type, text});
        });
  }
  ~LogCapture() {
    // The handler holds `this`, so it has to be unsubscribed before the members it writes to are
    // destroyed.
    engine::Debug::logMessageReceived.Unsubscribe(subscription_);
    engine::Debug::SetStandardErrorEnabled(stderrWas_);
  }
  // A copy would hold the same subscription, whose handler still writes to the first object.
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  // Returns a copy, so callers can walk the lines without holding the lock.
  std::vector<Line> Lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
  }
  std::vector<std::string> Texts(engine::LogType type) const {
    std::vector<std::string> out;
    for (const Line& line : Lines())
      if (line.type == type) out.push_back(line.text);
    return out;
  }
  // Counts lines whose whole text matches, whatever their type.
  std::size_t Count(const std::string& text) const {
    auto lines = Lines();
    return static_cast<std::size_t>(
        std::count_if(lines.begin(), lines.end(), [&](const Line& l) { return l.text == text; }));
  }
  void Clear() {
    std::lock_guard lock(mutex_);
    lines_.clear();
  }

 private:
  mutable std::mutex mutex_;
  std::vector<Line> lines_;
  base::Subscription subscription_;
  bool stderrWas_;
};

}  // namespace core_test
