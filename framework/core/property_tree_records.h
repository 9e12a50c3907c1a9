// How property trees keep the members of a node (see property_tree_store.h).
//
// A member is an entry of two words: its key and its item.
//   key:   an element index i as (i << 1) | 1; otherwise the address of a key record
//          [length][bytes], which is even;
//   item:  for a child, its PropertyTree; for a leaf, either the address of a leaf record
//          [kind][length][bytes] (even), or, for a text of at most 7 bytes, the text itself:
//          the first byte holds 1 | kind << 1 | length << 4 and the text follows in the
//          item's other bytes; or 0 for a leaf held only as an object.
// Lengths in records are 7-bit groups, low group first, the high bit marking that another
// follows. The kind is a JsonObjectType, or kPlainLeaf for a plain SmartProperty added by code.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace Pellago::detail {

// The kind of a leaf's text: a JsonObjectType, or a plain SmartProperty added by code.
inline constexpr std::uint8_t kPlainLeaf = 6;

static_assert(std::endian::native == std::endian::little, "a short text is kept in the low bytes of its item");

struct TreeEntry {
  std::uintptr_t key;
  std::uintptr_t item;
};

inline constexpr std::size_t kInlineText = sizeof(std::uintptr_t) - 1;

inline const unsigned char* ReadLength(const unsigned char* p, std::size_t& length) {
  std::size_t n = *p & 0x7Fu;
  int shift = 7;
  while (*p++ & 0x80u) {
    n |= static_cast<std::size_t>(*p & 0x7Fu) << shift;
    shift += 7;
  }
  length = n;
  return p;
}

inline std::size_t LengthBytes(std::size_t length) {
  std::size_t bytes = 1;
  while (length >= 0x80u) {
    length >>= 7;
    ++bytes;
  }
  return bytes;
}

inline unsigned char* WriteLength(unsigned char* p, std::size_t length) {
  while (length >= 0x80u) {
    *p++ = static_cast<unsigned char>(length | 0x80u);
    length >>= 7;
  }
  *p++ = static_cast<unsigned char>(length);
  return p;
}

inline bool IsIndexKey(std::uintptr_t key) { return (key & 1u) != 0; }
inline std::uintptr_t IndexKey(std::uint32_t index) { return (static_cast<std::uintptr_t>(index) << 1) | 1u; }
inline std::uint32_t IndexOf(std::uintptr_t key) { return static_cast<std::uint32_t>(key >> 1); }

// The text of a key that is not an element index.
inline std::string_view KeyText(std::uintptr_t key) {
  std::size_t length = 0;
  const unsigned char* p = ReadLength(reinterpret_cast<const unsigned char*>(key), length);
  return {reinterpret_cast<const char*>(p), length};
}

inline bool IsInlineText(std::uintptr_t item) { return (item & 1u) != 0; }

// The text of a leaf entry, and its kind.
inline std::string_view LeafText(const TreeEntry& entry, std::uint8_t& kind) {
  if (IsInlineText(entry.item)) {
    kind = static_cast<std::uint8_t>((entry.item >> 1) & 7u);
    return {reinterpret_cast<const char*>(&entry.item) + 1, static_cast<std::size_t>((entry.item >> 4) & 15u)};
  }
  const auto* p = reinterpret_cast<const unsigned char*>(entry.item);
  kind = *p;
  std::size_t length = 0;
  p = ReadLength(p + 1, length);
  return {reinterpret_cast<const char*>(p), length};
}

inline std::uint8_t LeafKind(const TreeEntry& entry) {
  if (IsInlineText(entry.item)) return static_cast<std::uint8_t>((entry.item >> 1) & 7u);
  return *reinterpret_cast<const unsigned char*>(entry.item);
}

// A short text as an item of its own; `text` has at most kInlineText bytes.
inline std::uintptr_t InlineText(std::string_view text, std::uint8_t kind) {
  std::uintptr_t item = 0;
  auto* bytes = reinterpret_cast<unsigned char*>(&item);
  bytes[0] = static_cast<unsigned char>(1u | (kind << 1) | (text.size() << 4));
  for (std::size_t i = 0; i < text.size(); ++i) bytes[i + 1] = static_cast<unsigned char>(text[i]);
  return item;
}

// The element index `key` names: "0", or a decimal number without leading zeros that fits in
// 32 bits. Such keys are kept as numbers.
inline std::optional<std::uint32_t> ParseIndexKey(std::string_view key) {
  if (key.empty() || key.size() > 10 || (key[0] == '0' && key.size() > 1)) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : key) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  if (value > 0xFFFFFFFFull) return std::nullopt;
  return static_cast<std::uint32_t>(value);
}

// Writes `index` in decimal into `out` (at least 11 bytes) and returns the text.
std::string_view FormatIndex(std::uint32_t index, char* out);

}  // namespace Pellago::detail
