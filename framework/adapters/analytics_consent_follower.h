// AnalyticsConsentFollower, in a header named after it; firebase_services.h tells how it fits with the rest.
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

}  // namespace Pellago::Firebase
