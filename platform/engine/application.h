// Application: what the running application knows about itself.
//
// The engine configures it once at start-up (Configure) with its folders and identity;
// everything else reads it. OpenURL stands in for handing an address to the operating
// system (browser, store, another app): the address is logged and recorded, and tests read
// the record.
//
// Folders: Configure creates the persistent data folder and the temporary cache folder when
// they are missing; the application owns those. The data path and the streaming-assets
// location belong to the installed package (on a phone, the package file and a location
// inside it) and are taken as given.
//
// Threads: every function may be called from any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class RuntimePlatform { Android, IPhonePlayer, LinuxPlayer };

struct ApplicationSettings {
  std::string dataPath;
  std::string persistentDataPath;
  std::string temporaryCachePath;
  std::string streamingAssetsPath;
  std::string version = "0.2.6";
  std::string identifier = "com.ostrevan.arena";
  std::string productName = "Arena";
  RuntimePlatform platform = RuntimePlatform::Android;
  // Running without graphics (a server or a test host).
  bool batchMode = false;
};

class Application {
 public:
  Application() = delete;

  // Takes the settings and creates the application's own folders, which are kept as absolute
  // paths (a relative one is taken from the working folder). Returns false, with an error in
  // the engine log for each, when a folder could not be created.
  static bool Configure(const ApplicationSettings& settings);
  // Back to the unconfigured defaults: no folders, not playing, no recorded addresses.
  static void Reset();

  static std::string dataPath();
  static std::string persistentDataPath();
  static std::string temporaryCachePath();
  static std::string streamingAssetsPath();
  static std::string version();
  static std::string identifier();
  static std::string productName();
  static RuntimePlatform platform();
  static bool isMobilePlatform();
  static bool isBatchMode();

  // True while the engine runs the game; the engine sets it.
  static bool isPlaying();
  static void SetIsPlaying(bool playing);

  // Hands `url` to the system: logs "Opening URL: <url>" and records it.
  static void OpenURL(std::string_view url);
  // The addresses opened so far, oldest first.
  static std::vector<std::string> OpenedURLs();
  static void ClearOpenedURLs();
};

}  // namespace engine
