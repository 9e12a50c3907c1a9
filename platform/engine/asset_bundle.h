// AssetBundle: a file of named content objects that the engine loads asynchronously.
//
//   std::shared_ptr<AssetBundleCreateRequest> load = AssetBundle::LoadFromFileAsync(path);
//   ... each frame: load->progress() grows; once load->isDone():
//   std::shared_ptr<AssetBundle> bundle = load->assetBundle();   // null when it failed
//   std::shared_ptr<Texture2D> icon = bundle->LoadAsset<Texture2D>("icon");
//
// The file format (little-endian throughout):
//   magic    8 bytes  "ARBNDL01"
//   nameLen  u16      then the bundle's name, UTF-8, 1..255 bytes
//   count    u32      number of entries, at most kMaxEntries
//   entries, each:
//     kind    u8      1 = texture (PNG or JPEG bytes), 2 = text (UTF-8), 3 = raw bytes
//     nameLen u16     then the entry's name, UTF-8, 1..255 bytes, unique in the bundle
//     size    u32     then that many bytes of content, at most kMaxEntryBytes
// Nothing may follow the last entry. A bundle file is untrusted input: a wrong magic, a
// short or over-long file, an oversized or duplicate entry, or a texture that does not
// decode makes the load finish without a bundle and logs one warning naming the file.
//
// Loading reads and checks the whole file on the first step, then turns one entry into its
// object per frame (textures decode through ImageConversion), so a large bundle spreads over
// several frames; progress goes from 0 to 1 in equal steps per entry. Only one bundle of a
// name can be loaded at a time, as on the device: loading a second one of the same name
// finishes without a bundle. Unload(unloadAllLoadedObjects) forgets the bundle's name
// (objects already taken from it stay alive while held; with true the bundle also drops its
// own references).
//
// Main thread only. The frame loop drives loads through the main-thread queue.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/engine/graphics/texture_2d.h"

namespace engine {

class AssetBundle;

// A text entry of a bundle.
struct TextAsset {
  std::string name;
  std::string text;
};

// A raw-bytes entry of a bundle.
struct BinaryAsset {
  std::string name;
  std::vector<std::uint8_t> bytes;
};

// An asynchronous bundle load. isDone() and progress() change only between frames.
class AssetBundleCreateRequest {
 public:
  bool isDone() const { return done_; }
  float progress() const { return progress_; }
  // The loaded bundle once done; null when the load failed.
  std::shared_ptr<AssetBundle> assetBundle() const { return bundle_; }
  // Stops a load that is still running: it finishes at its next step without a bundle and
  // registers nothing. A finished load is not affected (unload its bundle instead).
  void Abandon() { abandoned_ = true; }

 private:
  friend class AssetBundle;
  struct Loader;
  bool abandoned_ = false;
  bool done_ = false;
  float progress_ = 0.0f;
  std::shared_ptr<AssetBundle> bundle_;
};

class AssetBundle {
 public:
  static constexpr std::string_view kMagic = "ARBNDL01";
  static constexpr std::uint32_t kMaxEntries = 4096;
  static constexpr std::uint32_t kMaxEntryBytes = 64u << 20;
  static constexpr std::uint64_t kMaxFileBytes = 256ull << 20;
  enum class Kind : std::uint8_t { Texture = 1, Text = 2, Binary = 3 };

  // Starts loading the bundle file at `path` (an absolute path). Needs a live engine.
  static std::shared_ptr<AssetBundleCreateRequest> LoadFromFileAsync(const std::string& path);
  // Every bundle currently loaded, in load order.
  static std::vector<std::shared_ptr<AssetBundle>> GetAllLoadedAssetBundles();
  // Forgets every loaded bundle (the engine does this when it is destroyed).
  static void UnloadAllAssetBundles(bool unloadAllObjects);

  const std::string& name() const { return name_; }
  bool Contains(std::string_view entryName) const;
  std::vector<std::string> GetAllAssetNames() const;
  // The entry's object, or null when the bundle has no entry of that name and kind.
  template <class T>
  std::shared_ptr<T> LoadAsset(std::string_view entryName) const;

  void Unload(bool unloadAllLoadedObjects);
  bool isLoaded() const { return loaded_; }

  // Writes a bundle file: the tool side of the format above, used by tests and content tools.
  struct Entry {
    Kind kind;
    std::string name;
    std::vector<std::uint8_t> content;
  };
  static std::vector<std::uint8_t> Encode(std::string_view bundleName, const std::vector<Entry>& entries);

 private:
  friend struct AssetBundleCreateRequest::Loader;
  using Object = std::variant<std::shared_ptr<Texture2D>, std::shared_ptr<TextAsset>, std::shared_ptr<BinaryAsset>>;
  struct Named {
    std::string name;
    Object object;
  };
  const Object* Find(std::string_view entryName) const;

  std::string name_;
  std::vector<Named> objects_;
  bool loaded_ = true;
};

template <class T>
std::shared_ptr<T> AssetBundle::LoadAsset(std::string_view entryName) const {
  const Object* found = Find(entryName);
  if (found == nullptr) return nullptr;
  const auto* typed = std::get_if<std::shared_ptr<T>>(found);
  return typed == nullptr ? nullptr : *typed;
}

}  // namespace engine
