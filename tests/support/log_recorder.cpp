/*
 * Copies each entry from the engine's log event into a mutex-guarded list, and answers the
 * filtering and counting queries from snapshots of it, so they need no lock of their own.
 */
#include "support/log_recorder.h"

#include <algorithm>

namespace engine::testing {

// The earlier standard error setting is read before it is switched off, because the destructor
// puts back that value.
LogRecorder::LogRecorder() : stderrWas_(Debug::StandardErrorEnabled()) {
  Debug::SetStandardErrorEnabled(false);
  subscription_ = Debug::entryLogged.Subscribe([this](const LogEntry& entry) {
    std::lock_guard lock(mutex_);
    entries_.push_back(entry);
  });
}

LogRecorder::~LogRecorder() {
  Debug::entryLogged.Unsubscribe(subscription_);
  Debug::SetStandardErrorEnabled(stderrWas_);
}

std::vector<LogEntry> LogRecorder::Entries() const {
  std::lock_guard lock(mutex_);
  return entries_;
}

std::vector<LogEntry> LogRecorder::OfType(LogType type) const {
  std::vector<LogEntry> out;
  for (const LogEntry& e : Entries())
    if (e.type == type) out.push_back(e);
  return out;
}

std::vector<std::string> LogRecorder::Texts() const {
  std::vector<std::string> out;
  for (const LogEntry& e : Entries()) out.push_back(e.text);
  return out;
}

std::vector<std::string> LogRecorder::Texts(LogType type) const {
  std::vector<std::string> out;
  for (const LogEntry& e : OfType(type)) out.push_back(e.text);
  return out;
}

std::size_t LogRecorder::Count(const std::string& text) const {
  // One named snapshot supplies both iterators; two calls to Entries() would give iterators into
  // different vectors.
  const std::vector<LogEntry> entries = Entries();
  return static_cast<std::size_t>(
      std::count_if(entries.begin(), entries.end(), [&](const LogEntry& e) { return e.text == text; }));
}

void LogRecorder::Clear() {
  std::lock_guard lock(mutex_);
  entries_.clear();
}

}  // namespace engine::testing
