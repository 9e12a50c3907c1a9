// IFirebaseService, in a header named after it; firebase_services.h tells how it fits with the rest.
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

}  // namespace Pellago::Firebase
