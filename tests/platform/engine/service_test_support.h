// Test helpers for the engine's services: a temporary folder per test and a recorder of
// engine log entries.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "base/event.h"
#include "platform/engine/debug.h"

namespace engine::testing {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "arena-engine-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

inline void WriteFile(const std::filesystem::path& file, std::string_view bytes) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string ReadFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Records every engine log entry made while it lives. Standard error is switched off
// meanwhile, so expected errors do not clutter the test output.
class LogRecorder {
 public:
  LogRecorder() : stderrWas_(Debug::StandardErrorEnabled()) {
    Debug::SetStandardErrorEnabled(false);
    subscription_ = Debug::entryLogged.Subscribe([this](const LogEntry& entry) {
      std::lock_guard lock(mutex_);
      entries_.push_back(entry);
    });
  }
  ~LogRecorder() {
    Debug::entryLogged.Unsubscribe(subscription_);
    Debug::SetStandardErrorEnabled(stderrWas_);
  }
  LogRecorder(const LogRecorder&) = delete;
  LogRecorder& operator=(const LogRecorder&) = delete;

  std::vector<LogEntry> Entries() const {
    std::lock_guard lock(mutex_);
    return entries_;
  }
  std::vector<LogEntry> OfType(LogType type) const {
    std::vector<LogEntry> out;
    for (const LogEntry& e : Entries())
      if (e.type == type) out.push_back(e);
    return out;
  }
  void Clear() {
    std::lock_guard lock(mutex_);
    entries_.clear();
  }

 private:
  bool stderrWas_;
  base::Subscription subscription_;
  mutable std::mutex mutex_;
  std::vector<LogEntry> entries_;
};

}  // namespace engine::testing
