// The host program's play session.
#include "session.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <system_error>

#include "device_plugins.h"
#include "base/text.h"
#include "framework/assets/file_download_request.h"
#include "framework/core/services/core.h"
#include "framework/core/services/core_initializer.h"
#include "framework/privacy/i_consent_service.h"
#include "platform/engine/engine.h"
#include "platform/engine/player_prefs.h"
#include "platform/engine/preference_store.h"
#include "platform/engine/random.h"
#include "platform/engine/time.h"
#include "platform/vendor/mediation_sdk.h"
#include "sdk/mediation/ad_impression_tracker.h"
#include "sdk/mediation/banner_mechanism.h"
#include "sdk/mediation/interstitial_mechanism.h"
#include "sdk/mediation/rewarded_mechanism.h"
#include "sdk/velkor.h"

namespace app {
namespace {

namespace fs = std::filesystem;
using Pellago::Privacy::ConsentStatus;
using Pellago::Privacy::ConsentType;

// How long an advert may take to end before the session gives up on it.
constexpr double kOutcomeLimitSeconds = 30;
// A fight lasts this long in game time (drawn per fight).
constexpr float kShortestFight = 40, kLongestFight = 80;
// The new level's prize every this many won fights.
constexpr int kWinsPerLevel = 3;
// The pause half-way, in game seconds of frames that run while the app is in the background.
constexpr double kPauseSeconds = 2;

const char* StatusName(ConsentStatus status) {
  switch (status) {
    case ConsentStatus::Granted: return "granted";
    case ConsentStatus::Denied: return "denied";
    default: return "not answered";
  }
}

double LifetimeRevenue() {
  return base::ParseDouble(engine::PlayerPrefs::GetString(AdImpressionTracker::LifetimeRevenueKey)).value_or(0);
}

std::vector<std::pair<std::string, std::string>> PreferenceTexts() {
  std::vector<std::pair<std::string, std::string>> texts;
  if (std::shared_ptr<engine::PreferenceStore> store = engine::PlayerPrefs::Store())
    for (const engine::PreferenceStore::Entry& entry : store->Entries()) texts.emplace_back(entry.key, entry.text);
  return texts;
}

const char* KindName(engine::PreferenceStore::ValueKind kind) {
  switch (kind) {
    case engine::PreferenceStore::ValueKind::Int: return "int";
    case engine::PreferenceStore::ValueKind::Float: return "float";
    default: return "string";
  }
}

// The files of the assets cache and the temporary-resource folder, with their sizes.
struct CacheFile {
  std::string path;  // relative to the persistent folder
  std::uintmax_t bytes = 0;
};
std::vector<CacheFile> CacheFiles(const fs::path& persistent) {
  std::vector<CacheFile> files;
  for (const char* folder : {"AssetBundles", "Temp"}) {
    std::error_code ec;
    fs::recursive_directory_iterator it(persistent / folder, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
      if (!it->is_regular_file(ec)) continue;
      files.push_back({fs::relative(it->path(), persistent, ec).generic_string(), it->file_size(ec)});
    }
  }
  std::sort(files.begin(), files.end(), [](const CacheFile& a, const CacheFile& b) { return a.path < b.path; });
  return files;
}

int MediationShows() {
  int shows = 0;
  for (const std::string& call : vendor::MediationSdk::Current()->CallNames())
    shows += call == "ShowInterstitial" || call == "ShowRewardedAd";
  return shows;
}

std::string Plural(int n, const char* one, const char* many) { return std::to_string(n) + " " + (n == 1 ? one : many); }

}  // namespace

void AnswerConsentAs(DevicePlugins& device, const std::string& consent) {
  android::plugins::NativePlugins& plugins = device.plugins();
  if (consent == "ask-later") {
    // The player leaves the popup open: nothing is answered in this run.
    plugins.privacyPopup->SetAutoClose(std::nullopt);
    return;
  }
  // The privacy policy must be accepted to play; what the player can refuse is being tracked,
  // which the device reports through its limit-ad-tracking flag.
  plugins.privacyPopup->SetAutoClose(1.0);
  android::plugins::AdvertisingIdAnswer answer;
  answer.id = "38400000-8cf0-11bd-b23e-10b96e40000d";
  answer.limitAdTracking = consent == "denied";
  plugins.advertisingId->SetAnswer(answer);
}

// What the session hears from the subsystems, turned into steps.
struct Session::Observers {
  explicit Observers(Session& session) : s(session) {
    Add(Velkor::InterstitialDisplayEvent, [this] { Displayed("interstitial"); });
    Add(Velkor::InterstitialClickEvent, [this] { s.timeline_.Add(lanes::Ads, current + ": clicked"); });
    Add(Velkor::InterstitialCloseEvent, [this] { Outcome("closed", ""); });
    Add(Velkor::InterstitialFailEvent, [this] { Outcome("failed", ""); });
    Add(Velkor::VideoDisplayEvent, [this] { Displayed("rewarded"); });
    Add(Velkor::VideoClickEvent, [this] { s.timeline_.Add(lanes::Ads, current + ": clicked"); });
    Add(Velkor::VideoSuccessEvent, [this] { Outcome("watched to the end: reward granted", "success"); });
    Add(Velkor::VideoCancelEvent, [this] { Outcome("closed early: no reward", "cancel"); });
    Add(Velkor::VideoFailEvent, [this] { Outcome("failed", "fail"); });
    Add(Velkor::BannerDisplayEvent, [this] {
      ++s.tally_.bannersShown;
      s.timeline_.Add(lanes::Ads, "banner shown");
    });
    const base::Subscription started = Pellago::Core::InitializationSucceeded.Subscribe([this] {
      std::string names;
      for (const auto& service : Pellago::Core::Initializer().Services()) {
        const std::string name = service->ServiceType()->FullName();
        names += (names.empty() ? "" : ", ") + name.substr(name.rfind('.') + 1);
      }
      s.timeline_.Add(lanes::Framework, "started " + Plural(static_cast<int>(Pellago::Core::Initializer().Services().size()),
                                                            "service", "services") + ": " + names);
    });
    removers.push_back([started] { Pellago::Core::InitializationSucceeded.Unsubscribe(started); });
    const base::Subscription failed = Pellago::Core::InitializationFailed.Subscribe(
        [this] { s.timeline_.Add(lanes::Framework, "start-up failed"); });
    removers.push_back([failed] { Pellago::Core::InitializationFailed.Unsubscribe(failed); });
    const base::Subscription paused = s.engine_.ApplicationPause.Subscribe([this](bool pause) {
      s.timeline_.Add(lanes::Game, pause ? "the player leaves the game (paused)" : "the player is back (resumed)");
    });
    removers.push_back([this, paused] { s.engine_.ApplicationPause.Unsubscribe(paused); });
    using Pellago::Assets::FileDownloadRequest;
    const base::Subscription downloads =
        FileDownloadRequest::Started.Subscribe([this](const std::shared_ptr<FileDownloadRequest>& d) { Began(d); });
    removers.push_back([downloads] { FileDownloadRequest::Started.Unsubscribe(downloads); });
  }

  // A download began (main thread): it counts until its outcome, which is a step.
  void Began(const std::shared_ptr<Pellago::Assets::FileDownloadRequest>& download) {
    if (activeDownloads.empty() && filesTotal == filesDone) downloadsBegan = std::chrono::steady_clock::now();
    ++filesTotal;
    activeDownloads.push_back(download);
    download->Executed.Subscribe(this, [this](Pellago::Assets::FileDownloadRequest& d) {
      ++filesDone;
      const std::string name = fs::path(d.destinationPath).filename().string();
      if (d.Error().empty()) {
        bytesDone += d.BytesReceived();
        s.timeline_.Add(lanes::Assets, "downloaded " + name + " (" + ByteSize(d.BytesReceived()) + ")");
      } else {
        s.timeline_.Add(lanes::Assets, "download failed: " + d.fileUrl + ": " + d.Error());
      }
      activeDownloads.erase(std::remove_if(activeDownloads.begin(), activeDownloads.end(),
                                           [&](const auto& a) { return a.get() == &d; }),
                            activeDownloads.end());
      ShowProgress(true);
    });
    ShowProgress(false);
  }

  // The progress line: at milestones, and otherwise at most ten times a second of real time.
  void ShowProgress(bool milestone) {
    const auto now = std::chrono::steady_clock::now();
    if (!milestone && now - lastDrawn < std::chrono::milliseconds(100)) return;
    lastDrawn = now;
    DownloadProgress progress{filesDone, filesTotal, bytesDone, std::chrono::duration<double>(now - downloadsBegan).count()};
    for (const auto& d : activeDownloads) progress.bytes += d->BytesReceived();
    s.console_.Progress(DownloadProgressText(progress), milestone);
  }
  ~Observers() {
    for (auto& remove : removers) remove();
    if (consentService != nullptr) consentService->ConsentStatusChanged.Unsubscribe(consentSubscription);
    for (const auto& d : activeDownloads) d->Executed.UnsubscribeAll(this);
  }

  void Add(base::Event<>& event, std::function<void()> handler) {
    const base::Subscription id = event.Subscribe(std::move(handler));
    removers.push_back([&event, id] { event.Unsubscribe(id); });
  }

  void Displayed(const char* format) {
    const bool mediation = MediationShows() > showsBefore;
    const char* source = mediation ? "mediation" : "cross-promotion";
    ++s.tally_.shown[source];
    displayed = true;
    s.timeline_.Add(lanes::Ads, current + ": shown by " + source);
    (void)format;
  }

  void Outcome(const std::string& text, const std::string& rewarded) {
    if (!rewarded.empty()) ++s.tally_.rewardedOutcomes[rewarded];
    s.timeline_.Add(lanes::Ads, current + ": " + text);
    ended = true;
  }

  // Called every frame: what has no event of its own, or raises it on another thread. Each
  // check stops once what it watches has settled, so a long session pays nothing for them.
  void Poll() {
    if (!activeDownloads.empty()) ShowProgress(false);
    PollConsent();
    if (popup != nullptr && (popupOpen || !popupSettled)) {
      const bool open = popup->IsOpen();
      if (open && !popupOpen) {
        s.tally_.consentAsked = true;
        s.timeline_.Add(lanes::Privacy, "the consent popup asks the player");
      }
      if (popupOpen && !open) s.timeline_.Add(lanes::Privacy, "the player accepts the privacy policy");
      popupOpen = open;
      popupSettled = consentKnown[static_cast<int>(ConsentType::PrivacyPolicy)] != ConsentStatus::Unknown;
    }
    if (gateSettled) return;
    const Velkor* facade = Velkor::Existing();
    if (facade == nullptr) return;
    if (!facadeSeen) {
      facadeSeen = true;
      s.timeline_.Add(lanes::Sdk, std::string("Velkor started: ") + (facade->IsFirstSession() ? "first" : "later") +
                                      " session");
    }
    const Velkor::GateProgress gate = facade->Progress();
    auto stage = [&](bool now, bool& before, std::string_view lane, const char* text) {
      if (now && !before) s.timeline_.Add(lane, text);
      before = now;
    };
    stage(gate.consentAnswered, gate_.consentAnswered, lanes::Sdk, "provider gate: consent answered");
    stage(gate.attributionStarted, gate_.attributionStarted, lanes::Attribution, "attribution started");
    stage(gate.socialSdkInitialized, gate_.socialSdkInitialized, lanes::Sdk, "social SDK initialised");
    stage(gate.mediationStarted, gate_.mediationStarted, lanes::Mediation, "mediation started");
    if (!gate.mediationStarted && !gate.heldBy.empty() && gate.heldBy != heldBy) {
      s.timeline_.Add(lanes::Sdk, "provider gate held: " + gate.heldBy);
      heldBy = gate.heldBy;
    }
    gateSettled = gate.mediationStarted && gate.socialSdkInitialized;
  }

  // The consent statuses when the service is first seen and after each change it reports (on
  // any thread: the handler only raises a flag).
  void PollConsent() {
    if (consentService == nullptr) {
      consentService = Pellago::Core::GetService<Pellago::Privacy::IConsentService>();
      if (consentService == nullptr) return;
      consentSubscription = consentService->ConsentStatusChanged.Subscribe(
          [flag = consentChanged](ConsentType, ConsentStatus) { flag->store(true); });
      consentChanged->store(true);
    }
    if (!consentChanged->exchange(false)) return;
    const std::pair<ConsentType, const char*> types[] = {{ConsentType::PrivacyPolicy, "privacy policy"},
                                                         {ConsentType::Analytics, "analytics"},
                                                         {ConsentType::AdvertisingIdentifier, "advertising identifier"}};
    for (const auto& [type, name] : types) {
      const ConsentStatus status = consentService->GetConsentStatus(type);
      ConsentStatus& known = consentKnown[static_cast<int>(type)];
      if (status != known) {
        s.timeline_.Add(lanes::Privacy, std::string("consent for ") + name + ": " + StatusName(status));
        known = status;
      }
    }
  }

  Session& s;
  std::vector<std::function<void()>> removers;
  std::string current;  // the request under way: "interstitial 'fight_end'"
  int showsBefore = 0;
  bool displayed = false;
  bool ended = false;
  std::map<int, ConsentStatus> consentKnown;
  std::vector<std::shared_ptr<Pellago::Assets::FileDownloadRequest>> activeDownloads;
  int filesDone = 0;
  int filesTotal = 0;
  std::uint64_t bytesDone = 0;
  std::chrono::steady_clock::time_point downloadsBegan{};
  std::chrono::steady_clock::time_point lastDrawn{};
  std::shared_ptr<Pellago::Privacy::IConsentService> consentService;
  base::Subscription consentSubscription{};
  std::shared_ptr<std::atomic<bool>> consentChanged = std::make_shared<std::atomic<bool>>(false);
  android::plugins::PrivacyPopupPlugin* popup = nullptr;
  bool popupOpen = false;
  bool popupSettled = false;
  bool facadeSeen = false;
  bool gateSettled = false;
  Velkor::GateProgress gate_;
  std::string heldBy;
};

Session::Session(engine::Engine& engine, DevicePlugins& device, const SessionOptions& options, SessionTimeline& timeline,
                 SessionConsole& console)
    : engine_(engine), device_(device), options_(options), timeline_(timeline), console_(console) {
  timeline_.clock = [] { return engine::Time::timeAsDouble(); };
  timeline_.onStep = [this](const SessionStep& step) { console_.Step(step); };
  timeline_.FollowEngineLog();
  observers_ = std::make_unique<Observers>(*this);
}

Session::~Session() {
  observers_.reset();
  timeline_.onStep = nullptr;
}

void Session::BeforeStart() {
  engine::Random::InitState(static_cast<int>(options_.seed));
  preferencesBefore_ = PreferenceTexts();
  tally_.coldStart = std::none_of(preferencesBefore_.begin(), preferencesBefore_.end(),
                                  [](const auto& entry) { return entry.first.rfind("consent_status_", 0) == 0; });
  tally_.revenueBefore = LifetimeRevenue();
  timeline_.Add(lanes::Game, tally_.coldStart ? "cold start: nothing stored yet, the consent popup will ask"
                                              : "warm start: consent and cache kept from the last session");
}

void Session::Observe() {
  timeline_.Drain();
  observers_->Poll();
}

void Session::Frame(double frameSeconds) {
  vendor::MediationSdk::Current()->WaitForCallbacks();
  engine_.Tick(frameSeconds);
  Observe();
}

void Session::RunFor(double seconds, double frameSeconds) {
  const double until = engine::Time::timeAsDouble() + seconds;
  while (engine::Time::timeAsDouble() + frameSeconds / 2 < std::min(until, endTime_)) Frame(frameSeconds);
}

void Session::Request(const std::string& format, const std::string& placement, double frameSeconds) {
  Velkor* facade = Velkor::Existing();
  ++tally_.requested[format];
  observers_->current = format + " '" + placement + "'";
  observers_->showsBefore = MediationShows();
  observers_->displayed = false;
  observers_->ended = false;
  const std::size_t stepsBefore = timeline_.Steps().size();
  // Through the facade's ad API, as the game's show actions ask: it applies the no-ads rule,
  // tells the banner that a full-screen advert is coming and forwards to the mechanism.
  if (facade != nullptr) {
    if (format == "interstitial")
      Velkor::ShowInterstitial(placement);
    else
      Velkor::ShowRewarded(placement);
  }
  // A mechanism that shows nothing says why in its own line: then there is nothing to wait for.
  const auto explained = [&] {
    return std::any_of(timeline_.Steps().begin() + static_cast<std::ptrdiff_t>(stepsBefore), timeline_.Steps().end(),
                       [](const SessionStep& step) { return !step.rule.empty(); });
  };
  const double until = engine::Time::timeAsDouble() + kOutcomeLimitSeconds;
  while (!observers_->ended && !(explained() && !observers_->displayed) && engine::Time::timeAsDouble() < until)
    Frame(frameSeconds);
  if (observers_->displayed) return;
  ++tally_.nothingShown;
  if (!explained())
    timeline_.Add(lanes::Ads, observers_->current + ": nothing shown",
                  facade == nullptr ? "the SDK has not started" : "the mediation provider has not started");
}

int Session::Play(double frameSeconds) {
  endTime_ = engine::Time::timeAsDouble() + options_.minutes * 60;
  observers_->popup = device_.plugins().privacyPopup.get();
  // The menu: the start-up runs while the player looks at the fighter.
  RunFor(10, frameSeconds);
  bool bannerAsked = false;
  bool paused = false;
  while (engine::Time::timeAsDouble() + frameSeconds < endTime_) {
    if (!bannerAsked && BannerMechanism::Instance() != nullptr && Velkor::Existing() != nullptr &&
        Velkor::Existing()->Progress().mediationStarted) {
      bannerAsked = true;
      timeline_.Add(lanes::Game, "menu: the banner is asked for");
      Velkor::ShowBanner();
    }
    const double fight = engine::Random::Range(kShortestFight, kLongestFight);
    ++tally_.fights;
    timeline_.Add(lanes::Game, "fight " + std::to_string(tally_.fights) + " begins");
    RunFor(fight, frameSeconds);
    if (engine::Time::timeAsDouble() + frameSeconds >= endTime_) break;
    const bool won = engine::Random::value() < 0.7f;
    tally_.fightsWon += won;
    timeline_.Add(lanes::Game, "fight " + std::to_string(tally_.fights) + (won ? " won" : " lost"));
    Request("interstitial", "fight_end", frameSeconds);
    if (won && tally_.fightsWon % kWinsPerLevel == 0) {
      ++tally_.level;
      timeline_.Add(lanes::Game, "level " + std::to_string(tally_.level) + " reached: its prize waits behind a video");
      const int successes = tally_.rewardedOutcomes["success"];
      Request("rewarded", "level_prize", frameSeconds);
      timeline_.Add(lanes::Game, tally_.rewardedOutcomes["success"] > successes ? "level prize claimed"
                                                                                 : "level prize not claimed");
    }
    if (!paused && engine::Time::timeAsDouble() >= endTime_ - options_.minutes * 30) {
      paused = true;
      engine_.SetPaused(true);
      RunFor(kPauseSeconds, frameSeconds);
      engine_.SetPaused(false);
    }
  }
  Observe();
  tally_.revenueAfter = LifetimeRevenue();
  return 0;
}

std::vector<std::string> Session::SummaryLines() const {
  std::vector<std::string> lines;
  const auto count = [](const std::map<std::string, int>& m, const char* key) {
    auto it = m.find(key);
    return it == m.end() ? 0 : it->second;
  };
  lines.push_back("session: " + std::string(tally_.coldStart ? "cold" : "warm") + " start, consent " +
                  (tally_.consentAsked ? "asked" : "not asked") + ", " + Plural(tally_.fights, "fight", "fights") + " (" +
                  std::to_string(tally_.fightsWon) + " won), level " + std::to_string(tally_.level));
  lines.push_back("adverts requested: " + std::to_string(count(tally_.requested, "interstitial")) + " interstitial, " +
                  std::to_string(count(tally_.requested, "rewarded")) + " rewarded; shown: " +
                  std::to_string(count(tally_.shown, "mediation")) + " by mediation, " +
                  std::to_string(count(tally_.shown, "cross-promotion")) + " by cross-promotion; " +
                  std::to_string(tally_.nothingShown) + " showed nothing; " +
                  Plural(tally_.bannersShown, "banner shown", "banners shown"));
  lines.push_back("rewarded outcomes: " + std::to_string(count(tally_.rewardedOutcomes, "success")) + " success, " +
                  std::to_string(count(tally_.rewardedOutcomes, "cancel")) + " cancel, " +
                  std::to_string(count(tally_.rewardedOutcomes, "fail")) + " fail");
  char revenue[96];
  std::snprintf(revenue, sizeof revenue, "revenue: %.6f this session, %.6f lifetime", tally_.revenueAfter - tally_.revenueBefore,
                tally_.revenueAfter);
  lines.emplace_back(revenue);
  const std::vector<CacheFile> files = CacheFiles(options_.persistent);
  std::uintmax_t bytes = 0;
  int metas = 0;
  for (const CacheFile& f : files) {
    bytes += f.bytes;
    metas += f.path.size() > 5 && f.path.compare(f.path.size() - 5, 5, ".meta") == 0;
  }
  lines.push_back("cache: " + Plural(static_cast<int>(files.size()) - metas, "file", "files") + " with " +
                  Plural(metas, ".meta sidecar", ".meta sidecars") + ", " + ByteSize(bytes) + " under AssetBundles and Temp");
  const auto after = PreferenceTexts();
  std::string written;
  int changed = 0;
  for (const auto& entry : after) {
    if (std::find(preferencesBefore_.begin(), preferencesBefore_.end(), entry) != preferencesBefore_.end()) continue;
    ++changed;
    written += (written.empty() ? "" : ", ") + entry.first;
  }
  lines.push_back("preferences written: " + std::to_string(changed) + (written.empty() ? "" : " (" + written + ")"));
  return lines;
}

SessionReportData Session::ReportData() const {
  SessionReportData data;
  data.title = "Arena play session: seed " + std::to_string(options_.seed) + ", " + base::ToText(options_.minutes) +
               " minutes of game time, consent " + options_.consent;
  for (const std::string& line : SummaryLines()) {
    const std::size_t colon = line.find(": ");
    data.summary.emplace_back(line.substr(0, colon), colon == std::string::npos ? "" : line.substr(colon + 2));
  }
  data.steps = timeline_.Steps();
  data.lanes = timeline_.Lanes();
  data.duration = options_.minutes * 60;
  data.cache.columns = {"file", "size"};
  for (const CacheFile& f : CacheFiles(options_.persistent)) data.cache.rows.push_back({f.path, ByteSize(f.bytes)});
  data.preferences.columns = {"key", "type", "value", "this session"};
  if (std::shared_ptr<engine::PreferenceStore> store = engine::PlayerPrefs::Store()) {
    for (const engine::PreferenceStore::Entry& entry : store->Entries()) {
      const bool kept = std::find(preferencesBefore_.begin(), preferencesBefore_.end(),
                                  std::make_pair(entry.key, entry.text)) != preferencesBefore_.end();
      data.preferences.rows.push_back({entry.key, KindName(entry.kind), entry.text, kept ? "kept" : "written"});
    }
  }
  return data;
}

}  // namespace app
