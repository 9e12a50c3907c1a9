/*
 * Registers the framework types before any test runs, then returns GoogleTest's result.
 */
#include <gtest/gtest.h>

#include "framework/register_types.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  Pellago::RegisterFrameworkTypes();
  return RUN_ALL_TESTS();
}
