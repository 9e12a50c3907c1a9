// Property lists, XML and binary (plist::Parse), as the SDK's local configuration reads them.
//
// The reader's only failure is PropertyListError. A tree it gives keeps within the limits it
// was read with (nesting and, for the binary form, the expanded value count), and its
// dictionaries answer Find for each of their keys with that key's last value.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "fuzz_support.h"
#include "platform/plist/property_list.h"

namespace {

// Limits small enough that the fuzzer reaches them with short inputs.
constexpr plist::ReadLimits kLimits{.maxBytes = 64 * 1024, .maxDepth = 24, .maxValues = 4096};

struct Walk {
  std::size_t values = 0;
  int deepest = 0;
};

void Visit(const plist::Value& value, int depth, Walk& walk) {
  ++walk.values;
  walk.deepest = std::max(walk.deepest, depth);
  if (value.type() == plist::Value::Type::Array) {
    for (const plist::Value& item : value.AsArray()) Visit(item, depth + 1, walk);
  } else if (value.type() == plist::Value::Type::Dictionary) {
    const plist::Value::Dictionary& entries = value.AsDictionary();
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const plist::Value* found = value.Find(entries[i].first);
      FUZZ_CHECK(found != nullptr, "a key of the dictionary is not found: " + entries[i].first);
      // The last entry of a key is the one Find answers.
      bool later = false;
      for (std::size_t j = i + 1; j < entries.size(); ++j) later = later || entries[j].first == entries[i].first;
      if (!later) FUZZ_CHECK(found == &entries[i].second, "Find answers another entry for " + entries[i].first);
      Visit(entries[i].second, depth + 1, walk);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  plist::Value root;
  try {
    root = plist::Parse(bytes, kLimits);
  } catch (const plist::PropertyListError&) {
    return 0;
  }
  Walk walk;
  Visit(root, 1, walk);
  FUZZ_CHECK(walk.deepest <= kLimits.maxDepth + 1, "nested " + std::to_string(walk.deepest) + " levels");
  if (plist::DetectFormat(bytes) == plist::Format::Binary)
    FUZZ_CHECK(walk.values <= kLimits.maxValues, std::to_string(walk.values) + " values");
  return 0;
}
