// AndroidFirebaseRemoteConfigService, in a header named after it; firebase_services.h tells how it fits with the rest.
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
#include "framework/adapters/i_firebase_remote_config_service.h"
#include "framework/core/services/core_service.h"
#include "platform/android/android_java.h"

namespace Pellago::Privacy {
class IConsentService;
}

namespace Pellago::Firebase {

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

}  // namespace Pellago::Firebase
