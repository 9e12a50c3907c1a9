// PrivacyPopupPlugin: stand-in for the publisher's native privacy-policy popup
// (Java class com.ostrevan.privacy.PrivacyPopup).
//
// Static Java methods:
//   ConfigureTosAndPrivacyPolicyPopup(boolean pauseEngine)
//   ShowTosAndPrivacyPolicyPopup(title, description, termsOfServiceLabel,
//       privacyPolicyLabel, acknowledgeLabel, termsOfServiceUrl, privacyPolicyUrl,
//       cancelMessage)   -- eight strings
// The stand-in records what it was given. When the "user" acknowledges (Close(), or the
// automatic close after the chosen delay), it sends the engine message "NativePopupClosed"
// to the engine object "core_default_pp_tos_view", as the real popup does; the message is
// delivered on the main thread at the next pump. Nothing else comes back.
//
// The automatic close counts the engine's real time (Time::realtimeSinceStartup), so a
// test on a manual clock decides when it happens.
//
// Threads: the Java methods are called on the main thread; the scripting members may be
// called from any thread.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace android {
class JavaRuntime;
}

namespace android::plugins {

class PrivacyPopupPlugin : public std::enable_shared_from_this<PrivacyPopupPlugin> {
 public:
  static constexpr const char* kClassName = "com.ostrevan.privacy.PrivacyPopup";
  static constexpr const char* kReceiverObjectName = "core_default_pp_tos_view";
  static constexpr const char* kClosedMessage = "NativePopupClosed";

  struct Shown {
    std::string title;
    std::string description;
    std::string termsOfServiceButtonLabel;
    std::string privacyPolicyButtonLabel;
    std::string acknowledgeButtonLabel;
    std::string termsOfServiceUrl;
    std::string privacyPolicyUrl;
    std::string cancelMessage;
  };

  // Defines the Java class in `runtime` (replacing an earlier definition).
  static std::shared_ptr<PrivacyPopupPlugin> Install(JavaRuntime& runtime);

  std::vector<bool> ConfigureCalls() const;
  std::vector<Shown> Shows() const;
  // A popup is on screen (shown and not yet closed).
  bool IsOpen() const;

  // Empty (the default): popups stay until Close(). Otherwise each popup closes that many
  // seconds of engine real time after it was shown (0: at the next pump).
  void SetAutoClose(std::optional<double> seconds);
  // The user acknowledges the open popup; false when none is open.
  bool Close();

 private:
  void OnShow(Shown shown);
  void ScheduleAutoClose(double due, int generation);

  mutable std::mutex mutex_;
  std::vector<bool> configureCalls_;
  std::vector<Shown> shows_;
  bool open_ = false;
  int generation_ = 0;  // counts shows, so a stale automatic close does nothing
  std::optional<double> autoClose_;
};

}  // namespace android::plugins
