// IAdvertisementsService, in a header named after it; advertisements_service.h tells how it fits with the rest.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "base/task.h"
#include "framework/core/config/config_node.h"
#include "framework/core/services/core_service.h"
#include "framework/privacy/advertising_identifier_status_provider.h"
#include "platform/android/android_java.h"

namespace Pellago::Privacy {

class IAdvertisementsService : public virtual ICoreService {
 public:
  virtual base::Task<AdvertisingIdentifierStatusPtr> GetAdvertisingIdentifierStatusAsync() = 0;
};

}  // namespace Pellago::Privacy
