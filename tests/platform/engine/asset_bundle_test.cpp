/*
 * Encodes small bundles, writes them to a temporary folder and loads them back through
 * AssetBundle::LoadFromFileAsync. A load advances when the engine ticks, so the tests either count
 * Tick calls or let Finish drive the request until isDone, and then look at assetBundle(), which
 * is null after a failed load. Loaded bundles are listed under their encoded name, and several
 * tests check that the list and the name are given up after Unload, Abandon or the end of the
 * engine.
 */
#include "platform/engine/asset_bundle.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "support/engine_test.h"
#include "support/log_recorder.h"
#include "platform/engine/graphics/image_conversion.h"

namespace engine::testing {
namespace {

namespace fs = std::filesystem;

std::vector<std::uint8_t> Png(int width, int height, Color32 color) {
  Texture2D texture(width, height);
  std::vector<Color32> pixels(static_cast<std::size_t>(width * height), color);
  texture.SetPixels32(pixels);
  return ImageConversion::EncodeToPNG(texture);
}

std::vector<std::uint8_t> Text(std::string_view text) { return {text.begin(), text.end()}; }

class AssetBundleTest : public EngineTest {
 protected:
  AssetBundleTest() {
    // mkdtemp overwrites the six X characters in place, so the pattern has to be a writable
    // string, and its changed text is the folder that was made. Each test object thereby gets a
    // folder of its own.
    std::string pattern = (fs::temp_directory_path() / "arena-bundle-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    folder = pattern;
  }
  ~AssetBundleTest() override {
    std::error_code ec;
    fs::remove_all(folder, ec);
  }

  std::string Write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    const fs::path path = folder / name;
    // The temporary stream closes at the end of this statement, so the bytes are written out
    // before the path is returned. An existing file of the name is truncated, which lets the
    // damaged-file loop reuse one path.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                 static_cast<std::streamsize>(bytes.size()));
    return path.string();
  }

  // Ticks until the load is done; returns the frames it took.
  int Finish(const AssetBundleCreateRequest& load) {
    int frames = 0;
    // The cap of 100 frames keeps a load that never ends from hanging the test; callers then see
    // isDone() still false.
    while (!load.isDone() && frames < 100) {
      Tick();
      ++frames;
    }
    return frames;
  }

  std::vector<AssetBundle::Entry> Contents() {
    // One entry each of Texture, Text and Binary, in the order the names are expected back. Width
    // 3 and height 2 differ so that a swap would show.
    return {{AssetBundle::Kind::Texture, "icon", Png(3, 2, Color32{10, 20, 30, 255})},
            {AssetBundle::Kind::Text, "readme", Text("hello bundle")},
            {AssetBundle::Kind::Binary, "blob", {0, 1, 2, 255}}};
  }

  fs::path folder;
};

TEST_F(AssetBundleTest, LoadsOverSeveralFramesWithProgressAndYieldsNamedObjects) {
  const std::string path = Write("heroes.bundle", AssetBundle::Encode("heroes", Contents()));
  std::shared_ptr<AssetBundleCreateRequest> load = AssetBundle::LoadFromFileAsync(path);
  EXPECT_FALSE(load->isDone()) << "nothing happens before the next frame";

  std::vector<float> progress;
  int frames = 0;
  while (!load->isDone() && frames < 100) {
    Tick();
    ++frames;
    progress.push_back(load->progress());
  }
  ASSERT_TRUE(load->isDone());
  EXPECT_EQ(frames, 4) << "the header, then one entry per frame";
  EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
  EXPECT_FLOAT_EQ(progress.back(), 1.0f);

  std::shared_ptr<AssetBundle> bundle = load->assetBundle();
  ASSERT_NE(bundle, nullptr);
  EXPECT_EQ(bundle->name(), "heroes");
  EXPECT_EQ(bundle->GetAllAssetNames(), (std::vector<std::string>{"icon", "readme", "blob"}));
  std::shared_ptr<Texture2D> icon = bundle->LoadAsset<Texture2D>("icon");
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->width(), 3);
  EXPECT_EQ(icon->height(), 2);
  EXPECT_EQ(bundle->LoadAsset<TextAsset>("readme")->text, "hello bundle");
  EXPECT_EQ(bundle->LoadAsset<BinaryAsset>("blob")->bytes, (std::vector<std::uint8_t>{0, 1, 2, 255}));
  EXPECT_EQ(bundle->LoadAsset<TextAsset>("icon"), nullptr) << "wrong kind";
  EXPECT_EQ(bundle->LoadAsset<Texture2D>("missing"), nullptr);
  ASSERT_EQ(AssetBundle::GetAllLoadedAssetBundles().size(), 1u);
  EXPECT_EQ(AssetBundle::GetAllLoadedAssetBundles()[0], bundle);
}

TEST_F(AssetBundleTest, OnlyOneBundleOfANameIsLoadedAtATime) {
  LogRecorder logs;
  const std::string path = Write("a.bundle", AssetBundle::Encode("shared", Contents()));
  auto first = AssetBundle::LoadFromFileAsync(path);
  Finish(*first);
  ASSERT_NE(first->assetBundle(), nullptr);

  auto second = AssetBundle::LoadFromFileAsync(path);
  // The name comes from inside the file, here "shared", and not from a.bundle. It is taken while
  // first is registered, so the second load finishes with a null bundle and one warning.
  Finish(*second);
  EXPECT_TRUE(second->isDone());
  EXPECT_EQ(second->assetBundle(), nullptr);
  EXPECT_EQ(logs.OfType(LogType::Warning).size(), 1u);

  // Unload(false) frees the name but keeps the objects reachable through the old bundle;
  // Unload(true) below also empties the bundle's list of names.
  first->assetBundle()->Unload(false);
  EXPECT_TRUE(AssetBundle::GetAllLoadedAssetBundles().empty());
  EXPECT_NE(first->assetBundle()->LoadAsset<TextAsset>("readme"), nullptr) << "objects stay with false";
  auto third = AssetBundle::LoadFromFileAsync(path);
  Finish(*third);
  EXPECT_NE(third->assetBundle(), nullptr);
  third->assetBundle()->Unload(true);
  EXPECT_TRUE(third->assetBundle()->GetAllAssetNames().empty());
}

TEST_F(AssetBundleTest, DamagedFilesFinishWithoutABundleAndOneWarning) {
  const std::vector<std::uint8_t> good = AssetBundle::Encode("b", Contents());
  std::vector<std::uint8_t> badMagic = good;
  badMagic[0] = 'X';
  std::vector<std::uint8_t> truncated(good.begin(), good.end() - 3);
  std::vector<std::uint8_t> trailing = good;
  trailing.push_back(0);
  // An encoding without entries ends in its entry count, so changing the last byte announces
  // entries for which no bytes follow.
  std::vector<std::uint8_t> hugeCount = AssetBundle::Encode("b", {});
  hugeCount[hugeCount.size() - 1] = 0x7f;
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
  };
  const std::vector<Case> cases = {
      {"empty", {}},
      {"bad magic", badMagic},
      {"truncated", truncated},
      {"trailing bytes", trailing},
      {"absurd entry count", hugeCount},
      {"duplicate entry",
       AssetBundle::Encode("b", {{AssetBundle::Kind::Text, "x", Text("1")}, {AssetBundle::Kind::Text, "x", Text("2")}})},
      {"unknown kind", AssetBundle::Encode("b", {{static_cast<AssetBundle::Kind>(9), "x", Text("1")}})},
      {"texture that does not decode", AssetBundle::Encode("b", {{AssetBundle::Kind::Texture, "x", Text("not png")}})},
      {"empty bundle name", AssetBundle::Encode("", {})},
  };
  for (const Case& c : cases) {
    // A fresh recorder per case keeps the warnings of one damaged file from counting towards the
    // next.
    LogRecorder logs;
    const std::string path = Write("bad.bundle", c.bytes);
    auto load = AssetBundle::LoadFromFileAsync(path);
    Finish(*load);
    EXPECT_TRUE(load->isDone()) << c.name;
    EXPECT_EQ(load->assetBundle(), nullptr) << c.name;
    std::vector<LogEntry> warnings = logs.OfType(LogType::Warning);
    ASSERT_EQ(warnings.size(), 1u) << c.name;
    EXPECT_NE(warnings[0].text.find(path), std::string::npos) << c.name;
  }
  LogRecorder logs;
  auto missing = AssetBundle::LoadFromFileAsync((folder / "nope.bundle").string());
  Finish(*missing);
  EXPECT_EQ(missing->assetBundle(), nullptr);
  EXPECT_EQ(logs.OfType(LogType::Warning).size(), 1u);
  EXPECT_TRUE(AssetBundle::GetAllLoadedAssetBundles().empty());
}

TEST_F(AssetBundleTest, AnAbandonedLoadEndsWithoutRegisteringItsBundle) {
  const std::string path = Write("a.bundle", AssetBundle::Encode("a", Contents()));
  auto load = AssetBundle::LoadFromFileAsync(path);
  // Two of the four frames: the header and the first entry. The load is then midway when it is
  // abandoned, and it takes one more tick to report isDone.
  Tick();
  Tick();
  ASSERT_FALSE(load->isDone());
  load->Abandon();
  EXPECT_EQ(Finish(*load), 1);
  EXPECT_EQ(load->assetBundle(), nullptr);
  EXPECT_TRUE(AssetBundle::GetAllLoadedAssetBundles().empty());
  auto again = AssetBundle::LoadFromFileAsync(path);
  Finish(*again);
  EXPECT_NE(again->assetBundle(), nullptr) << "the name is free again";
}

TEST_F(AssetBundleTest, AnEmptyBundleLoadsInOneFrame) {
  auto load = AssetBundle::LoadFromFileAsync(Write("e.bundle", AssetBundle::Encode("empty", {})));
  // No entries leave just the header frame, 1 + 0 = 1.
  EXPECT_EQ(Finish(*load), 1);
  ASSERT_NE(load->assetBundle(), nullptr);
  EXPECT_TRUE(load->assetBundle()->GetAllAssetNames().empty());
}

TEST_F(AssetBundleTest, DestroyingTheEngineUnloadsEveryBundle) {
  auto load = AssetBundle::LoadFromFileAsync(Write("a.bundle", AssetBundle::Encode("a", Contents())));
  Finish(*load);
  ASSERT_EQ(AssetBundle::GetAllLoadedAssetBundles().size(), 1u);
  // load still owns the request and through it the bundle, so the bundle object outlives the
  // engine and can be asked whether it is loaded.
  engine.reset();
  EXPECT_TRUE(AssetBundle::GetAllLoadedAssetBundles().empty());
  EXPECT_FALSE(load->assetBundle()->isLoaded());
}

}  // namespace
}  // namespace engine::testing
