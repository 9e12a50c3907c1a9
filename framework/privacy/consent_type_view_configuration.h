// ConsentTypeViewConfiguration, in a header named after it; consent_service.h tells how it fits with the rest.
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
#include "framework/privacy/consent_types.h"

namespace base {
class ClassInfo;
}

namespace Pellago::Privacy {

class IAdvertisingIdService;

// One entry of the "consent" node: which view asks for which types, and whether the
// service asks for them by itself when it starts.
struct ConsentTypeViewConfiguration {
  ConsentType consentType = ConsentType::None;
  std::string consentViewTypeName;
  bool askForConsentAutomatically = false;
};

}  // namespace Pellago::Privacy
