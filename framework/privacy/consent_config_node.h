// ConsentConfigNode, in a header named after it; consent_service.h tells how it fits with the rest.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/event.h"
#include "base/task.h"
#include "framework/core/config/config_node.h"
#include "framework/core/services/core_service.h"
#include "framework/privacy/consent_type_view_configuration.h"
#include "framework/privacy/consent_types.h"

namespace base {
class ClassInfo;
}

namespace Pellago::Privacy {

class IAdvertisingIdService;

class ConsentConfigNode : public ConfigNode {
 public:
  static constexpr const char* ConfigKey = "consent";
  std::string Key() const override { return ConfigKey; }

  std::vector<ConsentTypeViewConfiguration> consentTypeViewConfigurations;
  std::string consentManagementViewTypeName;
  std::string consentStatusDataTypeName;
};

}  // namespace Pellago::Privacy
