// The host program's preference trace (--trace-preferences): what the run found in the
// preference store when it started, and every change it made, as lines on standard output.
//
//   preferences found: 2
//   preference found: Velkor_FIRST_SESSION = 0
//   preference found: consent_status_Analytics = 1
//   preference setting: Velkor_ad_source = organic
//   preference set: Velkor_ad_source = organic
//   preference deleting: Core_LastPatchId
//   preference deleted: Core_LastPatchId
//
// "setting" is printed right before a change goes to the store and "set" once it is durable,
// each line flushed at once: whoever reads the lines of a run that was killed knows every
// value that must have survived, and which one may have been in flight. Keys and values are
// printed with their backslashes, control characters and bytes above 0x7e as \xNN, so one
// change is always one line; Escape gives the same form for comparing.
//
// Threads: preferences may be set on any thread; each line is written whole.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "base/event.h"

namespace app {

class PreferenceTrace {
 public:
  // Prints what the installed store holds and follows its changes; `out` null: nothing.
  explicit PreferenceTrace(std::FILE* out);
  ~PreferenceTrace();
  PreferenceTrace(const PreferenceTrace&) = delete;
  PreferenceTrace& operator=(const PreferenceTrace&) = delete;

  static std::string Escape(std::string_view text);

 private:
  void Line(const std::string& text) const;

  std::FILE* out_;
  base::Subscription subscription_{};
};

}  // namespace app
