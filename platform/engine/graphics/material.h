// Material: how a renderer draws its mesh, reduced to what this engine keeps: a name, a
// shader name, a colour ("_Color", white unless set) and textures by property name
// ("_MainTex" is the main texture). The renderer multiplies the main texture by the colour
// (a material without a texture shows the colour), and shades it by the scene's lights
// unless the shader's name starts with "Unlit".
//
// Materials are shared assets (std::shared_ptr) like meshes and textures: a renderer shows
// a material, several renderers may show the same one, and setting a texture on it changes
// what all of them show. Textures are held shared too, so a render target that texture
// processing has since replaced stays alive while a material still shows it.
// Main thread only.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "platform/engine/graphics/color.h"
#include "platform/engine/graphics/texture.h"

namespace engine {

class Material {
 public:
  static constexpr std::string_view kMainTexture = "_MainTex";

  explicit Material(std::string name = {}, std::string shader = "Standard")
      : name_(std::move(name)), shader_(std::move(shader)) {}

  const std::string& name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  const std::string& shader() const { return shader_; }
  void SetShader(std::string shader) { shader_ = std::move(shader); }

  Color color() const { return color_; }
  void SetColor(Color color) { color_ = color; }

  std::shared_ptr<Texture> mainTexture() const { return GetTexture(kMainTexture); }
  void SetMainTexture(std::shared_ptr<Texture> texture) { SetTexture(kMainTexture, std::move(texture)); }

  // Null when the property was never set (or set to null).
  std::shared_ptr<Texture> GetTexture(std::string_view property) const;
  void SetTexture(std::string_view property, std::shared_ptr<Texture> texture);
  bool HasTexture(std::string_view property) const { return GetTexture(property) != nullptr; }

 private:
  std::string name_;
  std::string shader_;
  Color color_ = Color::white();
  std::map<std::string, std::shared_ptr<Texture>, std::less<>> textures_;
};

}  // namespace engine
