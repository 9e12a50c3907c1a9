// AdvertisingIdentifierStatusProvider, in a header named after it; advertisements_service.h tells how it fits with the rest.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "base/task.h"
#include "framework/core/config/config_node.h"
#include "framework/core/services/core_service.h"
#include "framework/privacy/advertising_identifier_status.h"
#include "platform/android/android_java.h"

namespace Pellago::Privacy {

using AdvertisingIdentifierStatusPtr = std::shared_ptr<IAdvertisingIdentifierStatus>;

class AdvertisingIdentifierStatusProvider {
 public:
  virtual ~AdvertisingIdentifierStatusProvider() = default;
  base::Task<AdvertisingIdentifierStatusPtr> GetAdvertisingIdentifierStatus();
  // The platform's answer (any thread).
  void OnAdvertisingIdentifierStatusReceived(AdvertisingIdentifierStatusPtr status);
  bool IsGettingAdvertisingIdentifierStatus() const;

 protected:
  virtual void RequestAdvertisingIdentifierStatus() = 0;

 private:
  mutable std::mutex mutex_;
  bool isGettingAdvertisingIdentifierStatus = false;
  std::optional<base::TaskCompletionSource<AdvertisingIdentifierStatusPtr>> taskCompletionSource;
};

}  // namespace Pellago::Privacy
