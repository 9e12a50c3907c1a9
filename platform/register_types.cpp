/*
 * Runs four packages' registration functions in sequence and keeps no state or guard itself, so
 * repeat calls reach each of them again.
 */
#include "platform/register_types.h"

#include "base/register_types.h"
#include "platform/engine/register_types.h"
#include "platform/fsm/register_types.h"
#include "platform/tween/ease.h"

namespace platform {

void RegisterPlatformTypes() {
  base::RegisterBaseTypes();
  engine::RegisterEngineTypes();
  fsm::RegisterFsmTypes();
  tween::RegisterTweenTypes();
}

}  // namespace platform
