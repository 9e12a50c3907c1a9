/*
 * Runs the platform tests after registering the platform types, which happens before the first
 * test.
 */
#include <gtest/gtest.h>

#include "platform/register_types.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  platform::RegisterPlatformTypes();
  return RUN_ALL_TESTS();
}
