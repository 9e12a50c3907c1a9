#include <gtest/gtest.h>

#include "base/register_types.h"
#include "game/customization/register_types.h"
#include "game/presentation/register_types.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  base::RegisterBaseTypes();
  RegisterCustomizationTypes();
  RegisterPresentationTypes();
  return RUN_ALL_TESTS();
}
