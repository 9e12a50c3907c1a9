/*
 * Checks how a mesh keeps its blend shapes, triangles and texture coordinates in step with its
 * vertices, and how shape weights bend those vertices. The mesh tests start from one body with two
 * vertices, whose shapes stand at index 0 (strong) and 1 (fat), the order in which Deform takes
 * its weights. Vertices have to be set first, because later lists are checked against their number
 * and a changed number drops them. Content versions are compared to show that a change or a copy
 * can be noticed. A last test covers textures that a material holds by property name.
 */
#include "platform/engine/graphics/mesh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "platform/engine/graphics/material.h"
#include "platform/engine/graphics/texture_2d.h"

namespace engine {
namespace {

// Two vertices; "strong" moves the first up by one unit at weight 100, "fat" has two frames
// (50 and 100) that push the second out along x by 1, then by 3.
Mesh Body() {
  // The vertices go in before the frames, since a frame is refused unless it has one delta per
  // vertex.
  Mesh mesh("Torso");
  mesh.SetVertices({{0, 0, 0}, {1, 0, 0}});
  const std::vector<Vector3> strong{{0, 1, 0}, {0, 0, 0}};
  const std::vector<Vector3> fatHalf{{0, 0, 0}, {1, 0, 0}};
  const std::vector<Vector3> fatFull{{0, 0, 0}, {3, 0, 0}};
  mesh.AddBlendShapeFrame("strong", 100, strong);
  mesh.AddBlendShapeFrame("fat", 50, fatHalf);
  // Naming the last shape again adds a second frame to it instead of a third shape.
  mesh.AddBlendShapeFrame("fat", 100, fatFull);
  return mesh;
}

TEST(MeshTest, BlendShapesAreCountedNamedAndIndexedInTheOrderTheyWereAdded) {
  Mesh mesh = Body();
  ASSERT_EQ(mesh.blendShapeCount(), 2);
  EXPECT_EQ(mesh.GetBlendShapeName(0), "strong");
  EXPECT_EQ(mesh.GetBlendShapeName(1), "fat");
  EXPECT_EQ(mesh.GetBlendShapeIndex("fat"), 1);
  EXPECT_EQ(mesh.GetBlendShapeIndex("thin"), -1);
  EXPECT_EQ(mesh.GetBlendShapeFrameCount(1), 2);
  EXPECT_EQ(mesh.GetBlendShapeFrameWeight(1, 0), 50);
  // Deltas come back as they were given, measured from the undeformed vertex and not from the
  // frame before: 3, not 3 - 1.
  EXPECT_EQ(mesh.GetBlendShapeFrameVertices(1, 1)[1], (Vector3{3, 0, 0}));
  EXPECT_THROW(mesh.GetBlendShapeName(2), std::out_of_range);
  // "strong" has a single frame, so frame index 1 is already past its end.
  EXPECT_THROW(mesh.GetBlendShapeFrameWeight(0, 1), std::out_of_range);
  EXPECT_THROW(mesh.GetBlendShapeFrameVertices(-1, 0), std::out_of_range);
}

TEST(MeshTest, MalformedFramesAreRefused) {
  Mesh mesh = Body();
  const std::vector<Vector3> two{{0, 0, 0}, {0, 0, 0}};
  const std::vector<Vector3> one{{0, 0, 0}};
  EXPECT_THROW(mesh.AddBlendShapeFrame("thin", 100, one), std::invalid_argument);      // one delta per vertex
  EXPECT_THROW(mesh.AddBlendShapeFrame("thin", 0, two), std::invalid_argument);        // weight above zero
  EXPECT_THROW(mesh.AddBlendShapeFrame("fat", 80, two), std::invalid_argument);        // increasing weights
  // The weight 200 would be a valid increase over 100, so the refusal comes from "fat" having been
  // added since: frames can join just the newest shape.
  EXPECT_THROW(mesh.AddBlendShapeFrame("strong", 200, two), std::invalid_argument);    // not the last shape
  // Refused calls leave nothing behind, not even an empty shape called "thin".
  EXPECT_EQ(mesh.blendShapeCount(), 2);
  EXPECT_EQ(mesh.GetBlendShapeFrameCount(1), 2);
}

TEST(MeshTest, DeformScalesAndInterpolatesFrames) {
  Mesh mesh = Body();
  struct Case {
    float strong, fat;
    Vector3 first, second;
  };
  // Below the first frame a shape grows from zero: "fat" at 25 adds 25 / 50 of 1. Beyond the last
  // frame the slope goes on: from 100 to 150 it adds another 3 - 1 = 2. In the last row both
  // shapes apply at once.
  const Case cases[] = {
      {0, 0, {0, 0, 0}, {1, 0, 0}},
      {100, 0, {0, 1, 0}, {1, 0, 0}},
      {50, 0, {0, 0.5f, 0}, {1, 0, 0}},
      {0, 25, {0, 0, 0}, {1.5f, 0, 0}},   // half of the first frame
      {0, 75, {0, 0, 0}, {3, 0, 0}},      // halfway between the frames: 1 + (1 + 3) / 2
      {0, 150, {0, 0, 0}, {6, 0, 0}},     // the last segment extended: 1 + 3 + 2
      {100, 100, {0, 1, 0}, {4, 0, 0}},
  };
  for (const Case& c : cases) {
    // Weights go by shape index, so strong comes before fat.
    const float weights[] = {c.strong, c.fat};
    std::vector<Vector3> out = mesh.Deform(weights);
    ASSERT_EQ(out.size(), 2u);
    for (int v = 0; v < 2; ++v) {
      Vector3 expected = v == 0 ? c.first : c.second;
      EXPECT_NEAR(out[v].x, expected.x, 1e-5) << c.strong << "/" << c.fat << " vertex " << v;
      EXPECT_NEAR(out[v].y, expected.y, 1e-5) << c.strong << "/" << c.fat << " vertex " << v;
    }
  }
  // Fewer weights than shapes: the rest count as 0.
  const float onlyStrong[] = {100};
  // The second vertex is moved by "fat" alone, so x staying at 1 shows that the missing weight had
  // no effect.
  EXPECT_EQ(mesh.Deform(onlyStrong)[1], (Vector3{1, 0, 0}));
}

TEST(MeshTest, ANewVertexCountDropsShapesAndTrianglesThatNoLongerFit) {
  Mesh mesh = Body();
  mesh.SetTriangles({0, 1, 0});
  mesh.SetVertices({{5, 5, 5}, {6, 6, 6}});  // same count: positions only
  EXPECT_EQ(mesh.blendShapeCount(), 2);
  EXPECT_EQ(mesh.triangles().size(), 3u);
  // With one vertex left, index 1 of the triangle would point past the end, and the frames would
  // have a delta too many.
  mesh.SetVertices({{0, 0, 0}});
  EXPECT_EQ(mesh.blendShapeCount(), 0);
  EXPECT_TRUE(mesh.triangles().empty());
  // Two separate rules: an index must name an existing vertex (here just 0), and the number of
  // indices must be a multiple of three.
  EXPECT_THROW(mesh.SetTriangles({0, 0, 1}), std::invalid_argument);
  EXPECT_THROW(mesh.SetTriangles({0, 0}), std::invalid_argument);
}

TEST(MeshTest, TextureCoordinatesAreOnePerVertexOrNone) {
  Mesh mesh = Body();
  mesh.SetUVs({{0, 0}, {1, 1}});
  ASSERT_EQ(mesh.uv().size(), 2u);
  EXPECT_EQ(mesh.uv()[1], (Vector2{1, 1}));
  EXPECT_THROW(mesh.SetUVs({{0, 0}}), std::invalid_argument);
  EXPECT_EQ(mesh.uv().size(), 2u) << "a refused list changes nothing";
  mesh.SetVertices({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}});
  EXPECT_TRUE(mesh.uv().empty()) << "a new vertex count drops coordinates that no longer fit";
  // An empty list is accepted whatever the vertex count, and means no coordinates.
  mesh.SetUVs({});
  EXPECT_TRUE(mesh.uv().empty());
}

TEST(MeshTest, EveryChangeAndEveryCopyGetsANewContentVersion) {
  Mesh mesh = Body();
  std::vector<std::uint64_t> seen{mesh.contentVersion()};
  // Compares with all versions seen so far, not just the latest, so falling back to an earlier
  // value fails too. The new version is then remembered for the next call.
  const auto changed = [&](const char* what) {
    EXPECT_EQ(std::count(seen.begin(), seen.end(), mesh.contentVersion()), 0) << what;
    seen.push_back(mesh.contentVersion());
  };
  mesh.SetVertices({{5, 5, 5}, {6, 6, 6}});
  changed("positions");
  mesh.SetUVs({{0, 0}, {1, 0}});
  changed("texture coordinates");
  mesh.SetTriangles({0, 1, 0});
  changed("triangles");
  mesh.AddBlendShapeFrame("thin", 100, std::vector<Vector3>{{0, 0, 0}, {0, 0, 0}});
  changed("a shape frame");
  mesh.ClearBlendShapes();
  changed("clearing the shapes");
  // The copy takes the contents along but gets a version of its own.
  const Mesh copy = mesh;
  EXPECT_NE(copy.contentVersion(), mesh.contentVersion()) << "a copy is another mesh";
  EXPECT_EQ(copy.uv().size(), 2u);
}

TEST(MeshTest, DeformIntoABufferGivesWhatDeformReturns) {
  const Mesh mesh = Body();
  const float weights[] = {50, 75};
  // Three entries for two vertices, filled with nines: the comparison holds only if the buffer is
  // cut to size and the old values are overwritten instead of added to.
  std::vector<Vector3> into{{9, 9, 9}, {9, 9, 9}, {9, 9, 9}};
  mesh.Deform(weights, into);
  EXPECT_EQ(into, mesh.Deform(weights));
}

TEST(MaterialTest, TexturesByPropertyNameAreShared) {
  Material material("Skin");
  EXPECT_EQ(material.mainTexture(), nullptr);
  auto texture = std::make_shared<Texture2D>(2, 2);
  material.SetMainTexture(texture);
  EXPECT_EQ(material.GetTexture("_MainTex"), texture);
  EXPECT_FALSE(material.HasTexture("_BumpMap"));
  // Setting null clears the entry, so HasTexture turns false instead of reporting a null texture.
  material.SetMainTexture(nullptr);
  EXPECT_FALSE(material.HasTexture(Material::kMainTexture));
}

}  // namespace
}  // namespace engine
