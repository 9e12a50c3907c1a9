// The engine's content files: data assets, meshes, render targets, templates and scenes,
// with every class the game registers for them.
//
// The same file goes through each loader in turn, with the asset cache emptied in between
// (a loader that finds the file of another kind must refuse it). Failures are outcomes: no
// loader throws, and nothing is thrown from the lifecycle calls of what loads. A mesh or a
// render target that loads is whole and within the size limits. A template
// that loads is instantiated and a scene that loads runs a few frames; then an empty scene
// replaces it.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/register_types.h"
#include "fuzz_support.h"
#include "game/customization/register_types.h"
#include "game/presentation/register_types.h"
#include "platform/engine/assets/assets.h"
#include "platform/engine/assets/scene_files.h"
#include "platform/engine/game_object.h"
#include "platform/engine/graphics/mesh.h"
#include "platform/engine/graphics/render_texture.h"
#include "platform/engine/object.h"
#include "platform/engine/scene_manager.h"

namespace {

constexpr const char* kPath = "Fuzz/Input";

// Shipped files a fuzzed file can refer to: a mesh, a material with its texture, a render
// target, a template and an item.
constexpr const char* kShipped[] = {"Crowd/Meshes/Box.json", "Crowd/Materials/Step.json", "Crowd/Textures/Step.png",
                                    "RenderTextures/FighterSkin.json", "Templates/Hair/HairMohawk.json",
                                    "Items/Torso/TorsoMale.json"};

void RegisterScenes() {
  engine::SceneManager::RegisterScene("FuzzEmpty", [](engine::Scene&) {});
  engine::SceneManager::RegisterScene("FuzzScene", [](engine::Scene&) { engine::SceneFiles::Build(kPath); });
}

// A mesh that loads is whole: triangles name its vertices, texture coordinates are one per
// vertex or none, every blend-shape frame moves every vertex, and deforming it at any weight
// gives one position per vertex.
void CheckMesh(const engine::Mesh& mesh) {
  const int vertices = mesh.vertexCount();
  FUZZ_CHECK(mesh.triangles().size() % 3 == 0, "a partial triangle");
  for (const int index : mesh.triangles()) FUZZ_CHECK(index >= 0 && index < vertices, "a triangle names no vertex");
  FUZZ_CHECK(mesh.uv().empty() || static_cast<int>(mesh.uv().size()) == vertices, "texture coordinates per vertex");
  for (int shape = 0; shape < mesh.blendShapeCount(); ++shape) {
    for (int frame = 0; frame < mesh.GetBlendShapeFrameCount(shape); ++frame)
      FUZZ_CHECK(static_cast<int>(mesh.GetBlendShapeFrameVertices(shape, frame).size()) == vertices,
                 "a blend-shape frame of another vertex count");
  }
  const std::vector<float> weights(static_cast<std::size_t>(mesh.blendShapeCount()), 50.0f);
  FUZZ_CHECK(static_cast<int>(mesh.Deform(weights).size()) == vertices, "a deformed mesh of another vertex count");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  base::RegisterBaseTypes();
  RegisterCustomizationTypes();
  RegisterPresentationTypes();
  fuzz::FuzzEngine& fuzzEngine = fuzz::FuzzEngine::Instance();
  for (const char* file : kShipped) {
    const std::filesystem::path target = fuzzEngine.ContentFolder() / file;
    std::filesystem::create_directories(target.parent_path());
    std::filesystem::copy_file(std::filesystem::path(ARENA_CONTENT_DIR) / file, target,
                               std::filesystem::copy_options::overwrite_existing);
  }
  RegisterScenes();
  engine::SceneManager::LoadScene("FuzzEmpty");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::FuzzEngine& fuzzEngine = fuzz::FuzzEngine::Instance();
  const std::size_t unhandledBefore = fuzzEngine.UnhandledExceptions();
  fuzzEngine.WriteContent(kPath, ".json", fuzz::AsText(data, size));

  engine::Assets::UnloadAll();
  (void)engine::Assets::LoadObject(kPath);
  engine::Assets::UnloadAll();
  if (const std::shared_ptr<engine::Mesh> mesh = engine::Assets::Load<engine::Mesh>(kPath)) CheckMesh(*mesh);
  engine::Assets::UnloadAll();
  if (const std::shared_ptr<engine::RenderTexture> target = engine::Assets::Load<engine::RenderTexture>(kPath)) {
    FUZZ_CHECK(target->width() > 0 && target->width() <= engine::Texture::kMaxSize && target->height() > 0 &&
                   target->height() <= engine::Texture::kMaxSize,
               "a render target of " + std::to_string(target->width()) + " x " + std::to_string(target->height()));
  }
  engine::Assets::UnloadAll();
  if (engine::GameObject* root = engine::Assets::LoadTemplate(kPath)) {
    engine::GameObject* copy = engine::Object::Instantiate(root);
    FUZZ_CHECK(copy != nullptr, "a loaded template does not instantiate");
    fuzzEngine.Tick();
    engine::Object::Destroy(copy);
    fuzzEngine.Tick();
  }
  engine::Assets::UnloadAll();

  // Registering names the scene; a file may name it after one of ours, so ours are put back.
  const std::optional<std::string> name = engine::SceneFiles::Register(kPath);
  RegisterScenes();
  if (name) {
    engine::SceneManager::LoadScene("FuzzScene");
    fuzzEngine.Tick(3);
    engine::SceneManager::LoadScene("FuzzEmpty");
    fuzzEngine.Tick();
  }
  engine::Assets::UnloadAll();
  FUZZ_CHECK(fuzzEngine.UnhandledExceptions() == unhandledBefore, "loading or running the content threw");
  return 0;
}
