// AdvertisementsService: the older, simpler query of the advertising identifier
// (identifier and error only). Nothing else in the application calls it; it is created and
// started like every service.
//
// At construction it creates the first class registered as deriving from
// AdvertisingIdentifierStatusProvider (AndroidAdvertisingIdentifierStatusProvider here).
// The provider shares one pending request between concurrent callers; on Android it asks
// the plugin com.pellago.advertisements.NativeAdvertisements ("getInstance",
// "setVessenProxyListener", "determineAdvertisingInfo"), which answers through
// "onAdvertisingIdentifierStatusReceived" on a thread of its own.
//
// Threads: queries start on the main thread; the answer completes the request on the
// plugin's thread (main-thread awaiters resume on the main thread).
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "base/task.h"
#include "framework/core/config/config_node.h"
#include "framework/core/services/core_service.h"
#include "platform/android/android_java.h"
#include "framework/privacy/advertising_identifier_status.h"
#include "framework/privacy/advertising_identifier_status_provider.h"
#include "framework/privacy/android_advertising_identifier_status_provider.h"
#include "framework/privacy/i_advertisements_service.h"
#include "framework/privacy/advertisements_config_node.h"

namespace Pellago::Privacy {

class AdvertisementsService : public CoreService, public virtual IAdvertisementsService {
 public:
  AdvertisementsService();
  base::Task<AdvertisingIdentifierStatusPtr> GetAdvertisingIdentifierStatusAsync() override;

 protected:
  void InitializeService() override {}
  void DeinitializeService() override {}

 private:
  std::shared_ptr<AdvertisingIdentifierStatusProvider> advertisingIdentifierStatusProvider;
};

}  // namespace Pellago::Privacy
