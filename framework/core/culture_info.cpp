/*
 * Maps letter case by culture, one code point at a time, and holds the process's current culture.
 * The name's language part selects special rules once, at construction; other characters go
 * through the simple Unicode mappings. The current culture comes from the environment on first use
 * unless it was set before, and a mutex guards it.
 */
#include "framework/core/culture_info.h"

#include <cstdlib>
#include <mutex>
#include <optional>

#include "framework/core/unicode_tables.h"
#include "framework/core/utf8_cursor.h"

namespace Pellago::Utility {

namespace {

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// "tr_TR.UTF-8@euro" -> "tr-TR"; "C"/"POSIX"/"" -> "".
std::string NameFromLocale(std::string_view locale) {
  std::size_t cut = locale.find_first_of(".@");
  std::string_view tag = locale.substr(0, cut);
  if (tag.empty() || tag == "C" || tag == "POSIX") return {};
  std::string name(tag);
  for (char& c : name)
    if (c == '_') c = '-';
  return name;
}

std::string EnvironmentCultureName() {
  // The first non-empty variable decides, even when it names no culture: LC_ALL=C gives an empty
  // name although LANG may be tr_TR.
  for (const char* variable : {"LC_ALL", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0') return NameFromLocale(value);
  }
  return {};
}

std::mutex& CurrentMutex() {
  static std::mutex mutex;
  return mutex;
}

std::optional<CultureInfo>& CurrentSlot() {
  static std::optional<CultureInfo> current;
  return current;
}

template <class Map>
std::string Convert(std::string_view text, Map map) {
  std::string out;
  // Only a first estimate, since a mapping can change the byte length: Turkish i takes one byte
  // and its capital U+0130 two.
  out.reserve(text.size());
  detail::Utf8Cursor cursor(text);
  while (!cursor.AtEnd()) {
    std::size_t start = cursor.Position();
    // Bytes that do not decode are copied unchanged, so malformed text passes through without
    // loss.
    if (auto c = cursor.Next())
      detail::AppendUtf8(out, map(*c));
    else
      out.append(text.substr(start, cursor.Position() - start));
  }
  return out;
}

}  // namespace

CultureInfo::CultureInfo(std::string_view name) : name_(name) {
  // Only the part before the first separator counts, in any case: "TR_tr" gives "tr".
  std::string language = Lower(name.substr(0, name.find_first_of("-_")));
  turkic_ = language == "tr" || language == "az";
  dutch_ = language == "nl";
}

char32_t CultureInfo::ToUpper(char32_t c) const {
  // Turkish and Azerbaijani pair dotted i with U+0130 and dotless U+0131 with I, so both are
  // caught before the general mapping.
  if (turkic_) {
    if (c == U'i') return U'\u0130';
    if (c == U'\u0131') return U'I';
  }
  return unicode::SimpleUpper(c);
}

char32_t CultureInfo::ToLower(char32_t c) const {
  if (turkic_) {
    if (c == U'I') return U'\u0131';
    if (c == U'\u0130') return U'i';
  }
  return unicode::SimpleLower(c);
}

char32_t CultureInfo::ToTitle(char32_t c) const {
  // The Latin digraphs have a title-case form of their own, between upper and lower case.
  if (c >= 0x01C4 && c <= 0x01C6) return 0x01C5;
  // Each range spans the upper, title and lower forms, so U+01C7 and U+01C9 both give U+01C8.
  if (c >= 0x01C7 && c <= 0x01C9) return 0x01C8;
  if (c >= 0x01CA && c <= 0x01CC) return 0x01CB;
  if (c >= 0x01F1 && c <= 0x01F3) return 0x01F2;
  return ToUpper(c);
}

std::string CultureInfo::ToUpper(std::string_view text) const {
  return Convert(text, [this](char32_t c) { return ToUpper(c); });
}

std::string CultureInfo::ToLower(std::string_view text) const {
  return Convert(text, [this](char32_t c) { return ToLower(c); });
}

const CultureInfo& CultureInfo::InvariantCulture() {
  static const CultureInfo invariant;
  return invariant;
}

CultureInfo CultureInfo::CurrentCulture() {
  std::lock_guard lock(CurrentMutex());
  auto& current = CurrentSlot();
  if (!current) current.emplace(EnvironmentCultureName());
  // The copy is made under the lock, so a later SetCurrentCulture does not change what the caller
  // holds.
  return *current;
}

void CultureInfo::SetCurrentCulture(const CultureInfo& culture) {
  std::lock_guard lock(CurrentMutex());
  CurrentSlot() = culture;
}

}  // namespace Pellago::Utility
