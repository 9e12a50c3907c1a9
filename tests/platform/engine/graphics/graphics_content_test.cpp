// Meshes, materials and renderers as content files.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "base/type_registry.h"
#include "platform/engine/assets/assets.h"
#include "platform/engine/engine.h"
#include "platform/engine/graphics/material.h"
#include "platform/engine/graphics/mesh.h"
#include "platform/engine/graphics/render_texture.h"
#include "platform/engine/register_types.h"
#include "platform/engine/resources.h"
#include "support/log_recorder.h"
#include "support/temp_folder.h"

namespace engine {
namespace {

using testing::LogRecorder;
using testing::TempFolder;
using testing::WriteFile;

class GraphicsContentTest : public ::testing::Test {
 protected:
  GraphicsContentTest() {
    RegisterEngineTypes();
    engine = std::make_unique<Engine>(EngineSettings{.contentFolder = (folder / "content").string(),
                                                     .persistentFolder = (folder / "persistent").string(),
                                                     .clock = std::make_shared<ManualClock>()});
  }
  ~GraphicsContentTest() override { engine.reset(); }

  void Write(const std::string& path, std::string_view text) { WriteFile(folder / "content" / path, text); }

  LogRecorder log;
  TempFolder folder;
  std::unique_ptr<Engine> engine;
};

TEST_F(GraphicsContentTest, AMeshFileGivesPositionsTrianglesAndShapeFrames) {
  Write("Meshes/Arm.json", R"({"type": "Mesh",
    "vertices": [[0, 0, 0], [1, 0, 0], [0, 1, 0]], "triangles": [0, 1, 2],
    "blendShapes": [
      {"name": "Strong", "frames": [{"weight": 100, "deltas": [[0, 0, 1], [0, 0, 1], [0, 0, 1]]}]},
      {"name": "Fat", "frames": [{"weight": 50, "deltas": [[1, 0, 0], [1, 0, 0], [1, 0, 0]]},
                                 {"weight": 100, "deltas": [[2, 0, 0], [2, 0, 0], [2, 0, 0]]}]}]})");
  std::shared_ptr<Mesh> mesh = Assets::Load<Mesh>("Meshes/Arm");
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(mesh->name(), "Arm");
  EXPECT_EQ(mesh->vertexCount(), 3);
  EXPECT_EQ(mesh->triangles().size(), 3u);
  ASSERT_EQ(mesh->blendShapeCount(), 2);
  EXPECT_EQ(mesh->GetBlendShapeFrameCount(1), 2);
  const float weights[] = {100, 0};
  EXPECT_EQ(mesh->Deform(weights)[1], (Vector3{1, 0, 1}));
  EXPECT_TRUE(log.OfType(LogType::Warning).empty());
}

TEST_F(GraphicsContentTest, ABadPartOfAMeshFileIsWarnedAboutAndTheRestLoads) {
  Write("Meshes/Leg.json", R"({"type": "Mesh", "vertices": [[0, 0, 0], [1, 0, 0]], "triangles": [0, 1, 5],
    "blendShapes": [
      {"name": "Strong", "frames": [{"weight": 100, "deltas": [[0, 1, 0]]}]},
      {"name": "Fat", "frames": [{"weight": 100, "deltas": [[1, 0, 0], [1, 0, 0]]}]},
      "Thin"]})");
  std::shared_ptr<Mesh> mesh = Assets::Load<Mesh>("Meshes/Leg");
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(mesh->vertexCount(), 2);
  EXPECT_TRUE(mesh->triangles().empty());  // index 5 names no vertex
  ASSERT_EQ(mesh->blendShapeCount(), 2);   // "Strong" has too few deltas
  EXPECT_EQ(mesh->GetBlendShapeName(0), "Fat");
  EXPECT_EQ(mesh->GetBlendShapeName(1), "Thin");  // a name alone: a shape that moves nothing
  EXPECT_EQ(log.OfType(LogType::Warning).size(), 2u);
}

TEST_F(GraphicsContentTest, ATriangleIndexMustBeAWholeNumberOfAVertex) {
  // Indexes that only a narrowing conversion would turn into vertices (2^32 + 2 into 2,
  // 1.5 into 1) are refused like any other index that names no vertex.
  const char* const lists[] = {"[0, 1, 4294967298]", "[0, 1.5, 2]", "[0, 1, -4294967295]", "[0, 1, 1e300]",
                               "[0, 1, \"2\"]"};
  int file = 0;
  for (const char* list : lists) {
    SCOPED_TRACE(list);
    log.Clear();
    const std::string path = "Meshes/Odd" + std::to_string(file++);
    Write(path + ".json", std::string(R"({"type": "Mesh", "vertexCount": 3, "triangles": )") + list + "}");
    std::shared_ptr<Mesh> mesh = Assets::Load<Mesh>(path);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->vertexCount(), 3);
    EXPECT_TRUE(mesh->triangles().empty());
    EXPECT_EQ(log.OfType(LogType::Warning).size(), 1u);
  }
  Write("Meshes/Whole.json", R"({"type": "Mesh", "vertexCount": 3, "triangles": [0, 1, 2, 2.0, 1, 0]})");
  std::shared_ptr<Mesh> whole = Assets::Load<Mesh>("Meshes/Whole");
  ASSERT_NE(whole, nullptr);
  EXPECT_EQ(std::vector<int>(whole->triangles().begin(), whole->triangles().end()), (std::vector<int>{0, 1, 2, 2, 1, 0}));
}

TEST_F(GraphicsContentTest, AMaterialShowsTheSharedRenderTargetItNames) {
  Write("RenderTextures/Skin.json", R"({"type": "RenderTexture", "width": 8, "height": 8})");
  Write("Materials/Skin.json",
        R"({"type": "Material", "shader": "Toon", "textures": {"_MainTex": "RenderTextures/Skin", "_Detail": "Nowhere"}})");
  std::shared_ptr<Material> material = Assets::Load<Material>("Materials/Skin");
  ASSERT_NE(material, nullptr);
  EXPECT_EQ(material->shader(), "Toon");
  EXPECT_EQ(material->mainTexture(), Assets::Load<RenderTexture>("RenderTextures/Skin"));
  EXPECT_FALSE(material->HasTexture("_Detail"));
  EXPECT_EQ(log.OfType(LogType::Warning).size(), 1u);
}

}  // namespace
}  // namespace engine
