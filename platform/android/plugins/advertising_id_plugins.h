// Stand-ins for the two advertising-identifier plugins.
//
// AdvertisingIdPlugin, Java class com.pellago.gaid.GoogleAdvertisingId:
//   static fetchAdvertisingIdInfo(com.pellago.gaid.vessenproxy.VessenProxyListener)
//   answers each fetch once with listener.AdvertisingIdInfoReceived(boolean
//   isLimitAdTrackingEnabled, String id, String errorMessage).
//
// NativeAdvertisementsPlugin, Java class com.pellago.advertisements.NativeAdvertisements:
//   static getInstance() -> the plugin object; on it
//   setVessenProxyListener(com.pellago.advertisements.vessenproxy.VessenProxyListener) and
//   determineAdvertisingInfo(), answered once per request with
//   listener.onAdvertisingIdentifierStatusReceived(String adId, String errorMessage,
//   boolean isLimitTrackingEnabled).
//
// Both answer on a thread of their own by default (AnswerMode::OnPluginThread), with the
// identifier, limit-ad-tracking flag and error text chosen by SetAnswer; the answer used is
// the one set when it is delivered. Held answers wait for ReleaseHeld(); Never loses them.
//
// Threads: every member may be called from any thread.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/android/plugins/answer_scheduler.h"

namespace android {
class JavaRuntime;
}

namespace android::plugins {

struct AdvertisingIdAnswer {
  std::string id = "00000000-0000-0000-0000-000000000000";
  bool limitAdTracking = false;
  std::string errorMessage;
};

// What both plugins share: the scripted answer, the answer mode and the counts.
class ScriptedIdentifierPlugin {
 public:
  void SetAnswer(AdvertisingIdAnswer answer);
  void SetMode(AnswerMode mode);
  // Requests received (fetches) and answers delivered so far.
  int RequestCount() const;
  int AnswerCount() const;
  int ReleaseHeld() { return scheduler_.ReleaseHeld(); }
  // Waits until every answer started so far has been delivered.
  void WaitForAnswers() { scheduler_.Join(); }

 protected:
  explicit ScriptedIdentifierPlugin(const char* className) : scheduler_(className) {}
  // Counts a request and schedules `deliver(answer)` with the answer current when it runs.
  void Answer(std::function<void(const AdvertisingIdAnswer&)> deliver);
  // Counts a request that nobody can be told about.
  void CountRequest();

 private:
  struct State {
    mutable std::mutex mutex;
    AdvertisingIdAnswer answer;
    AnswerMode mode = AnswerMode::OnPluginThread;
    int requests = 0;
    int answers = 0;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
  AnswerScheduler scheduler_;  // last: its threads are joined before the state goes
};

class AdvertisingIdPlugin : public ScriptedIdentifierPlugin {
 public:
  static constexpr const char* kClassName = "com.pellago.gaid.GoogleAdvertisingId";
  static constexpr const char* kListenerInterface = "com.pellago.gaid.vessenproxy.VessenProxyListener";

  AdvertisingIdPlugin() : ScriptedIdentifierPlugin(kClassName) {}
  static std::shared_ptr<AdvertisingIdPlugin> Install(JavaRuntime& runtime);
  int FetchCount() const { return RequestCount(); }
};

class NativeAdvertisementsPlugin : public ScriptedIdentifierPlugin {
 public:
  static constexpr const char* kClassName = "com.pellago.advertisements.NativeAdvertisements";
  static constexpr const char* kListenerInterface = "com.pellago.advertisements.vessenproxy.VessenProxyListener";

  NativeAdvertisementsPlugin() : ScriptedIdentifierPlugin(kClassName) {}
  static std::shared_ptr<NativeAdvertisementsPlugin> Install(JavaRuntime& runtime);
};

}  // namespace android::plugins
