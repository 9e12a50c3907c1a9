// The app-services adapters: analytics, remote configuration and crash reporting through
// the native wrapper classes shipped with the publisher's plugins.
//
//   AndroidFirebaseService               IFirebaseService            requires IConsentService
//   AndroidFirebaseRemoteConfigService   IFirebaseRemoteConfigService requires IFirebaseService
//   AndroidFirebaseCrashlyticsService    IFirebaseCrashlyticsService  requires IFirebaseService
//
// Each is a framework service that is its own identifying type. Analytics and crash
// collection follow the Analytics consent: set at start when it is known, else as soon as
// it becomes Granted or Denied.
//
// Native wrappers: "com.ostrevan.sdk.firebase.core.Analytics" (static calls; its instance
// takes the AndroidFirebaseNativeProxy and reports the app-instance id),
// "com.pellago.firebase.remoteconfig.FirebaseRemoteConfigWrapper" (an instance with the
// AndroidFirebaseRemoteConfigNativeProxy) and "com.ostrevan.sdk.firebase.FCrashlytics"
// (static calls). A missing class or method surfaces as the bridge's exception at the call.
//
// Threads: the operations are called on the main thread. Native callbacks arrive on the
// plugin's thread and the adapters do not switch threads: the remote-configuration events
// may be raised there, and AppInstanceId may be set there; the state they touch is guarded
// so that the main thread may read it meanwhile.
#pragma once

#include <any>
#include <atomic>
#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "base/event.h"
#include "framework/core/services/core_service.h"
#include "platform/android/android_java.h"

namespace Pellago::Privacy {
class IConsentService;
}

namespace Pellago::Firebase {

// Event parameters by name: bool, std::int32_t (int), std::int64_t, float, double and
// text (std::string or const char*) reach the event; values of other types are left out.
using EventParameters = std::map<std::string, std::any>;

class IFirebaseService : public virtual ICoreService {
 public:
  virtual void LogEvent(const std::string& eventName) = 0;
  virtual void LogEvent(const std::string& eventName, const EventParameters& parameters) = 0;
  // Logs the event once per installation (the preference "event_<name>_tracked").
  virtual void LogEventOnce(const std::string& eventName) = 0;
  virtual void SetConsent(bool hasConsent) = 0;
  virtual void SetUserId(const std::string& userID) = 0;
  virtual void SetUserPropertyString(const std::string& name, const std::string& value) = 0;
  // Filled by the native side some time after start; any thread.
  virtual std::string AppInstanceId() const = 0;
  virtual void SetAppInstanceId(std::string appInstanceId) = 0;
};

class IFirebaseRemoteConfigService : public virtual ICoreService {
 public:
  virtual bool IsRemoteConfigInitialized() const = 0;
  // At least one value was fetched.
  virtual bool IsRemoteConfigLoaded() const = 0;
  // A copy of the values of the last successful fetch.
  virtual std::map<std::string, std::string> RemoteConfig() const = 0;
  virtual void FetchRemoteConfig() = 0;

  base::Event<> FirebaseRemoteConfigInitializedSuccessful;
  base::Event<const std::map<std::string, std::string>&> RemoteConfigLoadingSucceeded;
  base::Event<> RemoteConfigLoadingFailed;
};

class IFirebaseCrashlyticsService : public virtual ICoreService {
 public:
  virtual void SetCustomKey(const std::string& key, const std::string& value) = 0;
  virtual void SetCustomKey(const std::string& key, std::int32_t value) = 0;
  virtual void SetCustomKey(const std::string& key, float value) = 0;
  virtual void SetCustomKey(const std::string& key, bool value) = 0;
  void SetCustomKey(const std::string& key, const char* value) { SetCustomKey(key, std::string(value)); }
  virtual void LogMessage(const std::string& message) = 0;
  virtual void SetUserId(const std::string& identifier) = 0;
  virtual void LogException(const std::exception& exception) = 0;
  virtual void SetCrashlyticsCollectionEnabled(bool enabled) = 0;
};

// A native wrapper class held for a service's run: bound at start, released at stop. Calls
// made outside the run use a handle of their own, so they still reach the class (or fail
// with the bridge's error).
class NativeClass {
 public:
  explicit NativeClass(const char* className) : className_(className) {}
  void Bind() { handle_ = std::make_unique<android::AndroidJavaClass>(className_); }
  void Release() { handle_.reset(); }
  bool IsBound() const { return handle_ != nullptr; }
  template <class R = void, class... A>
  R CallStatic(const std::string& method, const A&... args) {
    if (handle_) return handle_->CallStatic<R>(method, args...);
    return android::AndroidJavaClass(className_).CallStatic<R>(method, args...);
  }

 private:
  const char* className_;
  std::unique_ptr<android::AndroidJavaClass> handle_;
};

// Calls `apply(true/false)` now when the Analytics consent is answered, else each time it
// becomes Granted or Denied. Shared by the analytics and crash-report adapters.
class AnalyticsConsentFollower {
 public:
  ~AnalyticsConsentFollower() { Stop(); }
  void Start(std::function<void(bool)> apply);
  void Stop();

 private:
  std::weak_ptr<Privacy::IConsentService> consent_;
  base::Subscription subscription_{};
};

// Held by shared pointer (as Core and a hand-made instance both hold it), so that its listener
// can hold it weakly.
class AndroidFirebaseService : public CoreService,
                               public virtual IFirebaseService,
                               public std::enable_shared_from_this<AndroidFirebaseService> {
 public:
  static constexpr const char* kClassName = "com.ostrevan.sdk.firebase.core.Analytics";

  void LogEvent(const std::string& eventName) override;
  void LogEvent(const std::string& eventName, const EventParameters& parameters) override;
  void LogEventOnce(const std::string& eventName) override;
  void SetConsent(bool hasConsent) override;
  void SetUserId(const std::string& userID) override;
  void SetUserPropertyString(const std::string& name, const std::string& value) override;
  std::string AppInstanceId() const override;
  void SetAppInstanceId(std::string appInstanceId) override;

 protected:
  void InitializeService() override;
  void DeinitializeService() override;

 private:
  NativeClass analytics_{kClassName};
  AnalyticsConsentFollower consent_;
  mutable std::mutex mutex_;
  std::string appInstanceId_;
};

// The analytics wrapper's listener. It is bound to the service that registered it (on the
// main thread, as that service starts) and holds it weakly, so that the answer, which comes
// on the plugin's thread, reaches that very instance (whether Core made it or not) without
// touching Core while the main thread may be stopping it; an answer that finds the service
// gone is dropped.
class AndroidFirebaseNativeProxy : public android::AndroidJavaProxy {
 public:
  static constexpr const char* kInterfaceName = "com.ostrevan.sdk.firebase.core.VessenProxyListener";
  explicit AndroidFirebaseNativeProxy(std::weak_ptr<AndroidFirebaseService> service);
  void AppInstanceIdReceived(const std::string& appInstanceId);

 private:
  std::weak_ptr<AndroidFirebaseService> service_;
};

class AndroidFirebaseRemoteConfigService : public CoreService,
                                           public virtual IFirebaseRemoteConfigService,
                                           public std::enable_shared_from_this<AndroidFirebaseRemoteConfigService> {
 public:
  static constexpr const char* kClassName = "com.pellago.firebase.remoteconfig.FirebaseRemoteConfigWrapper";
  static constexpr std::int64_t MinimumFetchInterval = 3600;

  bool IsRemoteConfigInitialized() const override { return isRemoteConfigInitialized_.load(); }
  bool IsRemoteConfigLoaded() const override;
  std::map<std::string, std::string> RemoteConfig() const override;
  void FetchRemoteConfig() override;

  // The native callbacks (the plugin's thread).
  void OnInitializeSucceeded();
  void OnFetchSucceeded();
  void OnFetchFailed();

 protected:
  void InitializeService() override;
  void DeinitializeService() override;

 private:
  std::atomic<bool> isRemoteConfigInitialized_{false};
  // Guards the wrapper handle and the values. A native callback takes its own reference to
  // the handle, so a stop on the main thread never releases it under the callback's feet.
  mutable std::mutex mutex_;
  std::shared_ptr<android::AndroidJavaObject> wrapper_;
  std::map<std::string, std::string> remoteConfig_;
};

// The remote-configuration wrapper's listener. It points back to the service that registered
// it and holds it weakly, so a callback on the plugin's thread keeps that service alive while
// it runs and drops the answer once the service is gone.
class AndroidFirebaseRemoteConfigNativeProxy : public android::AndroidJavaProxy {
 public:
  static constexpr const char* kInterfaceName = "com.pellago.firebase.remoteconfig.vessenproxy.VessenProxyListener";
  explicit AndroidFirebaseRemoteConfigNativeProxy(std::weak_ptr<AndroidFirebaseRemoteConfigService> service);

 private:
  std::weak_ptr<AndroidFirebaseRemoteConfigService> service_;
};

class AndroidFirebaseCrashlyticsService : public CoreService, public virtual IFirebaseCrashlyticsService {
 public:
  static constexpr const char* kClassName = "com.ostrevan.sdk.firebase.FCrashlytics";

  using IFirebaseCrashlyticsService::SetCustomKey;
  void SetCustomKey(const std::string& key, const std::string& value) override;
  void SetCustomKey(const std::string& key, std::int32_t value) override;
  void SetCustomKey(const std::string& key, float value) override;
  void SetCustomKey(const std::string& key, bool value) override;
  void LogMessage(const std::string& message) override;
  void SetUserId(const std::string& identifier) override;
  void LogException(const std::exception& exception) override;
  void SetCrashlyticsCollectionEnabled(bool enabled) override;

 protected:
  void InitializeService() override;
  void DeinitializeService() override;

 private:
  NativeClass crashlytics_{kClassName};
  AnalyticsConsentFollower consent_;
};

}  // namespace Pellago::Firebase
