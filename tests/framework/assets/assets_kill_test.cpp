// A real process killed (SIGKILL) in the middle of a download, and what the next start finds.
//
// The server sends part of the body and then holds the connection, and the test waits until
// that part is on disk in the child's partial file before it kills the child: the kill lands
// mid-body every time, without depending on timing.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include "assets_fixture.h"

extern char** environ;

namespace assets_test {
namespace {

using namespace std::chrono_literals;

class AssetsKillThreadTest : public AssetsTest {
 protected:
  // Starts the child downloading `url` into `relativePath`.
  pid_t StartChild(const std::string& url, const std::string& relativePath, std::uint32_t version) {
    const std::string program = ARENA_DOWNLOAD_CHILD;
    const std::string folder = Persistent().string();
    const std::string versionText = std::to_string(version);
    std::vector<char*> args = {const_cast<char*>(program.c_str()), const_cast<char*>(folder.c_str()),
                               const_cast<char*>(url.c_str()), const_cast<char*>(relativePath.c_str()),
                               const_cast<char*>(versionText.c_str()), nullptr};
    pid_t child = 0;
    if (::posix_spawn(&child, program.c_str(), nullptr, nullptr, args.data(), environ) != 0) return 0;
    return child;
  }

  // The child's partial file in `folder` once it holds `bytes` bytes; empty on time-out.
  fs::path WaitForPartialFile(const std::string& folder, std::uintmax_t bytes) {
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < deadline) {
      std::error_code ec;
      for (fs::directory_iterator it(Cache(folder), ec), end; !ec && it != end; it.increment(ec)) {
        if (Pellago::Assets::IsUnfinishedWrite(it->path().filename().string()) && fs::file_size(it->path(), ec) == bytes) {
          return it->path();
        }
      }
      std::this_thread::sleep_for(2ms);
    }
    return {};
  }

  static void Kill(pid_t child) {
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child died of the kill, not before";
  }
};

TEST_F(AssetsKillThreadTest, ATemporaryFileKilledMidBodyIsNeitherCachedNorLeftBehind) {
  const std::string body = Bytes(1 << 20);
  constexpr std::size_t kSent = 256 * 1024;
  server.Serve("/video.mp4", {.contentType = "video/mp4", .body = body, .stallAfter = kSent});
  const std::string url = server.Url("/video.mp4");
  const std::string relative = Pellago::Assets::TemporaryCachePath(url);

  pid_t child = StartChild(url, relative, 1);
  ASSERT_GT(child, 0);
  ASSERT_TRUE(server.WaitForStalls(1, 20s));
  const fs::path partial = WaitForPartialFile("Temp", kSent);
  ASSERT_FALSE(partial.empty()) << "the first part of the body reached the disk";
  Kill(child);

  // What the dead process left: its partial file, and nothing under the final names.
  EXPECT_EQ(FilesIn("Temp"), std::vector<std::string>{partial.filename().string()});

  StartAssets();
  EXPECT_EQ(logs.Count("Removed unfinished download from the cache: Temp/" + partial.filename().string()), 1u);
  EXPECT_TRUE(FilesIn("Temp").empty());
  EXPECT_FALSE(assets->IsTemporaryResourceUpToDate(url, 1));
  EXPECT_EQ(assets->GetCachedTemporaryResourcePath(url), "");

  // The next download starts afresh and completes.
  server.Serve("/video.mp4", {.contentType = "video/mp4", .body = body});
  bool stored = false;
  assets->DownloadTemporaryResource(url, 1, {}, [&](auto) { stored = true; }, [&](auto) { stored = false; });
  ASSERT_TRUE(PumpUntil([&] { return stored; }));
  EXPECT_EQ(Read(assets->GetCachedTemporaryResourcePath(url)), body);
}

TEST_F(AssetsKillThreadTest, ANewVersionKilledMidBodyNeverPassesForTheCachedFile) {
  const std::string oldPng = Png(1, 1);
  const std::string newPng = Png(7, 3) + std::string(300000, '\0');  // trailing bytes decoders ignore
  PlaceCached("AssetBundles/hero", oldPng, 1, ".png");
  constexpr std::size_t kSent = 64 * 1024;
  server.Serve("/hero.png", {.contentType = "image/png", .body = newPng, .stallAfter = kSent});

  pid_t child = StartChild(server.Url("/hero.png"), "AssetBundles/hero", 2);
  ASSERT_GT(child, 0);
  ASSERT_TRUE(server.WaitForStalls(1, 20s));
  ASSERT_FALSE(WaitForPartialFile("AssetBundles", kSent).empty());
  Kill(child);

  server.Serve("/hero.png", {.contentType = "image/png", .body = newPng});
  StartAssets(R"("resources": [{"identifier": "hero", "defaultVariant": {"serverRelativePath": "hero.png",
      "requiredVersion": 2}}])");
  Pellago::Assets::AssetsResource& hero = Node().FindResource("hero");
  EXPECT_FALSE(assets->IsResourceUpToDate(hero));
  for (const std::string& name : FilesIn("AssetBundles")) {
    EXPECT_FALSE(Pellago::Assets::IsUnfinishedWrite(name)) << name;
    EXPECT_NE(name, "hero.meta") << "the old sidecar went before the new body began";
  }
  std::shared_ptr<Pellago::Assets::ITextureRequest> request = assets->LoadTexture(hero);
  ASSERT_TRUE(PumpUntil([&] { return request->IsDone(); }));
  ASSERT_TRUE(request->IsSuccessful()) << request->Error();
  EXPECT_EQ(request->LoadedTexture()->width(), 7);
  EXPECT_EQ(Read(Cache("AssetBundles/hero.png")), newPng);
}

}  // namespace
}  // namespace assets_test
