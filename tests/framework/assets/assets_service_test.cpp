// The assets service end to end: configured resources and temporary files fetched from the
// loopback server into the cache and loaded. Downloads complete on the HTTP client's worker
// thread, hence "Thread" in the suite names.
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <cerrno>

#include "framework/assets/asset_file_download_request.h"
#include "framework/assets/assets_paths.h"
#include "framework/assets/assets_status_codes.h"
#include "framework/assets/assets_service.h"
#include "assets_fixture.h"
#include "platform/engine/asset_bundle.h"

namespace assets_test {
namespace {

using namespace std::chrono_literals;
using Pellago::Assets::AssetsRequestStatusCode;
using Pellago::Assets::IAssetFileDownloadRequest;
using Pellago::Assets::ITextureRequest;
using Pellago::Assets::IBundleRequest;

// A member of a JSON object without the outer braces, in the form StartAssets takes. The required
// version 2 comes back later as the version written to the sidecar.
constexpr const char* kHero = R"("resources": [{"identifier": "hero", "defaultVariant": {"serverRelativePath": "hero.png", "requiredVersion": 2}}])";

int Code(AssetsRequestStatusCode code) { return static_cast<int>(code); }

// The outcome of one DownloadTemporaryResource call.
struct Outcome {
  // `done` is set by both final callbacks and `succeeded` only by the success one, so done without
  // succeeded means failure. `request` is a strong reference and keeps the download alive for as
  // long as the outcome holds it.
  bool done = false;
  bool succeeded = false;
  std::shared_ptr<IAssetFileDownloadRequest> request;
  std::vector<float> progress;
};

// Gathers the three callbacks of a temporary download into one object that a test can wait on and
// inspect.
class AssetsServiceThreadTest : public AssetsTest {
 protected:
  // The callbacks hold the outcome by value of its shared pointer, so it outlives a test that
  // returns early. The outcome may be complete on return: a cached file or an empty address is
  // answered inside the call.
  std::shared_ptr<Outcome> DownloadTemporary(const std::string& url, std::uint32_t version = 1) {
    auto outcome = std::make_shared<Outcome>();
    assets->DownloadTemporaryResource(
        url, version, [outcome](float p) { outcome->progress.push_back(p); },
        [outcome](std::shared_ptr<IAssetFileDownloadRequest> r) {
          outcome->done = outcome->succeeded = true;
          outcome->request = std::move(r);
        },
        [outcome](std::shared_ptr<IAssetFileDownloadRequest> r) {
          outcome->done = true;
          outcome->request = std::move(r);
        });
    return outcome;
  }
  std::shared_ptr<Outcome> DownloadTemporaryAndWait(const std::string& url, std::uint32_t version = 1) {
    std::shared_ptr<Outcome> outcome = DownloadTemporary(url, version);
    // An EXPECT, because gtest's fatal assertions return nothing and so cannot be used in a
    // function with a result. After a timeout the outcome comes back with `done` still false and
    // `request` null.
    EXPECT_TRUE(PumpUntil([&] { return outcome->done; })) << url;
    return outcome;
  }
};

TEST_F(AssetsServiceThreadTest, ATextureIsDownloadedOnceCachedWithItsSidecarAndThenLoadedFromTheCache) {
  const std::string png = Png(3, 2);
  server.Serve("/hero.png", {.contentType = "image/png", .body = png});
  StartAssets(kHero);
  // A reference into the configuration node, which the service calls below take as the key of the
  // resource.
  Pellago::Assets::AssetsResource& hero = Node().FindResource("hero");
  EXPECT_FALSE(assets->IsResourceUpToDate(hero));

  int ended = 0;
  std::vector<float> progress;
  std::shared_ptr<ITextureRequest> request = assets->LoadTexture(
      hero, [&](std::shared_ptr<ITextureRequest>) { ++ended; },
      [&](std::shared_ptr<ITextureRequest> r) { progress.push_back(r->Progress()); });
  // The end of a download reaches the request on the main thread while the test pumps. Nothing has
  // pumped yet, so these three checks cannot race with the worker.
  EXPECT_EQ(request->State(), Pellago::Assets::AssetRequestState::Downloading);
  EXPECT_TRUE(assets->IsDownloadingResource(hero));
  EXPECT_EQ(assets->GetCurrentDownloadRequest(hero), request);
  ASSERT_TRUE(PumpUntil([&] { return request->IsDone(); }));
  EXPECT_TRUE(request->IsSuccessful()) << request->Error();
  EXPECT_EQ(request->StatusCode(), 0);
  EXPECT_EQ(ended, 1);
  ASSERT_NE(request->LoadedTexture(), nullptr);
  EXPECT_EQ(request->LoadedTexture()->width(), 3);
  EXPECT_FALSE(progress.empty());
  EXPECT_FLOAT_EQ(request->Progress(), 1.0f);
  EXPECT_FALSE(assets->IsDownloadingResource(hero));

  // The data file and its sidecar share one base path: the extension goes onto the first and
  // ".meta" onto the second. AssetMetadata::Read is given that base path without an ending.
  EXPECT_EQ(FilesIn("AssetBundles"), (std::vector<std::string>{"hero.meta", "hero.png"}));
  EXPECT_EQ(Read(Cache("AssetBundles/hero.png")), png);
  std::optional<Pellago::Assets::AssetMetadata> meta =
      Pellago::Assets::AssetMetadata::Read(Cache("AssetBundles/hero").string());
  ASSERT_TRUE(meta.has_value());
  // The version comes from requiredVersion in the configuration, not from the server. A later rise
  // of that number is what makes this file outdated.
  EXPECT_EQ(meta->fileVersion, 2u);
  EXPECT_EQ(meta->mimeType, "image/png");
  EXPECT_EQ(meta->fileExtension, ".png");
  // For a configured resource this is the base path without the extension, whereas
  // GetCachedTemporaryResourcePath includes it.
  EXPECT_EQ(assets->GetCachedResourcePath(hero), Cache("AssetBundles/hero").string());
  EXPECT_EQ(logs.Count("Downloading resource \"hero\" from remote server..."), 1u);

  EXPECT_TRUE(assets->IsResourceUpToDate(hero));
  // No pumping here: a texture from the cache is read and decoded inside LoadTexture, and the
  // request count stays at one.
  std::shared_ptr<ITextureRequest> again = assets->LoadTexture(hero);
  EXPECT_TRUE(again->IsDone()) << "a cached texture loads at once";
  EXPECT_TRUE(again->IsSuccessful());
  EXPECT_EQ(server.RequestCount("/hero.png"), 1u);
  EXPECT_EQ(logs.Count("Loading resource \"hero\" from local cache..."), 1u);
  EXPECT_EQ(logs.Count("Loaded Texture from path AssetBundles/hero.png."), 1u);

  // Both files must go. A sidecar left behind would describe a file that no longer exists.
  assets->DeleteCachedResource(hero);
  EXPECT_TRUE(FilesIn("AssetBundles").empty());
  EXPECT_FALSE(assets->IsResourceUpToDate(hero));
}

TEST_F(AssetsServiceThreadTest, TheContentTypeChoosesTheExtension) {
  struct Case {
    const char* type;
    const char* extension;
  };
  StartAssets();
  for (Case c : {Case{"image/jpeg", ".jpg"}, Case{"image/jpg", ".jpg"}, Case{"image/png", ".png"},
                 Case{"image/gif", ".gif"}, Case{"video/mp4", ".mp4"}, Case{"text/html; charset=utf-8", ".html"},
                 Case{"application/octet-stream", ""}}) {
    // The number of requests received so far makes the address new in each round, so no round is
    // answered from the cache of an earlier one. The ending ".dat" ensures that the extension can
    // only come from the content type.
    const std::string path = std::string("/creative/") + std::to_string(server.Received().size()) + ".dat";
    server.Serve(path, {.contentType = c.type, .body = "bytes of " + std::string(c.type)});
    const std::string url = server.Url(path);
    std::shared_ptr<Outcome> outcome = DownloadTemporaryAndWait(url);
    ASSERT_TRUE(outcome->succeeded) << c.type;
    // This path has no extension yet; the one chosen from the content type is added to the file,
    // while the sidecar is found without it.
    const std::string relative = Pellago::Assets::TemporaryCachePath(url);
    EXPECT_EQ(outcome->request->DestinationPath(), Cache(relative + c.extension).string()) << c.type;
    EXPECT_EQ(outcome->request->FileUrl(), url);
    EXPECT_EQ(assets->GetCachedTemporaryResourcePath(url), Cache(relative + c.extension).string()) << c.type;
    EXPECT_EQ(Read(Cache(relative + c.extension)), "bytes of " + std::string(c.type));
    auto meta = Pellago::Assets::AssetMetadata::Read(Cache(relative).string());
    ASSERT_TRUE(meta.has_value());
    EXPECT_EQ(meta->fileExtension, c.extension);
    // The sidecar keeps the header as sent, parameters included, although only the part before the
    // semicolon chose the extension.
    EXPECT_EQ(meta->mimeType, c.type);
    EXPECT_FLOAT_EQ(outcome->progress.back(), 1.0f);
    // The helper asked for version 1 by default, and that is what was stored: it satisfies a
    // demand for 1 but not for 2.
    EXPECT_TRUE(assets->IsTemporaryResourceUpToDate(url, 1));
    EXPECT_FALSE(assets->IsTemporaryResourceUpToDate(url, 2));
  }
}

TEST_F(AssetsServiceThreadTest, ACachedTemporaryFileAnswersAtOnceWithoutATransfer) {
  server.Serve("/page.html", {.contentType = "text/html", .body = "<html></html>"});
  StartAssets();
  const std::string url = server.Url("/page.html");
  // Whoever watches every download hears of the transfer once, with what it received.
  std::vector<std::shared_ptr<Pellago::Assets::FileDownloadRequest>> started;
  // Started is static and outlives the test, while the handler refers to the local vector. It has
  // to be unsubscribed before that vector goes out of scope.
  const base::Subscription watching = Pellago::Assets::FileDownloadRequest::Started.Subscribe(
      [&](const std::shared_ptr<Pellago::Assets::FileDownloadRequest>& d) { started.push_back(d); });
  ASSERT_TRUE(DownloadTemporaryAndWait(url)->succeeded);
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0]->fileUrl, url);
  EXPECT_EQ(started[0]->BytesReceived(), std::string("<html></html>").size());
  // The cached answer uses the same callbacks as a transfer: a single progress report of 1.0 and
  // then success, with a request that is already done.
  std::shared_ptr<Outcome> cached = DownloadTemporary(url);
  Pellago::Assets::FileDownloadRequest::Started.Unsubscribe(watching);
  EXPECT_EQ(started.size(), 1u) << "a cached file starts no transfer";
  EXPECT_TRUE(cached->done) << "answered before DownloadTemporaryResource returned";
  EXPECT_TRUE(cached->succeeded);
  EXPECT_EQ(cached->progress, std::vector<float>{1.0f});
  EXPECT_TRUE(cached->request->IsDone());
  EXPECT_EQ(cached->request->DestinationPath(), assets->GetCachedTemporaryResourcePath(url));
  EXPECT_EQ(server.RequestCount("/page.html"), 1u);

  assets->DeleteTemporaryResource(url);
  EXPECT_TRUE(FilesIn("Temp").empty());
  // An empty string stands for "not cached", so callers must test for it before using the path.
  EXPECT_EQ(assets->GetCachedTemporaryResourcePath(url), "");
}

TEST_F(AssetsServiceThreadTest, AnEmptyAddressFailsWithoutARequest) {
  StartAssets();
  std::shared_ptr<Outcome> outcome = DownloadTemporary("");
  EXPECT_TRUE(outcome->done);
  EXPECT_FALSE(outcome->succeeded);
  // The failure callback gets a null request here, since none was ever made. Handlers must check
  // it before asking for a code or a text.
  EXPECT_EQ(outcome->request, nullptr);
  EXPECT_EQ(outcome->progress, std::vector<float>{1.0f});
  EXPECT_EQ(logs.Count("Invalid url ``."), 1u);
}

TEST_F(AssetsServiceThreadTest, AStallPastTheLimitIsATimeoutForTheDownloader) {
  // The server sends 1000 of the 100000 bytes and then holds the connection, so the transfer can
  // end only through the 300 ms limit.
  server.Serve("/hang", {.body = Bytes(100000), .stallAfter = 1000});
  StartAssets("", /*timeoutMs=*/300);
  // The downloader is built directly, without the service, to see its own codes.
  // AnalyzeFileDownloaderStatusCode would turn the 2 checked below into UnknownError, and the
  // timeout would no longer be recognisable by code.
  auto download = std::make_shared<Pellago::Assets::FileDownloadRequest>(
      server.Url("/hang"), "Temp/hang", Pellago::Utility::TargetDirectory::PersistentDataPath, 300);
  std::vector<std::string> events;
  download->Succeded.Subscribe([&](Pellago::Assets::FileDownloadRequest&) { events.push_back("Succeded"); });
  download->Failed.Subscribe([&](Pellago::Assets::FileDownloadRequest&) { events.push_back("Failed"); });
  download->Executed.Subscribe([&](Pellago::Assets::FileDownloadRequest&) { events.push_back("Executed"); });
  download->StartDownload();
  // A failure raises two events, Failed and then Executed, so waiting for the first alone would
  // miss the order.
  ASSERT_TRUE(PumpUntil([&] { return events.size() == 2; }));
  EXPECT_EQ(events, (std::vector<std::string>{"Failed", "Executed"}));
  EXPECT_EQ(download->StatusCode(), 2);
  EXPECT_EQ(download->Error(), "Request timed out.");
}

TEST_F(AssetsServiceThreadTest, AFullDiskEndsTheDownloadWithNoSpaceAndLeavesNothing) {
  server.Serve("/big.png", {.contentType = "image/png", .body = Bytes(512 * 1024)});
  StartAssets();
  // A small file system of its own where one can be made; otherwise the disk's answer is
  // injected into the client's writes.
  const fs::path temp = Cache("Temp");
  // The directory must exist before the mount, as it serves as the mount point.
  fs::create_directories(temp);
  // 64 KB hold an eighth of the 512 KB body, so the write is bound to run out of space. Mounting
  // needs privileges that a test run often lacks; then the injected fault answers ENOSPC as soon
  // as 32 KB have been written.
  const bool mounted = ::mount("tmpfs", temp.c_str(), "tmpfs", 0, "size=64k") == 0;
  if (!mounted) {
    http::SetDownloadWriteFaultForTests([](std::uint64_t written) { return written >= 32 * 1024 ? ENOSPC : 0; });
  }
  std::shared_ptr<Outcome> outcome = DownloadTemporaryAndWait(server.Url("/big.png"));
  // The listing is taken before the unmount. Afterwards the folder would show what lies beneath
  // the mount, and a partial file left on the small file system would go unnoticed.
  std::vector<std::string> left = FilesIn("Temp");
  // Unmounting comes before the first fatal assertion, so a failing test does not leave the file
  // system mounted.
  if (mounted) ::umount(temp.c_str());
  ASSERT_TRUE(outcome->done);
  EXPECT_FALSE(outcome->succeeded);
  EXPECT_EQ(outcome->request->StatusCode(), Code(AssetsRequestStatusCode::NoSpaceOnDisk));
  EXPECT_EQ(outcome->request->Error(), "There is no space on the disk to download the file");
  EXPECT_EQ(logs.Count("Can't start download, because disk is full"), 1u);
  EXPECT_TRUE(left.empty());
}

TEST_F(AssetsServiceThreadTest, ASecondLoadWhileTheVariantDownloadsEndsAtOnceWith402) {
  // Held after 10 bytes, the image cannot be complete, so the first load is sure to be still
  // downloading when the second is made.
  server.Serve("/hero.png", {.contentType = "image/png", .body = Png(), .stallAfter = 10});
  StartAssets(kHero);
  Pellago::Assets::AssetsResource& hero = Node().FindResource("hero");
  std::shared_ptr<ITextureRequest> first = assets->LoadTexture(hero);
  // The second load does not join the first or wait for it. It gets a request of its own that has
  // already failed, and the first goes on untouched.
  std::shared_ptr<ITextureRequest> second = assets->LoadTexture(hero);
  EXPECT_TRUE(second->IsDone());
  EXPECT_EQ(second->StatusCode(), 402);
  EXPECT_EQ(second->Error(),
            "Another request is already downloading the resource variant. Check if any request is downloading the "
            "variant before starting the download. ");
  EXPECT_FALSE(first->IsDone());
  server.ReleaseStalls();
  ASSERT_TRUE(PumpUntil([&] { return first->IsDone(); }));
  EXPECT_TRUE(first->IsSuccessful()) << first->Error();
  EXPECT_EQ(server.RequestCount("/hero.png"), 1u);
}

TEST_F(AssetsServiceThreadTest, CancellingWhileDownloadingEndsWith499AndWhileLoadingOnlyWarns) {
  server.Serve("/hero.png", {.contentType = "image/png", .body = Png(), .stallAfter = 10});
  StartAssets(kHero);
  Pellago::Assets::AssetsResource& hero = Node().FindResource("hero");
  int ended = 0;
  std::shared_ptr<ITextureRequest> request = assets->LoadTexture(hero, [&](std::shared_ptr<ITextureRequest>) { ++ended; });
  // Waiting until the server stalls makes sure that the transfer is really under way. Cancelling
  // earlier could hit a connection that has not been made yet.
  ASSERT_TRUE(server.WaitForStalls(1, 10s));
  // The cancel takes effect inside the call: the request is done and its callback has run before
  // the worker has stopped.
  assets->CancelDownload(hero);
  EXPECT_TRUE(request->IsDone());
  EXPECT_FALSE(request->IsSuccessful());
  // Two layers report the same cancel with different numbers: the texture request ends with 499,
  // the file download inside it with 401. Compare against the code of the layer at hand.
  EXPECT_EQ(request->StatusCode(), 499);
  EXPECT_EQ(request->Error(), "Client closed the request.");
  EXPECT_EQ(request->State(), Pellago::Assets::AssetRequestState::Idle);
  EXPECT_EQ(ended, 1);
  EXPECT_FALSE(assets->IsDownloadingResource(hero));
  EXPECT_TRUE(request->FileDownloadRequest()->IsDone());
  EXPECT_EQ(request->FileDownloadRequest()->StatusCode(), 401);
  // The transfer itself ends on the worker and takes its partial file away; nothing else
  // changes.
  EXPECT_TRUE(PumpUntil([&] { return FilesIn("AssetBundles").empty(); }));
  // The worker's own ending arrives later. These ticks give it the chance to do harm, so a second
  // callback or an overwritten code would show here.
  Ticks(5);
  EXPECT_EQ(request->StatusCode(), 499);
  EXPECT_EQ(ended, 1);

  // The request is Idle by now, so another cancel only warns. The service has a warning of its own
  // when it finds no active request for the resource.
  request->CancelDownload();
  EXPECT_EQ(logs.Count("Cannot cancel request which is currently not downloading file."), 1u);
  assets->CancelDownload(hero);
  EXPECT_EQ(logs.Count("There is no asset download request being active for the resource: hero."), 1u);
  // The overload with a variant name words its warning differently, even when the name is empty.
  assets->CancelDownload(hero, "");
  EXPECT_EQ(logs.Count("There is no asset download request being active for the resource: hero with variant ."), 1u);
}

TEST_F(AssetsServiceThreadTest, DownloadResourceAnswersFromTheCacheOrFetchesOnce) {
  server.Serve("/hero.png", {.contentType = "image/png", .body = Png(), .stallAfter = 10});
  StartAssets(kHero);
  Pellago::Assets::AssetsResource& hero = Node().FindResource("hero");
  std::shared_ptr<IAssetFileDownloadRequest> stored, refused;
  // An empty callback is accepted where the caller does not care about an event, here for
  // progress.
  assets->DownloadResource(hero, Pellago::Assets::ProgressCallback{}, [&](auto r) { stored = r; });
  EXPECT_TRUE(assets->IsDownloadingResource(hero));
  std::vector<float> progress;
  // The refusal arrives inside the call through the failure callback, again after a progress
  // report of 1.0. Unlike the empty address, it brings a request that can be asked for its state.
  assets->DownloadResource(hero, [&](float p) { progress.push_back(p); }, Pellago::Assets::DownloadRequestCallback{},
                           [&](auto r) { refused = r; });
  ASSERT_NE(refused, nullptr) << "already downloading";
  EXPECT_TRUE(refused->IsDone());
  EXPECT_FALSE(refused->IsSuccessful());
  EXPECT_EQ(progress, std::vector<float>{1.0f});
  server.ReleaseStalls();
  ASSERT_TRUE(PumpUntil([&] { return stored != nullptr; }));
  EXPECT_TRUE(stored->IsSuccessful());
  // DownloadedFileLocation is relative to the cache's root, while DestinationPath, checked below,
  // is the full path.
  EXPECT_EQ(stored->DownloadedFileLocation(), "AssetBundles/hero.png");
  EXPECT_FALSE(assets->IsDownloadingResource(hero));

  std::shared_ptr<IAssetFileDownloadRequest> cached;
  // The resource is up to date now, so the success callback runs before DownloadResource returns
  // and the server is not asked again.
  assets->DownloadResource(hero, Pellago::Assets::ProgressCallback{}, [&](auto r) { cached = r; });
  ASSERT_NE(cached, nullptr) << "answered at once";
  EXPECT_TRUE(cached->IsSuccessful());
  EXPECT_EQ(cached->DestinationPath(), Cache("AssetBundles/hero.png").string());
  EXPECT_EQ(server.RequestCount("/hero.png"), 1u);
}

TEST_F(AssetsServiceThreadTest, APackagedCopyThatIsRecentEnoughIsLoadedFromThePackage) {
  Write(root / "content" / "StreamingAssets" / "Packed" / "hero.png", Png(4, 4));
  // The packaged version 2 exceeds the required 1. That is enough to use the copy, at the price of
  // a warning.
  StartAssets(R"("resources": [{"identifier": "hero", "defaultVariant": {"serverRelativePath": "hero.png",
      "streamingAssetsPath": "Packed/hero.png", "versionInStreamingAssets": 2, "requiredVersion": 1}}])");
  Pellago::Assets::AssetsResource& hero = Node().FindResource("hero");
  EXPECT_TRUE(assets->IsResourceUpToDate(hero));
  std::shared_ptr<ITextureRequest> request = assets->LoadTexture(hero);
  ASSERT_TRUE(request->IsDone());
  EXPECT_TRUE(request->IsSuccessful()) << request->Error();
  EXPECT_EQ(request->LoadedTexture()->width(), 4);
  // The check and the load both looked at the version, yet the warning appears once.
  EXPECT_EQ(logs.Count("Resource \"hero\" version in streaming assets is higher than required. It can cause "
                       "unexpected error in future updates."),
            1u);
  EXPECT_EQ(logs.Count("Loading resource \"hero\" from streaming assets..."), 1u);
  // With a usable packaged copy the server is not contacted at all.
  EXPECT_TRUE(server.Received().empty());
}

TEST_F(AssetsServiceThreadTest, AFileAtItsOlderLocationIsMovedInsteadOfDownloaded) {
  StartAssets(R"("resources": [{"identifier": "hero", "variants": [{"identifier": "hd",
      "serverRelativePath": "v1/hero_hd.png"}]}])");
  // The older location is built from serverRelativePath, the newer one from the identifiers:
  // "AssetBundles/v1/hero_hd.png" becomes "AssetBundles/hero/hd".
  PlaceCached("AssetBundles/v1/hero_hd.png", Png(5, 5), 1);
  Pellago::Assets::AssetsResource& hero = Node().FindResource("hero");
  std::shared_ptr<ITextureRequest> request = assets->LoadTexture(hero, "hd");
  ASSERT_TRUE(request->IsDone());
  EXPECT_TRUE(request->IsSuccessful()) << request->Error();
  EXPECT_EQ(request->LoadedTexture()->width(), 5);
  EXPECT_EQ(logs.Count("Moving resource \"hero\" variant \"hd\" to the new path..."), 1u);
  // The sidecar moves along with the file, otherwise the version would be lost and the moved file
  // could not count as up to date.
  EXPECT_EQ(FilesIn("AssetBundles"), (std::vector<std::string>{"hero/hd", "hero/hd.meta"}));
  EXPECT_TRUE(server.Received().empty());
}

TEST_F(AssetsServiceThreadTest, ASidecarWithoutItsFileCountsAsMissing) {
  StartAssets(kHero);
  // Version 3 is stored where 2 is required: a higher version still counts as up to date, but it
  // is logged.
  PlaceCached("AssetBundles/hero", "x", 3, ".png");
  Pellago::Assets::AssetsResource& hero = Node().FindResource("hero");
  EXPECT_TRUE(assets->IsResourceUpToDate(hero));
  EXPECT_EQ(logs.Count("Cached resource 'AssetBundles/hero' version is higher than required. It can cause unexpected "
                       "error in future updates."),
            1u);
  // Only the data file is removed. The sidecar still claims version 3, so this shows that the
  // check looks for the file as well and does not rely on the sidecar alone.
  fs::remove(Cache("AssetBundles/hero.png"));
  EXPECT_FALSE(assets->IsResourceUpToDate(hero));
  EXPECT_EQ(logs.Count("Checking version of file " + Cache("AssetBundles/hero.png").string() + ", but it does not exist!"),
            1u);
}

TEST_F(AssetsServiceThreadTest, ACachedFileThatDoesNotDecodeEndsTheLoadWith200) {
  StartAssets(kHero);
  // The stored version equals the required one, so the load takes this file and fails at decoding,
  // not at the version check.
  PlaceCached("AssetBundles/hero", "not an image", 2, ".png");
  std::shared_ptr<ITextureRequest> request = assets->LoadTexture(Node().FindResource("hero"));
  ASSERT_TRUE(request->IsDone());
  // 200 marks a file that is present but cannot be loaded. The bundle tests below get the same
  // code for their load failures.
  EXPECT_EQ(request->StatusCode(), 200);
  EXPECT_EQ(request->Error(), "Requested texture cannot be loaded. Make sure it is encoded as jpg or png.");
  EXPECT_EQ(request->LoadedTexture(), nullptr);
}

TEST_F(AssetsServiceThreadTest, TemporaryTexturesLoadFromTheCacheOrDownloadFirst) {
  server.Serve("/ad/banner.png", {.contentType = "image/png", .body = Png(6, 1)});
  StartAssets();
  const std::string url = server.Url("/ad/banner.png");
  std::shared_ptr<ITextureRequest> fetched;
  // One call covers both steps, the download into Temp and the load from there; the callback comes
  // after the second.
  assets->LoadTemporaryTexture(url, 1, [&](std::shared_ptr<ITextureRequest> r) { fetched = r; });
  ASSERT_TRUE(PumpUntil([&] { return fetched != nullptr; }));
  EXPECT_TRUE(fetched->IsSuccessful()) << fetched->Error();
  EXPECT_EQ(logs.Count("Will download resource '" + url + "' from remote server."), 1u);

  // With the file cached, the returned request is finished already, so it can be checked without
  // pumping.
  std::shared_ptr<ITextureRequest> cached = assets->LoadTemporaryTexture(url, 1);
  EXPECT_TRUE(cached->IsSuccessful());
  EXPECT_EQ(cached->LoadedTexture()->width(), 6);
  EXPECT_EQ(logs.Count("Will load resource '" + url + "' from local cache under path '" +
                       assets->GetCachedTemporaryResourcePath(url) + "'."),
            1u);
  EXPECT_EQ(server.RequestCount("/ad/banner.png"), 1u);
}

class AssetsBundleThreadTest : public AssetsServiceThreadTest {
 protected:
  // Encodes a bundle with a texture and a text. The name is written into the file and is what
  // identifies the bundle once loaded, whatever path it came from.
  static std::string BundleFile(const std::string& name) {
    const std::string png = Png(2, 3);
    std::vector<std::uint8_t> bytes = engine::AssetBundle::Encode(
        name, {{engine::AssetBundle::Kind::Texture, "icon", {png.begin(), png.end()}},
               {engine::AssetBundle::Kind::Text, "about", {'h', 'i'}}});
    return {bytes.begin(), bytes.end()};
  }
};

TEST_F(AssetsBundleThreadTest, ABundleIsDownloadedAndLoadedOverFramesWithProgress) {
  server.Serve("/arena.bundle", {.body = BundleFile("arena")});
  // resourceName equals the name encoded in the file. The second load below relies on this to find
  // the bundle in memory.
  StartAssets(R"("resources": [{"identifier": "arena", "defaultVariant": {"serverRelativePath": "arena.bundle",
      "resourceName": "arena"}}])");
  Pellago::Assets::AssetsResource& arena = Node().FindResource("arena");
  std::vector<float> progress;
  std::shared_ptr<IBundleRequest> request =
      assets->LoadBundle(arena, Pellago::Assets::BundleRequestCallback{}, [&](std::shared_ptr<IBundleRequest> r) { progress.push_back(r->Progress()); });
  ASSERT_TRUE(PumpUntil([&] { return request->IsDone(); }));
  ASSERT_TRUE(request->IsSuccessful()) << request->Error();
  ASSERT_NE(request->Bundle(), nullptr);
  EXPECT_EQ(request->Bundle()->LoadAsset<engine::TextAsset>("about")->text, "hi");
  // Three reports are a lower bound: how many arrive depends on how the transfer and the frames
  // fall.
  EXPECT_GE(progress.size(), 3u) << "the download's progress, then the load's, frame by frame";
  EXPECT_FLOAT_EQ(progress.back(), 1.0f);

  // Loaded already under its name: served from memory.
  std::shared_ptr<IBundleRequest> fromMemory = assets->LoadBundle(arena);
  EXPECT_TRUE(fromMemory->IsSuccessful());
  // Both requests share one bundle object, so unloading it through one would affect the other.
  EXPECT_EQ(fromMemory->Bundle(), request->Bundle());
  EXPECT_EQ(logs.Count("Loading asset bundle \"arena\" from memory..."), 1u);
}

TEST_F(AssetsBundleThreadTest, ABundleAlreadyLoadedUnderAnotherRequestEndsWith200) {
  // Neither entry has a resourceName, and both files carry the name "same". The clash therefore
  // shows up only when the second file is loaded.
  StartAssets(R"("resources": [{"identifier": "a", "defaultVariant": {"serverRelativePath": "a.bundle"}},
      {"identifier": "b", "defaultVariant": {"serverRelativePath": "b.bundle"}}])");
  PlaceCached("AssetBundles/a", BundleFile("same"), 1);
  PlaceCached("AssetBundles/b", BundleFile("same"), 1);
  std::shared_ptr<IBundleRequest> first = assets->LoadBundle(Node().FindResource("a"));
  // Unlike a texture, a bundle takes several frames to load even from the cache, so the test has
  // to pump.
  ASSERT_TRUE(PumpUntil([&] { return first->IsDone(); }));
  ASSERT_TRUE(first->IsSuccessful());
  std::shared_ptr<IBundleRequest> second = assets->LoadBundle(Node().FindResource("b"));
  ASSERT_TRUE(PumpUntil([&] { return second->IsDone(); }));
  EXPECT_EQ(second->StatusCode(), 200);
  EXPECT_EQ(second->Error(), "Requested asset bundle cannot be loaded. Make sure it has not been loaded already.");
  EXPECT_EQ(second->Bundle(), nullptr);
}

TEST_F(AssetsBundleThreadTest, StoppingTheFrameworkDuringABundleLoadEndsItWithoutABundle) {
  StartAssets(R"("resources": [{"identifier": "a", "defaultVariant": {"serverRelativePath": "a.bundle"}}])");
  PlaceCached("AssetBundles/a", BundleFile("a"), 1);
  int ended = 0;
  std::shared_ptr<IBundleRequest> request =
      assets->LoadBundle(Node().FindResource("a"), [&](std::shared_ptr<IBundleRequest>) { ++ended; });
  // One tick gets the load going without finishing it. The assertion after it guards the premise:
  // with the load already over, stopping would prove nothing.
  Tick();
  ASSERT_FALSE(request->IsDone());
  // Stopping ends the request at once and runs its callback once. The code is 200 and not 499,
  // because the bundle was being loaded, not downloaded.
  StopCore();
  EXPECT_TRUE(request->IsDone());
  EXPECT_EQ(ended, 1);
  EXPECT_FALSE(request->IsSuccessful());
  EXPECT_EQ(request->StatusCode(), 200);
  EXPECT_EQ(request->Bundle(), nullptr);
  // Time for the interrupted load to run on. A bundle that became registered now would have no
  // owner and would block its name for later loads.
  Ticks(5);
  EXPECT_TRUE(engine::AssetBundle::GetAllLoadedAssetBundles().empty()) << "the partial bundle was dropped";
}

TEST_F(AssetsServiceThreadTest, StoppingTheFrameworkCancelsRunningDownloads) {
  server.Serve("/hero.png", {.contentType = "image/png", .body = Png(), .stallAfter = 10});
  StartAssets(kHero);
  std::shared_ptr<ITextureRequest> request = assets->LoadTexture(Node().FindResource("hero"));
  // The transfer must have reached the server, so that stopping meets a running download.
  ASSERT_TRUE(server.WaitForStalls(1, 10s));
  StopCore();
  EXPECT_TRUE(request->IsDone());
  // Stopping the framework ends a download with the same code as an explicit cancel.
  EXPECT_EQ(request->StatusCode(), 499);
  // The stopped framework no longer dispatches to the main thread; the transfer itself still
  // ends and takes its partial file away.
  EXPECT_TRUE(PumpUntil([&] { return FilesIn("AssetBundles").empty(); }));
}

// Temporary files are not registered with any resource, yet stopping must end their
// transfers too: each caller hears of the end once, while the service still runs, and
// nothing of the download stays behind (its objects, its HTTP client, its file).
TEST_F(AssetsServiceThreadTest, StoppingTheFrameworkCancelsAndReleasesTemporaryDownloads) {
  // Both bodies are held partway, 1000 of 65536 bytes for the video and 10 for the image, so both
  // transfers are still running when the framework stops.
  server.Serve("/intro.mp4", {.contentType = "video/mp4", .body = Bytes(64 * 1024), .stallAfter = 1000});
  server.Serve("/art.png", {.contentType = "image/png", .body = Png(64, 64), .stallAfter = 10});
  StartAssets();
  std::shared_ptr<Outcome> download = DownloadTemporary(server.Url("/intro.mp4"));
  int loadEnded = 0;
  std::shared_ptr<ITextureRequest> load =
      assets->LoadTemporaryTexture(server.Url("/art.png"), 1, [&](std::shared_ptr<ITextureRequest>) { ++loadEnded; });
  // A weak reference watches the download without prolonging its life. The check that follows
  // ensures that it existed, otherwise the later expiry would mean nothing.
  std::weak_ptr<IAssetFileDownloadRequest> loadDownload = load->FileDownloadRequest();
  ASSERT_FALSE(loadDownload.expired());
  ASSERT_TRUE(server.WaitForStalls(2, 10s));

  StopCore();
  EXPECT_TRUE(download->done) << "the caller heard of the end";
  EXPECT_FALSE(download->succeeded);
  ASSERT_NE(download->request, nullptr);
  // The plain download reports 401, the code of the file layer, since no texture request stands
  // above it to turn the cancel into 499.
  EXPECT_EQ(download->request->StatusCode(), Code(AssetsRequestStatusCode::WebRequestCanceled));
  EXPECT_TRUE(load->IsDone());
  EXPECT_FALSE(load->IsSuccessful());
  EXPECT_EQ(loadEnded, 1);
  for (const std::string& url : {server.Url("/intro.mp4"), server.Url("/art.png")}) {
    const fs::path file = Cache(Pellago::Assets::TemporaryCachePath(url));
    // Every form a finished file could have here: no extension, the extension of either content
    // type, and the sidecar. Partial files have other names and are covered by the folder listing
    // at the end.
    for (const char* suffix : {"", ".mp4", ".png", ".meta"}) {
      EXPECT_FALSE(fs::exists(file.string() + suffix)) << file << suffix;
    }
  }

  // These are the test's own strong references and must go first, or the expiry below could not be
  // seen. Clearing `request` also prepares the last check: a late callback would fill it again.
  download->request.reset();
  load.reset();
  EXPECT_TRUE(loadDownload.expired()) << "the download and its HTTP client are released";
  // What the stalled server sends now reaches nobody.
  server.ReleaseStalls();
  // The rest of the bodies has been let go, so any handler still attached would run during these
  // ticks.
  Ticks(5);
  EXPECT_TRUE(PumpUntil([&] { return FilesIn("Temp").empty(); })) << "the partial files are gone too";
  EXPECT_EQ(loadEnded, 1);
  EXPECT_FALSE(download->succeeded);
  EXPECT_EQ(download->request, nullptr) << "no second callback";
}

}  // namespace
}  // namespace assets_test
