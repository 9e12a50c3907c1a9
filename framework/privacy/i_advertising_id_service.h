// AdvertisingIdInfo, in a header named after it; advertising_id_service.h tells how it fits with the rest.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "base/event.h"
#include "base/task.h"
#include "framework/core/config/config_node.h"
#include "framework/core/services/core_service.h"
#include "framework/privacy/consent_types.h"
#include "platform/android/android_java.h"

namespace Pellago::Privacy {

class AdvertisingIdInfo {
 public:
  bool IsSupported = false;
  std::string Id;
  Privacy::ConsentStatus ConsentStatus = Privacy::ConsentStatus::Unknown;
  std::string ErrorMessage;
};

// How an advertising identifier reads in a log line: whether there is one and how long it
// is, never the identifier itself. The identifier follows the user across apps, and log
// lines end up in crash reports, consoles and session reports that others read.
std::string LoggedAdvertisingId(const std::string& id);

class IAdvertisingIdService : public virtual ICoreService {
 public:
  // A fresh query of the platform (shared with a query already under way).
  virtual base::Task<std::shared_ptr<AdvertisingIdInfo>> GetAdvertisingIdInfoAsync() = 0;
  // The status of the last answer, Unknown before the first.
  virtual ConsentStatus GetCachedConsentStatus() = 0;

  base::Event<ConsentStatus> ConsentStatusChanged;
};

}  // namespace Pellago::Privacy
