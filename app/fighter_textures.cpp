/*
 * Finds the composed skin and clothing textures of one fighter and delivers them as PNG, either as
 * bytes in memory or as files in a folder. Both ways start from the same lookup, which fails
 * unless both textures exist. They differ on a later failure: encoding gives up everything, while
 * writing reports the files already finished.
 */
#include "fighter_textures.h"

#include <memory>
#include <system_error>

#include "game/customization/player.h"
#include "png_file.h"
#include "platform/engine/graphics/image_conversion.h"
#include "platform/engine/object.h"

namespace app {

namespace {

// The first fighter's two composed textures by file name; null with the reason when missing.
using NamedTexture = std::pair<const char*, const engine::RenderTexture*>;
// The pointers are borrowed from the fighter, which keeps ownership, so use them before another
// frame can replace the textures. On failure `textures` may already hold the first entry.
bool FighterTextures(std::vector<NamedTexture>& textures, std::string& error) {
  const Player* fighter = engine::Object::FindObjectOfType<Player>(true);
  if (fighter == nullptr) {
    error = "no fighter in the loaded scenes";
    return false;
  }
  const std::pair<const char*, const std::shared_ptr<engine::RenderTexture>*> all[] = {
      {"skin.png", &fighter->skinRenderTexture}, {"clothing.png", &fighter->clothingRenderTexture}};
  for (const auto& [name, texture] : all) {
    if (*texture == nullptr) {
      error = std::string("the fighter has no composed texture for ") + name;
      return false;
    }
    textures.emplace_back(name, texture->get());
  }
  return true;
}

}  // namespace

std::vector<std::pair<std::string, std::vector<std::uint8_t>>> EncodeFighterTextures(std::string& error) {
  std::vector<std::pair<std::string, std::vector<std::uint8_t>>> encoded;
  std::vector<NamedTexture> textures;
  if (!FighterTextures(textures, error)) return encoded;
  for (const auto& [name, texture] : textures) {
    std::vector<std::uint8_t> png = engine::ImageConversion::EncodeToPNG(*texture);
    if (png.empty()) {
      error = std::string("could not encode ") + name;
      // Drops a picture already encoded, so the caller gets both or none.
      return {};
    }
    encoded.emplace_back(name, std::move(png));
  }
  return encoded;
}

// Nothing here clears `error`, so a caller that tells success by an empty `error` must pass it in
// empty.
std::vector<std::filesystem::path> WriteFighterTextures(const std::filesystem::path& folder, std::string& error) {
  std::vector<std::filesystem::path> written;
  std::vector<NamedTexture> textures;
  if (!FighterTextures(textures, error)) return written;
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  // A folder that already exists is no error for create_directories.
  if (ec) {
    error = "could not create " + folder.string() + ": " + ec.message();
    return written;
  }
  for (const auto& [name, texture] : textures) {
    const std::filesystem::path file = folder / name;
    if (!WritePngFile(*texture, file, error)) return written;
    written.push_back(file);
  }
  return written;
}

}  // namespace app
