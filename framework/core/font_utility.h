// FontUtility: checks that a font can show a text, falling back to the default font.
//
// Thread safety: none; main thread only.
#pragma once

#include <memory>
#include <string_view>

#include "platform/engine/font.h"

namespace Pellago::Utility {

class FontUtility {
 public:
  using FontPtr = std::shared_ptr<const engine::Font>;

  // The fallback font: the engine's built-in "Arial.ttf", loaded on first read (and again
  // after it was set empty); a font set from outside replaces it.
  static FontPtr DefaultFont();
  static void SetDefaultFont(FontPtr font);

  // Whether `font` can show the UTF-16 unit `c`. Tab, line feed, carriage return, U+007F,
  // no-break space and U+2019 count as shown without asking the font. Fails with
  // ArgumentNullException when a glyph must be looked up in no font.
  static bool FontHasCharacter(const engine::Font* font, char16_t c);

  // `sourceFont` when it has every UTF-16 unit of `text` (surrogates are not checked);
  // otherwise logs a warning naming the first missing character and returns DefaultFont().
  static FontPtr ValidateText(FontPtr sourceFont, std::string_view text);
};

}  // namespace Pellago::Utility
