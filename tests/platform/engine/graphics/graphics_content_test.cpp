// Meshes, materials and renderers as content files.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "base/type_registry.h"
#include "platform/engine/assets/assets.h"
#include "platform/engine/engine.h"
#include "platform/engine/graphics/camera.h"
#include "platform/engine/graphics/light.h"
#include "platform/engine/graphics/material.h"
#include "platform/engine/graphics/mesh.h"
#include "platform/engine/graphics/render_texture.h"
#include "platform/engine/register_types.h"
#include "platform/engine/assets/scene_files.h"
#include "platform/engine/game_object.h"
#include "platform/engine/resources.h"
#include "platform/engine/scene_manager.h"
#include "support/log_recorder.h"
#include "support/temp_folder.h"

namespace engine {
namespace {

using testing::LogRecorder;
using testing::TempFolder;
using testing::WriteFile;

// Gives each test a live engine on its own temporary content folder, so assets go through real
// files. Tests write JSON with Write, load it by path without the extension, and count warnings in
// the log.
class GraphicsContentTest : public ::testing::Test {
 protected:
  GraphicsContentTest() {
    // Scene files name component types by string, such as "Engine.Camera", so the types are
    // registered before any test loads one.
    RegisterEngineTypes();
    engine = std::make_unique<Engine>(EngineSettings{.contentFolder = (folder / "content").string(),
                                                     .persistentFolder = (folder / "persistent").string(),
                                                     .clock = std::make_shared<ManualClock>()});
  }
  // Shuts the engine down while its folder and the log recorder still exist.
  ~GraphicsContentTest() override { engine.reset(); }

  void Write(const std::string& path, std::string_view text) { WriteFile(folder / "content" / path, text); }

  // Order matters: members are built from the top and destroyed from the bottom, so the recorder
  // is there before the engine starts and the folder outlasts it.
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
  // One weight per shape in file order: "Strong" at 100, "Fat" at 0.
  const float weights[] = {100, 0};
  // Vertex 1 rests at (1, 0, 0). The full "Strong" frame adds (0, 0, 1) and "Fat" adds nothing,
  // which gives (1, 0, 1).
  EXPECT_EQ(mesh->Deform(weights)[1], (Vector3{1, 0, 1}));
  EXPECT_TRUE(log.OfType(LogType::Warning).empty());
}

TEST_F(GraphicsContentTest, ABadPartOfAMeshFileIsWarnedAboutAndTheRestLoads) {
  // Two vertices with two faults: a triangle index of 5, and one delta in "Strong" where two are
  // needed. Each fault costs only the part it is in.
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
  // A refused shape leaves no gap, so "Fat", second in the file, gets index 0. Shape indexes
  // therefore need not match positions in the file.
  EXPECT_EQ(mesh->GetBlendShapeName(0), "Fat");
  EXPECT_EQ(mesh->GetBlendShapeName(1), "Thin");  // a name alone: a shape that moves nothing
  // One for the triangle list and one for "Strong"; the bare name "Thin" is accepted without a
  // warning.
  EXPECT_EQ(log.OfType(LogType::Warning).size(), 2u);
}

// One bad index drops the whole triangle list, while the mesh itself still loads with its vertex
// count.
TEST_F(GraphicsContentTest, ATriangleIndexMustBeAWholeNumberOfAVertex) {
  // Indexes that only a narrowing conversion would turn into vertices (2^32 + 2 into 2,
  // 1.5 into 1) are refused like any other index that names no vertex.
  const char* const lists[] = {"[0, 1, 4294967298]", "[0, 1.5, 2]", "[0, 1, -4294967295]", "[0, 1, 1e300]",
                               "[0, 1, \"2\"]"};
  int file = 0;
  for (const char* list : lists) {
    SCOPED_TRACE(list);
    log.Clear();
    // Every list gets its own path, so no case can be handed a mesh that was loaded for an earlier
    // one.
    const std::string path = "Meshes/Odd" + std::to_string(file++);
    // vertexCount stands in for a list of positions, which keeps the triangle list the only thing
    // that can be refused. In the lists, -4294967295 would wrap to 1 in 32 bits, 1e300 is whole
    // but fits no integer type, and "2" is a string.
    Write(path + ".json", std::string(R"({"type": "Mesh", "vertexCount": 3, "triangles": )") + list + "}");
    std::shared_ptr<Mesh> mesh = Assets::Load<Mesh>(path);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->vertexCount(), 3);
    EXPECT_TRUE(mesh->triangles().empty());
    EXPECT_EQ(log.OfType(LogType::Warning).size(), 1u);
  }
  // 2.0 is written with a fraction part but has a whole value, so it is accepted as index 2.
  Write("Meshes/Whole.json", R"({"type": "Mesh", "vertexCount": 3, "triangles": [0, 1, 2, 2.0, 1, 0]})");
  std::shared_ptr<Mesh> whole = Assets::Load<Mesh>("Meshes/Whole");
  ASSERT_NE(whole, nullptr);
  EXPECT_EQ(std::vector<int>(whole->triangles().begin(), whole->triangles().end()), (std::vector<int>{0, 1, 2, 2, 1, 0}));
}

TEST_F(GraphicsContentTest, AMaterialShowsTheSharedRenderTargetItNames) {
  Write("RenderTextures/Skin.json", R"({"type": "RenderTexture", "width": 8, "height": 8})");
  // Textures are named by asset path. "_Detail" points at a file that was not written, which costs
  // one warning and leaves that slot unset without failing the material.
  Write("Materials/Skin.json",
        R"({"type": "Material", "shader": "Toon", "textures": {"_MainTex": "RenderTextures/Skin", "_Detail": "Nowhere"}})");
  std::shared_ptr<Material> material = Assets::Load<Material>("Materials/Skin");
  ASSERT_NE(material, nullptr);
  EXPECT_EQ(material->shader(), "Toon");
  // Compares pointers: the material must hold the very object that a separate Load returns,
  // otherwise drawing into the target would not show on the material.
  EXPECT_EQ(material->mainTexture(), Assets::Load<RenderTexture>("RenderTextures/Skin"));
  EXPECT_FALSE(material->HasTexture("_Detail"));
  EXPECT_EQ(log.OfType(LogType::Warning).size(), 1u);
}

TEST_F(GraphicsContentTest, TextureCoordinatesLoadOnePerVertexOrAreWarnedAbout) {
  Write("Meshes/Quad.json", R"({"type": "Mesh", "vertices": [[0, 0, 0], [1, 0, 0], [0, 1, 0]],
    "uv": [[0, 0], [1, 0], [0, 1]], "triangles": [0, 1, 2]})");
  std::shared_ptr<Mesh> quad = Assets::Load<Mesh>("Meshes/Quad");
  ASSERT_NE(quad, nullptr);
  ASSERT_EQ(quad->uv().size(), 3u);
  EXPECT_EQ(quad->uv()[1], (Vector2{1, 0}));
  EXPECT_TRUE(log.OfType(LogType::Warning).empty());

  // In turn: too few entries for three vertices, an entry with one number, a string in place of a
  // number, and an object in place of the list.
  const char* const bad[] = {"[[0, 0], [1, 0]]", "[[0, 0], [1, 0], [0]]", "[[0, 0], [1, 0], [0, \"1\"]]", "{}"};
  int file = 0;
  for (const char* uv : bad) {
    SCOPED_TRACE(uv);
    log.Clear();
    const std::string path = "Meshes/BadUV" + std::to_string(file++);
    Write(path + ".json", std::string(R"({"type": "Mesh", "vertices": [[0, 0, 0], [1, 0, 0], [0, 1, 0]], "uv": )") +
                              uv + R"(, "triangles": [0, 1, 2]})");
    std::shared_ptr<Mesh> mesh = Assets::Load<Mesh>(path);
    ASSERT_NE(mesh, nullptr);
    // All coordinates are dropped, including the well-formed ones before the bad entry, so uv
    // holds one entry per vertex or none.
    EXPECT_TRUE(mesh->uv().empty());
    EXPECT_EQ(mesh->triangles().size(), 3u) << "the rest of the mesh still loads";
    // The log was cleared for this case, so the count covers this file only: one warning per bad
    // list, not one per bad entry.
    EXPECT_EQ(log.OfType(LogType::Warning).size(), 1u);
  }
}

TEST_F(GraphicsContentTest, AMaterialColourIsReadAndABadOneWarnedAbout) {
  Write("Materials/Floor.json", R"({"type": "Material", "shader": "Unlit", "color": [0.5, 0.25, 1]})");
  // The first and last numbers are valid; only the string in the middle makes the colour unusable.
  Write("Materials/Odd.json", R"({"type": "Material", "color": [1, "red", 0]})");
  std::shared_ptr<Material> floor = Assets::Load<Material>("Materials/Floor");
  ASSERT_NE(floor, nullptr);
  // The file gives three numbers, and the missing alpha becomes 1.
  EXPECT_EQ(floor->color(), (Color{0.5f, 0.25f, 1.0f, 1.0f}));
  EXPECT_TRUE(log.OfType(LogType::Warning).empty());
  std::shared_ptr<Material> odd = Assets::Load<Material>("Materials/Odd");
  ASSERT_NE(odd, nullptr);
  // The colour is taken whole or not at all: the valid 1 and 0 are not kept, and the material
  // stays white.
  EXPECT_EQ(odd->color(), Color::white());
  EXPECT_EQ(log.OfType(LogType::Warning).size(), 1u);
}

TEST_F(GraphicsContentTest, ASceneFileHoldsACameraAndALightWithTheirSettings) {
  // Enum fields are written by name, "Depth" and "Point". The light has two "type" keys at
  // different levels: the outer one picks the component class, the one inside "fields" sets the
  // light's own member.
  Write("Scenes/Stage.json", R"({"type": "Scene", "name": "Stage", "roots": [
    {"name": "Camera", "position": [0, 1.5, -4], "components": [{"type": "Engine.Camera", "fields": {
      "fieldOfView": 40, "backgroundColor": [0.1, 0.2, 0.3, 1], "clearFlags": "Depth", "depth": 2,
      "lookAtTarget": true, "target": [0, 1, 0]}}]},
    {"name": "Sun", "rotation": [50, -30, 0], "components": [{"type": "Engine.Light", "fields": {
      "type": "Point", "color": [1, 0.9, 0.8, 1], "intensity": 1.5, "range": 12}}]}]})");
  // Register yields the scene's name, or nothing on failure, and LoadScene takes that name, so
  // registering has to come first.
  std::optional<std::string> name = SceneFiles::Register("Scenes/Stage");
  ASSERT_TRUE(name.has_value());
  SceneManager::LoadScene(*name);
  // Looked up with no Tick in between, so the scene's objects must exist as soon as LoadScene
  // returns.
  auto* camera = Object::FindObjectOfType<Camera>();
  auto* light = Object::FindObjectOfType<Light>();
  ASSERT_NE(camera, nullptr);
  ASSERT_NE(light, nullptr);
  // Exact comparison works for these numbers because 40, 2, 1.5 and 12 have exact float values.
  EXPECT_EQ(camera->fieldOfView, 40.0f);
  EXPECT_EQ(camera->backgroundColor, (Color{0.1f, 0.2f, 0.3f, 1.0f}));
  EXPECT_EQ(camera->clearFlags, CameraClearFlags::Depth);
  EXPECT_EQ(camera->depth, 2.0f);
  EXPECT_TRUE(camera->lookAtTarget);
  EXPECT_EQ(camera->target, (Vector3{0, 1, 0}));
  EXPECT_EQ(light->type, LightType::Point);
  EXPECT_EQ(light->intensity, 1.5f);
  EXPECT_EQ(light->range, 12.0f);
  EXPECT_TRUE(log.OfType(LogType::Warning).empty());
}

}  // namespace
}  // namespace engine
