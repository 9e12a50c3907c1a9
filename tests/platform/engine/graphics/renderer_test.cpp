/*
 * Checks how renderers hold blend shape weights, meshes and materials, and what becomes of them
 * when a mesh is swapped or an object is cloned. Weights belong to the renderer and go by shape
 * index, while the mesh itself is shared, so a mesh has to be assigned before a weight can be set.
 * Errors are read back through a log recorder, as a bad index is reported there and does not
 * throw.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/engine/graphics/renderer.h"
#include "platform/engine/graphics/skinned_mesh_renderer.h"
#include "support/engine_test.h"
#include "support/log_recorder.h"

namespace engine {
namespace {

// A single vertex at the origin that each shape lifts by 1 at weight 100, so its baked height is
// the sum of the weights divided by 100.
std::shared_ptr<Mesh> MeshWithShapes(const char* name, int shapes) {
  auto mesh = std::make_shared<Mesh>(name);
  mesh->SetVertices({{0, 0, 0}});
  const std::vector<Vector3> up{{0, 1, 0}};
  for (int i = 0; i < shapes; ++i) mesh->AddBlendShapeFrame("shape" + std::to_string(i), 100, up);
  return mesh;
}

using RendererTest = testing::EngineTest;

TEST_F(RendererTest, WeightsAreKeptPerShapeIndexAndShapeTheBakedMesh) {
  auto* object = GameObject::Create("Torso");
  auto* renderer = object->AddComponent<SkinnedMeshRenderer>();
  renderer->SetSharedMesh(MeshWithShapes("Torso", 2));
  EXPECT_EQ(renderer->GetBlendShapeWeight(0), 0);
  // Set in reverse order, so that a weight stored by order of calls instead of by index would be
  // found out.
  renderer->SetBlendShapeWeight(1, 40);
  renderer->SetBlendShapeWeight(0, 100);
  EXPECT_EQ(renderer->GetBlendShapeWeight(0), 100);
  EXPECT_EQ(renderer->GetBlendShapeWeight(1), 40);
  // Both shapes move the vertex up: 1 + 0.4.
  EXPECT_NEAR(renderer->BakeMesh()[0].y, 1.4f, 1e-5);
}

TEST_F(RendererTest, ABadShapeIndexIsLoggedAndIgnored) {
  testing::LogRecorder log;
  auto* renderer = GameObject::Create("Hands")->AddComponent<SkinnedMeshRenderer>();
  renderer->SetBlendShapeWeight(0, 10);  // no mesh yet
  renderer->SetSharedMesh(MeshWithShapes("Hands", 1));
  renderer->SetBlendShapeWeight(1, 50);
  renderer->SetBlendShapeWeight(-1, 50);
  EXPECT_EQ(renderer->GetBlendShapeWeight(1), 0);
  // The 10 set before there was a mesh was dropped, not kept for the mesh that came later.
  EXPECT_EQ(renderer->GetBlendShapeWeight(0), 0);
  // Three refused writes and the read of index 1 make four; the read of index 0 is valid and logs
  // nothing.
  EXPECT_EQ(log.OfType(LogType::Error).size(), 4u);
  EXPECT_NE(log.OfType(LogType::Error).front().text.find("'Hands'"), std::string::npos);
  EXPECT_EQ(log.OfType(LogType::Error).front().context, renderer);
}

TEST_F(RendererTest, ASwappedMeshKeepsTheWeightsOfTheShapesItShares) {
  auto* renderer = GameObject::Create("Legs")->AddComponent<SkinnedMeshRenderer>();
  renderer->SetSharedMesh(MeshWithShapes("Legs", 3));
  renderer->SetBlendShapeWeight(0, 70);
  renderer->SetBlendShapeWeight(2, 30);
  renderer->SetSharedMesh(MeshWithShapes("Shorts", 2));
  EXPECT_EQ(renderer->GetBlendShapeWeight(0), 70);
  EXPECT_EQ(renderer->GetBlendShapeWeight(1), 0);
  renderer->SetSharedMesh(MeshWithShapes("Trousers", 3));
  // The swap to two shapes discarded the 30 at index 2, and a third shape coming back starts from
  // 0.
  EXPECT_EQ(renderer->GetBlendShapeWeight(2), 0);  // dropped with the smaller mesh
}

TEST_F(RendererTest, ClonesCarryMeshesWeightsAndMaterials) {
  auto* prefab = GameObject::CreateTemplate("Body");
  auto* skinned = prefab->AddComponent<SkinnedMeshRenderer>();
  auto mesh = MeshWithShapes("Body", 2);
  skinned->SetSharedMesh(mesh);
  skinned->SetBlendShapeWeight(1, 25);
  auto material = std::make_shared<Material>("Skin");
  skinned->SetSharedMaterial(material);
  // A child of the template, so the clone has to bring along a whole tree and not just the top
  // object.
  auto* prop = GameObject::Create("Prop", prefab->transform());
  prop->AddComponent<MeshFilter>()->SetSharedMesh(mesh);
  prop->AddComponent<MeshRenderer>()->SetSharedMaterials({material, material});

  auto* clone = Object::Instantiate(prefab);
  auto* clonedSkin = clone->GetComponent<SkinnedMeshRenderer>();
  ASSERT_NE(clonedSkin, nullptr);
  EXPECT_EQ(clonedSkin->sharedMesh(), mesh);
  EXPECT_EQ(clonedSkin->GetBlendShapeWeight(1), 25);
  EXPECT_EQ(clonedSkin->sharedMaterial(), material);
  clonedSkin->SetBlendShapeWeight(1, 90);
  EXPECT_EQ(skinned->GetBlendShapeWeight(1), 25);  // weights are per renderer

  auto* clonedProp = clone->transform()->GetChild(0)->gameObject()->GetComponent<MeshRenderer>();
  ASSERT_NE(clonedProp, nullptr);
  // The mesh was given to the MeshFilter alone, so the cloned renderer can show it only if the
  // filter beside it was cloned as well.
  EXPECT_EQ(clonedProp->ShownMesh(), mesh);
  EXPECT_EQ(clonedProp->sharedMaterials().size(), 2u);
}

}  // namespace
}  // namespace engine
