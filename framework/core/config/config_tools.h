// ConfigTools: loads the framework's configuration document.
//
// The document is the text resource "Core/config" (content/Core/config.json). Loading:
//   1. the text is read (the tools' variant first tries "Core/config.json" in the
//      streaming-assets folder); a missing or empty text logs "Local config not found" and
//      gives an empty configuration;
//   2. its MD5 is compared with the build-time HashValue of Pellago.Data.Config.ConfigHash
//      (found by name in the type registry; an empty value when it is not registered), which
//      IsConfigFileUnchanged() reports;
//   3. the text is parsed; a malformed text logs "Corrupted config file. Check config.json."
//      and the parse failure propagates;
//   4. a stored patch ("lastPatch.json" in the persistent data folder) is merged when the
//      preference "Core_PatchedConfigHash" names this very document's hash; otherwise the
//      stored patches and both preferences are removed, as they belong to another document.
// The loaded configuration is cached; later loads return it unless asked to reload.
//
// Threads: main thread only.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "framework/core/config/config.h"

namespace Pellago {

class ConfigTools {
 public:
  static constexpr std::string_view ConfigFileName = "Core/config.json";
  static constexpr std::string_view ConfigHashTypeName = "Pellago.Data.Config.ConfigHash";
  static constexpr std::string_view LastPatchFileName = "lastPatch.json";
  static constexpr std::string_view LastCounterPatchFileName = "lastCounterPatch.json";
  static constexpr std::string_view PatchedConfigHashPrefKey = "Core_PatchedConfigHash";
  static constexpr std::string_view LastPatchIdPrefKey = "Core_LastPatchId";

  // The cached configuration, or a new load of the shipped resource.
  static std::shared_ptr<Config> LoadConfig(bool forceReload = false);
  // The tools' variant: the streaming-assets copy of the document when there is one.
  static std::shared_ptr<Config> LoadConfigPreferringStreamingAssets(bool forceReload = false);
  // The cached configuration, or null; never loads.
  static std::shared_ptr<Config> CachedConfig();
  // Drops the cached configuration, so that the next load reads the document again.
  static void ClearCache();

  // Whether the last loaded text equals the document the build shipped.
  static bool IsConfigFileUnchanged();
  static bool IsHashValid() { return IsConfigFileUnchanged(); }

  // The build's HashValue, or empty when the ConfigHash class is not registered.
  static std::string HashValue();
  // "Core/config.json" read as the resource "Core/config".
  static std::string ResourceNameOf(std::string_view fileName);

  // Steps 2 to 4 above for a given text (empty: none).
  static std::shared_ptr<Config> CreateConfig(std::string_view text);

  static std::filesystem::path LastPatchPath();
  static std::filesystem::path LastCounterPatchPath();

 private:
  static void ApplyStoredPatch(Config& config);
};

}  // namespace Pellago
