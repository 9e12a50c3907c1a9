#include <gtest/gtest.h>

#include "base/register_types.h"
#include "framework/adapters/register_types.h"
#include "framework/assets/register_types.h"
#include "framework/core/json/register_types.h"
#include "framework/core/register_types.h"
#include "framework/crosspromo/register_types.h"
#include "framework/crosspromo/tavik/register_types.h"
#include "framework/logging/register_types.h"
#include "framework/privacy/register_types.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  base::RegisterBaseTypes();
  Pellago::FilteredLogger::RegisterLoggingTypes();
  Pellago::RegisterCoreTypes();
  Pellago::RegisterJsonTypes();
  Pellago::Privacy::RegisterPrivacyTypes();
  Pellago::Assets::RegisterAssetsTypes();
  Pellago::Firebase::RegisterAdapterTypes();
  Pellago::CrossPromo::RegisterCrossPromoTypes();
  Pellago::CrossPromo::Tavik::RegisterTavikTypes();
  return RUN_ALL_TESTS();
}
