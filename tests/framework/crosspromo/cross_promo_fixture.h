// The cross-promotion service started by the framework, over a waterfall source the test
// fills, an assets service whose downloads land at once as real files, the web-view plugin
// stand-in, and scriptable impression and click targets.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "crosspromo_doubles.h"
#include "framework/crosspromo/cross_promo_service.h"
#include "framework/crosspromo/register_types.h"
#include "../privacy/framework_fixture.h"
#include "platform/engine/random.h"
#include "platform/engine/video/video_player.h"

namespace crosspromo_test {

// Fills the controllers when the test says so.
class ScriptedWaterfallSource : public IWaterfallsSource {
 public:
  static inline std::mutex lock;
  static inline GetAdControllerFunction getAdController;
  static inline int deinitializations = 0;

  void Initialize(GetAdControllerFunction function) override {
    std::lock_guard guard(lock);
    getAdController = std::move(function);
  }
  void Deinitialize() override {
    std::lock_guard guard(lock);
    getAdController = nullptr;
    ++deinitializations;
  }
  base::Task<std::shared_ptr<IAdSignature>> GetSkAdNetworkSignatureAsync(std::string, AdUnit, std::uint16_t) override {
    return base::Task<std::shared_ptr<IAdSignature>>::FromResult(nullptr);
  }
  static std::shared_ptr<IAdUnitController> Controller(AdUnit unit) {
    std::lock_guard guard(lock);
    return getAdController ? getAdController(unit) : nullptr;
  }
};

// What a scripted target does with what it is offered.
enum class TargetAnswer { Decline, Accept, Fail };

template <class Interface>
class RecordingTarget : public Interface {
 public:
  static inline std::mutex lock;
  static inline TargetAnswer answer = TargetAnswer::Decline;
  static inline std::vector<DisplayedAdInfo> offered;
  // The dispatch waits on this while it is held.
  static inline std::shared_ptr<base::TaskCompletionSource<bool>> gate;

  std::int32_t Priority() const override { return 100; }
  void Initialize() override {}
  void Deinitialize() override {}

  base::Task<bool> Offer(DisplayedAdInfo info) {
    TargetAnswer now;
    std::shared_ptr<base::TaskCompletionSource<bool>> held;
    {
      std::lock_guard guard(lock);
      offered.push_back(info);
      now = answer;
      held = gate;
    }
    if (held) return held->GetTask();
    if (now == TargetAnswer::Fail)
      return base::Task<bool>::FromException(std::make_exception_ptr(std::runtime_error("scripted failure")));
    return base::Task<bool>::FromResult(now == TargetAnswer::Accept);
  }
  static std::vector<DisplayedAdInfo> Offered() {
    std::lock_guard guard(lock);
    return offered;
  }
  static void Reset() {
    std::lock_guard guard(lock);
    answer = TargetAnswer::Decline;
    offered.clear();
    gate.reset();
  }
};

class RecordingImpressionTarget : public RecordingTarget<IImpressionTarget> {
 public:
  base::Task<bool> ExecuteImpression(AdUnit, DisplayedAdInfo info) override { return Offer(std::move(info)); }
};
class RecordingClickTarget : public RecordingTarget<IClickTarget> {
 public:
  base::Task<bool> ExecuteClick(AdUnit, DisplayedAdInfo info) override { return Offer(std::move(info)); }
};

// Every address is on disk at once (a real file, so the web views and the video player
// find it), except those the test holds back.
class FileWritingAssetsService : public FakeAssetsService {
 public:
  static inline std::filesystem::path folder;

  void DownloadTemporaryResource(const std::string& url, std::uint32_t version, ProgressCallback progress,
                                 DownloadRequestCallback succeeded, DownloadRequestCallback failed) override {
    const auto path = folder / std::to_string(std::hash<std::string>{}(url));
    // A creative's size makes its playing time: one second of video.
    std::ofstream(path) << std::string(engine::VideoPlayer::kBytesPerSecond, 'x');
    if (!held_.contains(url)) MarkCached(url);
    FakeAssetsService::DownloadTemporaryResource(
        url, version, std::move(progress),
        [path, succeeded](const std::shared_ptr<IAssetFileDownloadRequest>& request) {
          succeeded(std::make_shared<FakeFileRequest>(request->FileUrl(), path.string()));
        },
        std::move(failed));
  }
  void HoldBack(const std::string& url) { held_.insert(url); }

 private:
  std::set<std::string> held_;
};

inline void RegisterTestTypes() {
  base::TypeRegistry& reg = base::TypeRegistry::Instance();
  if (!reg.MarkModuleRegistered("crosspromo_test")) return;
  RegisterWaterfallsSource<ScriptedWaterfallSource>(reg, "crosspromo_test.ScriptedWaterfallSource", "crosspromo_test");
  RegisterImpressionTarget<RecordingImpressionTarget>(reg, "crosspromo_test.RecordingImpressionTarget",
                                                      "crosspromo_test");
  RegisterClickTarget<RecordingClickTarget>(reg, "crosspromo_test.RecordingClickTarget", "crosspromo_test");
  reg.Class<FileWritingAssetsService>("crosspromo_test.FileWritingAssetsService", "crosspromo_test")
      .Interface<IAssetsService>();
}

class CrossPromoServiceTest : public framework_test::FrameworkTest {
 protected:
  CrossPromoServiceTest() {
    RegisterTestTypes();
    RecordingImpressionTarget::Reset();
    RecordingClickTarget::Reset();
    FileWritingAssetsService::folder = root / "downloads";
    std::filesystem::create_directories(FileWritingAssetsService::folder);
    engine::Random::InitState(15);
    engine::Application::ClearOpenedURLs();
  }
  ~CrossPromoServiceTest() override {
    plugins.crossPromotion->WaitForAnswers();
    Tick();
    RecordingImpressionTarget::Reset();
    RecordingClickTarget::Reset();
  }

  // Starts the framework with the service's node `crossPromo` (JSON members).
  bool Start(const std::string& crossPromo = R"("waterfallsSource": "crosspromo_test.ScriptedWaterfallSource")") {
    // Every line, info included, reaches the engine log.
    const std::string all = R"({"outputType": "Pellago.FilteredLogger.EngineOutput", "typeFilter": 2147483647})";
    WriteConfig(R"("loggerConfig": {"releaseBuildFilterSettings": )" + all + R"(, "devBuildFilterSettings": )" + all +
                    R"(, "editorFilterSettings": )" + all + R"(}, "CrossPromo": {)" + crossPromo + "}",
                R"("assetsServiceType": "crosspromo_test.FileWritingAssetsService")");
    if (!StartCore()) return false;
    service = Pellago::Core::GetService<CrossPromoService>();
    assets = Pellago::Core::GetService<FileWritingAssetsService>();
    return service != nullptr && assets != nullptr;
  }

  // Fills `unit` with `entries` through the source, as the queue server's answer would.
  void Fill(AdUnit unit, const std::vector<WaterfallEntry>& entries) {
    auto controller = ScriptedWaterfallSource::Controller(unit);
    ASSERT_NE(controller, nullptr);
    controller->SetWaterfallsData(entries);
    Tick();  // transfers handed to the main thread start, and the cached files land
  }

  // Lets plugin answers arrive and be handled on the main thread.
  void Settle() {
    plugins.crossPromotion->WaitForAnswers();
    Tick();
  }

  std::shared_ptr<CrossPromoService> service;
  std::shared_ptr<FileWritingAssetsService> assets;
};

// Entries for `unit` in the default placement, apps a, b, c ...
inline std::vector<WaterfallEntry> Entries(std::initializer_list<const char*> apps, bool withHost = true) {
  std::vector<WaterfallEntry> entries;
  for (const char* app : apps) entries.push_back(Entry(app, "default", withHost ? "https://cdn.test/host.html" : ""));
  return entries;
}

}  // namespace crosspromo_test
