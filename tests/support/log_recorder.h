// LogRecorder: records every entry that reaches the engine log while it lives (the framework's
// and the game's logs end there too), with standard error switched off meanwhile so that
// expected errors do not clutter the test output. Entries may arrive on any thread.
#pragma once

#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

#include "base/event.h"
#include "platform/engine/debug.h"

namespace engine::testing {

class LogRecorder {
 public:
  LogRecorder();
  ~LogRecorder();
  LogRecorder(const LogRecorder&) = delete;
  LogRecorder& operator=(const LogRecorder&) = delete;

  std::vector<LogEntry> Entries() const;
  std::vector<LogEntry> OfType(LogType type) const;
  // The texts of every entry, or of the entries of one type, in order.
  std::vector<std::string> Texts() const;
  std::vector<std::string> Texts(LogType type) const;
  // How many entries have exactly this text.
  std::size_t Count(const std::string& text) const;
  void Clear();

 private:
  bool stderrWas_;
  base::Subscription subscription_;
  mutable std::mutex mutex_;
  std::vector<LogEntry> entries_;
};

}  // namespace engine::testing
