// The cache's own rules: what start-up removes, the byte cap on temporary files, and names
// from configuration or addresses that try to reach outside the cache.
#include <gtest/gtest.h>

#include <set>

#include "assets_fixture.h"
#include "framework/assets/assets_paths.h"
#include "framework/core/exceptions.h"
#include "platform/engine/asset_bundle.h"
#include "platform/engine/player_prefs.h"

namespace assets_test {
namespace {

using namespace std::chrono_literals;
// Checks which files the assets cache keeps, removes or refuses to touch. A test usually lays out
// files as an earlier run would have left them, starts the service so that its clean-up runs, then
// compares the folders, the log and the service's answers. Configured resources live under
// AssetBundles and downloads by address under Temp, each file with a ".meta" sidecar beside it.
// Files placed before StartAssets go through the start-up clean-up, so a test that wants to
// examine them untouched writes them afterwards.
constexpr auto kDay = std::chrono::hours(24);

// Every file below the test's folder, relative to it, but the preference store's, which the
// engine writes as it likes.
std::set<std::string> Snapshot(const fs::path& root) {
  std::set<std::string> files;
  for (fs::recursive_directory_iterator it(root), end; it != end; ++it) {
    // Folders are skipped, so a snapshot notices added or removed files but not an empty folder
    // left behind. The prefix match also covers files the engine names after the preference store.
    if (it->is_directory() || it->path().filename().string().starts_with(engine::kPlayerPrefsFileName)) continue;
    files.insert(it->path().lexically_relative(root).generic_string());
  }
  return files;
}

class AssetsCacheThreadTest : public AssetsTest {};

TEST_F(AssetsCacheThreadTest, StartUpRemovesUndefinedResourcesUnusedTemporaryFilesAndUnfinishedWrites) {
  // The sidecar is named without the extension, which is stored inside it: this makes hero.png and
  // hero.meta.
  PlaceCached("AssetBundles/hero", "kept", 1, ".png");
  PlaceCached("AssetBundles/retired/deep/old", "gone", 1);
  PlaceCached("Temp/recent_1", "six days", 1, ".mp4");
  PlaceCached("Temp/stale_2", "eight days", 1, ".html");
  // Six and eight days lie on either side of the retention limit, so one file stays and the other
  // goes. Only the access time is changed.
  SetLastAccess(Cache("Temp/recent_1.mp4"), 6 * kDay);
  SetLastAccess(Cache("Temp/stale_2.html"), 8 * kDay);
  // Written just now, so age cannot be why the two ".part" files go; their names mark them as
  // unfinished.
  Write(Cache("Temp/broken_3.123456-7.part"), "half a download");
  Write(Cache("AssetBundles/hero.meta.99-1.part"), "half a sidecar");
  // Equally new, but without a sidecar it does not count as a cached file and is removed.
  Write(Cache("Temp/orphan_4.png"), "a file whose sidecar never came");

  StartAssets(R"("resources": [{"identifier": "hero", "defaultVariant": {"serverRelativePath": "hero.png"}}])");

  EXPECT_EQ(FilesIn("AssetBundles"), (std::vector<std::string>{"hero.meta", "hero.png"}));
  EXPECT_FALSE(fs::exists(Cache("AssetBundles/retired"))) << "emptied folders go too";
  EXPECT_EQ(FilesIn("Temp"), (std::vector<std::string>{"recent_1.meta", "recent_1.mp4"}));
  EXPECT_EQ(logs.Count("Removed undefined assets resource from the cache: AssetBundles/retired/deep/old"), 1u);
  EXPECT_EQ(logs.Count("Removed unused assets temporary file from the cache: Temp/stale_2"), 1u);
  // With no sidecar to supply the cache name, the orphan is logged under its full file name,
  // unlike stale_2 above.
  EXPECT_EQ(logs.Count("Removed unused assets temporary file from the cache: Temp/orphan_4.png"), 1u);
  EXPECT_EQ(logs.Count("Removed unfinished download from the cache: Temp/broken_3.123456-7.part"), 1u);
  EXPECT_TRUE(assets->IsResourceUpToDate(Node().FindResource("hero")));
}

TEST_F(AssetsCacheThreadTest, EveryVariantOfAConfiguredResourceIsKept) {
  PlaceCached("AssetBundles/hero/hd", "hd", 1);
  PlaceCached("AssetBundles/hero/sd", "sd", 1);
  PlaceCached("AssetBundles/hero/xx", "no longer configured", 1);
  // A variant is cached under its resource's name, as hero/hd. "xx" is no longer listed, so it
  // goes although "hero" itself is still configured.
  StartAssets(R"("resources": [{"identifier": "hero", "variants": [{"identifier": "hd"}, {"identifier": "sd"}]}])");
  EXPECT_EQ(FilesIn("AssetBundles"), (std::vector<std::string>{"hero/hd", "hero/hd.meta", "hero/sd", "hero/sd.meta"}));
}

TEST_F(AssetsCacheThreadTest, TheByteCapRemovesLeastRecentlyUsedTemporaryFilesAtStartUp) {
  PlaceCached("Temp/a_1", Bytes(1000), 1);
  PlaceCached("Temp/b_2", Bytes(1000), 1);
  PlaceCached("Temp/c_3", Bytes(1000), 1);
  SetLastAccess(Cache("Temp/a_1"), 3 * kDay);
  SetLastAccess(Cache("Temp/b_2"), 1 * kDay);
  SetLastAccess(Cache("Temp/c_3"), 2 * kDay);
  // The contents alone come to 3000 bytes, over the cap of 2500. Dropping a_1, unused for three
  // days, leaves 2000 plus two small sidecars, so the clean-up stops there.
  StartAssets(R"("temporaryResourcesMaxBytes": 2500)");
  EXPECT_EQ(FilesIn("Temp"), (std::vector<std::string>{"b_2", "b_2.meta", "c_3", "c_3.meta"}));
  EXPECT_EQ(logs.Count("Removed assets temporary file to keep the cache within 2500 bytes: Temp/a_1"), 1u);
}

TEST_F(AssetsCacheThreadTest, WithoutACapOnlyTheRetentionApplies) {
  for (int i = 0; i < 5; ++i) PlaceCached("Temp/f_" + std::to_string(i), Bytes(100000), 1);
  StartAssets();
  // Five files and their five sidecars. All were just placed, so retention spares them, and
  // 500,000 bytes break no limit when none is configured.
  EXPECT_EQ(FilesIn("Temp").size(), 10u);
}

TEST_F(AssetsCacheThreadTest, TheCapIsKeptAfterEachDownloadButNeverTakesAFileBeingLoaded) {
  // Enough entries that its load, one entry per frame, outlasts the next download.
  std::vector<engine::AssetBundle::Entry> entries;
  for (int i = 0; i < 1500; ++i) entries.push_back({engine::AssetBundle::Kind::Text, "e" + std::to_string(i), {'x'}});
  std::vector<std::uint8_t> bundleBytes = engine::AssetBundle::Encode("kept", entries);
  const std::string bundle(bundleBytes.begin(), bundleBytes.end());
  server.Serve("/old.bundle", {.body = bundle});
  server.Serve("/mid.bin", {.body = Bytes(1000)});
  server.Serve("/new.bin", {.body = Bytes(1000)});
  StartAssets();
  auto fetch = [&](const std::string& path) {
    bool done = false;
    // Both callbacks set the flag so that a failed download ends the wait too. Whether the file
    // was really stored is checked later through its cached path.
    assets->DownloadTemporaryResource(server.Url(path), 1, {}, [&](auto) { done = true; }, [&](auto) { done = true; });
    EXPECT_TRUE(PumpUntil([&] { return done; })) << path;
  };
  fetch("/old.bundle");
  fetch("/mid.bin");
  const std::string oldFile = assets->GetCachedTemporaryResourcePath(server.Url("/old.bundle"));
  const std::string midFile = assets->GetCachedTemporaryResourcePath(server.Url("/mid.bin"));
  SetLastAccess(oldFile, 2 * kDay);
  SetLastAccess(midFile, 1 * kDay);
  std::uintmax_t kept = 0;
  // The cap covers sidecars as well as contents, so both are counted for each file.
  for (const std::string& file : {oldFile, midFile}) kept += fs::file_size(file) + fs::file_size(fs::path(file).replace_extension(".meta"));
  // Set on the live configuration after start-up and applied at the next download. Only 50 bytes
  // are spare, so the 1000 bytes of new.bin force a removal, and dropping the equally large
  // mid.bin makes the room.
  assets->configNode->temporaryResourcesMaxBytes = static_cast<std::int64_t>(kept + 50);

  // The oldest file is being loaded over several frames while a new download arrives.
  std::shared_ptr<Pellago::Assets::IBundleRequest> loading = assets->LoadTemporaryBundle(server.Url("/old.bundle"), 1);
  Ticks(2);  // the bundle file has been read
  ASSERT_FALSE(loading->IsDone());
  SetLastAccess(oldFile, 2 * kDay);  // loading it marked it used; make it the oldest again
  SetLastAccess(midFile, 1 * kDay);
  fetch("/new.bin");

  ASSERT_FALSE(loading->IsDone()) << "the load must still run for this test to mean anything";
  EXPECT_TRUE(fs::exists(oldFile)) << "being loaded";
  EXPECT_FALSE(fs::exists(midFile)) << "least recently used of the rest";
  EXPECT_NE(assets->GetCachedTemporaryResourcePath(server.Url("/new.bin")), "");
  ASSERT_TRUE(PumpUntil([&] { return loading->IsDone(); }));
  EXPECT_TRUE(loading->IsSuccessful()) << loading->Error();
  // All 1500 entries arrive, so the load was not cut short by the clean-up that ran during it.
  EXPECT_EQ(loading->Bundle()->GetAllAssetNames().size(), 1500u);
}

TEST_F(AssetsCacheThreadTest, AddressesNeverNameAFileOutsideTheTemporaryFolder) {
  server.Serve("*", {.contentType = "image/png", .body = "payload"});
  StartAssets();
  // Taken after StartAssets, so files written during start-up do not count as differences.
  const std::set<std::string> before = Snapshot(root);
  const std::vector<std::string> paths = {
      "/a/../../../../etc/passwd",   "/x%2F..%2F..%2Fevil.png", "/x%5C..%5C..%5Cevil.png",
      "/..%2f..%2f..%2fup",          "/" + std::string(400, 'n') + ".png", "/%00nul.png",
      "/",                           "/...",                    "/dir/..",
      "/%2e%2e/%2e%2e/escape.png",   "/name%20with%20spaces.png?x=/../../y"};
  for (const std::string& path : paths) {
    const std::string url = server.Url(path);
    const std::string relative = Pellago::Assets::TemporaryCachePath(url);
    EXPECT_TRUE(Pellago::Assets::IsSafeRelativePath(relative)) << path << " -> " << relative;
    // The parent must be exactly Temp, which rules out subfolders as well as paths that climb out.
    EXPECT_EQ(fs::path(relative).parent_path(), "Temp") << path << " -> " << relative;
    // Even the address with 400 letters has to shrink to a bounded name, since file systems limit
    // the length of one.
    EXPECT_LE(relative.size(), 130u) << path;
    bool done = false;
    assets->DownloadTemporaryResource(url, 1, {}, [&](auto) { done = true; }, [&](auto) { done = true; });
    ASSERT_TRUE(PumpUntil([&] { return done; })) << path;
    EXPECT_NE(assets->GetCachedTemporaryResourcePath(url), "") << path;
    // Each file is deleted again under the same address, so the final snapshot can equal the first
    // one.
    assets->DeleteTemporaryResource(url);
  }
  // A NUL inside the address text itself never reaches a file name either.
  EXPECT_TRUE(Pellago::Assets::IsSafeRelativePath(Pellago::Assets::TemporaryCachePath(std::string("http://h/a\0/../b", 16))));
  std::set<std::string> after = Snapshot(root);
  EXPECT_EQ(after, before) << "every file came and went inside Temp";
}

TEST_F(AssetsCacheThreadTest, ConfiguredNamesThatLeaveTheCacheAreRefused) {
  // From AssetBundles, "../escape" leads to this very file, so a deletion that followed the name
  // would destroy something the test can miss.
  Write(root / "persistent" / "escape", "outside");
  Write(root / "b", "outside too");
  // Start-up succeeds despite these names. They are refused when a resource is used, not when the
  // configuration is read.
  StartAssets(R"("resources": [
      {"identifier": "../escape", "defaultVariant": {"serverRelativePath": "x.png"}},
      {"identifier": "a/../../b", "defaultVariant": {}},
      {"identifier": "./here", "defaultVariant": {}},
      {"identifier": "back\\slash", "defaultVariant": {}},
      {"identifier": ")" + std::string(300, 'n') + R"(", "defaultVariant": {}},
      {"identifier": "", "defaultVariant": {}},
      {"identifier": "ok", "variants": [{"identifier": "../../../escape"}, {"identifier": "a//b"}]},
      {"identifier": "/rooted", "defaultVariant": {}}])");
  const std::set<std::string> before = Snapshot(root);
  for (const char* id : {"../escape", "a/../../b", "./here", "back\\slash", ""}) {
    Pellago::Assets::AssetsResource& resource = Node().FindResource(id);
    // Each call throws at once, LoadTexture included, instead of returning a request that fails
    // later.
    EXPECT_THROW(assets->GetCachedResourcePath(resource), Pellago::ArgumentException) << id;
    EXPECT_THROW(assets->DeleteCachedResource(resource), Pellago::ArgumentException) << id;
    EXPECT_THROW(assets->LoadTexture(resource), Pellago::ArgumentException) << id;
    EXPECT_THROW(assets->IsResourceUpToDate(resource), Pellago::ArgumentException) << id;
  }
  // Taken by index: entry 4, counting from 0, is the name of 300 letters.
  Pellago::Assets::AssetsResource& longName = Node().resources[4];
  EXPECT_THROW(assets->GetCachedResourcePath(longName), Pellago::ArgumentException);
  Pellago::Assets::AssetsResource& ok = Node().FindResource("ok");
  // The resource name is valid here, so the refusal must come from checking the variant name on
  // its own.
  EXPECT_THROW(assets->GetCachedResourcePath(ok, "../../../escape"), Pellago::ArgumentException);
  // "a//b" would stay inside the cache, yet its empty segment is enough to refuse it.
  EXPECT_THROW(assets->GetCachedResourcePath(ok, "a//b"), Pellago::ArgumentException);
  // Leading separators are trimmed, so a "rooted" name stays inside.
  EXPECT_EQ(assets->GetCachedResourcePath(Node().FindResource("/rooted")), Cache("AssetBundles/rooted").string());
  EXPECT_EQ(Snapshot(root), before);
  EXPECT_EQ(AssetsTest::Read(root / "persistent" / "escape"), "outside");
  EXPECT_EQ(AssetsTest::Read(root / "b"), "outside too");
}

TEST_F(AssetsCacheThreadTest, AnOldLocationOutsideTheCacheIsNeverMovedIn) {
  // From AssetBundles, the configured "../outside.png" leads to this file. It has a valid image
  // and sidecar, so only its location speaks against using it.
  PlaceCached("outside.png", Png(), 1);
  // Every download fails, so the load could succeed only by taking the file from outside.
  server.Serve("*", {.status = 404});
  StartAssets(R"("resources": [{"identifier": "hero", "defaultVariant": {"serverRelativePath": "../outside.png"}}])");
  std::shared_ptr<Pellago::Assets::ITextureRequest> request = assets->LoadTexture(Node().FindResource("hero"));
  ASSERT_TRUE(PumpUntil([&] { return request->IsDone(); }));
  EXPECT_FALSE(request->IsSuccessful());
  EXPECT_TRUE(fs::exists(Cache("outside.png")));
  EXPECT_TRUE(fs::exists(Cache("outside.png.meta")));
}

TEST_F(AssetsCacheThreadTest, ATamperedSidecarCannotPointOutsideTheCache) {
  // Started first, so the start-up clean-up cannot remove the files written below before they are
  // examined.
  StartAssets();
  const std::string url = "https://cdn.example/creative.png";
  const std::string relative = Pellago::Assets::TemporaryCachePath(url);
  Write(Cache(relative), "data");
  // Version 9 is above the required 1, so the version cannot be the reason for the refusal; the
  // extension is.
  Write(Cache(relative + ".meta"), R"({"fileVersion": 9, "mimeType": "image/png", "fileExtension": "/../../../evil"})");
  EXPECT_FALSE(assets->IsTemporaryResourceUpToDate(url, 1));
  EXPECT_EQ(assets->GetCachedTemporaryResourcePath(url), "");
  // Empty, cut off, an array, a wrong value type and null: each counts as not up to date and none
  // may throw.
  for (const char* damaged : {"", "{", "[1, 2]", "{\"fileVersion\": \"many\"}", "null"}) {
    Write(Cache(relative + ".meta"), damaged);
    EXPECT_FALSE(assets->IsTemporaryResourceUpToDate(url, 1)) << damaged;
  }
}

TEST_F(AssetsCacheThreadTest, ALinkInTheCacheIsRemovedWithoutTouchingWhatItPointsAt) {
  Write(root / "precious", "keep me");
  fs::create_directories(Cache("AssetBundles"));
  fs::create_symlink(root / "precious", Cache("AssetBundles/link"));
  // The sidecar makes the link look like a complete cached resource. As "link" is not configured,
  // start-up then has to remove it.
  Pellago::Assets::AssetMetadata metadata{1, "", ""};
  ASSERT_TRUE(metadata.Write(Cache("AssetBundles/link").string()));
  StartAssets();
  // symlink_status looks at the link itself. Plain exists would follow it and report on the target
  // instead.
  EXPECT_FALSE(fs::exists(fs::symlink_status(Cache("AssetBundles/link"))));
  // Removing the link must not follow it, so the target keeps its content.
  EXPECT_EQ(AssetsTest::Read(root / "precious"), "keep me");
}

}  // namespace
}  // namespace assets_test
