// PlayerPrefs: the engine's key-value preference store, as a class-wide facade.
//
// The engine opens the store in the persistent data folder at start-up
// (PlayerPrefs::Open(folder / kPlayerPrefsFileName)) and closes it when it shuts down. Every
// Set is durable when it returns (see PreferenceStore for what that means and how failures
// are handled), so Save() has nothing left to do and exists for callers that ask for it.
//
// Used before Open (or after Close), the facade works on an in-memory store made on first
// use and says so once in the engine log: nothing is lost silently, and code that runs
// without an engine (tools, tests of other modules) still behaves.
//
// Following writes: Writes is raised twice for every change made through the facade, right
// before it is handed to the store and again once it is durable (not when it failed), so a
// tool that must know what survives a crash of the process (the host program's
// --trace-preferences) can tell values that were certainly stored from one that was in
// flight.
//
// Threads: every function may be called from any thread. Open and Close swap the store
// atomically; a call already running on the old store finishes on it. Writes is raised on the
// thread that made the change.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/event.h"
#include "platform/engine/preference_store.h"

namespace engine {

// The store's file name in the persistent data folder.
inline constexpr std::string_view kPlayerPrefsFileName = "playerprefs.sqlite";

// One change of the preferences, as Writes reports it.
struct PreferenceWrite {
  // The key; empty for DeleteAll, which removes every key.
  std::string_view key;
  // The new value in its text form (as PreferenceStore::Entries writes it); none for a
  // deletion.
  std::optional<std::string> text;
  // False right before the change, true once it is durable.
  bool committed = false;
};

class PlayerPrefs {
 public:
  PlayerPrefs() = delete;

  static constinit inline base::Event<const PreferenceWrite&> Writes;

  // Opens the store in `file` (replacing any open one) and installs it.
  static void Open(const std::filesystem::path& file);
  // Installs `store` (tests; an in-memory store); null is the same as Close.
  static void Install(std::shared_ptr<PreferenceStore> store);
  static void Close();
  // The installed store, or null.
  static std::shared_ptr<PreferenceStore> Store();

  static void SetInt(std::string_view key, int value);
  static void SetFloat(std::string_view key, float value);
  static void SetString(std::string_view key, std::string_view value);

  static int GetInt(std::string_view key, int defaultValue = 0);
  static float GetFloat(std::string_view key, float defaultValue = 0.0f);
  static std::string GetString(std::string_view key, std::string_view defaultValue = {});

  static bool HasKey(std::string_view key);
  static void DeleteKey(std::string_view key);
  static void DeleteAll();

  // Nothing to do: every change is already on disk.
  static void Save() {}
};

}  // namespace engine
