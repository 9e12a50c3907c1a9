// The download manager over the real assets service, fetching from a real HTTP server on
// 127.0.0.1: the limit of running transfers as the server sees it.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "framework/assets/assets_service.h"
#include "framework/core/thread_utility.h"
#include "framework/core/vessen_application.h"
#include "framework/crosspromo/assets_download_manager.h"
#include "../privacy/framework_fixture.h"
#include "support/loopback_server.h"

namespace {

using namespace std::chrono_literals;
using Pellago::CrossPromo::AdData;
using Pellago::CrossPromo::AssetsDownloadManager;
using Pellago::Utility::ThreadUtility;

// Holds each file's reply until the test opens its gate (or ten seconds pass).
class Gates {
 public:
  // Records the path even when no request for it has arrived yet, so a gate opened early lets a
  // later Wait return at once.
  void Open(const std::string& path) {
    {
      std::lock_guard lock(mutex_);
      open_.insert(path);
    }
    // The lock is released first, so a woken handler does not block on a mutex still held here.
    // All waiters wake because each tests its own path.
    changed_.notify_all();
  }
  void OpenAll() {
    {
      std::lock_guard lock(mutex_);
      all_ = true;
    }
    changed_.notify_all();
  }
  // Called from the server's handler, so it blocks the reply, not the test. The predicate is
  // tested before sleeping, and after ten seconds the wait simply ends and the reply goes out.
  void Wait(const std::string& path) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, 10s, [&] { return all_ || open_.contains(path); });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::set<std::string> open_;
  bool all_ = false;
};

class AssetsDownloadManagerLoopbackThreadTest : public framework_test::FrameworkTest {
 protected:
  AssetsDownloadManagerLoopbackThreadTest() {
    WriteConfig("");
    Pellago::Vessen::Application::CacheRuntimeValues();
    ThreadUtility::InvokeAwaitingCallbacks();
    assets->Initialize();
    // With i == 2 answering 500, the failing file is paths[1] in the test below.
    for (int i = 1; i <= 5; ++i) {
      const std::string path = "/creative" + std::to_string(i) + ".mp4";
      paths.push_back(path);
      const int status = i == 2 ? 500 : 200;  // the second file fails on the server
      // The path and status are copied because they end with each loop pass, while the handler
      // runs later, when a request comes in.
      server.Handle(path, [this, path, status](const test_support::ReceivedRequest&) {
        gates.Wait(path);
        return test_support::Reply{.status = status, .contentType = "video/mp4", .body = "frames of " + path};
      });
    }
  }
  ~AssetsDownloadManagerLoopbackThreadTest() override {
    // Teardown order matters: held replies are let go first, then their completions are pumped
    // until no slot is taken, and then the service is shut down. With gates still closed, the pump
    // would wait on replies that are being held.
    gates.OpenAll();
    PumpUntil([&] { return downloads->ActiveDownloads() == 0; });
    assets->Deinitialize();
    Pellago::Vessen::Application::ResetForTests();
  }

  // Dispatches the completions that the HTTP client hands to the main thread until `done`
  // holds; false after ten seconds.
  bool PumpUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    // The condition is tested before any dispatch, so one that already holds returns true without
    // pumping.
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      ThreadUtility::InvokeAwaitingCallbacks();
      std::this_thread::sleep_for(1ms);
    }
    return true;
  }
  // A file that cannot be opened gives an empty string, which then fails the comparison with the
  // expected body.
  static std::string Read(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  test_support::LoopbackServer server;
  Gates gates;
  std::vector<std::string> paths;
  // Declared before the manager, whose initializer takes this pointer.
  std::shared_ptr<Pellago::Assets::AssetsService> assets = std::make_shared<Pellago::Assets::AssetsService>();
  std::shared_ptr<AssetsDownloadManager> downloads = AssetsDownloadManager::Create(assets);
};

TEST_F(AssetsDownloadManagerLoopbackThreadTest, FivePendingFilesWithALimitOfThreeStartThreeAndEachCompletionTheNext) {
  std::vector<std::shared_ptr<AdData>> ads;
  for (const std::string& path : paths) {
    ads.push_back(std::make_shared<AdData>());
    ads.back()->remoteContentAssetUrl = server.Url(path);
    downloads->QueueAssetDownload(server.Url(path), true, ads.back(), 2);
  }
  // Requests reach the server asynchronously, so the counts below are read after three have
  // arrived.
  ASSERT_TRUE(server.WaitForRequests(3, 10s));
  EXPECT_EQ(downloads->ActiveDownloads(), 3);
  // The sum is compared because the three requests may arrive in any order.
  EXPECT_EQ(server.RequestCount(paths[0]) + server.RequestCount(paths[1]) + server.RequestCount(paths[2]), 3u);
  EXPECT_TRUE(downloads->IsQueued(server.Url(paths[3])));
  EXPECT_TRUE(downloads->IsQueued(server.Url(paths[4])));
  EXPECT_EQ(server.Received().size(), 3u) << "the fourth waits for a free slot";

  gates.Open(paths[0]);
  // The slot is released while completions are being pumped, so the fourth request is expected
  // after this wait.
  ASSERT_TRUE(PumpUntil([&] { return !ads[0]->LocalContentAssetUrl().empty(); }));
  ASSERT_TRUE(server.WaitForRequests(4, 10s)) << "a success starts the next";
  EXPECT_EQ(server.RequestCount(paths[3]), 1u);
  EXPECT_TRUE(downloads->IsQueued(server.Url(paths[4])));

  gates.Open(paths[1]);
  // A failed file leaves its ad unchanged, so the log line is the sign that its completion was
  // handled.
  ASSERT_TRUE(PumpUntil([&] { return logs.Count("[CP] Could not download asset " + server.Url(paths[1])) == 1; }));
  ASSERT_TRUE(server.WaitForRequests(5, 10s)) << "a failure starts the next too";
  EXPECT_EQ(server.RequestCount(paths[4]), 1u);
  // Two transfers have ended and two have taken their places: files 3, 4 and 5 are now running.
  EXPECT_EQ(downloads->ActiveDownloads(), 3);

  gates.OpenAll();
  ASSERT_TRUE(PumpUntil([&] { return downloads->ActiveDownloads() == 0; }));
  for (std::size_t i = 0; i < ads.size(); ++i) {
    const std::string local = ads[i]->LocalContentAssetUrl();
    if (i == 1) {
      EXPECT_EQ(local, "") << "the failed file never reaches its ad";
      continue;
    }
    ASSERT_FALSE(local.empty()) << paths[i];
    EXPECT_EQ(Read(local), "frames of " + paths[i]);
  }
  // Five requests for five files also shows that the 500 reply was not retried.
  EXPECT_EQ(server.Received().size(), 5u) << "every file was asked for once";
}

}  // namespace
