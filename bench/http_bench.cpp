// Downloads into the assets cache and small requests, against plain libcurl in the same run.
//
// Cache downloads: N files of one size from the loopback server into the temporary cache, at
// most 3 at once (what the creative download manager allows), through the same path the
// assets service takes (AssetFileDownloadRequest: hidden sibling file, rename, extension,
// sidecar, main-thread reports pumped every 0.5 ms by a loop that stands in for the frame loop). The peer
// is libcurl's multi interface used the way its users would: 3 easy handles at a time, each
// writing straight into its file with fwrite, connections kept by the multi handle.
//
// Round trip: one small GET and its answer, through HttpClient::Send from the calling thread
// (the answer comes back from the worker thread), against curl_easy_perform on one reused
// easy handle in the calling thread.
//
// Memory: "heap_peak" is the most heap in use (glibc's count, which libcurl's allocations and
// ours both go through) seen at any completion, less what was in use before the iteration.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <malloc.h>
#include <stdlib.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/register_types.h"
#include "framework/assets/asset_file_download_request.h"
#include "framework/assets/assets_paths.h"
#include "framework/assets/register_types.h"
#include "framework/core/json/register_types.h"
#include "framework/core/register_types.h"
#include "framework/core/thread_utility.h"
#include "framework/core/vessen_application.h"
#include "framework/logging/register_types.h"
#include "platform/engine/engine.h"
#include "platform/http/http_client.h"
#include "ratio_reporter.h"
#include "support/loopback_server.h"

namespace {

namespace fs = std::filesystem;
constexpr int kFiles = 30;
constexpr int kAtOnce = 3;

test_support::LoopbackServer& Server() {
  static test_support::LoopbackServer server;
  return server;
}

// The files of one size, served once per process.
std::string FilePath(std::int64_t bytes, int index) {
  return "/f/" + std::to_string(bytes) + "/" + std::to_string(index) + ".bin";
}
void ServeFiles(std::int64_t bytes) {
  static std::vector<std::int64_t> served;
  if (std::find(served.begin(), served.end(), bytes) != served.end()) return;
  served.push_back(bytes);
  std::string body(static_cast<std::size_t>(bytes), 'x');
  for (int i = 0; i < kFiles; ++i) {
    Server().Serve(FilePath(bytes, i), {.contentType = "video/mp4", .body = body});
  }
  Server().Serve("/ping", {.contentType = "application/json", .body = R"({"ok":true})"});
}

std::size_t HeapInUse() { return mallinfo2().uordblks; }

fs::path Folder() {
  static fs::path folder = [] {
    std::string pattern = (fs::temp_directory_path() / "arena-http-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    return fs::path(pattern);
  }();
  return folder;
}

// The engine and framework pieces the assets path needs, once per process.
engine::Engine& Engine() {
  static std::unique_ptr<engine::Engine> engine = [] {
    base::RegisterBaseTypes();
    Pellago::FilteredLogger::RegisterLoggingTypes();
    Pellago::RegisterCoreTypes();
    Pellago::RegisterJsonTypes();
    Pellago::Assets::RegisterAssetsTypes();
    auto e = std::make_unique<engine::Engine>(engine::EngineSettings{.persistentFolder = (Folder() / "app").string()});
    Pellago::Vessen::Application::CacheRuntimeValues();
    Pellago::Utility::ThreadUtility::SetMainThreadId();
    return e;
  }();
  return *engine;
}

void AssetsCacheDownloads(benchmark::State& state) {
  const std::int64_t bytes = state.range(0);
  ServeFiles(bytes);
  Engine();
  std::size_t peak = 0;
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(Folder() / "app" / "Temp");
    const std::size_t baseline = HeapInUse();
    state.ResumeTiming();

    int next = 0;
    int running = 0;
    int finished = 0;
    int failed = 0;
    std::function<void()> startNext = [&] {
      while (running < kAtOnce && next < kFiles) {
        const std::string url = Server().Url(FilePath(bytes, next++));
        auto request = std::make_shared<Pellago::Assets::AssetFileDownloadRequest>(
            url, Pellago::Assets::TemporaryCachePath(url), 1, 60000);
        ++running;
        auto done = [&](bool ok) {
          peak = std::max(peak, HeapInUse() - std::min(HeapInUse(), baseline));
          --running;
          ++finished;
          if (!ok) ++failed;
          startNext();
        };
        request->StartDownload({}, [done](auto) { done(true); }, [done](auto) { done(false); });
      }
    };
    startNext();
    while (finished < kFiles) {
      // The frame loop's pump, every half millisecond (far more often than a game's frames).
      Pellago::Utility::ThreadUtility::InvokeAwaitingCallbacks();
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    if (failed != 0) state.SkipWithError("a download failed");
  }
  state.SetBytesProcessed(state.iterations() * kFiles * bytes);
  state.counters["heap_peak"] = static_cast<double>(peak);
}

std::size_t WriteToFile(char* data, std::size_t size, std::size_t count, void* file) {
  return std::fwrite(data, size, count, static_cast<std::FILE*>(file)) * size;
}

void CurlMultiDownloads(benchmark::State& state) {
  const std::int64_t bytes = state.range(0);
  ServeFiles(bytes);
  curl_global_init(CURL_GLOBAL_DEFAULT);
  CURLM* multi = curl_multi_init();
  std::size_t peak = 0;
  const fs::path folder = Folder() / "curl";
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(folder);
    fs::create_directories(folder);
    const std::size_t baseline = HeapInUse();
    state.ResumeTiming();

    int next = 0;
    int finished = 0;
    int failed = 0;
    std::vector<std::pair<CURL*, std::FILE*>> running;
    auto startNext = [&] {
      while (static_cast<int>(running.size()) < kAtOnce && next < kFiles) {
        const int index = next++;
        std::FILE* file = std::fopen((folder / (std::to_string(index) + ".bin")).c_str(), "wb");
        CURL* easy = curl_easy_init();
        const std::string url = Server().Url(FilePath(bytes, index));
        curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &WriteToFile);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, file);
        curl_multi_add_handle(multi, easy);
        running.emplace_back(easy, file);
      }
    };
    startNext();
    while (finished < kFiles) {
      int still = 0;
      curl_multi_perform(multi, &still);
      while (CURLMsg* message = curl_multi_info_read(multi, &still)) {
        if (message->msg != CURLMSG_DONE) continue;
        if (message->data.result != CURLE_OK) ++failed;
        auto it = std::find_if(running.begin(), running.end(), [&](auto& r) { return r.first == message->easy_handle; });
        peak = std::max(peak, HeapInUse() - std::min(HeapInUse(), baseline));
        curl_multi_remove_handle(multi, it->first);
        curl_easy_cleanup(it->first);
        std::fclose(it->second);
        running.erase(it);
        ++finished;
        startNext();
      }
      if (finished < kFiles) curl_multi_poll(multi, nullptr, 0, 100, nullptr);
    }
    if (failed != 0) state.SkipWithError("a download failed");
  }
  curl_multi_cleanup(multi);
  state.SetBytesProcessed(state.iterations() * kFiles * bytes);
  state.counters["heap_peak"] = static_cast<double>(peak);
}

void HttpClientRoundTrip(benchmark::State& state) {
  ServeFiles(16 * 1024);
  http::HttpClient client;
  std::mutex mutex;
  std::condition_variable answered;
  for (auto _ : state) {
    bool done = false;
    int status = 0;
    client.Send({.url = Server().Url("/ping")}, [&](const http::Response& response) {
      std::lock_guard lock(mutex);
      status = response.statusCode;
      done = true;
      answered.notify_one();
    });
    std::unique_lock lock(mutex);
    answered.wait(lock, [&] { return done; });
    if (status != 200) state.SkipWithError("the ping failed");
  }
}

void CurlEasyRoundTrip(benchmark::State& state) {
  ServeFiles(16 * 1024);
  curl_global_init(CURL_GLOBAL_DEFAULT);
  CURL* easy = curl_easy_init();
  std::string body;
  const std::string url = Server().Url("/ping");
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, +[](char* data, std::size_t size, std::size_t count, void* user) {
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
  });
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
  for (auto _ : state) {
    body.clear();
    long status = 0;
    if (curl_easy_perform(easy) != CURLE_OK) state.SkipWithError("the ping failed");
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    benchmark::DoNotOptimize(status);
  }
  curl_easy_cleanup(easy);
}

void Sizes(benchmark::internal::Benchmark* b) {
  for (std::int64_t bytes : {16 << 10, 256 << 10, 1 << 20, 4 << 20}) b->Arg(bytes);
  b->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(AssetsCacheDownloads)->Apply(Sizes);
BENCHMARK(CurlMultiDownloads)->Apply(Sizes);
BENCHMARK(HttpClientRoundTrip)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(CurlEasyRoundTrip)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  for (const char* size : {"16384", "262144", "1048576", "4194304"}) {
    reporter.PrintRatio((std::string("30 files of ") + size + " B, 3 at once").c_str(),
                        std::string("AssetsCacheDownloads/") + size + "/real_time",
                        std::string("CurlMultiDownloads/") + size + "/real_time");
  }
  reporter.PrintRatio("small GET round trip", "HttpClientRoundTrip/real_time", "CurlEasyRoundTrip/real_time");
  benchmark::Shutdown();
  std::error_code ec;
  fs::remove_all(Folder(), ec);
  return 0;
}
