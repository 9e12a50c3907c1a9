/*
 * Finds, stores and removes a material's textures by property name, keeping null out of the map so
 * that an unset property is simply a missing entry.
 */
#include "platform/engine/graphics/material.h"

namespace engine {

std::shared_ptr<Texture> Material::GetTexture(std::string_view property) const {
  auto found = textures_.find(property);
  return found != textures_.end() ? found->second : nullptr;
}

void Material::SetTexture(std::string_view property, std::shared_ptr<Texture> texture) {
  if (texture == nullptr) {
    // Erasing through find lets the string_view serve as the key directly, which the map's
    // std::less<> comparator allows.
    if (auto found = textures_.find(property); found != textures_.end()) textures_.erase(found);
    return;
  }
  textures_.insert_or_assign(std::string(property), std::move(texture));
}

}  // namespace engine
