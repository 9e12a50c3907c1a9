// AndroidAdvertisingIdService, in a header named after it; advertising_id_service.h tells how it fits with the rest.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "base/event.h"
#include "base/task.h"
#include "framework/core/config/config_node.h"
#include "framework/core/services/core_service.h"
#include "framework/privacy/advertising_id_service.h"
#include "framework/privacy/consent_types.h"
#include "platform/android/android_java.h"

namespace Pellago::Privacy {

class AndroidAdvertisingIdService : public AdvertisingIdService {
 public:
  static constexpr const char* kPluginClassName = "com.pellago.gaid.GoogleAdvertisingId";

 protected:
  void FetchAdvertisingIdInfo() override;
  std::string ServiceName() const override { return "AndroidAdvertisingIdService"; }
};

// The listener the plugin calls back: "AdvertisingIdInfoReceived"(isLimitAdTrackingEnabled,
// id, errorMessage). It hands the answer to the running AndroidAdvertisingIdService.
//
// The service is looked up through Core when the listener is made, on the main thread (the
// fetch starts there), and held weakly: the answer comes on the plugin's thread, where Core,
// which the main thread may be stopping meanwhile, must not be touched. An answer that
// finds the service gone is dropped.
class AndroidAdvertisingIdNativeProxy : public android::AndroidJavaProxy {
 public:
  static constexpr const char* kInterfaceName = "com.pellago.gaid.vessenproxy.VessenProxyListener";
  AndroidAdvertisingIdNativeProxy();
  void AdvertisingIdInfoReceived(bool isLimitAdTrackingEnabled, const std::string& id, const std::string& errorMessage);

 private:
  std::weak_ptr<AndroidAdvertisingIdService> service_;
};

}  // namespace Pellago::Privacy
