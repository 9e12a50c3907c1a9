// The host program's play session.
#include "session.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <system_error>
#include <utility>

#include "device_plugins.h"
#include "queue_server.h"
#include "base/text.h"
#include "framework/assets/file_download_request.h"
#include "framework/core/services/core.h"
#include "framework/core/services/core_initializer.h"
#include "framework/privacy/i_consent_service.h"
#include "platform/engine/application.h"
#include "platform/engine/engine.h"
#include "platform/engine/player_prefs.h"
#include "platform/engine/preference_store.h"
#include "platform/engine/random.h"
#include "platform/engine/ref.h"
#include "platform/engine/time.h"
#include "platform/fsm/state_machine.h"
#include "platform/fsm/variable.h"
#include "platform/vendor/mediation_sdk.h"
#include "sdk/mediation/ad_impression_tracker.h"
#include "sdk/velkor.h"

namespace app {
namespace {

namespace fs = std::filesystem;
using Pellago::Privacy::ConsentStatus;
using Pellago::Privacy::ConsentType;

// How long after a cross-promotion advert shows its click may still open the store.
constexpr double kStoreWatchSeconds = 10;
// The pause half-way, in game seconds of frames that run while the app is in the background.
constexpr double kPauseSeconds = 2;

const char* StatusName(ConsentStatus status) {
  switch (status) {
    case ConsentStatus::Granted: return "granted";
    case ConsentStatus::Denied: return "denied";
    default: return "not answered";
  }
}

// The total is stored as text; a text that does not parse counts as 0.
double LifetimeRevenue() {
  return base::ParseDouble(engine::PlayerPrefs::GetString(AdImpressionTracker::LifetimeRevenueKey)).value_or(0);
}

// A snapshot of key and text pairs, empty when no store is installed. BeforeStart keeps one, and
// the reports compare the later state with it.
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
// Walks both folders with the non-throwing calls. A folder that does not exist sets ec, so its
// loop does not run and it adds nothing.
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
  // Directory order is unspecified, so sorting by path keeps the listing the same from run to run.
  std::sort(files.begin(), files.end(), [](const CacheFile& a, const CacheFile& b) { return a.path < b.path; });
  return files;
}

// Counts show calls over the SDK's whole call list, so a single value says little: callers compare
// it with an earlier one. An SDK instance must exist, since Current() is dereferenced unchecked.
int MediationShows() {
  int shows = 0;
  for (const std::string& call : vendor::MediationSdk::Current()->CallNames())
    shows += call == "ShowInterstitial" || call == "ShowRewardedAd";
  return shows;
}

std::string Plural(int n, const char* one, const char* many) { return std::to_string(n) + " " + (n == 1 ? one : many); }

}  // namespace

// Sets up the simulated player's answers. "ask-later" returns early and leaves the advertising id
// answer as it was.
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
  // Only "denied" turns the limit on; "granted", like any other text that gets this far, leaves it
  // off.
  answer.limitAdTracking = consent == "denied";
  plugins.advertisingId->SetAnswer(answer);
}

// What the session hears from the subsystems, turned into steps.
struct Session::Observers {
  // Each subscription made here also stores a remover, so the destructor can undo them without
  // knowing the events. The flow graph and the consent service may not exist yet, so Poll looks
  // for them later and the destructor handles them separately.
  explicit Observers(Session& session) : s(session) {
    Add(Velkor::InterstitialDisplayEvent, [this] { Displayed("interstitial"); });
    Add(Velkor::InterstitialClickEvent, [this] { Clicked(); });
    Add(Velkor::InterstitialCloseEvent, [this] { Outcome("closed", ""); });
    Add(Velkor::InterstitialFailEvent, [this] { Failed(""); });
    Add(Velkor::VideoDisplayEvent, [this] { Displayed("rewarded"); });
    Add(Velkor::VideoClickEvent, [this] { Clicked(); });
    Add(Velkor::VideoSuccessEvent, [this] { Outcome("watched to the end: reward granted", "success"); });
    Add(Velkor::VideoCancelEvent, [this] { Outcome("closed early: no reward", "cancel"); });
    Add(Velkor::VideoFailEvent, [this] { Failed("fail"); });
    Add(Velkor::BannerDisplayEvent, [this] {
      ++s.tally_.bannersShown;
      s.timeline_.Add(lanes::Ads, "banner shown");
    });
    const base::Subscription started = Pellago::Core::InitializationSucceeded.Subscribe([this] {
      std::string names;
      for (const auto& service : Pellago::Core::Initializer().Services()) {
        const std::string name = service->ServiceType()->FullName();
        // Keeps what follows the last dot, so "A.B.Store" becomes "Store". Without a dot, rfind
        // gives npos, npos + 1 wraps to 0 and the whole name stays.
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
    // The clock starts afresh when nothing is in flight, so idle time between two batches is not
    // counted as download time.
    if (activeDownloads.empty() && filesTotal == filesDone) downloadsBegan = std::chrono::steady_clock::now();
    ++filesTotal;
    activeDownloads.push_back(download);
    // Subscribed under this as the owner, which is how the destructor detaches from downloads that
    // have not finished.
    download->Executed.Subscribe(this, [this](Pellago::Assets::FileDownloadRequest& d) {
      ++filesDone;
      const std::string name = fs::path(d.destinationPath).filename().string();
      if (d.Error().empty()) {
        bytesDone += d.BytesReceived();
        s.timeline_.Add(lanes::Assets, "downloaded " + name + " (" + ByteSize(d.BytesReceived()) + ")");
      } else {
        s.timeline_.Add(lanes::Assets, "download failed: " + d.fileUrl + ": " + d.Error());
      }
      // Erased before the progress is drawn: the bytes are already in bytesDone, and ShowProgress
      // adds those of every active download, so the file would otherwise count twice.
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
    // The total is the bytes of finished downloads plus what the active ones have received so far:
    // 300 done and 50 under way give 350.
    for (const auto& d : activeDownloads) progress.bytes += d->BytesReceived();
    s.console_.Progress(DownloadProgressText(progress), milestone);
  }
  // The handlers capture this, so they are all detached here. The graph is held through a Ref and
  // is skipped if Get() returns null.
  ~Observers() {
    for (auto& remove : removers) remove();
    if (consentService != nullptr) consentService->ConsentStatusChanged.Unsubscribe(consentSubscription);
    for (const auto& d : activeDownloads) d->Executed.UnsubscribeAll(this);
    if (fsm::StateMachine* machine = flow.Get()) machine->StateEntered.Unsubscribe(flowSubscription);
  }

  // The remover keeps a reference to the event, so the event must outlive this object; the
  // subscription id is copied.
  void Add(base::Event<>& event, std::function<void()> handler) {
    const base::Subscription id = event.Subscribe(std::move(handler));
    removers.push_back([&event, id] { event.Unsubscribe(id); });
  }

  // The event does not say who showed the advert, so the source is worked out from the SDK's
  // calls. If showsBefore was 3, a count of 4 now means mediation, and still 3 means
  // cross-promotion.
  void Displayed(const char* format) {
    const bool mediation = MediationShows() > showsBefore;
    lastSource = mediation ? "mediation" : "cross-promotion";
    ++s.tally_.shown[lastSource];
    displayed = true;
    // A cross-promotion advert may be clicked (the web view reports it after "shown"): the
    // store address its click target opens is watched for a while of game time.
    if (!mediation) {
      watchStoreUntil = engine::Time::timeAsDouble() + kStoreWatchSeconds;
      // An open watch keeps its starting index and only gets a later deadline; resetting the index
      // could skip an address PollStore has not read yet.
      if (openedBefore == kNotWatching) openedBefore = engine::Application::OpenedURLs().size();
    }
    s.timeline_.Add(lanes::Ads, (current.empty() ? std::string(format) : current) + ": shown by " + lastSource);
  }

  // The player taps the advert: the store address it leads to is watched for.
  void Clicked() { s.timeline_.Add(lanes::Ads, current + ": the player clicks it"); }

  // Closes a request still open, then takes the baselines that Displayed and EndRequest measure
  // against. They must be taken before the advert shows.
  void BeginRequest(const std::string& format, const std::string& placement) {
    EndRequest();
    ++s.tally_.requested[format];
    current = format + " '" + placement + "'";
    showsBefore = MediationShows();
    displayed = false;
    failedToDisplay = false;
    inRequest = true;
    // EndRequest searches the steps from this index on, so steps of earlier requests cannot
    // explain this one.
    stepsBefore = s.timeline_.Steps().size();
  }

  // The graph left the state that asked: a request that showed nothing counts as such, with
  // the rule the mechanism or the show action gave, else the plain fact.
  void EndRequest() {
    if (!inRequest) return;
    inRequest = false;
    if (displayed) return;
    ++s.tally_.nothingShown;
    // The part before the first blank: "interstitial 'fight_end'" gives "interstitial".
    const std::string format = current.substr(0, current.find(' '));
    const auto& steps = s.timeline_.Steps();
    // A step counts as an explanation when it carries a rule and its text starts with the format.
    // In that case no second step is added, though nothingShown has already been counted.
    const bool explained =
        std::any_of(steps.begin() + static_cast<std::ptrdiff_t>(stepsBefore), steps.end(), [&](const SessionStep& step) {
          return !step.rule.empty() && step.text.compare(0, format.size(), format) == 0;
        });
    if (explained) return;
    const Velkor* facade = Velkor::Existing();
    // Mediation that has not started is reported ahead of the other two reasons, together with
    // what holds it.
    if (facade != nullptr && !facade->Progress().mediationStarted)
      s.timeline_.Add(lanes::Ads, current + ": nothing shown",
                      "the SDK has not started mediation (" + facade->Progress().heldBy + ")");
    else
      s.timeline_.Add(lanes::Ads, current + ": nothing shown",
                      failedToDisplay ? "the advert failed to display" : "no advert was ready to show");
  }

  // The game's flow graph, found once its scene is up; every state it enters is heard, also
  // those that end in the frame they begin in.
  void FindFlow() {
    if (flowLooked) return;
    fsm::StateMachine* machine = fsm::StateMachine::Find("GameFlow");
    if (machine == nullptr) return;
    flowLooked = true;
    flow = engine::Ref<fsm::StateMachine>(machine);
    flowSubscription = machine->StateEntered.Subscribe([this](const std::string& state) { Entered(state); });
  }

  // A state of the flow: the ones that tell a step.
  void Entered(const std::string& state) {
    // exchange stores the new state and returns the old one; the steps below need both, since Menu
    // means something different after PrizeOffer than after PrizeVideo.
    const std::string previous = std::exchange(flowState, state);
    // The old request is closed before a new state can begin another, while current still names
    // the old one.
    if (previous == "Interstitial" || previous == "PrizeVideo") EndRequest();
    if (state == "Fight") {
      ++s.tally_.fights;
      s.timeline_.Add(lanes::Game, "fight " + std::to_string(s.tally_.fights) + " begins");
    } else if (state == "FightWon") {
      ++s.tally_.fightsWon;
      s.timeline_.Add(lanes::Game, "fight " + std::to_string(s.tally_.fights) + " won");
    } else if (state == "Interstitial") {
      BeginRequest("interstitial", "fight_end");
    } else if (state == "LevelUp") {
      ++s.tally_.level;
      s.timeline_.Add(lanes::Game, "level " + std::to_string(s.tally_.level) + " reached: its prize waits behind a video");
    } else if (state == "PrizeVideo") {
      BeginRequest("rewarded", "level_prize");
    } else if (state == "Prize") {
      ++s.tally_.prizesClaimed;
      s.timeline_.Add(lanes::Game, "level prize claimed");
    } else if (state == "Menu" && previous == "PrizeOffer") {
      s.timeline_.Add(lanes::Game, "level prize not offered: no rewarded video is ready", "not ready");
    } else if (state == "Menu" && previous == "PrizeVideo") {
      s.timeline_.Add(lanes::Game, "level prize not claimed");
    }
  }

  // After a click on a cross-promotion advert: the store address the click target opens.
  void PollStore() {
    if (openedBefore == kNotWatching) return;
    const std::vector<std::string> opened = engine::Application::OpenedURLs();
    for (std::size_t i = openedBefore; i < opened.size(); ++i) {
      s.tally_.storeAddresses.push_back(opened[i]);
      s.timeline_.Add(lanes::CrossPromotion, "the click opens the store address " + opened[i]);
      // One click is what this player does; later adverts are only watched.
      s.device_.plugins().crossPromotion->SetShowScript(android::plugins::WebView::Interstitial,
                                                        {{"shown", "true"}, {"hidden", ""}});
    }
    openedBefore = opened.size();
    // The deadline is checked after the loop, so an address opened in the last watched frame is
    // still recorded.
    if (engine::Time::timeAsDouble() > watchStoreUntil) openedBefore = kNotWatching;
  }

  // The SDK reports that the advert it showed did not display.
  void Failed(const std::string& rewarded) {
    failedToDisplay = true;
    Outcome("failed", rewarded);
  }

  // The second text is the key in rewardedOutcomes; interstitials pass an empty one and are not
  // counted there.
  void Outcome(const std::string& text, const std::string& rewarded) {
    if (!rewarded.empty()) ++s.tally_.rewardedOutcomes[rewarded];
    s.timeline_.Add(lanes::Ads, current + ": " + text);
  }

  // Called every frame: what has no event of its own, or raises it on another thread. Each
  // check stops once what it watches has settled, so a long session pays nothing for them.
  void Poll() {
    if (!activeDownloads.empty()) ShowProgress(false);
    FindFlow();
    PollStore();
    // Runs before the popup check, which reads the consentKnown values refreshed here.
    PollConsent();
    // Checked until the privacy policy has an answer, and beyond that while the popup is open, so
    // its closing is still noticed.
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
    // Everything below is about the start of the SDK and is skipped once gateSettled is set.
    if (gateSettled) return;
    const Velkor* facade = Velkor::Existing();
    if (facade == nullptr) return;
    if (!facadeSeen) {
      facadeSeen = true;
      s.timeline_.Add(lanes::Sdk, std::string("Velkor started: ") + (facade->IsFirstSession() ? "first" : "later") +
                                      " session");
    }
    const Velkor::GateProgress gate = facade->Progress();
    // Adds a step only when a stage turns from false to true. gate_ holds the values of the
    // previous frame, so a stage that stays true is told once.
    auto stage = [&](bool now, bool& before, std::string_view lane, const char* text) {
      if (now && !before) s.timeline_.Add(lane, text);
      before = now;
    };
    stage(gate.consentAnswered, gate_.consentAnswered, lanes::Sdk, "provider gate: consent answered");
    stage(gate.attributionStarted, gate_.attributionStarted, lanes::Attribution, "attribution started");
    stage(gate.socialSdkInitialized, gate_.socialSdkInitialized, lanes::Sdk, "social SDK initialised");
    stage(gate.mediationStarted, gate_.mediationStarted, lanes::Mediation, "mediation started");
    // The same reason would come back every frame, so it is a step only when it differs from the
    // last one told.
    if (!gate.mediationStarted && !gate.heldBy.empty() && gate.heldBy != heldBy) {
      s.timeline_.Add(lanes::Sdk, "provider gate held: " + gate.heldBy);
      heldBy = gate.heldBy;
    }
    gateSettled = gate.mediationStarted && gate.socialSdkInitialized;
  }

  // The consent statuses when the service is first seen and after each change it reports (on
  // any thread: the handler only raises a flag).
  void PollConsent() {
    // The service may appear some frames into the run. Raising the flag by hand makes the first
    // sight of it read the statuses without waiting for a change.
    if (consentService == nullptr) {
      consentService = Pellago::Core::GetService<Pellago::Privacy::IConsentService>();
      if (consentService == nullptr) return;
      consentSubscription = consentService->ConsentStatusChanged.Subscribe(
          [flag = consentChanged](ConsentType, ConsentStatus) { flag->store(true); });
      consentChanged->store(true);
    }
    // Cleared before the statuses are read: a change that arrives during the reading raises it
    // again and is picked up next frame. Clearing it afterwards could lose that change.
    if (!consentChanged->exchange(false)) return;
    const std::pair<ConsentType, const char*> types[] = {{ConsentType::PrivacyPolicy, "privacy policy"},
                                                         {ConsentType::Analytics, "analytics"},
                                                         {ConsentType::AdvertisingIdentifier, "advertising identifier"}};
    for (const auto& [type, name] : types) {
      const ConsentStatus status = consentService->GetConsentStatus(type);
      ConsentStatus& known = consentKnown[static_cast<int>(type)];
      // One notice leads to a look at all three types, so the ones that did not change are
      // filtered out here.
      if (status != known) {
        s.timeline_.Add(lanes::Privacy, std::string("consent for ") + name + ": " + StatusName(status));
        known = status;
      }
    }
  }

  Session& s;
  std::vector<std::function<void()>> removers;
  std::string current;  // the request under way: "interstitial 'fight_end'"
  std::string lastSource;
  // True from BeginRequest to EndRequest.
  bool inRequest = false;
  // Number of timeline steps when the request began.
  std::size_t stepsBefore = 0;
  engine::Ref<fsm::StateMachine> flow;
  base::Subscription flowSubscription{};
  bool flowLooked = false;
  std::string flowState;
  // The largest size_t, which no real list length reaches, so index 0 remains a valid start.
  static constexpr std::size_t kNotWatching = static_cast<std::size_t>(-1);
  // Count of opened addresses already handled, or kNotWatching.
  std::size_t openedBefore = kNotWatching;
  double watchStoreUntil = 0;
  // MediationShows at the start of the request.
  int showsBefore = 0;
  bool displayed = false;
  bool failedToDisplay = false;
  // The last status told for each type, keyed by the enum's number.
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
  // Not owned, and null until Play sets it, so Poll skips the popup until then.
  android::plugins::PrivacyPopupPlugin* popup = nullptr;
  bool popupOpen = false;
  bool popupSettled = false;
  bool facadeSeen = false;
  bool gateSettled = false;
  // The gate as the previous poll saw it.
  Velkor::GateProgress gate_;
  std::string heldBy;
};

Session::Session(engine::Engine& engine, DevicePlugins& device, const SessionOptions& options, SessionTimeline& timeline,
                 SessionConsole& console)
    : engine_(engine), device_(device), options_(options), timeline_(timeline), console_(console) {
  // The clock and the step hook are in place before the observers exist, so a step they add
  // already has its game time and reaches the console.
  timeline_.clock = [] { return engine::Time::timeAsDouble(); };
  timeline_.onStep = [this](const SessionStep& step) { console_.Step(step); };
  timeline_.FollowEngineLog();
  observers_ = std::make_unique<Observers>(*this);
}

Session::~Session() {
  // The observers go first, because removing their subscriptions still uses the engine through
  // this session. The step hook captures this and the timeline is only referenced here, so it must
  // be cleared as well.
  observers_.reset();
  timeline_.onStep = nullptr;
}

// Must run before the game writes preferences: the snapshot and the revenue taken here are the
// baseline for the summary and the report.
void Session::BeforeStart() {
  engine::Random::InitState(static_cast<int>(options_.seed));
  // The player taps the first cross-promotion interstitial that shows (Clicked puts the
  // plain script back).
  device_.plugins().crossPromotion->SetShowScript(android::plugins::WebView::Interstitial,
                                                  {{"shown", "true"}, {"click", ""}, {"hidden", ""}});
  preferencesBefore_ = PreferenceTexts();
  // rfind with position 0 tests for a prefix. One key such as "consent_status_Analytics" makes the
  // start warm, whatever its value.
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

// Observing comes after the tick, so polled changes are seen in the frame that made them and carry
// its game time.
void Session::Frame(double frameSeconds) {
  device_.WaitForAnswers();
  engine_.Tick(frameSeconds);
  Observe();
}

// Half a frame of tolerance keeps rounding from adding a frame. For 2 seconds of 0.5 second
// frames, 1.5 + 0.25 is below 2 and a fourth frame runs; at 1.9999 the loop stops. endTime_ also
// caps the run, so Play must have set it.
void Session::RunFor(double seconds, double frameSeconds) {
  const double until = engine::Time::timeAsDouble() + seconds;
  while (engine::Time::timeAsDouble() + frameSeconds / 2 < std::min(until, endTime_)) Frame(frameSeconds);
}

int Session::Play(double frameSeconds) {
  // Game time, not real time: 10 minutes from 0 end at 600.
  endTime_ = engine::Time::timeAsDouble() + options_.minutes * 60;
  observers_->popup = device_.plugins().privacyPopup.get();
  bool paused = false;
  while (engine::Time::timeAsDouble() + frameSeconds / 2 < endTime_) {
    Frame(frameSeconds);
    // Half the length is minutes * 30, so a run from 0 to 600 pauses at the first frame that
    // reaches 300. The flag makes it happen once, and the pause is part of the session length.
    if (!paused && engine::Time::timeAsDouble() >= endTime_ - options_.minutes * 30) {
      paused = true;
      engine_.SetPaused(true);
      RunFor(kPauseSeconds, frameSeconds);
      engine_.SetPaused(false);
    }
  }
  // A request still open when time runs out is closed here, so it is counted if it showed nothing.
  observers_->EndRequest();
  Observe();
  // Read after the last frame, so the summary's difference covers the whole session.
  tally_.revenueAfter = LifetimeRevenue();
  return 0;
}

// Every line has the form "label: text". ReportData splits at the first ": ", so a label must not
// contain one itself.
std::vector<std::string> Session::SummaryLines() const {
  std::vector<std::string> lines;
  // Looks up with find because the maps are const here; a key that was never counted gives 0.
  const auto count = [](const std::map<std::string, int>& m, const char* key) {
    auto it = m.find(key);
    return it == m.end() ? 0 : it->second;
  };
  lines.push_back("session: " + std::string(tally_.coldStart ? "cold" : "warm") + " start, consent " +
                  (tally_.consentAsked ? "asked" : "not asked") + ", " + Plural(tally_.fights, "fight", "fights") + " (" +
                  std::to_string(tally_.fightsWon) + " won), level " + std::to_string(tally_.level) + ", " +
                  Plural(tally_.prizesClaimed, "level prize claimed", "level prizes claimed"));
  lines.push_back("adverts requested: " + std::to_string(count(tally_.requested, "interstitial")) + " interstitial, " +
                  std::to_string(count(tally_.requested, "rewarded")) + " rewarded; shown: " +
                  std::to_string(count(tally_.shown, "mediation")) + " by mediation, " +
                  std::to_string(count(tally_.shown, "cross-promotion")) + " by cross-promotion; " +
                  std::to_string(tally_.nothingShown) + " showed nothing; " +
                  Plural(tally_.bannersShown, "banner shown", "banners shown"));
  if (queueServer_ != nullptr)
    lines.push_back("queue server (embedded): " + Plural(static_cast<int>(queueServer_->RequestCount("/api/queue")),
                                                          "queue request", "queue requests") +
                    ", " + Plural(static_cast<int>(queueServer_->RequestCount("/api/event")), "impression event",
                                  "impression events") +
                    ", " + Plural(static_cast<int>(queueServer_->Received().size()), "request", "requests") + " in all");
  else
    lines.push_back("queue server: outside, its requests are not counted here");
  lines.push_back("store addresses opened: " + std::to_string(tally_.storeAddresses.size()) +
                  (tally_.storeAddresses.empty() ? "" : " (" + tally_.storeAddresses.front() + ")"));
  lines.push_back("rewarded outcomes: " + std::to_string(count(tally_.rewardedOutcomes, "success")) + " success, " +
                  std::to_string(count(tally_.rewardedOutcomes, "cancel")) + " cancel, " +
                  std::to_string(count(tally_.rewardedOutcomes, "fail")) + " fail");
  char revenue[96];
  // snprintf cuts a text that is too long instead of writing past the buffer. With 0.01 before and
  // 0.0125 after, the line shows 0.002500 this session and 0.012500 lifetime.
  std::snprintf(revenue, sizeof revenue, "revenue: %.6f this session, %.6f lifetime", tally_.revenueAfter - tally_.revenueBefore,
                tally_.revenueAfter);
  lines.emplace_back(revenue);
  const std::vector<CacheFile> files = CacheFiles(options_.persistent);
  std::uintmax_t bytes = 0;
  int metas = 0;
  for (const CacheFile& f : files) {
    bytes += f.bytes;
    // The length test keeps size() - 5 from wrapping below zero. Sidecars are taken off the file
    // count but stay in the byte total.
    metas += f.path.size() > 5 && f.path.compare(f.path.size() - 5, 5, ".meta") == 0;
  }
  lines.push_back("cache: " + Plural(static_cast<int>(files.size()) - metas, "file", "files") + " with " +
                  Plural(metas, ".meta sidecar", ".meta sidecars") + ", " + ByteSize(bytes) + " under AssetBundles and Temp");
  const auto after = PreferenceTexts();
  std::string written;
  int changed = 0;
  for (const auto& entry : after) {
    // Key and text are compared together, so a new key or a changed value counts, while a value
    // rewritten with the same text does not. Deleted keys are not in the new list and are not
    // counted.
    if (std::find(preferencesBefore_.begin(), preferencesBefore_.end(), entry) != preferencesBefore_.end()) continue;
    ++changed;
    written += (written.empty() ? "" : ", ") + entry.first;
  }
  lines.push_back("preferences written: " + std::to_string(changed) + (written.empty() ? "" : " (" + written + ")"));
  return lines;
}

// Reads the cache folders and the store anew, so it describes them as they are at the time of the
// call.
SessionReportData Session::ReportData() const {
  SessionReportData data;
  data.title = "Arena play session: seed " + std::to_string(options_.seed) + ", " + base::ToText(options_.minutes) +
               (options_.minutes == 1 ? " minute" : " minutes") + " of game time, consent " + options_.consent +
               ", mediation fill " +
               std::to_string(static_cast<int>(std::lround(options_.fill * 100))) + "%";
  for (const std::string& line : SummaryLines()) {
    const std::size_t colon = line.find(": ");
    // A line without ": " becomes a label with an empty text.
    data.summary.emplace_back(line.substr(0, colon), colon == std::string::npos ? "" : line.substr(colon + 2));
  }
  data.steps = timeline_.Steps();
  data.lanes = timeline_.Lanes();
  // The planned length in seconds, not the time of the last step.
  data.duration = options_.minutes * 60;
  data.cache.columns = {"file", "size"};
  for (const CacheFile& f : CacheFiles(options_.persistent)) data.cache.rows.push_back({f.path, ByteSize(f.bytes)});
  data.preferences.columns = {"key", "type", "value", "this session"};
  if (std::shared_ptr<engine::PreferenceStore> store = engine::PlayerPrefs::Store()) {
    for (const engine::PreferenceStore::Entry& entry : store->Entries()) {
      // The same comparison as in SummaryLines, so the rows marked "written" match the keys listed
      // there as long as the store does not change in between.
      const bool kept = std::find(preferencesBefore_.begin(), preferencesBefore_.end(),
                                  std::make_pair(entry.key, entry.text)) != preferencesBefore_.end();
      data.preferences.rows.push_back({entry.key, KindName(entry.kind), entry.text, kept ? "kept" : "written"});
    }
  }
  return data;
}

}  // namespace app
