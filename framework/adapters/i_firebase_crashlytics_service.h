// IFirebaseCrashlyticsService, in a header named after it; firebase_services.h tells how it fits with the rest.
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

// Callers hold this interface rather than the Android class, and virtual inheritance keeps a
// single ICoreService base when an implementation also gets it from another parent.
class IFirebaseCrashlyticsService : public virtual ICoreService {
 public:
  virtual void SetCustomKey(const std::string& key, const std::string& value) = 0;
  virtual void SetCustomKey(const std::string& key, std::int32_t value) = 0;
  virtual void SetCustomKey(const std::string& key, float value) = 0;
  virtual void SetCustomKey(const std::string& key, bool value) = 0;
  // Without this overload a literal such as "on" would pick the bool one, since pointer to bool is
  // a built-in conversion and beats building a std::string, so the key would hold true. The
  // pointer must not be null.
  void SetCustomKey(const std::string& key, const char* value) { SetCustomKey(key, std::string(value)); }
  virtual void LogMessage(const std::string& message) = 0;
  virtual void SetUserId(const std::string& identifier) = 0;
  virtual void LogException(const std::exception& exception) = 0;
  virtual void SetCrashlyticsCollectionEnabled(bool enabled) = 0;
};

}  // namespace Pellago::Firebase
