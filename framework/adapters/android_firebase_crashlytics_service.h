// AndroidFirebaseCrashlyticsService, in a header named after it; firebase_services.h tells how it fits with the rest.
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
#include "framework/adapters/i_firebase_crashlytics_service.h"
#include "framework/adapters/native_class.h"
#include "framework/core/services/core_service.h"
#include "platform/android/android_java.h"

namespace Pellago::Privacy {
class IConsentService;
}

namespace Pellago::Firebase {

// Forwards crash-report calls to the static methods of one Java class and lets the Analytics
// consent switch collection on or off. InitializeService has to run first, because it binds the
// class that the other methods call through.
class AndroidFirebaseCrashlyticsService : public CoreService, public virtual IFirebaseCrashlyticsService {
 public:
  static constexpr const char* kClassName = "com.ostrevan.sdk.firebase.FCrashlytics";

  using IFirebaseCrashlyticsService::SetCustomKey;
  // The using-declaration above keeps the interface's other SetCustomKey overloads callable; these
  // overrides would otherwise hide them.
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
  // Declared after crashlytics_, so it is destroyed first: its destructor drops the consent
  // subscription, whose callback uses crashlytics_, while that member still exists.
  AnalyticsConsentFollower consent_;
};

}  // namespace Pellago::Firebase
