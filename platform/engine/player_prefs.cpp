/*
 * Forwards static preference calls to one shared, swappable store. Reads go straight to that
 * store, while writes and deletions are also announced to listeners before and after they run. A
 * process-wide slot holds the store, and its mutex covers only the pointer, since the store locks
 * its own work. Callers take their own shared pointer, so a swap cannot close a store in mid-call.
 */
#include "platform/engine/player_prefs.h"

#include <mutex>
#include <utility>

#include "base/text.h"
#include "platform/engine/debug.h"

namespace engine {

namespace {

struct Installed {
  std::mutex mutex;
  std::shared_ptr<PreferenceStore> store;
};

Installed& TheInstalledStore() {
  static Installed installed;
  return installed;
}

// Never returns null: an empty slot is filled under the lock, so racing first callers share one
// store.
std::shared_ptr<PreferenceStore> Current() {
  Installed& state = TheInstalledStore();
  bool made = false;
  std::shared_ptr<PreferenceStore> store;
  {
    std::lock_guard lock(state.mutex);
    if (!state.store) {
      state.store = PreferenceStore::OpenInMemory();
      made = true;
    }
    store = state.store;
  }
  // Logged after the lock is released, because a log listener that reads a preference would
  // otherwise lock the same mutex again.
  if (made)
    Debug::LogWarning(
        "PlayerPrefs: used before a preference store was opened; values are kept in memory and will not be saved");
  return store;
}

// Reports the change before and after `change` runs on the current store.
template <class Change>
void ChangeReported(std::string_view key, std::optional<std::string> text, Change change) {
  PlayerPrefs::Writes.Raise(PreferenceWrite{key, text, false});
  // The store is fetched after the first event, so one installed by a listener gets the change. A
  // failed change raises no second event.
  if (change(*Current())) PlayerPrefs::Writes.Raise(PreferenceWrite{key, std::move(text), true});
}

}  // namespace

void PlayerPrefs::Open(const std::filesystem::path& file) {
  // Open before swapping, so that no call in between lands on a throwaway in-memory store.
  Install(PreferenceStore::Open(file));
}

void PlayerPrefs::Install(std::shared_ptr<PreferenceStore> store) {
  std::shared_ptr<PreferenceStore> old;
  {
    std::lock_guard lock(TheInstalledStore().mutex);
    old = std::exchange(TheInstalledStore().store, std::move(store));
  }
  // `old` closes here, outside the lock, unless a running call still holds it.
}

void PlayerPrefs::Close() { Install(nullptr); }

// Unlike Current, creates nothing when the slot is empty.
std::shared_ptr<PreferenceStore> PlayerPrefs::Store() {
  std::lock_guard lock(TheInstalledStore().mutex);
  return TheInstalledStore().store;
}

void PlayerPrefs::SetInt(std::string_view key, int value) {
  ChangeReported(key, std::to_string(value), [&](PreferenceStore& store) { return store.SetInt(key, value); });
}
void PlayerPrefs::SetFloat(std::string_view key, float value) {
  ChangeReported(key, base::ToText(value), [&](PreferenceStore& store) { return store.SetFloat(key, value); });
}
void PlayerPrefs::SetString(std::string_view key, std::string_view value) {
  ChangeReported(key, std::string(value), [&](PreferenceStore& store) { return store.SetString(key, value); });
}

int PlayerPrefs::GetInt(std::string_view key, int defaultValue) { return Current()->GetInt(key, defaultValue); }
// Types are not converted: after SetInt("a", 7), GetFloat("a", 1.5f) returns 1.5.
float PlayerPrefs::GetFloat(std::string_view key, float defaultValue) {
  return Current()->GetFloat(key, defaultValue);
}
std::string PlayerPrefs::GetString(std::string_view key, std::string_view defaultValue) {
  return Current()->GetString(key, defaultValue);
}

bool PlayerPrefs::HasKey(std::string_view key) { return Current()->HasKey(key); }
// Deleting a missing key still counts as success, so both events are raised.
void PlayerPrefs::DeleteKey(std::string_view key) {
  ChangeReported(key, std::nullopt, [&](PreferenceStore& store) { return store.DeleteKey(key); });
}
void PlayerPrefs::DeleteAll() {
  ChangeReported({}, std::nullopt, [](PreferenceStore& store) { return store.DeleteAll(); });
}

}  // namespace engine
