// AndroidAdvertisingIdentifierStatusProvider, in a header named after it; advertisements_service.h tells how it fits with the rest.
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

class AndroidAdvertisingIdentifierStatusProvider : public AdvertisingIdentifierStatusProvider,
                                                   public std::enable_shared_from_this<AndroidAdvertisingIdentifierStatusProvider> {
 public:
  static constexpr const char* kPluginClassName = "com.pellago.advertisements.NativeAdvertisements";

 protected:
  void RequestAdvertisingIdentifierStatus() override;
};

// The listener the plugin calls: "onAdvertisingIdentifierStatusReceived"(adId,
// errorMessage, isLimitTrackingEnabled); the flag is not used.
class AndroidAdvertisingIdentifierNativeProxy : public android::AndroidJavaProxy {
 public:
  static constexpr const char* kInterfaceName = "com.pellago.advertisements.vessenproxy.VessenProxyListener";
  explicit AndroidAdvertisingIdentifierNativeProxy(std::weak_ptr<AdvertisingIdentifierStatusProvider> provider);

 private:
  std::weak_ptr<AdvertisingIdentifierStatusProvider> provider_;
};

}  // namespace Pellago::Privacy
