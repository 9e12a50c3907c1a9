// Property lists over libplist, with the input checks libplist does not make.
//
// [SECTION] Binary form: structure check
// [SECTION] XML form: nesting check
// [SECTION] Conversion from libplist's tree
// [SECTION] Entry points
#include "platform/plist/property_list.h"

#include <plist/plist.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <optional>
#include <system_error>

#include "platform/engine/resources.h"

namespace plist {

const Value* Value::Find(std::string_view key) const {
  const auto* entries = std::get_if<Dictionary>(&value_);
  if (entries == nullptr) return nullptr;
  for (const auto& [name, value] : *entries)
    if (name == key) return &value;
  return nullptr;
}

namespace {

using Bytes = std::span<const std::uint8_t>;

constexpr std::string_view kBinarySignature = "bplist00";

[[noreturn]] void TooDeep(const ReadLimits& limits) {
  throw PropertyListError("The property list nests deeper than " + std::to_string(limits.maxDepth) + " levels.");
}

//--------------------------------------------------------------------------------------------
// [SECTION] Binary form: structure check
//--------------------------------------------------------------------------------------------
// A binary list is a table of objects that refer to one another by index; the trailer names
// the top object. libplist copies an object once for every reference to it and recurses per
// level, so a small file can describe a tree of 2^64 values or a stack-deep chain. This
// walk reads only the table's structure: every offset and reference is checked against the
// file, and the height and expanded size of the top object are computed once per object
// (memoised, so the walk itself is linear). A reference cycle is refused here too.

class BinaryStructure {
 public:
  BinaryStructure(Bytes bytes, const ReadLimits& limits) : bytes_(bytes), limits_(limits) {}

  void Check() {
    constexpr std::size_t kTrailer = 32;
    if (bytes_.size() < kBinarySignature.size() + kTrailer) Fail("it is too short for its trailer");
    const std::size_t trailer = bytes_.size() - kTrailer;
    offsetSize_ = bytes_[trailer + 6];
    refSize_ = bytes_[trailer + 7];
    const std::uint64_t count = ReadUnsigned(trailer + 8, 8);
    const std::uint64_t top = ReadUnsigned(trailer + 16, 8);
    const std::uint64_t tableOffset = ReadUnsigned(trailer + 24, 8);
    if (offsetSize_ < 1 || offsetSize_ > 8 || refSize_ < 1 || refSize_ > 8) Fail("its trailer is damaged");
    if (count == 0 || top >= count) Fail("its trailer names no top object");
    if (tableOffset < kBinarySignature.size() || tableOffset > trailer ||
        count > (trailer - tableOffset) / offsetSize_)
      Fail("its offset table lies outside the file");
    tableOffset_ = static_cast<std::size_t>(tableOffset);
    objectCount_ = static_cast<std::size_t>(count);
    Walk(static_cast<std::size_t>(top));
  }

 private:
  enum class Mark : std::uint8_t { Unseen, Open, Done };
  struct Contents {
    bool container = false;
    std::vector<std::size_t> children;
  };
  struct Frame {
    std::size_t object;
    Contents contents;
    std::size_t next = 0;
  };

  [[noreturn]] static void Fail(const std::string& why) {
    throw PropertyListError("The binary property list is damaged: " + why + ".");
  }

  std::uint64_t ReadUnsigned(std::size_t at, std::size_t size) const {
    if (size > 8 || at > bytes_.size() || size > bytes_.size() - at) Fail("a value runs past the end of the file");
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < size; ++i) value = (value << 8) | bytes_[at + i];
    return value;
  }

  std::size_t ObjectOffset(std::size_t object) const {
    const std::uint64_t offset = ReadUnsigned(tableOffset_ + object * offsetSize_, offsetSize_);
    if (offset < kBinarySignature.size() || offset >= tableOffset_) Fail("an object lies outside the object area");
    return static_cast<std::size_t>(offset);
  }

  // Whether the object is an array, set or dictionary, and the references it holds (a
  // dictionary's keys and values).
  Contents Children(std::size_t object) const {
    std::size_t at = ObjectOffset(object);
    const std::uint8_t marker = bytes_[at];
    const std::uint8_t kind = marker >> 4;
    if (kind != 0xA && kind != 0xC && kind != 0xD) return {};
    Contents contents{.container = true};
    std::uint64_t count = marker & 0x0F;
    ++at;
    if (count == 0x0F) {
      if (at >= tableOffset_) Fail("a container's length is missing");
      const std::uint8_t lengthMarker = bytes_[at];
      if ((lengthMarker >> 4) != 0x1 || (lengthMarker & 0x0F) > 3) Fail("a container's length is malformed");
      const std::size_t lengthSize = std::size_t{1} << (lengthMarker & 0x0F);
      count = ReadUnsigned(at + 1, lengthSize);
      at += 1 + lengthSize;
    }
    const std::uint64_t references = kind == 0xD ? count * 2 : count;
    if (count > tableOffset_ || at > tableOffset_ || references > (tableOffset_ - at) / refSize_)
      Fail("a container runs past the object area");
    contents.children.reserve(static_cast<std::size_t>(references));
    for (std::uint64_t i = 0; i < references; ++i) {
      const std::uint64_t ref = ReadUnsigned(at + static_cast<std::size_t>(i) * refSize_, refSize_);
      if (ref >= objectCount_) Fail("a reference names no object");
      // A dictionary's keys come first.
      if (kind == 0xD && i < count) CheckKey(static_cast<std::size_t>(ref));
      contents.children.push_back(static_cast<std::size_t>(ref));
    }
    return contents;
  }

  // libplist stops the process (an assertion) on a key whose text holds a NUL character, so
  // such a key is refused here. Keys of other kinds libplist refuses itself.
  void CheckKey(std::size_t object) const {
    std::size_t at = ObjectOffset(object);
    const std::uint8_t marker = bytes_[at];
    const std::uint8_t kind = marker >> 4;
    if (kind != 0x5 && kind != 0x6) return;
    std::uint64_t length = marker & 0x0F;
    ++at;
    if (length == 0x0F) {
      if (at >= tableOffset_) Fail("a key's length is missing");
      const std::uint8_t lengthMarker = bytes_[at];
      if ((lengthMarker >> 4) != 0x1 || (lengthMarker & 0x0F) > 3) Fail("a key's length is malformed");
      const std::size_t lengthSize = std::size_t{1} << (lengthMarker & 0x0F);
      length = ReadUnsigned(at + 1, lengthSize);
      at += 1 + lengthSize;
    }
    const std::size_t unit = kind == 0x6 ? 2 : 1;  // ASCII bytes or UTF-16 code units
    if (length > tableOffset_ || at > tableOffset_ || length > (tableOffset_ - at) / unit)
      Fail("a key runs past the object area");
    for (std::size_t i = 0; i < length; ++i) {
      const std::size_t first = at + i * unit;
      if (bytes_[first] == 0 && (unit == 1 || bytes_[first + 1] == 0)) Fail("a key holds a NUL character");
    }
  }

  // Depth counts the containers on a path: a dictionary of scalars is 1 deep.
  void Walk(std::size_t top) {
    std::vector<Mark> marks(objectCount_, Mark::Unseen);
    std::vector<int> depth(objectCount_, 0);
    std::vector<std::size_t> size(objectCount_, 0);
    const std::size_t cap = limits_.maxValues + 1;  // sizes saturate here
    const auto maxFrames = static_cast<std::size_t>(limits_.maxDepth) + 1;  // the containers and a leaf
    std::vector<Frame> stack;
    auto open = [&](std::size_t object) {
      if (stack.size() >= maxFrames) TooDeep(limits_);
      marks[object] = Mark::Open;
      stack.push_back(Frame{object, Children(object)});
    };
    open(top);
    while (!stack.empty()) {
      Frame& frame = stack.back();
      const std::vector<std::size_t>& children = frame.contents.children;
      if (frame.next < children.size()) {
        const std::size_t child = children[frame.next++];
        if (marks[child] == Mark::Open) Fail("an object contains itself");
        if (marks[child] == Mark::Unseen) open(child);
        continue;
      }
      int d = 0;
      std::size_t n = 1;
      for (std::size_t child : children) {
        d = std::max(d, depth[child]);
        n = std::min(cap, n + size[child]);
      }
      depth[frame.object] = frame.contents.container ? d + 1 : 0;
      size[frame.object] = n;
      marks[frame.object] = Mark::Done;
      stack.pop_back();
    }
    if (depth[top] > limits_.maxDepth) TooDeep(limits_);
    if (size[top] > limits_.maxValues)
      throw PropertyListError("The property list holds more than " + std::to_string(limits_.maxValues) + " values.");
  }

  Bytes bytes_;
  const ReadLimits& limits_;
  std::size_t offsetSize_ = 0;
  std::size_t refSize_ = 0;
  std::size_t tableOffset_ = 0;
  std::size_t objectCount_ = 0;
};

//--------------------------------------------------------------------------------------------
// [SECTION] XML form: nesting check
//--------------------------------------------------------------------------------------------
// XML shares nothing, so its tree is never larger than its text; only its depth needs a
// check. The scan follows markup the way an XML reader does (comments, CDATA sections,
// processing instructions and declarations are skipped whole) and counts open <array> and
// <dict> elements. It never decides what is valid: that is the parser's job afterwards.

bool StartsWith(std::string_view text, std::size_t at, std::string_view prefix) {
  return text.compare(at, prefix.size(), prefix) == 0;
}

// The position just past `terminator` from `at`, or npos.
std::size_t SkipPast(std::string_view text, std::size_t at, std::string_view terminator) {
  const std::size_t found = text.find(terminator, at);
  return found == std::string_view::npos ? found : found + terminator.size();
}

bool IsNameEnd(char c) { return c == '>' || c == '/' || c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

void CheckXmlNesting(std::string_view text, const ReadLimits& limits) {
  int depth = 0;
  std::size_t at = 0;
  while ((at = text.find('<', at)) != std::string_view::npos) {
    std::size_t end;
    if (StartsWith(text, at, "<!--")) {
      end = SkipPast(text, at + 4, "-->");
    } else if (StartsWith(text, at, "<![CDATA[")) {
      end = SkipPast(text, at + 9, "]]>");
    } else if (StartsWith(text, at, "<?")) {
      end = SkipPast(text, at + 2, "?>");
    } else if (StartsWith(text, at, "<!")) {
      // A declaration; one with an internal subset ends at "]>".
      const std::size_t close = text.find('>', at);
      const std::size_t subset = text.find('[', at);
      end = (subset != std::string_view::npos && subset < close) ? SkipPast(text, subset, "]>") : SkipPast(text, at, ">");
    } else {
      end = SkipPast(text, at, ">");
      if (end == std::string_view::npos) break;
      const bool closing = text[at + 1] == '/';
      const std::size_t name = at + (closing ? 2 : 1);
      const bool container = (StartsWith(text, name, "array") && IsNameEnd(text[name + 5])) ||
                             (StartsWith(text, name, "dict") && IsNameEnd(text[name + 4]));
      const bool empty = text[end - 2] == '/';
      if (container && closing) {
        depth = std::max(0, depth - 1);
      } else if (container && !empty && ++depth > limits.maxDepth) {
        TooDeep(limits);
      }
    }
    if (end == std::string_view::npos) break;  // unterminated: the parser reports it
    at = end;
  }
}

//--------------------------------------------------------------------------------------------
// [SECTION] Conversion from libplist's tree
//--------------------------------------------------------------------------------------------

struct PlistDeleter {
  void operator()(void* node) const { plist_free(static_cast<plist_t>(node)); }
};
using PlistHandle = std::unique_ptr<void, PlistDeleter>;

struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};

// `depth`: the containers around `node`.
Value Convert(plist_t node, int depth, const ReadLimits& limits) {
  const plist_type type = plist_get_node_type(node);
  // The checks above bound the depth already; this keeps the walk safe on its own.
  if ((type == PLIST_ARRAY || type == PLIST_DICT) && depth + 1 > limits.maxDepth) TooDeep(limits);
  switch (type) {
    case PLIST_BOOLEAN: {
      std::uint8_t flag = 0;
      plist_get_bool_val(node, &flag);
      return Value(flag != 0);
    }
    case PLIST_UINT: {
      std::uint64_t number = 0;
      plist_get_uint_val(node, &number);
      return Value(static_cast<std::int64_t>(number));
    }
    case PLIST_REAL: {
      double number = 0;
      plist_get_real_val(node, &number);
      return Value(number);
    }
    case PLIST_STRING:
    case PLIST_KEY: {
      std::uint64_t length = 0;
      const char* text = plist_get_string_ptr(node, &length);
      return Value(text == nullptr ? std::string() : std::string(text, static_cast<std::size_t>(length)));
    }
    case PLIST_DATE: {
      std::int32_t seconds = 0, microseconds = 0;
      plist_get_date_val(node, &seconds, &microseconds);
      return Value(Date{seconds, microseconds});
    }
    case PLIST_DATA: {
      std::uint64_t length = 0;
      const char* data = plist_get_data_ptr(node, &length);
      const auto* first = reinterpret_cast<const std::uint8_t*>(data);
      return Value(data == nullptr ? Value::Data() : Value::Data(first, first + length));
    }
    case PLIST_UID: {
      std::uint64_t uid = 0;
      plist_get_uid_val(node, &uid);
      return Value(Uid{uid});
    }
    case PLIST_ARRAY: {
      Value::Array items;
      const std::uint32_t count = plist_array_get_size(node);
      items.reserve(count);
      for (std::uint32_t i = 0; i < count; ++i) items.push_back(Convert(plist_array_get_item(node, i), depth + 1, limits));
      return Value(std::move(items));
    }
    case PLIST_DICT: {
      Value::Dictionary entries;
      plist_dict_iter iter = nullptr;
      plist_dict_new_iter(node, &iter);
      std::unique_ptr<void, FreeDeleter> iterOwner(iter);
      for (;;) {
        char* rawKey = nullptr;
        plist_t item = nullptr;
        plist_dict_next_item(node, iter, &rawKey, &item);
        std::unique_ptr<char, FreeDeleter> key(rawKey);
        if (item == nullptr) break;
        std::string name = key ? std::string(key.get()) : std::string();
        Value value = Convert(item, depth + 1, limits);
        auto same = std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e.first == name; });
        if (same != entries.end())
          same->second = std::move(value);
        else
          entries.emplace_back(std::move(name), std::move(value));
      }
      return Value(std::move(entries));
    }
    default:
      throw PropertyListError("The property list holds a value of an unknown type.");
  }
}

}  // namespace

//--------------------------------------------------------------------------------------------
// [SECTION] Entry points
//--------------------------------------------------------------------------------------------

Format DetectFormat(std::span<const std::uint8_t> bytes) {
  std::string_view head(reinterpret_cast<const char*>(bytes.data()), std::min(bytes.size(), kBinarySignature.size()));
  return head == kBinarySignature ? Format::Binary : Format::Xml;
}

Value Parse(std::span<const std::uint8_t> bytes, const ReadLimits& limits) {
  if (bytes.size() > limits.maxBytes || bytes.size() > std::numeric_limits<std::uint32_t>::max())
    throw PropertyListError("The property list is larger than " + std::to_string(limits.maxBytes) + " bytes.");
  if (bytes.empty()) throw PropertyListError("The property list is empty.");
  const char* data = reinterpret_cast<const char*>(bytes.data());
  const auto length = static_cast<std::uint32_t>(bytes.size());
  plist_t root = nullptr;
  const Format format = DetectFormat(bytes);
  if (format == Format::Binary) {
    BinaryStructure(bytes, limits).Check();
    plist_from_bin(data, length, &root);
  } else {
    CheckXmlNesting(std::string_view(data, bytes.size()), limits);
    plist_from_xml(data, length, &root);
  }
  PlistHandle owner(root);
  if (root == nullptr)
    throw PropertyListError(format == Format::Binary ? "The file is not a valid binary property list."
                                                     : "The file is not a property list (neither binary nor XML).");
  return Convert(root, 0, limits);
}

Value Parse(std::string_view bytes, const ReadLimits& limits) {
  return Parse(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), limits);
}

Value LoadResource(std::string_view path, const ReadLimits& limits) {
  std::optional<std::filesystem::path> file = engine::Resources::Find(path);
  if (!file) throw PropertyListError("There is no resource '" + std::string(path) + "'.");
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(*file, error);
  if (error) throw PropertyListError("The resource '" + std::string(path) + "' cannot be read: " + error.message() + ".");
  if (size > limits.maxBytes)
    throw PropertyListError("The resource '" + std::string(path) + "' is larger than " + std::to_string(limits.maxBytes) +
                            " bytes.");
  std::ifstream in(*file, std::ios::binary);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())))
    throw PropertyListError("The resource '" + std::string(path) + "' cannot be read.");
  // Read no more than was measured: a file that grows meanwhile is read as it was.
  return Parse(std::span<const std::uint8_t>(bytes), limits);
}

}  // namespace plist
