// JsonTextReader: the single-pass reader beneath Json::GetPropertyTreeFromJson.
//
// It walks the text once, left to right, and hands every object, array and scalar member to
// a sink as soon as it has read it, so the tree is built directly with no intermediate token
// list. Nesting is kept on an explicit stack instead of the call stack, and a document that
// opens more than Json::MaxNestingDepth objects and arrays inside one another is rejected
// with InvalidJsonFormatException: every later walk over the tree (writing it, reading it
// into objects, destroying it) may then recurse safely.
//
// Strings without escapes are handed over as views into the input; strings with escapes are
// resolved into one scratch buffer that is reused for the whole read. Array elements are keyed
// by their index, counted across scalars and nested containers alike.
//
// Positions and excerpts in error messages count UTF-16 units of the text, not bytes.
//
// The sink is a class with
//   using Node = ...;                                   // a cheap handle, stable while reading
//   Node Root(bool array);                              // the document's outermost container
//   Node Child(Node parent, std::string_view key, bool array);     // a member of an object
//   Node Child(Node parent, std::uint32_t index, bool array);      // an element of an array
//   void Leaf(Node parent, std::string_view key, std::string_view value, JsonObjectType type);
//   void Leaf(Node parent, std::uint32_t index, std::string_view value, JsonObjectType type);
//   void Close(Node node);                              // the container's last member was read
//   void ImproperValue(std::string_view text);           // an unquoted text that is no JSON value
// Members reach the sink in text order, and only the innermost open container receives them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/text.h"
#include "framework/core/json/invalid_json_format_exception.h"
#include "framework/core/json/json_limits.h"
#include "framework/core/json/json_object_type.h"
#include "framework/core/json/json_utility.h"

namespace Pellago::detail {

template <class Sink>
class JsonTextReader {
 public:
  using Node = typename Sink::Node;

  JsonTextReader(std::string_view text, Sink& sink)
      : begin_(text.data()), p_(text.data()), end_(text.data() + text.size()), sink_(sink) {
    stack_.reserve(16);
  }

  // Reads the whole text. Returns the root container, or nothing when the text holds a single
  // scalar instead of an object or an array. Empty text (or only white space) gives an empty
  // object. Throws InvalidJsonFormatException on malformed text.
  std::optional<Node> Read() {
    if (end_ - p_ >= 3 && std::memcmp(p_, "\xEF\xBB\xBF", 3) == 0) p_ += 3;  // byte-order mark
    SkipWhiteSpace();
    if (p_ == end_) {
      Node empty = sink_.Root(false);
      sink_.Close(empty);
      return empty;
    }

    std::optional<Node> root;
    State state = State::kValue;
    std::string_view key;

    for (;;) {
      SkipWhiteSpace();
      if (p_ == end_) break;
      const char c = *p_;
      switch (state) {
        case State::kKeyOrClose:
        case State::kKey:
          if (c == '"') {
            memberStart_ = p_;
            ++p_;
            key = ReadString(keyBuffer_);
            state = State::kColon;
          } else if (c == '}' && state == State::kKeyOrClose) {
            ++p_;
            state = Close();
          } else {
            FailUnexpected(c);
          }
          break;

        case State::kColon:
          if (c != ':') FailStructural(c);
          ++p_;
          state = State::kValue;
          break;

        case State::kValue:
        case State::kValueOrClose: {
          if (c == ']' && state == State::kValueOrClose) {
            ++p_;
            state = Close();
            break;
          }
          if (c == ':') FailNoKey();
          if (c == ',' || c == '}' || c == ']') FailStructural(c);

          // The member's key: the pending object key, or the array index.
          const bool inArray = !stack_.empty() && stack_.back().array;
          const std::uint32_t index = inArray ? stack_.back().nextIndex++ : 0;
          if (inArray) memberStart_ = p_;

          if (c == '{' || c == '[') {
            const bool array = c == '[';
            if (stack_.size() >= static_cast<std::size_t>(kJsonMaxNestingDepth)) FailTooDeep();
            ++p_;
            Node node = stack_.empty() ? *(root = sink_.Root(array))
                        : inArray      ? sink_.Child(stack_.back().node, index, array)
                                       : sink_.Child(stack_.back().node, key, array);
            stack_.push_back(Frame{node, 0, array});
            state = array ? State::kValueOrClose : State::kKeyOrClose;
            break;
          }

          std::string_view value;
          JsonObjectType type;
          if (c == '"') {
            ++p_;
            value = ReadString(valueBuffer_);
            type = JsonObjectType::String;
          } else {
            value = ReadUnquoted();
            type = ClassifyUnquoted(value);
          }
          if (inArray)
            sink_.Leaf(stack_.back().node, index, value, type);
          else if (!stack_.empty())
            sink_.Leaf(stack_.back().node, key, value, type);
          state = stack_.empty() ? State::kDone : State::kCommaOrClose;
          break;
        }

        case State::kCommaOrClose: {
          const bool array = stack_.back().array;
          if (c == ',') {
            ++p_;
            state = array ? State::kValue : State::kKey;
          } else if ((c == ']' && array) || (c == '}' && !array)) {
            ++p_;
            state = Close();
          } else {
            FailUnexpected(c);
          }
          break;
        }

        case State::kDone:
          FailStructural(c);
      }
    }

    if (state != State::kDone) FailEndOfText();
    return root;
  }

  // Where the member handed to the sink last (or being read now) begins, in bytes from the
  // start of the text: its key's opening quote in an object, its value in an array. Tools
  // that report positions (a configuration check) ask it from their sink.
  std::size_t MemberOffset() const { return static_cast<std::size_t>(memberStart_ - begin_); }
  // How far the reader has come, in bytes; after a failure, where it stopped.
  std::size_t Offset() const { return static_cast<std::size_t>(p_ - begin_); }

 private:
  enum class State : std::uint8_t { kValue, kValueOrClose, kKeyOrClose, kKey, kColon, kCommaOrClose, kDone };

  struct Frame {
    Node node;
    std::uint32_t nextIndex;
    bool array;
  };

  State Close() {
    sink_.Close(stack_.back().node);
    stack_.pop_back();
    return stack_.empty() ? State::kDone : State::kCommaOrClose;
  }

  static bool IsWhiteSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

  void SkipWhiteSpace() {
    while (p_ != end_ && IsWhiteSpace(*p_)) ++p_;
  }

  // Advances p_ to the first '"' or '\\' at or after it (or to the end), eight bytes at a time.
  void ScanToQuoteOrBackslash() {
    constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    constexpr std::uint64_t kHigh = 0x8080808080808080ull;
    while (end_ - p_ >= 8) {
      std::uint64_t v;
      std::memcpy(&v, p_, 8);
      const std::uint64_t q = v ^ (kOnes * '"');
      const std::uint64_t b = v ^ (kOnes * '\\');
      const std::uint64_t hit = ((q - kOnes) & ~q & kHigh) | ((b - kOnes) & ~b & kHigh);
      if (hit != 0) break;
      p_ += 8;
    }
    while (p_ != end_ && *p_ != '"' && *p_ != '\\') ++p_;
  }

  // Reads a quoted string whose opening quote is behind p_, leaving p_ after the closing one.
  // The result views the input when the string has no escapes, else `buffer`.
  std::string_view ReadString(std::string& buffer) {
    const char* start = p_;
    ScanToQuoteOrBackslash();
    if (p_ == end_) FailUnterminatedString();
    if (*p_ == '"') return std::string_view(start, static_cast<std::size_t>(p_++ - start));

    buffer.assign(start, p_);
    for (;;) {
      // p_ is at a backslash.
      if (++p_ == end_) FailUnterminatedString();
      const char e = *p_++;
      switch (e) {
        case '"': buffer.push_back('"'); break;
        case '\\': buffer.push_back('\\'); break;
        case '/': buffer.push_back('/'); break;
        case 'b': buffer.push_back('\b'); break;
        case 'f': buffer.push_back('\f'); break;
        case 'n': buffer.push_back('\n'); break;
        case 'r': buffer.push_back('\r'); break;
        case 't': buffer.push_back('\t'); break;
        case 'u': ReadUnicodeEscape(buffer); break;
        default: FailEscape(p_ - 1);
      }
      start = p_;
      ScanToQuoteOrBackslash();
      if (p_ == end_) FailUnterminatedString();
      buffer.append(start, p_);
      if (*p_ == '"') {
        ++p_;
        return buffer;
      }
    }
  }

  // Reads the four hexadecimal digits after "\u" (p_ is at the first). A high surrogate
  // followed by an escaped low surrogate makes one character; a surrogate without its partner
  // cannot be held in UTF-8 and becomes U+FFFD.
  void ReadUnicodeEscape(std::string& buffer) {
    std::uint32_t unit = ReadHex4();
    if (unit >= 0xD800 && unit <= 0xDBFF && end_ - p_ >= 6 && p_[0] == '\\' && p_[1] == 'u') {
      const char* save = p_;
      p_ += 2;
      const std::uint32_t low = ReadHex4();
      if (low >= 0xDC00 && low <= 0xDFFF) {
        base::AppendUtf8(buffer, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
        return;
      }
      p_ = save;  // not a pair: the second escape is read on its own
    }
    base::AppendUtf8(buffer, unit);
  }

  std::uint32_t ReadHex4() {
    const std::size_t available = static_cast<std::size_t>(end_ - p_) < 4 ? static_cast<std::size_t>(end_ - p_) : 4;
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < available; ++i) {
      const char h = p_[i];
      std::uint32_t digit;
      if (h >= '0' && h <= '9') digit = static_cast<std::uint32_t>(h - '0');
      else if (h >= 'a' && h <= 'f') digit = static_cast<std::uint32_t>(h - 'a' + 10);
      else if (h >= 'A' && h <= 'F') digit = static_cast<std::uint32_t>(h - 'A' + 10);
      else FailUnicode(std::string_view(p_, available));
      value = value * 16 + digit;
    }
    if (available < 4) FailUnicode(std::string_view(p_, available));
    p_ += 4;
    return value;
  }

  // An unquoted value runs up to ',', '}' or ']' (or the end of the text); white space at its
  // end is not part of it. Characters that cannot stand inside one fail here.
  std::string_view ReadUnquoted() {
    const char* start = p_;
    for (; p_ != end_; ++p_) {
      const char c = *p_;
      if (c == ',' || c == '}' || c == ']') break;
      if (c == '"') FailQuoteInUnquoted();
      if (c == ':') FailNoKey();
      if (c == '{' || c == '[') FailStructural(c);
    }
    const char* last = p_;
    while (last != start && IsWhiteSpace(last[-1])) --last;
    return std::string_view(start, static_cast<std::size_t>(last - start));
  }

  JsonObjectType ClassifyUnquoted(std::string_view text) {
    if (text == "true" || text == "false") return JsonObjectType::Boolean;
    if (text == "null") return JsonObjectType::Null;
    if (Utility::JsonUtility::IsValidJsonNumber(text)) return JsonObjectType::Number;
    // Kept as text so that writing the tree again still gives valid JSON.
    sink_.ImproperValue(text);
    return JsonObjectType::String;
  }

  // ---- failures ---------------------------------------------------------------------------

  // Positions and excerpts count UTF-16 units, as the rest of the system counts text: a
  // character outside the Basic Multilingual Plane is two, a byte that is not part of a
  // well-formed UTF-8 character one. Only failures need them, so they walk the text again.

  // The length in bytes of the character at `at`, and its width in UTF-16 units.
  std::size_t CharacterAt(const char* at, std::size_t& units) const {
    const auto lead = static_cast<unsigned char>(*at);
    std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 && lead < 0xF8 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 1;
    if (lead >= 0xF8) length = 1;
    if (static_cast<std::size_t>(end_ - at) < length) length = 1;
    for (std::size_t i = 1; i < length; ++i) {
      if ((static_cast<unsigned char>(at[i]) & 0xC0) != 0x80) length = 1;
    }
    units = length == 4 ? 2 : 1;
    return length;
  }

  std::size_t Position() const {
    std::size_t units = 0;
    for (const char* at = begin_; at < p_;) {
      std::size_t width = 0;
      at += CharacterAt(at, width);
      units += width;
    }
    return units;
  }

  // Up to 30 units of the text, starting 10 before the position, cut at the end of the text;
  // a character that straddles either edge is left out, so the excerpt stays valid UTF-8.
  std::string Excerpt() const {
    const std::size_t position = Position();
    const std::size_t from = position >= 10 ? position - 10 : 0;
    const std::size_t to = from + 30;
    const char* start = nullptr;
    const char* stop = end_;
    std::size_t unit = 0;
    for (const char* at = begin_; at < end_;) {
      std::size_t width = 0;
      const std::size_t length = CharacterAt(at, width);
      if (start == nullptr && unit >= from) start = at;
      if (unit + width > to) {
        stop = at;
        break;
      }
      unit += width;
      at += length;
    }
    if (start == nullptr || start > stop) return std::string();
    return std::string(start, static_cast<std::size_t>(stop - start));
  }

  [[noreturn]] void FailNoKey() const {
    throw InvalidJsonFormatException(base::Format(
        "JSON error at '{0}' '{1}': Read a ':' character, but there is no key before it.", Position(), Excerpt()));
  }

  [[noreturn]] void FailStructural(char c) const {
    throw InvalidJsonFormatException(base::Format(
        "JSON error at '{0}' '{2}': Read a '{1}' character, but because currently not parsing neither key, nor value, this is not allowed.",
        Position(), std::string(1, c), Excerpt()));
  }

  // A character that may not stand where it was read: a ':' has no key before it, anything
  // else is out of place.
  [[noreturn]] void FailUnexpected(char c) const {
    if (c == ':') FailNoKey();
    FailStructural(c);
  }

  [[noreturn]] void FailQuoteInUnquoted() const {
    throw InvalidJsonFormatException(base::Format("JSON error at '{0}' '{1}': Read a '", Position(), Excerpt()) + '"' +
                                     "' character, but currently parsing unenquoted value, this is not allowed!");
  }

  // The UTF-8 character at `at`: its code point and length, or nothing when the bytes there
  // start none (a stray continuation byte, a cut or overlong sequence, a surrogate, a value
  // past U+10FFFF).
  std::optional<std::uint32_t> DecodeCharacter(const char* at, std::size_t& length) const {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(at[i]); };
    const unsigned char lead = byte(0);
    length = 1;
    if (lead < 0x80) return lead;
    std::uint32_t code;
    std::uint32_t lowest;
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2, code = lead & 0x1Fu, lowest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3, code = lead & 0x0Fu, lowest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4, code = lead & 0x07u, lowest = 0x10000;
    } else {
      return std::nullopt;
    }
    if (static_cast<std::size_t>(end_ - at) < length) return std::nullopt;
    for (std::size_t i = 1; i < length; ++i) {
      if ((byte(i) & 0xC0u) != 0x80u) return std::nullopt;
      code = (code << 6) | (byte(i) & 0x3Fu);
    }
    if (code < lowest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return std::nullopt;
    return code;
  }

  [[noreturn]] void FailEscape(const char* at) const {
    // Name the whole character after the backslash, not just its first byte; a byte that
    // starts no character reads as the replacement character, as a decoder would read it.
    std::size_t length = 1;
    const std::optional<std::uint32_t> code = DecodeCharacter(at, length);
    const std::string character = code ? std::string(at, length) : std::string("\xEF\xBF\xBD");
    throw InvalidJsonFormatException(base::Format("The incoming character '{0}' ({1}) is not a valid escaped character!",
                                                  character, code.value_or(0xFFFD)));
  }

  [[noreturn]] static void FailUnicode(std::string_view digits) {
    throw InvalidJsonFormatException(
        base::Format("The incoming unicode sequence '0x{0}' can not be parsed to an integer!", std::string(digits)));
  }

  [[noreturn]] void FailUnterminatedString() const {
    throw InvalidJsonFormatException(
        base::Format("JSON error at '{0}' '{1}': The text ends inside a quoted string.", Position(), Excerpt()));
  }

  [[noreturn]] void FailEndOfText() const {
    throw InvalidJsonFormatException(base::Format(
        "JSON error at '{0}' '{1}': The text ends before every object and array in it is closed.", Position(), Excerpt()));
  }

  [[noreturn]] void FailTooDeep() const {
    throw InvalidJsonFormatException(
        base::Format("JSON error at '{0}' '{1}': Objects and arrays are nested deeper than {2} levels.", Position(), Excerpt(),
                     kJsonMaxNestingDepth));
  }

  const char* begin_;
  const char* p_;
  const char* end_;
  const char* memberStart_ = begin_;
  Sink& sink_;
  std::vector<Frame> stack_;
  std::string keyBuffer_;
  std::string valueBuffer_;
};

}  // namespace Pellago::detail
