// CultureInfo: which case rules a text conversion follows.
//
// The rules this system honours are the invariant ones (Unicode's simple one-to-one case
// mappings, every script) plus the two cultural variations that change results of Latin
// text: Turkic cultures ("tr", "az") pair dotted and dotless i (i <-> U+0130, U+0131 <-> I),
// and Dutch ("nl") title-cases a word-initial "ij" as "IJ". Any other culture name behaves
// as invariant. A culture is named by its language tag ("tr-TR", "nl", ""); the empty name
// is the invariant culture.
//
// The current culture is the process's, read once from LC_ALL or LANG ("tr_TR.UTF-8" reads
// "tr-TR"; "C", "POSIX" or nothing read invariant) unless the host program sets it.
//
// Thread safety: CultureInfo values are immutable; CurrentCulture/SetCurrentCulture may be
// called from any thread.
#pragma once

#include <string>
#include <string_view>

namespace Pellago::Utility {

class CultureInfo {
 public:
  // The invariant culture.
  CultureInfo() = default;
  explicit CultureInfo(std::string_view name);

  const std::string& Name() const { return name_; }
  bool IsInvariant() const { return name_.empty(); }
  // Dotted/dotless i rules.
  bool IsTurkic() const { return turkic_; }
  // Word-initial "ij" title-cased as one letter.
  bool IsDutch() const { return dutch_; }

  char32_t ToUpper(char32_t c) const;
  char32_t ToLower(char32_t c) const;
  // The first letter of a word in title case ('ǆ' gives 'ǅ', others as ToUpper).
  char32_t ToTitle(char32_t c) const;

  // UTF-8 text in, UTF-8 text out; bytes that are not valid UTF-8 are kept as they are.
  std::string ToUpper(std::string_view text) const;
  std::string ToLower(std::string_view text) const;

  static const CultureInfo& InvariantCulture();
  static CultureInfo CurrentCulture();
  static void SetCurrentCulture(const CultureInfo& culture);

  friend bool operator==(const CultureInfo& a, const CultureInfo& b) { return a.name_ == b.name_; }

 private:
  std::string name_;
  bool turkic_ = false;
  bool dutch_ = false;
};

}  // namespace Pellago::Utility
