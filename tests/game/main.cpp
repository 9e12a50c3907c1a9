#include <gtest/gtest.h>

#include "base/register_types.h"
#include "framework/adapters/register_types.h"
#include "framework/core/json/register_types.h"
#include "framework/core/register_types.h"
#include "framework/logging/register_types.h"
#include "framework/privacy/register_types.h"
#include "game/customization/register_types.h"
#include "game/presentation/register_types.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  base::RegisterBaseTypes();
  // The state-machine actions run over the framework and the SDK.
  Pellago::FilteredLogger::RegisterLoggingTypes();
  Pellago::RegisterCoreTypes();
  Pellago::RegisterJsonTypes();
  Pellago::Privacy::RegisterPrivacyTypes();
  Pellago::Firebase::RegisterAdapterTypes();
  RegisterCustomizationTypes();
  RegisterPresentationTypes();
  return RUN_ALL_TESTS();
}
