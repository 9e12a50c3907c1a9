// Every way a download can go wrong, through each kind of download the application makes: a
// temporary file (DownloadTemporaryResource), a configured resource loaded as a texture
// (LoadTexture over its variant) and a cross-promotion creative (the download manager over
// the assets service). The table below is the one place that says what each fault ends in;
// docs/reliability.md repeats it for readers.
//
// The server is the real loopback server and the transfers run on the HTTP client's worker
// thread, hence "Thread" in the suite's name.
#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../assets/assets_fixture.h"
#include "framework/assets/assets_status_codes.h"
#include "framework/assets/i_asset_file_download_request.h"
#include "framework/crosspromo/ad_data.h"
#include "framework/crosspromo/assets_download_manager.h"

namespace assets_test {
namespace {

using namespace std::chrono_literals;
using Pellago::Assets::AssetsRequestStatusCode;
using Pellago::Assets::IAssetFileDownloadRequest;
using Pellago::Assets::ITextureRequest;
using Pellago::CrossPromo::AdData;
using Pellago::CrossPromo::AssetsDownloadManager;

// The stall limit of every download in this test ("CoreAssets/timeout").
constexpr int kTimeLimitMs = 1000;

// A PNG the decoder reads, padded with bytes it ignores, so that one body serves textures
// and plain files and is large enough to break off in the middle.
std::string Picture(std::size_t size) {
  std::string png = Png(7, 3);
  png.resize(std::max(size, png.size()), '\0');
  return png;
}

struct Fault {
  const char* name;
  Reply reply;
  // Writes to the disk fail with ENOSPC once this many bytes are written.
  std::optional<std::uint64_t> diskFullAfter;
  // What the caller is told: the asset code and the error text (empty: the transport's own
  // words, which only need to say something).
  AssetsRequestStatusCode code;
  std::string error;
};

std::vector<Fault> Faults() {
  const std::string body = Picture(200 * 1024);
  // 20 pieces 70 ms apart: longer than the time limit in all, far below it between pieces,
  // even on a busy machine or in a sanitizer build.
  const std::string dripped = Picture(6000);
  const auto png = [](Reply reply) {
    reply.contentType = "image/png";
    return reply;
  };
  return {
      {"reset mid-body", png({.body = body, .resetAfter = 64 * 1024}), {}, AssetsRequestStatusCode::UnknownError, ""},
      {"stall past the limit", png({.body = body, .stallAfter = 64 * 1024}), {}, AssetsRequestStatusCode::UnknownError,
       "Request timed out."},
      {"404", png({.status = 404, .body = "missing"}), {}, AssetsRequestStatusCode::BadWebRequest,
       "The remote server returned an error: (404)."},
      {"500", png({.status = 500, .body = "boom"}), {}, AssetsRequestStatusCode::ServerError,
       "The remote server returned an error: (500)."},
      {"shorter than its Content-Length", png({.body = body, .declaredLength = body.size() * 2}), {},
       AssetsRequestStatusCode::UnknownError, ""},
      {"disk full", png({.body = body, .dripBytes = 16 * 1024}), 32 * 1024, AssetsRequestStatusCode::NoSpaceOnDisk,
       "There is no space on the disk to download the file"},
      {"slow drip that finishes", png({.body = dripped, .dripBytes = 300, .dripInterval = 70ms}), {},
       AssetsRequestStatusCode::Success, ""},
  };
}

class DownloadFaultsThreadTest : public AssetsTest {
 protected:
  // Every file under the cache's two folders.
  std::vector<std::string> CacheFiles() const {
    std::vector<std::string> files;
    for (const char* folder : {"Temp", "AssetBundles"})
      for (const std::string& name : FilesIn(folder)) files.push_back(std::string(folder) + "/" + name);
    return files;
  }

  // What the cache must hold after a download of `fault` whose file is `path` (relative to
  // the persistent folder, without its sidecar): the file and its sidecar, or nothing.
  void ExpectCache(const Fault& fault, const std::string& file, const std::string& sidecar) {
    if (fault.code == AssetsRequestStatusCode::Success) {
      EXPECT_EQ(CacheFiles(), (std::vector<std::string>{sidecar, file})) << "in name order";
      EXPECT_EQ(Read(Cache(file)), fault.reply.body);
    } else {
      EXPECT_TRUE(CacheFiles().empty()) << testing::PrintToString(CacheFiles());
    }
  }

  void ExpectError(const Fault& fault, const std::string& error) {
    if (fault.code == AssetsRequestStatusCode::Success) return;
    if (fault.error.empty()) {
      EXPECT_FALSE(error.empty());
    } else {
      EXPECT_EQ(error, fault.error);
    }
  }

  void ClearCache() {
    std::error_code ec;
    fs::remove_all(Cache("Temp"), ec);
    fs::remove_all(Cache("AssetBundles"), ec);
  }
};

TEST_F(DownloadFaultsThreadTest, EachFaultEndsEveryKindOfDownloadWithItsOutcomeAndNoPartialFile) {
  const std::vector<Fault> faults = Faults();
  std::string resources;
  for (std::size_t i = 0; i < faults.size(); ++i) {
    resources += std::string(i == 0 ? "" : ", ") + R"({"identifier": "r)" + std::to_string(i) +
                 R"(", "defaultVariant": {"serverRelativePath": "resource/)" + std::to_string(i) + R"(.png"}})";
  }
  StartAssets(R"("resources": [)" + resources + "]", kTimeLimitMs);
  std::shared_ptr<AssetsDownloadManager> creatives = AssetsDownloadManager::Create(assets);

  for (std::size_t i = 0; i < faults.size(); ++i) {
    const Fault& fault = faults[i];
    SCOPED_TRACE(fault.name);
    const bool succeeds = fault.code == AssetsRequestStatusCode::Success;
    const std::string n = std::to_string(i);
    for (const char* path : {"/temporary/", "/resource/", "/creative/"}) server.Serve(path + n + ".png", fault.reply);
    if (fault.diskFullAfter) {
      const std::uint64_t limit = *fault.diskFullAfter;
      http::SetDownloadWriteFaultForTests([limit](std::uint64_t written) { return written >= limit ? ENOSPC : 0; });
    }
    ClearCache();
    logs.Clear();

    // A temporary file.
    {
      SCOPED_TRACE("temporary file");
      const std::string url = server.Url("/temporary/" + n + ".png");
      bool done = false, succeeded = false;
      std::vector<float> progress;
      std::shared_ptr<IAssetFileDownloadRequest> request;
      assets->DownloadTemporaryResource(
          url, 1, [&](float p) { progress.push_back(p); },
          [&](std::shared_ptr<IAssetFileDownloadRequest> r) { done = succeeded = true, request = std::move(r); },
          [&](std::shared_ptr<IAssetFileDownloadRequest> r) { done = true, request = std::move(r); });
      ASSERT_TRUE(PumpUntil([&] { return done; }));
      ASSERT_NE(request, nullptr);
      EXPECT_EQ(succeeded, succeeds);
      EXPECT_EQ(request->StatusCode(), static_cast<int>(fault.code));
      ExpectError(fault, request->Error());
      const std::string file = Pellago::Assets::TemporaryCachePath(url) + ".png";
      ExpectCache(fault, file, Pellago::Assets::TemporaryCachePath(url) + ".meta");
      EXPECT_EQ(assets->GetCachedTemporaryResourcePath(url).empty(), !succeeds);
      if (succeeds) {
        EXPECT_GT(progress.size(), 5u) << "progress arrived piece by piece";
        EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
      }
      ClearCache();
    }

    // A configured resource, loaded as a texture.
    {
      SCOPED_TRACE("configured resource");
      Pellago::Assets::AssetsResource& resource = Node().FindResource("r" + n);
      std::shared_ptr<ITextureRequest> request = assets->LoadTexture(resource);
      ASSERT_TRUE(PumpUntil([&] { return request->IsDone(); }));
      EXPECT_EQ(request->IsSuccessful(), succeeds);
      EXPECT_EQ(request->StatusCode(), static_cast<int>(fault.code));
      ExpectError(fault, request->Error());
      if (succeeds) {
        ASSERT_NE(request->LoadedTexture(), nullptr);
        EXPECT_EQ(request->LoadedTexture()->width(), 7);
      } else {
        EXPECT_EQ(logs.Count("Asset request finished with an error: \"" + request->Error() + "\"."), 1u);
      }
      ExpectCache(fault, "AssetBundles/r" + n + ".png", "AssetBundles/r" + n + ".meta");
      EXPECT_EQ(assets->IsResourceUpToDate(resource), succeeds);
      EXPECT_FALSE(assets->IsDownloadingResource(resource));
      ClearCache();
    }

    // A cross-promotion creative.
    {
      SCOPED_TRACE("creative");
      const std::string url = server.Url("/creative/" + n + ".png");
      auto ad = std::make_shared<AdData>();
      ad->remoteContentAssetUrl = url;
      creatives->QueueAssetDownload(url, true, ad, 2);
      const std::string received = "[CP] Received asset " + url + " ";
      const std::string failed = "[CP] Could not download asset " + url;
      ASSERT_TRUE(PumpUntil([&] { return creatives->ActiveDownloads() == 0; }));
      std::size_t receivedLines = 0;
      for (const std::string& line : logs.Texts()) receivedLines += line.starts_with(received) ? 1 : 0;
      EXPECT_EQ(receivedLines, succeeds ? 1u : 0u);
      EXPECT_EQ(logs.Count(failed), succeeds ? 0u : 1u);
      EXPECT_EQ(ad->LocalContentAssetUrl().empty(), !succeeds);
      if (succeeds) {
        EXPECT_EQ(logs.Count(received + ad->LocalContentAssetUrl()), 1u);
        EXPECT_EQ(Read(ad->LocalContentAssetUrl()), fault.reply.body);
      }
      ExpectCache(fault, Pellago::Assets::TemporaryCachePath(url) + ".png",
                  Pellago::Assets::TemporaryCachePath(url) + ".meta");
      // A failed address is not fetched again in this run.
      const std::size_t asked = server.RequestCount("/creative/" + n + ".png");
      creatives->QueueAssetDownload(url, true, std::make_shared<AdData>(), 2);
      ASSERT_TRUE(PumpUntil([&] { return creatives->ActiveDownloads() == 0; }));
      EXPECT_EQ(server.RequestCount("/creative/" + n + ".png"), asked);
    }

    const std::size_t diskFullLines = logs.Count("Can't start download, because disk is full");
    EXPECT_EQ(diskFullLines, fault.diskFullAfter ? 3u : 0u) << "one line per download the full disk ended";
    EXPECT_EQ(logs.Count("Asset request finished with an unknown error."), 0u) << "every failure has its words";
    http::SetDownloadWriteFaultForTests({});
  }
}

}  // namespace
}  // namespace assets_test
