// AdvertisingIdConfigNode, in a header named after it; advertising_id_service.h tells how it fits with the rest.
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

// Stand-in values for where no device is present; nothing on the device reads them.
class AdvertisingIdConfigNode : public ConfigNode {
 public:
  static constexpr const char* ConfigKey = "advertising_id";
  static constexpr const char* DefaultAssetName = "Advertising ID Config Node";
  AdvertisingIdConfigNode();
  std::string Key() const override { return ConfigKey; }

  bool maskAdvertisingIdConsentValueWhenNotRequired = true;
  ConsentStatus editorAdvertisingIdConsentStatus = ConsentStatus::Granted;
  std::string editorAdvertisingId;  // a fresh GUID
};

}  // namespace Pellago::Privacy
