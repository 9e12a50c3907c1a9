/*
 * Registers the game's types before any test can use them.
 */
#include <gtest/gtest.h>

#include "game/register_types.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  RegisterGameTypes();
  return RUN_ALL_TESTS();
}
