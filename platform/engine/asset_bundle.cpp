/*
 * Loads asset bundles from files in small steps and keeps the list of those currently loaded.
 * LoadFromFileAsync posts a Loader to the main-thread queue: its first step reads and checks the
 * whole file, each following step decodes one entry, and the last one registers the bundle and
 * marks the request done. A failure logs a warning and finishes the request without a bundle.
 * Encode writes the layout that Parse reads, so the two must change together. The list of loaded
 * bundles has no lock of its own, so its users have to stay on one thread.
 */
#include "platform/engine/asset_bundle.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <set>

#include "base/main_thread_queue.h"
#include "platform/engine/debug.h"
#include "platform/engine/engine.h"
#include "platform/engine/graphics/image_conversion.h"

namespace engine {

namespace {

std::vector<std::shared_ptr<AssetBundle>>& LoadedBundles() {
  static std::vector<std::shared_ptr<AssetBundle>> bundles;
  return bundles;
}

bool IsLoadedName(std::string_view name) {
  const auto& bundles = LoadedBundles();
  return std::any_of(bundles.begin(), bundles.end(), [name](const auto& b) { return b->name() == name; });
}

// Reads the little-endian fields of a bundle file, refusing to read past its end.
class BundleReader {
 public:
  explicit BundleReader(const std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}

  // offset_ never passes the end, so the subtraction cannot wrap, and comparing with the remainder
  // avoids overflow in offset_ + count. With 10 bytes and offset 8, a request for 4 fails because
  // only 2 are left, and the offset stays put.
  bool Take(std::size_t count, const std::uint8_t** out) {
    if (bytes_.size() - offset_ < count) return false;
    *out = bytes_.data() + offset_;
    offset_ += count;
    return true;
  }
  template <class T>
  bool Number(T* value) {
    const std::uint8_t* p = nullptr;
    if (!Take(sizeof(T), &p)) return false;
    T result = 0;
    // Builds the value from the lowest byte up, whatever the host's byte order: 0x34 0x12 gives
    // 0x1234. The cast before the shift keeps a 32-bit field's top byte out of a signed int.
    for (std::size_t i = 0; i < sizeof(T); ++i) result |= static_cast<T>(static_cast<T>(p[i]) << (8 * i));
    *value = result;
    return true;
  }
  bool Name(std::string* name) {
    std::uint16_t length = 0;
    const std::uint8_t* p = nullptr;
    // A name is a two-byte length and then 1 to 255 bytes; an empty name or one with a NUL byte
    // inside is refused.
    if (!Number(&length) || length == 0 || length > 255 || !Take(length, &p)) return false;
    name->assign(reinterpret_cast<const char*>(p), length);
    return name->find('\0') == std::string::npos;
  }
  bool AtEnd() const { return offset_ == bytes_.size(); }

 private:
  // Held by reference, and Take hands out pointers into it, so the buffer must outlive the reader
  // and stay unchanged while those pointers are used.
  const std::vector<std::uint8_t>& bytes_;
  std::size_t offset_ = 0;
};

// The inverse of BundleReader::Number: a 16-bit 0x1234 is written as 0x34 0x12.
template <class T>
void PutNumber(std::vector<std::uint8_t>& out, T value) {
  for (std::size_t i = 0; i < sizeof(T); ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void PutName(std::vector<std::uint8_t>& out, std::string_view name) {
  PutNumber(out, static_cast<std::uint16_t>(name.size()));
  out.insert(out.end(), name.begin(), name.end());
}

}  // namespace

// One load, stepped once per frame through the main-thread queue.
struct AssetBundleCreateRequest::Loader {
  // Shared with the caller, so the load can still write its result after the caller has let go of
  // the request.
  std::shared_ptr<AssetBundleCreateRequest> request;
  std::string path;
  std::vector<std::uint8_t> bytes;
  std::string bundleName;
  std::vector<AssetBundle::Entry> entries;
  std::shared_ptr<AssetBundle> bundle;
  // Index of the entry to decode next, which is also the number decoded so far.
  std::size_t next = 0;
  bool parsed = false;

  // Progress goes to 1 here too, so a caller waiting on either field sees the load end.
  void Fail(const std::string& why) {
    Debug::LogWarning("Failed to load asset bundle '" + path + "': " + why);
    request->done_ = true;
    request->progress_ = 1.0f;
  }

  bool Parse(std::string* why) {
    // Opened at the end so that tellg gives the file size.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return *why = "the file cannot be opened", false;
    const std::streamoff size = in.tellg();
    // Checked before the buffer is sized, so an oversized file costs no memory. A failed tellg
    // returns -1 and is caught here as well.
    if (size < 0 || static_cast<std::uint64_t>(size) > AssetBundle::kMaxFileBytes) {
      return *why = "the file is larger than a bundle may be", false;
    }
    bytes.resize(static_cast<std::size_t>(size));
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), size)) return *why = "the file cannot be read", false;

    BundleReader reader(bytes);
    const std::uint8_t* magic = nullptr;
    if (!reader.Take(AssetBundle::kMagic.size(), &magic) ||
        std::memcmp(magic, AssetBundle::kMagic.data(), AssetBundle::kMagic.size()) != 0) {
      return *why = "it is not an asset bundle", false;
    }
    std::uint32_t count = 0;
    if (!reader.Name(&bundleName) || !reader.Number(&count)) return *why = "its header is damaged", false;
    if (count > AssetBundle::kMaxEntries) return *why = "it has too many entries", false;
    std::set<std::string, std::less<>> names;
    for (std::uint32_t i = 0; i < count; ++i) {
      AssetBundle::Entry entry{};
      std::uint8_t kind = 0;
      std::uint32_t length = 0;
      const std::uint8_t* content = nullptr;
      // An entry is a one-byte kind, a name, a four-byte length and the content: name "a" with
      // content "hi" takes 1 + 3 + 4 + 2 = 10 bytes.
      if (!reader.Number(&kind) || !reader.Name(&entry.name) || !reader.Number(&length)) {
        return *why = "entry " + std::to_string(i) + " is damaged", false;
      }
      // Checked before the cast to Kind, because the switch in Step has no default branch.
      if (kind < 1 || kind > 3) return *why = "entry '" + entry.name + "' has an unknown kind", false;
      if (length > AssetBundle::kMaxEntryBytes || !reader.Take(length, &content)) {
        return *why = "entry '" + entry.name + "' is cut short or too large", false;
      }
      // Find returns the first match, so a second entry of the same name could never be reached.
      if (!names.insert(entry.name).second) return *why = "entry '" + entry.name + "' appears twice", false;
      entry.kind = static_cast<AssetBundle::Kind>(kind);
      entry.content.assign(content, content + length);
      entries.push_back(std::move(entry));
    }
    if (!reader.AtEnd()) return *why = "bytes follow its last entry", false;
    bytes.clear();
    // The entries hold their own copies by now; clear alone would keep the file buffer's capacity
    // through the decoding steps.
    bytes.shrink_to_fit();
    return true;
  }

  // One frame's work; false when the load has ended.
  bool Step() {
    // An abandoned load ends quietly: no warning, no registered bundle, and progress stays where
    // it was.
    if (request->abandoned_) {
      request->done_ = true;
      return false;
    }
    if (!parsed) {
      parsed = true;
      std::string why;
      if (!Parse(&why)) return Fail(why), false;
      // Tested before decoding to save the work, and again before registering, because another
      // load may have registered the same name in the frames between.
      if (IsLoadedName(bundleName)) {
        return Fail("another asset bundle named '" + bundleName + "' is already loaded"), false;
      }
      bundle = std::make_shared<AssetBundle>();
      bundle->name_ = bundleName;
    } else if (next < entries.size()) {
      AssetBundle::Entry& entry = entries[next];
      AssetBundle::Object object;
      switch (entry.kind) {
        case AssetBundle::Kind::Texture: {
          auto texture = std::make_shared<Texture2D>(1, 1);
          std::string error;
          if (!ImageConversion::LoadImage(*texture, entry.content, error)) {
            return Fail("texture '" + entry.name + "' does not decode: " + error), false;
          }
          object = texture;
          break;
        }
        case AssetBundle::Kind::Text:
          object = std::make_shared<TextAsset>(
              TextAsset{entry.name, std::string(entry.content.begin(), entry.content.end())});
          break;
        case AssetBundle::Kind::Binary:
          // The content can be moved out because next advances past this entry and it is not
          // visited again.
          object = std::make_shared<BinaryAsset>(BinaryAsset{entry.name, std::move(entry.content)});
          break;
      }
      bundle->objects_.push_back({entry.name, std::move(object)});
      entry.content.clear();
      ++next;
      // Decoding the first of four entries gives 0.25. The divisor cannot be zero, since this
      // branch needs next to be below the entry count.
      request->progress_ = static_cast<float>(next) / static_cast<float>(entries.size());
    }
    // A bundle with three entries takes four steps, one to parse and three to decode. An empty
    // bundle skips the decoding and is registered in the parsing step.
    if (next < entries.size()) return true;
    if (IsLoadedName(bundleName)) {
      return Fail("another asset bundle named '" + bundleName + "' is already loaded"), false;
    }
    // The bundle is listed and handed to the request before done_ is set, so whoever sees the
    // request done finds the result in place.
    LoadedBundles().push_back(bundle);
    request->bundle_ = bundle;
    request->progress_ = 1.0f;
    request->done_ = true;
    return false;
  }

  // The posted closure owns the loader. While Step returns true it is posted again; after that
  // nothing here holds the loader and it is freed.
  static void Schedule(std::shared_ptr<Loader> loader) {
    Engine::Instance().mainThreadQueue().Post([loader] {
      if (loader->Step()) Schedule(loader);
    });
  }
};

// Does not touch the file yet: a missing one shows up as a warning and a finished request once the
// queue runs the first step.
std::shared_ptr<AssetBundleCreateRequest> AssetBundle::LoadFromFileAsync(const std::string& path) {
  auto loader = std::make_shared<AssetBundleCreateRequest::Loader>();
  loader->request = std::make_shared<AssetBundleCreateRequest>();
  loader->path = path;
  AssetBundleCreateRequest::Loader::Schedule(loader);
  return loader->request;
}

std::vector<std::shared_ptr<AssetBundle>> AssetBundle::GetAllLoadedAssetBundles() { return LoadedBundles(); }

void AssetBundle::UnloadAllAssetBundles(bool unloadAllObjects) {
  // Iterates over a copy, because Unload erases from the shared list; the copy also keeps each
  // bundle alive during its own Unload.
  std::vector<std::shared_ptr<AssetBundle>> bundles = LoadedBundles();
  for (const auto& bundle : bundles) bundle->Unload(unloadAllObjects);
}

bool AssetBundle::Contains(std::string_view entryName) const { return Find(entryName) != nullptr; }

std::vector<std::string> AssetBundle::GetAllAssetNames() const {
  std::vector<std::string> names;
  for (const Named& named : objects_) names.push_back(named.name);
  return names;
}

// The returned pointer refers into objects_, so it must not be kept across an Unload that clears
// them.
const AssetBundle::Object* AssetBundle::Find(std::string_view entryName) const {
  for (const Named& named : objects_) {
    if (named.name == entryName) return &named.object;
  }
  return nullptr;
}

void AssetBundle::Unload(bool unloadAllLoadedObjects) {
  // A second call does nothing, so objects kept by Unload(false) are not dropped by a later
  // Unload(true).
  if (!loaded_) return;
  loaded_ = false;
  auto& bundles = LoadedBundles();
  bundles.erase(std::remove_if(bundles.begin(), bundles.end(), [this](const auto& b) { return b.get() == this; }),
                bundles.end());
  if (unloadAllLoadedObjects) objects_.clear();
}

// After the magic come the bundle name and the entry count: "ab" with one entry is written as 02
// 00 61 62, then 01 00 00 00. Sizes, counts and duplicate names are checked in Parse, not here.
std::vector<std::uint8_t> AssetBundle::Encode(std::string_view bundleName, const std::vector<Entry>& entries) {
  std::vector<std::uint8_t> out(kMagic.begin(), kMagic.end());
  PutName(out, bundleName);
  PutNumber(out, static_cast<std::uint32_t>(entries.size()));
  for (const Entry& entry : entries) {
    out.push_back(static_cast<std::uint8_t>(entry.kind));
    PutName(out, entry.name);
    PutNumber(out, static_cast<std::uint32_t>(entry.content.size()));
    out.insert(out.end(), entry.content.begin(), entry.content.end());
  }
  return out;
}

}  // namespace engine
