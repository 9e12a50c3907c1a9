// Internal helpers of the text utilities: a strict UTF-8 reader that reports malformed
// bytes instead of replacing them (the right-to-left check must tell malformed text apart),
// and a UTF-8 writer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Pellago::Utility::detail {

class Utf8Cursor {
 public:
  explicit Utf8Cursor(std::string_view text, std::size_t position = 0) : text_(text), pos_(position) {}

  bool AtEnd() const { return pos_ >= text_.size(); }
  std::size_t Position() const { return pos_; }

  // The code point at the position, advancing past it; nothing when the bytes there are not
  // a well-formed sequence (overlong forms, encoded surrogates and values above U+10FFFF
  // included), advancing by one byte.
  std::optional<char32_t> Next() {
    auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text_[i]); };
    std::uint8_t b0 = byte(pos_);
    if (b0 < 0x80) {
      ++pos_;
      return b0;
    }
    std::size_t length;
    char32_t c;
    char32_t min;
    if ((b0 & 0xE0) == 0xC0) {
      length = 2, c = b0 & 0x1F, min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
      length = 3, c = b0 & 0x0F, min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
      length = 4, c = b0 & 0x07, min = 0x10000;
    } else {
      ++pos_;
      return std::nullopt;
    }
    if (pos_ + length > text_.size()) {
      ++pos_;
      return std::nullopt;
    }
    for (std::size_t i = 1; i < length; ++i) {
      std::uint8_t b = byte(pos_ + i);
      if ((b & 0xC0) != 0x80) {
        ++pos_;
        return std::nullopt;
      }
      c = (c << 6) | (b & 0x3F);
    }
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
      ++pos_;
      return std::nullopt;
    }
    pos_ += length;
    return c;
  }

 private:
  std::string_view text_;
  std::size_t pos_;
};

inline void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

}  // namespace Pellago::Utility::detail
