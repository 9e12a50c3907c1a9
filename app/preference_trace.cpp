/*
 * Prints the stored preferences once and then a line for each write event, for as long as the
 * object lives. The constructor lists the entries and subscribes, the handler formats through
 * Escape and Line, and the destructor unsubscribes.
 */
#include "preference_trace.h"

#include "platform/engine/player_prefs.h"

namespace app {

PreferenceTrace::PreferenceTrace(std::FILE* out) : out_(out) {
  if (out_ == nullptr) return;
  std::shared_ptr<engine::PreferenceStore> store = engine::PlayerPrefs::Store();
  const std::vector<engine::PreferenceStore::Entry> entries =
      store ? store->Entries() : std::vector<engine::PreferenceStore::Entry>{};
  Line("preferences found: " + std::to_string(entries.size()));
  for (const auto& entry : entries) Line("preference found: " + Escape(entry.key) + " = " + Escape(entry.text));
  // The handler captures this, so the subscription must end before the object does. A write
  // without a text is a deletion, and committed picks the finished or the pending wording.
  subscription_ = engine::PlayerPrefs::Writes.Subscribe([this](const engine::PreferenceWrite& write) {
    const std::string key = write.key.empty() ? "*" : Escape(write.key);
    if (write.text) {
      Line(std::string(write.committed ? "preference set: " : "preference setting: ") + key + " = " + Escape(*write.text));
    } else {
      Line(std::string(write.committed ? "preference deleted: " : "preference deleting: ") + key);
    }
  });
}

PreferenceTrace::~PreferenceTrace() {
  // With a null stream the constructor never subscribed, so there is nothing to undo.
  if (out_ != nullptr) engine::PlayerPrefs::Writes.Unsubscribe(subscription_);
}

std::string PreferenceTrace::Escape(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    // A plain char may be negative, and shifting it would index outside kHex. A newline, byte
    // 0x0a, becomes \x0a, and a backslash becomes \x5c, so escaped text cannot be confused with
    // literal text.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte > 0x7e || c == '\\') {
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 0xf];
    } else {
      out += c;
    }
  }
  return out;
}

void PreferenceTrace::Line(const std::string& text) const {
  // One write per line, flushed, so lines from two threads never mix and a reader of a killed
  // run has every line that was printed.
  const std::string line = text + "\n";
  std::fwrite(line.data(), 1, line.size(), out_);
  std::fflush(out_);
}

}  // namespace app
