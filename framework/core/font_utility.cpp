/*
 * Keeps one process-wide fallback font and hands it out when a text has a character that the
 * requested font lacks.
 */
#include "framework/core/font_utility.h"

#include <string>
#include <utility>

#include "base/text.h"
#include "framework/logging/log.h"
#include "framework/core/exceptions.h"

namespace Pellago::Utility {

namespace {

FontUtility::FontPtr& DefaultFontSlot() {
  static FontUtility::FontPtr font;
  return font;
}

}  // namespace

FontUtility::FontPtr FontUtility::DefaultFont() {
  FontPtr& font = DefaultFontSlot();
  // If the engine returns no font, the slot stays empty and the next call tries again.
  if (!font) font = engine::Font::GetBuiltinFont("Arial.ttf");
  return font;
}

void FontUtility::SetDefaultFont(FontPtr font) { DefaultFontSlot() = std::move(font); }

bool FontUtility::FontHasCharacter(const engine::Font* font, char16_t c) {
  switch (c) {
    case u'\t':
    case u'\n':
    case u'\r':
    case u'\u007F':
    case u'\u00A0':
    case u'\u2019':
      return true;
    default:
      break;
  }
  // Checked after the switch, so the characters listed there are accepted even without a font.
  if (font == nullptr) throw ArgumentNullException("font");
  return font->HasCharacter(c);
}

FontUtility::FontPtr FontUtility::ValidateText(FontPtr sourceFont, std::string_view text) {
  const std::u16string units = base::Utf8ToUtf16(text);
  for (char16_t unit : units) {
    // A character beyond U+FFFF takes two surrogate units, and neither half is a character the
    // font could be asked about.
    if (unit >= 0xD800 && unit <= 0xDFFF) continue;
    if (!FontHasCharacter(sourceFont.get(), unit)) {
      Log::WarningFormat("Unsupported character {0} ({1}) in text \"{2}\"", unit, static_cast<int>(unit), text);
      return DefaultFont();
    }
  }
  // Also reached with a null font when no unit needed a lookup, as with empty text; null is then
  // returned.
  return sourceFont;
}

}  // namespace Pellago::Utility
