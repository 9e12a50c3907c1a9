#include <gtest/gtest.h>

#include "framework/crosspromo/tavik/register_types.h"
#include "framework/register_types.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  Pellago::RegisterFrameworkTypes();
  // The queue-server client is registered on its own: it is not part of every framework.
  Pellago::CrossPromo::Tavik::RegisterTavikTypes();
  return RUN_ALL_TESTS();
}
