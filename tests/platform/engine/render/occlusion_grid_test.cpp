// The occlusion grid on its own: boxes in front of an eye at the origin looking along +z.
#include "platform/engine/render/occlusion_grid.h"

#include <gtest/gtest.h>

#include <limits>

#include "platform/engine/graphics/world_matrix.h"

namespace engine::render {
namespace {

// A box of half size `half` centred at `at`, seen by a 90° square perspective view with its
// near plane at 0.1 and far plane at 100 (the view spans x, y in [-z, z] at depth z).
struct Box {
  Vector3 at, half;
};

Matrix4x4 ToClip(Vector3 at) {
  return PerspectiveMatrix(90, 1, 0.1f, 100) * ViewMatrix(Vector3::zero(), Quaternion::identity()) *
         Matrix4x4::Translate(at);
}

bool Add(OcclusionGrid& grid, Box box) { return grid.AddOccluder(ToClip(box.at), Vector3::zero(), box.half); }
bool Hides(const OcclusionGrid& grid, Box box) { return grid.Hides(ToClip(box.at), Vector3::zero(), box.half); }

TEST(OcclusionGridTest, ABoxHidesOnlyWhatLiesWhollyBehindIt) {
  OcclusionGrid grid;
  EXPECT_FALSE(Hides(grid, Box{{0, 0, 10}, {0.1f, 0.1f, 0.1f}})) << "nothing hides anything without occluders";
  // A wall 4 wide and high at z 4.9..5.1: it covers x, y in [-2, 2] at depth 5, a view of
  // [-5, 5]: the middle 40 % of the screen.
  ASSERT_TRUE(Add(grid, Box{{0, 0, 5}, {2, 2, 0.1f}}));
  EXPECT_FALSE(grid.empty());
  struct Case {
    const char* what;
    Vector3 at, half;
    bool hidden;
  };
  const Case cases[] = {
      {"right behind its middle", {0, 0, 8}, {0.5f, 0.5f, 0.5f}, true},
      {"far behind, off centre but inside its shadow", {3, -3, 20}, {1, 1, 1}, true},
      {"in front of it", {0, 0, 3}, {0.5f, 0.5f, 0.5f}, false},
      {"touching the wall's back", {0, 0, 5.6f}, {0.5f, 0.5f, 0.5f}, true},
      {"reaching into the wall from the front", {0, 0, 4.5f}, {0.5f, 0.5f, 0.5f}, false},
      {"behind it, one side reaching past its edge", {3.2f, 0, 8}, {0.5f, 0.5f, 0.5f}, false},
      {"behind it, wider than its shadow", {0, 0, 8}, {4, 0.5f, 0.5f}, false},
      {"reaching round it to the eye's side", {0, 0, 5}, {0.5f, 0.5f, 4}, false},
      {"beyond the far plane in part", {0, 0, 99.5f}, {0.5f, 0.5f, 1}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Hides(grid, Box{c.at, c.half}), c.hidden);
  }
  // The wall itself is not behind itself.
  EXPECT_FALSE(Hides(grid, Box{{0, 0, 5}, {2, 2, 0.1f}}));
  grid.Clear();
  EXPECT_TRUE(grid.empty());
  EXPECT_FALSE(Hides(grid, Box{{0, 0, 8}, {0.5f, 0.5f, 0.5f}})) << "cleared";
}

TEST(OcclusionGridTest, BoxesThatReachPastThePlanesOrAreBadDoNotOcclude) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* what;
    Box box;
  };
  const Case cases[] = {
      {"through the near plane", Box{{0, 0, 1}, {2, 2, 1}}},
      {"round the eye", Box{{0, 0, 0}, {3, 3, 3}}},
      {"past the far plane", Box{{0, 0, 99}, {200, 200, 2}}},
      {"placed by a matrix of NaNs", Box{{nan, 0, 5}, {2, 2, 0.1f}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OcclusionGrid grid;
    EXPECT_FALSE(Add(grid, c.box));
    EXPECT_TRUE(grid.empty());
    EXPECT_FALSE(Hides(grid, Box{{0, 0, 50}, {0.5f, 0.5f, 0.5f}}));
  }
  // Seen edge on, a box covers no cell.
  OcclusionGrid grid;
  EXPECT_TRUE(Add(grid, Box{{0, 0, 5}, {2, 0, 0}}));
  EXPECT_TRUE(grid.empty());
}

TEST(OcclusionGridTest, SeveralOccludersHideTogetherWhatNoneHidesAlone) {
  OcclusionGrid grid;
  // Two walls side by side, overlapping a little at x = 0, a metre apart in depth.
  ASSERT_TRUE(Add(grid, Box{{-1.9f, 0, 5}, {2, 2, 0.1f}}));
  const Box across{{0, 0, 10}, {1, 1, 1}};
  EXPECT_FALSE(Hides(grid, across)) << "half of it is still seen";
  ASSERT_TRUE(Add(grid, Box{{1.9f, 0, 6}, {2, 2, 0.1f}}));
  EXPECT_TRUE(Hides(grid, across));
  EXPECT_FALSE(Hides(grid, Box{{0, 0, 5.5f}, {0.2f, 0.2f, 0.2f}})) << "between the two walls' depths";
}

TEST(OcclusionGridTest, AnOrthographicViewHasNoEyeAndHidesNothing) {
  Matrix4x4 orthographic = Matrix4x4::identity();
  orthographic(0, 0) = orthographic(1, 1) = 0.1f;
  orthographic(2, 2) = 0.02f;
  orthographic(2, 3) = -1;
  OcclusionGrid grid;
  EXPECT_FALSE(grid.AddOccluder(orthographic * Matrix4x4::Translate({0, 0, 5}), {}, {5, 5, 0.1f}));
  EXPECT_TRUE(grid.empty());
  // Nor does a perspective wall hide a box that an orthographic view places behind it.
  ASSERT_TRUE(Add(grid, Box{{0, 0, 5}, {2, 2, 0.1f}}));
  EXPECT_FALSE(grid.Hides(orthographic * Matrix4x4::Translate({0, 0, 50}), {}, {1, 1, 1}));
}

}  // namespace
}  // namespace engine::render
