#include "tap_driver.h"

#include <fstream>
#include <memory>
#include <vector>

#include "base/register_types.h"
#include "game/customization/customizable_items_manager.h"
#include "game/customization/player.h"
#include "game/presentation/register_types.h"
#include "game/presentation/tap_script.h"
#include "platform/engine/assets/scene_files.h"
#include "platform/engine/engine.h"
#include "platform/engine/graphics/image_conversion.h"
#include "platform/engine/graphics/render_texture.h"
#include "platform/engine/scene_manager.h"

namespace app {
namespace {

bool WriteTexture(const std::shared_ptr<engine::RenderTexture>& texture, const std::filesystem::path& file,
                  std::ostream& out, std::ostream& err) {
  if (texture == nullptr) {
    err << "no texture for " << file.filename().string() << "\n";
    return false;
  }
  std::vector<std::uint8_t> png = engine::ImageConversion::EncodeToPNG(*texture);
  std::ofstream stream(file, std::ios::binary | std::ios::trunc);
  stream.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  if (png.empty() || !stream) {
    err << "could not write " << file.string() << "\n";
    return false;
  }
  out << "wrote " << file.string() << " (" << texture->width() << "x" << texture->height() << ")\n";
  return true;
}

}  // namespace

int RunTaps(engine::Engine& engine, const TapRun& run, std::ostream& out, std::ostream& err) {
  std::vector<std::string> errors;
  std::vector<TapScript::Step> steps = TapScript::Parse(run.script, errors);
  for (const std::string& e : errors) err << run.source << ": " << e << "\n";
  if (!errors.empty()) return 2;

  base::RegisterBaseTypes();
  RegisterPresentationTypes();
  const std::optional<std::string> scene = engine::SceneFiles::Register("Scenes/Game");
  if (!scene) {
    err << "the content folder has no game scene (Scenes/Game)\n";
    return 1;
  }
  engine::SceneManager::LoadScene(*scene);
  for (int i = 0; i < 3; ++i) engine.Tick(run.frameSeconds);

  out << "tap script: " << run.source << " (" << steps.size() << " steps)\n";
  TapScript driver([&engine](double seconds) { engine.Tick(seconds); }, out, run.frameSeconds);
  const int failed = driver.Run(steps);
  out << "taps done: " << steps.size() - static_cast<std::size_t>(failed) << " of " << steps.size() << " carried out\n";

  bool written = false;
  CustomizableItemsManager* catalogue = CustomizableItemsManager::Instance();
  if (Player* fighter = catalogue != nullptr ? catalogue->PlayerCharacter() : nullptr) {
    std::error_code ec;
    std::filesystem::create_directories(run.textureFolder, ec);
    const bool skin = WriteTexture(fighter->skinRenderTexture, run.textureFolder / "FighterSkin.png", out, err);
    const bool clothing =
        WriteTexture(fighter->clothingRenderTexture, run.textureFolder / "FighterClothing.png", out, err);
    written = skin && clothing;
  } else {
    err << "the game scene has no fighter\n";
  }
  return failed == 0 && written ? 0 : 1;
}

}  // namespace app
