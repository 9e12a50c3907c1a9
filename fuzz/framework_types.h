// The type registrations every target of the framework's readers needs: the base layer's,
// the logger's (before the first log line), the core's and the JSON layer's. Targets call it
// once from LLVMFuzzerInitialize, then register what their reader adds.
#pragma once

#include "base/register_types.h"
#include "framework/core/json/register_types.h"
#include "framework/core/register_types.h"
#include "framework/logging/register_types.h"

namespace fuzz {

inline void RegisterFrameworkCoreTypes() {
  base::RegisterBaseTypes();
  Pellago::FilteredLogger::RegisterLoggingTypes();
  Pellago::RegisterCoreTypes();
  Pellago::RegisterJsonTypes();
}

}  // namespace fuzz
