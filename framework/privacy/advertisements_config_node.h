// AdvertisementsConfigNode, in a header named after it; advertisements_service.h tells how it fits with the rest.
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

// Stand-in values for where no device is present.
class AdvertisementsConfigNode : public ConfigNode {
 public:
  static constexpr const char* ConfigKey = "ads";
  static constexpr const char* DefaultAssetName = "Advertisements Config Node";
  AdvertisementsConfigNode();
  std::string Key() const override { return ConfigKey; }

  AdvertisingIdentifierStatus editorAdvertisementIdentifierStatus;
};

}  // namespace Pellago::Privacy
