// Registers the engine's graphics and UI components with the type registry, so that
// content files (templates, scenes) can add them and fill their settings, and installs the
// content loader of materials:
//   {"type": "Material", "shader": "Standard", "color": [r, g, b, a],
//    "textures": {"_MainTex": "<resource path>"}}
// where a texture path names a render texture file or an image.
#include <algorithm>
#include <memory>
#include <string>
#include <string_view>

#include "base/type_registry.h"
#include "platform/engine/assets/assets.h"
#include "platform/engine/assets/object_fields.h"
#include "platform/engine/assets/object_reader.h"
#include "platform/engine/debug.h"
#include "platform/engine/graphics/camera.h"
#include "platform/engine/graphics/light.h"
#include "platform/engine/graphics/material.h"
#include "platform/engine/graphics/render_texture.h"
#include "platform/engine/graphics/renderer.h"
#include "platform/engine/graphics/skinned_mesh_renderer.h"
#include "platform/engine/graphics/texture_2d.h"
#include "platform/engine/ui/slider.h"

namespace engine {
namespace {

// Returns null when the document cannot be had or is not a material. Mistakes further in cost only
// the setting concerned: the material is still returned, with its default in that place.
std::shared_ptr<Material> LoadMaterial(std::string_view path) {
  std::optional<nlohmann::json> document = detail::ReadContentJson(path);
  if (!document) return nullptr;
  const std::string where(path);
  // On a JSON value that is not an object, find returns end(), so this lookup may come before the
  // is_object test. The order of the conditions below keeps the iterator from being dereferenced
  // at end().
  const auto type = document->find("type");
  if (!document->is_object() || type == document->end() || *type != "Material") {
    Debug::LogWarning(where + ": not a Material file");
    return nullptr;
  }
  auto material = std::make_shared<Material>(detail::AssetName(path));
  // A missing shader, or one that is not a string, leaves the constructor's "Standard" in place.
  if (const auto shader = document->find("shader"); shader != document->end() && shader->is_string())
    material->SetShader(shader->get<std::string>());
  if (const auto color = document->find("color"); color != document->end()) {
    // Each element is tested here because get<float>() throws on a value that is not a number,
    // which would abandon the whole material instead of one setting.
    const bool valid = color->is_array() && (color->size() == 3 || color->size() == 4) &&
                       std::all_of(color->begin(), color->end(), [](const nlohmann::json& c) { return c.is_number(); });
    if (valid) {
      // The fallback supplies a component the array lacks. Given [0.2, 0.4, 0.6], index 3 is past
      // the end, so alpha becomes 1 and the colour is opaque.
      const auto at = [&](std::size_t i, float fallback) { return i < color->size() ? (*color)[i].get<float>() : fallback; };
      material->SetColor(Color(at(0, 1.0f), at(1, 1.0f), at(2, 1.0f), at(3, 1.0f)));
    } else {
      Debug::LogWarning(where + ": \"color\" must be [r, g, b] or [r, g, b, a]");
    }
  }
  if (const auto textures = document->find("textures"); textures != document->end()) {
    // Without an object there are no property names to go through, so the material goes back with
    // the shader and colour already read.
    if (!textures->is_object()) {
      Debug::LogWarning(where + ": \"textures\" maps property names to texture paths");
      return material;
    }
    for (const auto& [property, value] : textures->items()) {
      // Stays null for a value that is not a string, so that case meets the same warning as a path
      // that loads nothing.
      std::shared_ptr<Texture> texture;
      if (value.is_string()) {
        const std::string texturePath = value.get<std::string>();
        // The render texture is tried first, so it wins if a path could load as either kind. The
        // image loader is asked only after that fails.
        texture = Assets::Load<RenderTexture>(texturePath);
        if (texture == nullptr) texture = Assets::Load<Texture2D>(texturePath);
      }
      // A texture that fails to load is not stored, so the property reads as unset, and the loop
      // carries on with the remaining ones.
      if (texture == nullptr)
        Debug::LogWarning(where + ": texture \"" + property + "\" names no texture");
      else
        material->SetTexture(property, std::move(texture));
    }
  }
  return material;
}

}  // namespace

// Renderer, MeshFilter and SkinnedMeshRenderer name this function as a friend, which is what
// allows the pointers to their private members below. Moving those registrations into a helper
// would need a friend declaration for it. The quoted names are what content files use, so changing
// one affects existing content, while renaming a member does not.
void RegisterGraphicsTypes(base::TypeRegistry& registry) {
  Assets::RegisterLoader<Material>(&LoadMaterial);
  const std::string module = "Engine";
  RegisterComponent<MeshFilter>(registry, "Engine.MeshFilter", module).Field("sharedMesh", &MeshFilter::mesh_);
  // No mesh field here: this renderer takes its mesh from the MeshFilter on the same object.
  RegisterComponent<MeshRenderer>(registry, "Engine.MeshRenderer", module)
      .Field("sharedMaterials", &MeshRenderer::materials_)
      .Field("rendererEnabled", &MeshRenderer::enabled_);
  // These bind the data members and not SetSharedMesh, which sizes the weights to the mesh. A
  // weight list from content may therefore be shorter or longer than the mesh's shape list, and
  // the code that reads weights_ has to allow for that.
  RegisterComponent<SkinnedMeshRenderer>(registry, "Engine.SkinnedMeshRenderer", module)
      .Field("sharedMesh", &SkinnedMeshRenderer::mesh_)
      .Field("blendShapeWeights", &SkinnedMeshRenderer::weights_)
      .Field("sharedMaterials", &SkinnedMeshRenderer::materials_)
      .Field("rendererEnabled", &SkinnedMeshRenderer::enabled_);
  registry.Enum<CameraClearFlags>("Engine.CameraClearFlags",
                                  {{"Skybox", 1}, {"SolidColor", 2}, {"Depth", 3}, {"Nothing", 4}}, false, module);
  RegisterComponent<Camera>(registry, "Engine.Camera", module)
      .Field("fieldOfView", &Camera::fieldOfView)
      .Field("nearClipPlane", &Camera::nearClipPlane)
      .Field("farClipPlane", &Camera::farClipPlane)
      .Field("backgroundColor", &Camera::backgroundColor)
      .Field("clearFlags", &Camera::clearFlags)
      .Field("depth", &Camera::depth)
      .Field("lookAtTarget", &Camera::lookAtTarget)
      .Field("target", &Camera::target);
  // The numbers repeat the enumerators of LightType in light.h, so the two lists have to change
  // together.
  registry.Enum<LightType>("Engine.LightType", {{"Spot", 0}, {"Directional", 1}, {"Point", 2}}, false, module);
  RegisterComponent<Light>(registry, "Engine.Light", module)
      .Field("type", &Light::type)
      .Field("color", &Light::color)
      .Field("intensity", &Light::intensity)
      .Field("range", &Light::range);
  // Field order matters: the range is read before the value it bounds.
  RegisterComponent<Slider>(registry, "Engine.UI.Slider", module)
      .Field("minValue", &Slider::minValue_)
      .Field("maxValue", &Slider::maxValue_)
      .Field("wholeNumbers", &Slider::wholeNumbers_)
      .Field("interactable", &Slider::interactable_)
      .Field("value", &Slider::value_);
}

}  // namespace engine
