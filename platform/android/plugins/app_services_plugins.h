// Stand-ins for the app-services wrapper classes shipped with the publisher's plugins.
//
// AnalyticsPlugin, Java class "com.ostrevan.sdk.firebase.core.Analytics":
//   static logEvent(String), logEvent(String, android.os.Bundle), setConsent(boolean),
//   setUserId(String), setUserProperty(String, String), getInstance() -> the wrapper; on
//   it setVessenProxyListener(com.ostrevan.sdk.firebase.core.VessenProxyListener) and
//   getAppInstanceId(), answered with listener.AppInstanceIdReceived(String).
//
// RemoteConfigPlugin, Java class
// "com.pellago.firebase.remoteconfig.FirebaseRemoteConfigWrapper":
//   static getInstance() -> the wrapper; on it setVessenProxyListener(
//   com.pellago.firebase.remoteconfig.vessenproxy.VessenProxyListener), initialize(long
//   minimumFetchIntervalSeconds) answered with InitializeSucceeded(), fetch() answered with
//   FetchSucceeded() or FetchFailed(), and getConfigEntries() -> java.util.List of entries
//   with the string fields "key" and "value": the values of the last successful fetch.
//   The values served are set by SetValues or read from a JSON file of key/value pairs
//   (LoadValuesFromFile; the host program's --remote-config FILE).
//
// CrashReportPlugin, Java class "com.ostrevan.sdk.firebase.FCrashlytics":
//   static setCustomKey(String, String|int|float|boolean), logMessage(String),
//   setUserId(String), logException(java.lang.Throwable),
//   setCrashlyticsCollectionEnabled(boolean). Installing it also makes its crash handler
//   Thread's default uncaught-exception handler, as the crash reporter does when the app
//   starts: a crash is recorded (Crashes) and then handed on to the handler that was the
//   default before, or, with none, ends the process (JavaRuntime::UncaughtExceptions).
//
// Everything they are told is recorded for tests. Answers follow the chosen AnswerMode
// (default: on a thread of the plugin's own).
//
// Threads: every member may be called from any thread.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/android/java_runtime.h"
#include "platform/android/plugins/answer_scheduler.h"

namespace android::plugins {

class AnalyticsPlugin {
 public:
  static constexpr const char* kClassName = "com.ostrevan.sdk.firebase.core.Analytics";
  static constexpr const char* kListenerInterface = "com.ostrevan.sdk.firebase.core.VessenProxyListener";

  struct LoggedEvent {
    std::string name;
    bool withParameters = false;  // logged with a bundle
    std::vector<std::pair<std::string, JavaValue>> parameters;
  };

  AnalyticsPlugin() : scheduler_(kClassName) {}
  static std::shared_ptr<AnalyticsPlugin> Install(JavaRuntime& runtime);

  std::vector<LoggedEvent> Events() const;
  // The names of the logged events, in order.
  std::vector<std::string> EventNames() const;
  std::vector<bool> ConsentCalls() const;
  std::vector<std::string> UserIds() const;
  std::map<std::string, std::string> UserProperties() const;
  int AppInstanceIdRequests() const;

  void SetAppInstanceId(std::string id);
  void SetMode(AnswerMode mode);
  int ReleaseHeld() { return scheduler_.ReleaseHeld(); }
  void WaitForAnswers() { scheduler_.Join(); }

 private:
  struct State {
    mutable std::mutex mutex;
    std::vector<LoggedEvent> events;
    std::vector<bool> consent;
    std::vector<std::string> userIds;
    std::map<std::string, std::string> userProperties;
    std::string appInstanceId = "app-instance-0001";
    AnswerMode mode = AnswerMode::OnPluginThread;
    int appInstanceIdRequests = 0;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
  AnswerScheduler scheduler_;
};

class RemoteConfigPlugin {
 public:
  static constexpr const char* kClassName = "com.pellago.firebase.remoteconfig.FirebaseRemoteConfigWrapper";
  static constexpr const char* kListenerInterface = "com.pellago.firebase.remoteconfig.vessenproxy.VessenProxyListener";
  static constexpr const char* kEntryClassName = "com.pellago.firebase.remoteconfig.ConfigEntry";

  using Values = std::vector<std::pair<std::string, std::string>>;

  RemoteConfigPlugin() : scheduler_(kClassName) {}
  static std::shared_ptr<RemoteConfigPlugin> Install(JavaRuntime& runtime);

  // The values the next successful fetch activates, in this order (duplicates are kept:
  // the list is what the wrapper hands over).
  void SetValues(Values values);
  // Reads a JSON object of key/value pairs, in file order; strings are taken as they are,
  // other values as their JSON text. On failure returns the reason and changes nothing.
  std::optional<std::string> LoadValuesFromFile(const std::string& path);
  // The values activated by the last successful fetch.
  Values ActiveValues() const;

  void SetInitializeMode(AnswerMode mode);
  void SetFetchMode(AnswerMode mode);
  // Whether fetches succeed (default) or fail.
  void SetFetchSucceeds(bool succeeds);

  std::vector<std::int64_t> InitializeCalls() const;
  int FetchCount() const;
  int ReleaseHeld() { return scheduler_.ReleaseHeld(); }
  void WaitForAnswers() { scheduler_.Join(); }

 private:
  struct State {
    mutable std::mutex mutex;
    Values values;
    Values active;
    AnswerMode initializeMode = AnswerMode::OnPluginThread;
    AnswerMode fetchMode = AnswerMode::OnPluginThread;
    bool fetchSucceeds = true;
    std::vector<std::int64_t> initializeCalls;
    int fetches = 0;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
  AnswerScheduler scheduler_;
};

class CrashReportPlugin {
 public:
  static constexpr const char* kClassName = "com.ostrevan.sdk.firebase.FCrashlytics";

  static std::shared_ptr<CrashReportPlugin> Install(JavaRuntime& runtime);

  // Custom keys by name with their last value.
  std::map<std::string, JavaValue> CustomKeys() const;
  std::vector<std::string> Messages() const;
  std::vector<std::string> UserIds() const;
  // The messages of the exceptions handed over.
  std::vector<std::string> Exceptions() const;
  // The messages of the uncaught exceptions (crashes) its handler received.
  std::vector<std::string> Crashes() const;
  std::vector<bool> CollectionEnabledCalls() const;

 private:
  mutable std::mutex mutex_;
  std::map<std::string, JavaValue> customKeys_;
  std::vector<std::string> messages_;
  std::vector<std::string> userIds_;
  std::vector<std::string> exceptions_;
  std::vector<std::string> crashes_;
  std::vector<bool> collectionEnabled_;
};

}  // namespace android::plugins
