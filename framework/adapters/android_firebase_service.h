// AndroidFirebaseService, in a header named after it; firebase_services.h tells how it fits with the rest.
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
#include "framework/adapters/analytics_consent_follower.h"
#include "framework/adapters/i_firebase_service.h"
#include "framework/adapters/native_class.h"
#include "framework/core/services/core_service.h"
#include "platform/android/android_java.h"

namespace Pellago::Privacy {
class IConsentService;
}

namespace Pellago::Firebase {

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

}  // namespace Pellago::Firebase
