/*
 * Registers the SDK's types before GoogleTest runs the tests.
 */
#include <gtest/gtest.h>

#include "sdk/register_types.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  RegisterSdkTypes();
  return RUN_ALL_TESTS();
}
