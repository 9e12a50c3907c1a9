#include "fighter_textures.h"

#include <memory>
#include <system_error>

#include "game/customization/player.h"
#include "png_file.h"
#include "platform/engine/object.h"

namespace app {

std::vector<std::filesystem::path> WriteFighterTextures(const std::filesystem::path& folder, std::string& error) {
  std::vector<std::filesystem::path> written;
  const Player* fighter = engine::Object::FindObjectOfType<Player>(true);
  if (fighter == nullptr) {
    error = "no fighter in the loaded scenes";
    return written;
  }
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) {
    error = "could not create " + folder.string() + ": " + ec.message();
    return written;
  }
  const std::pair<const char*, const std::shared_ptr<engine::RenderTexture>*> textures[] = {
      {"skin.png", &fighter->skinRenderTexture}, {"clothing.png", &fighter->clothingRenderTexture}};
  for (const auto& [name, texture] : textures) {
    if (*texture == nullptr) {
      error = std::string("the fighter has no composed texture for ") + name;
      return written;
    }
    const std::filesystem::path file = folder / name;
    if (!WritePngFile(**texture, file, error)) return written;
    written.push_back(file);
  }
  return written;
}

}  // namespace app
