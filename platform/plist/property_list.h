// Property lists: the device's reader for packaged property-list files (XML and binary).
//
//   plist::Value root = plist::LoadResource("Android/AndroidConfiguration");
//   if (const plist::Value* id = root.Find("appId")) ...
//
// A property list is a tree of dictionaries (text keys), arrays and scalars (text, integer,
// real, boolean, date, data, uid). Parse tells the two forms apart by the binary form's
// signature ("bplist00"); anything else is read as XML.
//
// The files are packaged, but they are still input that can be wrong, and the parser
// beneath (libplist) recurses without a limit and expands every shared object of a binary
// list into a copy. So before it sees a byte, the reader checks the input's size, its nesting
// depth, and for the binary form the number of values the tree would expand to, and refuses
// what is past ReadLimits with a PropertyListError. Every failure is that one exception,
// with a message that says what is wrong and never quotes the content.
//
// Integers are 64-bit; the binary form's 128-bit integers above 2^63 - 1 come back as the
// negative number of the same low 64 bits. Dictionary keys keep their file order; a key
// that repeats keeps its last value.
//
// Threads: every function may be called from any thread; a Value is plain data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace plist {

class PropertyListError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct ReadLimits {
  std::size_t maxBytes = std::size_t{1} << 20;   // 1 MiB: a configuration is a few hundred bytes
  int maxDepth = 512;                            // arrays and dictionaries inside one another
  std::size_t maxValues = std::size_t{1} << 18;  // values of the expanded tree
};

enum class Format { Xml, Binary };

// A date: seconds (and microseconds) since 2001-01-01 00:00:00 UTC, the lists' own epoch.
struct Date {
  std::int64_t seconds = 0;
  std::int32_t microseconds = 0;
  friend bool operator==(const Date&, const Date&) = default;
};

// A uid (the keyed-archive reference type).
struct Uid {
  std::uint64_t value = 0;
  friend bool operator==(const Uid&, const Uid&) = default;
};

class Value {
 public:
  using Array = std::vector<Value>;
  using Dictionary = std::vector<std::pair<std::string, Value>>;
  using Data = std::vector<std::uint8_t>;
  enum class Type { String, Integer, Real, Boolean, Date, Data, Uid, Array, Dictionary };

  Value() : value_(std::string()) {}
  explicit Value(std::string text) : value_(std::move(text)) {}
  explicit Value(const char* text) : value_(std::string(text)) {}
  explicit Value(std::int64_t number) : value_(number) {}
  explicit Value(double number) : value_(number) {}
  explicit Value(bool flag) : value_(flag) {}
  explicit Value(plist::Date date) : value_(date) {}
  explicit Value(Data bytes) : value_(std::move(bytes)) {}
  explicit Value(plist::Uid uid) : value_(uid) {}
  explicit Value(Array items) : value_(std::move(items)) {}
  explicit Value(Dictionary entries) : value_(std::move(entries)) {}

  Type type() const { return static_cast<Type>(value_.index()); }
  bool IsDictionary() const { return type() == Type::Dictionary; }

  // The held value; std::bad_variant_access when it is of another type.
  const std::string& AsString() const { return std::get<std::string>(value_); }
  std::int64_t AsInteger() const { return std::get<std::int64_t>(value_); }
  double AsReal() const { return std::get<double>(value_); }
  bool AsBoolean() const { return std::get<bool>(value_); }
  const plist::Date& AsDate() const { return std::get<plist::Date>(value_); }
  const Data& AsData() const { return std::get<Data>(value_); }
  const plist::Uid& AsUid() const { return std::get<plist::Uid>(value_); }
  const Array& AsArray() const { return std::get<Array>(value_); }
  const Dictionary& AsDictionary() const { return std::get<Dictionary>(value_); }

  // The entry of a dictionary by key; nullptr when absent or when this is no dictionary.
  const Value* Find(std::string_view key) const;

  friend bool operator==(const Value&, const Value&) = default;

 private:
  // The order of the alternatives is the order of Type.
  std::variant<std::string, std::int64_t, double, bool, plist::Date, Data, plist::Uid, Array, Dictionary> value_;
};

// The form `bytes` are in, by the binary signature.
Format DetectFormat(std::span<const std::uint8_t> bytes);

// Parses a whole property list. Throws PropertyListError when the bytes are not a property
// list or are past `limits`.
Value Parse(std::span<const std::uint8_t> bytes, const ReadLimits& limits = {});
Value Parse(std::string_view bytes, const ReadLimits& limits = {});

// Reads the packaged resource `path` (engine::Resources: a path below the content folder,
// without extension) and parses it. Throws PropertyListError when there is no such resource,
// when it cannot be read or is larger than limits.maxBytes (checked before reading), or as
// Parse does.
Value LoadResource(std::string_view path, const ReadLimits& limits = {});

}  // namespace plist
