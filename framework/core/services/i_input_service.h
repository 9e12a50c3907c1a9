// IInputService, in a header named after it; input_service.h tells how it fits with the rest.
#pragma once

#include <string_view>

#include "framework/core/services/core_service.h"
#include "platform/engine/ref.h"

namespace engine {
class EventSystem;
}

namespace Pellago::Input {

// The input service's identifying interface (see kIdentifyingServices).
class IInputService : public virtual ICoreService {
 public:
  // The event system pointer input goes through; null while the service is not running.
  virtual engine::EventSystem* EventSystem() const = 0;
};

}  // namespace Pellago::Input
