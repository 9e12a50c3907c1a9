/*
 * Registers the base types once, before GoogleTest runs any test.
 */
#include <gtest/gtest.h>

#include "base/register_types.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  base::RegisterBaseTypes();
  return RUN_ALL_TESTS();
}
