// IStateService, in a header named after it; identifying_services.h tells how it fits with the rest.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>

#include "base/type_registry.h"
#include "framework/core/services/core_service.h"
#include "framework/core/services/service_declarations.h"

namespace Pellago {
namespace States {

// The application's state machine of screens.
class IStateService : public virtual ICoreService {
 public:
  // Enters the first state once the framework has started.
  virtual void StartUp() = 0;
  // Leaves every state; `done` is called when that has finished.
  virtual void ShutDown(std::function<void()> done) = 0;
  // A back-button request.
  virtual void RequestBack() = 0;
};

}  // namespace States
}  // namespace Pellago
