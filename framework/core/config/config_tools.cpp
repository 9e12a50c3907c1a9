/*
 * Turns the configuration text into a Config and keeps the result for later callers. Both load
 * functions answer from one shared state unless a reload is forced, and otherwise pass the text
 * they find to CreateConfig. That compares the text's hash with the build's, parses it and lays a
 * stored patch over it. A parse failure of the document reaches the caller, while a damaged patch
 * is only logged.
 */
#include "framework/core/config/config_tools.h"

#include <fstream>
#include <iterator>
#include <optional>
#include <system_error>

#include "framework/core/cryptography_utility.h"
#include "framework/core/json/json.h"
#include "framework/core/reflection_utility.h"
#include "framework/logging/log.h"
#include "platform/engine/application.h"
#include "platform/engine/player_prefs.h"
#include "platform/engine/resources.h"

namespace Pellago {
namespace {

// The flag describes the last text given to CreateConfig, so it outlives a ClearCache.
struct LoaderState {
  std::shared_ptr<Config> config;
  bool isConfigFileUnchanged = false;
};

LoaderState& TheLoader() {
  static LoaderState state;
  return state;
}

// No value means no readable file, while an empty file gives an empty string. Binary mode keeps
// line ends as stored, which matters because the text's MD5 is compared.
std::optional<std::string> ReadFile(const std::filesystem::path& file) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(file, error)) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

std::string ConfigTools::ResourceNameOf(std::string_view fileName) {
  constexpr std::string_view extension = ".json";
  if (fileName.ends_with(extension)) fileName.remove_suffix(extension.size());
  return std::string(fileName);
}

std::string ConfigTools::HashValue() {
  const base::ClassInfo* type = Utility::ReflectionUtility::GetTypeIncludingFormerNames(ConfigHashTypeName);
  if (type == nullptr || !type->CanCreate()) return {};
  const base::FieldInfo* field = type->FindField("HashValue");
  if (field == nullptr) return {};
  base::SharedObject instance = Utility::ReflectionUtility::CreateInstance(*type);
  // The field's address points into the instance, so the text is copied out while the instance is
  // still alive.
  const std::string* value = field->AddressAs<std::string>(instance.object.get());
  return value != nullptr ? *value : std::string();
}

std::filesystem::path ConfigTools::LastPatchPath() {
  return std::filesystem::path(engine::Application::persistentDataPath()) / std::string(LastPatchFileName);
}

std::filesystem::path ConfigTools::LastCounterPatchPath() {
  return std::filesystem::path(engine::Application::persistentDataPath()) / std::string(LastCounterPatchFileName);
}

std::shared_ptr<Config> ConfigTools::CreateConfig(std::string_view text) {
  LoaderState& state = TheLoader();
  const std::string hash = HashValue();
  // An empty hash means that the build's value is unknown and never counts as a match. The flag is
  // set before parsing, so it holds even when the parse throws.
  state.isConfigFileUnchanged = !hash.empty() && Utility::CryptographyUtility::MD5(text) == hash;

  if (text.empty()) {
    Log::Warning("Local config not found");
    auto config = std::make_shared<Config>();
    ApplyStoredPatch(*config);
    return config;
  }

  PropertyTree::TreePtr tree;
  try {
    tree = Json::GetPropertyTreeFromJson(text);
  } catch (...) {
    Log::Error("Corrupted config file. Check config.json.");
    throw;
  }
  if (!tree) {
    // A lone scalar is no configuration either; it reads as an empty one.
    Log::Error("Corrupted config file. Check config.json.");
  }
  auto config = std::make_shared<Config>(tree);
  ApplyStoredPatch(*config);
  return config;
}

void ConfigTools::ApplyStoredPatch(Config& config) {
  // Without a persistent folder the patch path would be relative and point into the working
  // directory.
  if (engine::Application::persistentDataPath().empty()) return;
  const std::filesystem::path patchPath = LastPatchPath();
  std::error_code error;
  if (!std::filesystem::exists(patchPath, error)) return;

  if (engine::PlayerPrefs::GetString(PatchedConfigHashPrefKey) != HashValue()) {
    // The patch was made for another shipped document.
    engine::PlayerPrefs::SetString(PatchedConfigHashPrefKey, "");
    engine::PlayerPrefs::SetString(LastPatchIdPrefKey, "");
    // Removal with an error code does not throw on a file system failure, and a counter patch that
    // was never written is no error.
    std::filesystem::remove(patchPath, error);
    std::filesystem::remove(LastCounterPatchPath(), error);
    return;
  }

  std::optional<std::string> text = ReadFile(patchPath);
  if (!text || text->empty()) return;
  try {
    // The patch is parsed whole before Update runs, so malformed text leaves the configuration
    // untouched.
    if (PropertyTree::TreePtr patch = Json::GetPropertyTreeFromJson(*text)) config.Update(*patch);
  } catch (const std::exception& failure) {
    // A damaged stored file must not keep the application from starting: the shipped
    // document is used as it is.
    Log::ErrorFormat("Corrupted config patch file {0}. It is ignored: {1}", std::string(LastPatchFileName),
                     std::string(failure.what()));
  }
}

std::shared_ptr<Config> ConfigTools::LoadConfig(bool forceReload) {
  LoaderState& state = TheLoader();
  if (state.config && !forceReload) return state.config;
  std::optional<std::string> text = engine::Resources::LoadText(ResourceNameOf(ConfigFileName));
  // The cache is assigned only after CreateConfig returns; if a forced reload throws, the earlier
  // configuration stays cached.
  state.config = CreateConfig(text ? *text : std::string());
  return state.config;
}

std::shared_ptr<Config> ConfigTools::LoadConfigPreferringStreamingAssets(bool forceReload) {
  LoaderState& state = TheLoader();
  if (state.config && !forceReload) return state.config;
  const std::string streamingAssets = engine::Application::streamingAssetsPath();
  if (!streamingAssets.empty()) {
    if (std::optional<std::string> text =
            ReadFile(std::filesystem::path(streamingAssets) / std::string(ConfigFileName))) {
      state.config = CreateConfig(*text);
      return state.config;
    }
  }
  // Reached only when nothing is cached or a reload was asked for, so forcing the load skips no
  // usable cache.
  return LoadConfig(true);
}

std::shared_ptr<Config> ConfigTools::CachedConfig() { return TheLoader().config; }

// Callers that still hold the shared pointer keep their configuration.
void ConfigTools::ClearCache() { TheLoader().config.reset(); }

bool ConfigTools::IsConfigFileUnchanged() { return TheLoader().isConfigFileUnchanged; }

}  // namespace Pellago
