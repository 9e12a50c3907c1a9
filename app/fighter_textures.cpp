#include "fighter_textures.h"

#include <cstdio>
#include <fstream>
#include <memory>
#include <system_error>

#include "game/customization/player.h"
#include "platform/engine/graphics/image_conversion.h"
#include "platform/engine/object.h"

namespace app {
namespace {

bool WritePng(const engine::Texture& texture, const std::filesystem::path& file, std::string& error) {
  const std::vector<std::uint8_t> bytes = engine::ImageConversion::EncodeToPNG(texture);
  if (bytes.empty()) {
    error = "could not encode " + file.filename().string();
    return false;
  }
  std::filesystem::path partial = file;
  partial += ".partial";
  {
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) {
      error = "could not write " + partial.string();
      std::error_code ignored;
      std::filesystem::remove(partial, ignored);
      return false;
    }
  }
  std::error_code ec;
  std::filesystem::rename(partial, file, ec);
  if (ec) {
    error = "could not write " + file.string() + ": " + ec.message();
    std::filesystem::remove(partial, ec);
    return false;
  }
  return true;
}

}  // namespace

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
    if (!WritePng(**texture, file, error)) return written;
    written.push_back(file);
  }
  return written;
}

}  // namespace app
