/*
 * Keeps one process-wide record of the application's settings, playing flag and opened addresses,
 * and hands out copies of it under a single mutex. Configure anchors the two owned folders, stores
 * the settings and only then creates the folders on disk; the plain getters fetch one setting at a
 * time through Read. The lock is released before disk work or logging starts. Until Configure
 * runs, and again after Reset, the getters return the defaults of ApplicationSettings, so paths
 * are empty.
 */
#include "platform/engine/application.h"

#include <filesystem>
#include <mutex>
#include <system_error>

#include "platform/engine/debug.h"

namespace engine {

namespace {

struct ApplicationState {
  std::mutex mutex;
  ApplicationSettings settings;
  bool playing = false;
  std::vector<std::string> openedUrls;
};

// A function-local static is built on first use, and the language makes that first use
// thread-safe, so no start-up order has to be arranged.
ApplicationState& TheApplication() {
  static ApplicationState state;
  return state;
}

// Takes a pointer to the wanted member and returns a copy made under the lock. Two calls in a row
// lock separately, so a Configure between them can make the second value come from newer settings.
template <class Member>
Member Read(Member ApplicationSettings::*member) {
  std::lock_guard lock(TheApplication().mutex);
  return TheApplication().settings.*member;
}

// Creates `folder` when it is missing; logs and answers false when that fails.
bool EnsureFolder(std::string_view what, const std::string& folder) {
  // An empty path means no folder was given and counts as success.
  if (folder.empty()) return true;
  std::error_code ec;
  // The return value is ignored because it is also false when the folder already existed; the
  // error code and is_directory decide instead.
  std::filesystem::create_directories(folder, ec);
  if (!ec && std::filesystem::is_directory(folder, ec)) return true;
  Debug::LogError("Application: could not create the " + std::string(what) + " '" + folder +
                  "': " + (ec ? ec.message() : std::string("it is not a folder")));
  return false;
}

// A device always names the application's own folders by absolute paths, and code below
// relies on that (downloads refuse a relative destination rather than write wherever the
// process happens to run), so a relative folder given by a host is anchored here, once.
std::string Anchored(const std::string& folder) {
  if (folder.empty()) return folder;
  std::error_code ec;
  // With /srv/game as the working folder, "data/../save" becomes "/srv/game/save". The normalising
  // step works on the text alone and does not follow symbolic links. If the path cannot be
  // resolved, it is kept as given.
  std::filesystem::path absolute = std::filesystem::absolute(folder, ec);
  return ec ? folder : absolute.lexically_normal().string();
}

}  // namespace

bool Application::Configure(const ApplicationSettings& given) {
  ApplicationSettings settings = given;
  settings.persistentDataPath = Anchored(given.persistentDataPath);
  settings.temporaryCachePath = Anchored(given.temporaryCachePath);
  {
    std::lock_guard lock(TheApplication().mutex);
    // Stored before the folders are created, so the paths can be read even when Configure returns
    // false.
    TheApplication().settings = settings;
  }
  bool persistent = EnsureFolder("persistent data folder", settings.persistentDataPath);
  bool cache = EnsureFolder("temporary cache folder", settings.temporaryCachePath);
  // Both results are computed before they are combined; joining the calls with && would skip the
  // cache folder whenever the first one failed.
  return persistent && cache;
}

// Clears only the record in memory; folders made by Configure stay on disk.
void Application::Reset() {
  std::lock_guard lock(TheApplication().mutex);
  TheApplication().settings = ApplicationSettings{};
  TheApplication().playing = false;
  TheApplication().openedUrls.clear();
}

std::string Application::dataPath() { return Read(&ApplicationSettings::dataPath); }
std::string Application::persistentDataPath() { return Read(&ApplicationSettings::persistentDataPath); }
std::string Application::temporaryCachePath() { return Read(&ApplicationSettings::temporaryCachePath); }
std::string Application::streamingAssetsPath() { return Read(&ApplicationSettings::streamingAssetsPath); }
std::string Application::version() { return Read(&ApplicationSettings::version); }
std::string Application::identifier() { return Read(&ApplicationSettings::identifier); }
std::string Application::productName() { return Read(&ApplicationSettings::productName); }
RuntimePlatform Application::platform() { return Read(&ApplicationSettings::platform); }
bool Application::isBatchMode() { return Read(&ApplicationSettings::batchMode); }

bool Application::isMobilePlatform() {
  // Read once, so both comparisons judge the same value.
  RuntimePlatform p = platform();
  return p == RuntimePlatform::Android || p == RuntimePlatform::IPhonePlayer;
}

bool Application::isPlaying() {
  std::lock_guard lock(TheApplication().mutex);
  return TheApplication().playing;
}

void Application::SetIsPlaying(bool playing) {
  std::lock_guard lock(TheApplication().mutex);
  TheApplication().playing = playing;
}

void Application::OpenURL(std::string_view url) {
  {
    // The lock ends before the log call, so code reached from logging can read the record without
    // deadlock, and it already finds this address there.
    std::lock_guard lock(TheApplication().mutex);
    TheApplication().openedUrls.emplace_back(url);
  }
  Debug::Log("Opening URL: " + std::string(url));
}

std::vector<std::string> Application::OpenedURLs() {
  std::lock_guard lock(TheApplication().mutex);
  return TheApplication().openedUrls;
}

void Application::ClearOpenedURLs() {
  std::lock_guard lock(TheApplication().mutex);
  TheApplication().openedUrls.clear();
}

}  // namespace engine
