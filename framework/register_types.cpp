/*
 * Runs the registration functions of the device layer and the framework modules one after another,
 * keeping no state of its own. An exception from one call leaves the later ones unrun, so the
 * registry would be only partly filled.
 */
#include "framework/register_types.h"

#include "framework/adapters/register_types.h"
#include "framework/assets/register_types.h"
#include "framework/core/json/register_types.h"
#include "framework/core/register_types.h"
#include "framework/crosspromo/register_types.h"
#include "framework/logging/register_types.h"
#include "framework/privacy/register_types.h"
#include "platform/register_types.h"

namespace Pellago {

void RegisterFrameworkTypes() {
  platform::RegisterPlatformTypes();
  FilteredLogger::RegisterLoggingTypes();
  RegisterCoreTypes();
  RegisterJsonTypes();
  Privacy::RegisterPrivacyTypes();
  Assets::RegisterAssetsTypes();
  Firebase::RegisterAdapterTypes();
  CrossPromo::RegisterCrossPromoTypes();
}

}  // namespace Pellago
