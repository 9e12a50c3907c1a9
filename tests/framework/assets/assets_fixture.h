// The assets service over a real loopback server, in a fresh framework per test.
//
//   server.Serve("/hero.png", {.contentType = "image/png", .body = Png()});
//   StartAssets(R"("resources": [{"identifier": "hero", "defaultVariant": {"serverRelativePath": "hero.png"}}])");
//   auto request = assets->LoadTexture(Node().FindResource("hero"));
//   PumpUntil([&] { return request->IsDone(); });
//
// Downloads finish on the HTTP client's worker thread and reach the service on the main
// thread at the next frame, so tests pump frames (the manual clock does not move real time)
// until what they wait for has happened, within a real-time limit.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "framework/assets/asset_metadata.h"
#include "framework/assets/assets_paths.h"
#include "framework/assets/assets_service.h"
#include "framework/core/vessen_application.h"
#include "../privacy/framework_fixture.h"
#include "platform/engine/graphics/image_conversion.h"
#include "platform/http/http_client.h"
#include "support/loopback_server.h"

namespace assets_test {

namespace fs = std::filesystem;
using test_support::LoopbackServer;
using test_support::Reply;

inline std::string Png(int width = 2, int height = 2) {
  engine::Texture2D texture(width, height);
  std::vector<engine::Color32> pixels(static_cast<std::size_t>(width * height), engine::Color32{200, 10, 10, 255});
  texture.SetPixels32(pixels);
  std::vector<std::uint8_t> bytes = engine::ImageConversion::EncodeToPNG(texture);
  return {bytes.begin(), bytes.end()};
}

inline std::string Bytes(std::size_t count) {
  std::string text(count, '\0');
  for (std::size_t i = 0; i < count; ++i) text[i] = static_cast<char>('A' + (i * 13) % 26);
  return text;
}

class AssetsTest : public framework_test::FrameworkTest {
 protected:
  // The framework's cached folders are this test's, not an earlier test's.
  AssetsTest() { Pellago::Vessen::Application::CacheRuntimeValues(); }
  ~AssetsTest() override {
    http::SetDownloadWriteFaultForTests({});
    Pellago::Vessen::Application::ResetForTests();
  }

  // Starts the framework with a "CoreAssets" node made of `members` and the server's address.
  void StartAssets(const std::string& members = "", int timeoutMs = 5000) {
    std::string node = R"("CoreAssets": {"timeout": )" + std::to_string(timeoutMs) + R"(, "serverConfig": {"url": ")" +
                       server.Url("/") + R"("})";
    if (!members.empty()) node += ", " + members;
    node += "}";
    // Info lines too, so that tests can read what the service says it does.
    const std::string all = R"({"outputType": "Pellago.FilteredLogger.EngineOutput", "typeFilter": 7})";
    node += R"(, "loggerConfig": {"releaseBuildFilterSettings": )" + all + R"(, "devBuildFilterSettings": )" + all +
            R"(, "editorFilterSettings": )" + all + "}";
    WriteConfig(node);
    ASSERT_TRUE(StartCore());
    assets = Pellago::Core::GetService<Pellago::Assets::AssetsService>();
    ASSERT_NE(assets, nullptr);
  }

  Pellago::Assets::AssetsConfigNode& Node() { return *assets->configNode; }

  // Pumps frames until `done` holds; false after thirty seconds of real time (sanitizer builds
  // on a busy machine are slow; a passing test takes a fraction of that).
  bool PumpUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      Tick();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }

  fs::path Persistent() const { return root / "persistent"; }
  fs::path Cache(const std::string& relative) const { return Persistent() / relative; }

  // Every file below a folder of the persistent data folder, relative to that folder.
  std::vector<std::string> FilesIn(const std::string& folder) const {
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(Cache(folder), ec), end; !ec && it != end; it.increment(ec)) {
      if (it->is_regular_file()) names.push_back(it->path().lexically_relative(Cache(folder)).generic_string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  static std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  static void Write(const fs::path& path, const std::string& content) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
  }
  // A cached file as an earlier run left it: the file and its sidecar.
  void PlaceCached(const std::string& relative, const std::string& content, std::uint32_t version,
                   const std::string& extension = "") {
    Write(Cache(relative + extension), content);
    Pellago::Assets::AssetMetadata metadata{version, "", extension};
    ASSERT_TRUE(metadata.Write(Cache(relative).string()));
  }
  static void SetLastAccess(const fs::path& path, std::chrono::system_clock::duration ago) {
    const auto when = std::chrono::system_clock::now() - ago;
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(when.time_since_epoch());
    const timespec times[2] = {{static_cast<time_t>(seconds.count()), 0}, {0, UTIME_OMIT}};
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
  }

  LoopbackServer server;
  std::shared_ptr<Pellago::Assets::AssetsService> assets;
};

}  // namespace assets_test
