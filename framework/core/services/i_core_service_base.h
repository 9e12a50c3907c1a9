// ICoreServiceBase, in a header named after it; core_service.h tells how it fits with the rest.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "base/event.h"

namespace Pellago {

class ICoreServiceBase {
 public:
  virtual ~ICoreServiceBase() = default;
  virtual bool IsInitialized() const = 0;
  virtual void Initialize() = 0;
  virtual void Deinitialize() = 0;
};

}  // namespace Pellago
