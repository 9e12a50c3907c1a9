// Stand-in for the ad-mediation SDK: initialisation with a key, the privacy flags,
// interstitial and rewarded ad units, a bottom banner, and revenue callbacks.
//
// The app uses only the static calls, as it would the SDK's engine plugin:
//
//   vendor::MediationSdk::SetSdkKey(key);
//   vendor::MediationSdk::InitializeSdk();            // MediationCallbacks::SdkInitialized later
//   vendor::MediationSdk::LoadInterstitial(adUnitId); // ...Interstitial().Loaded or LoadFailed
//   if (vendor::MediationSdk::IsInterstitialReady(adUnitId))
//     vendor::MediationSdk::ShowInterstitial(adUnitId, "level_end");
//
// Callbacks reach the app through MediationCallbacks (mediation_callbacks.h), which raises
// them on the main thread in the order the SDK sent them.
//
// How the SDK answers is scripted through the instance that Install() puts in place (a
// default one answers until then and after Reset()):
//   - when: SetAnswerMode (AnswerMode): sent on the thread that makes them due (the caller,
//     or the main thread for delayed ones), from the SDK's own callback thread (one thread,
//     in order; the default), held until ReleaseHeld, or never;
//   - loads: SetFillRate (the chance a load fills), SetLoadLatency (seconds of the engine's
//     real time, drawn between a minimum and a maximum), ScriptLoads (the next outcomes,
//     before the fill rate is asked);
//   - shows: SetShowBehaviour (how long an advert stays, whether a rewarded one rewards and
//     whether the reward comes before or after "hidden", the chance of a display failure or
//     a click), or ScriptNextShow with the exact callbacks of the next show of a format, each
//     after a delay and, if asked, from a thread of its own;
//   - revenue: SetRevenue (amount and network of every paid impression); one revenue
//     callback follows each display and each banner show;
//   - Send: any callback at once, as if the SDK had sent it (tests that play an SDK's
//     misbehaviour).
// Random choices come from a generator seeded with SetSeed (1 by default), so a run with
// the same seed and the same calls answers the same.
//
// Every call the SDK received is recorded in order with its arguments (Calls): the record
// holds what it was given, the SDK key included, stays in memory and is never logged.
//
// Delays need the engine: a runner object in the persistent scene ("[MediationSdk]", made on
// first use) releases due callbacks in its Update. Tests on a manual clock advance it and
// tick; with the SDK's own thread they call WaitForCallbacks() before the frame that should
// deliver them.
//
// Threads: every static call may be made from any thread (delayed answers are scheduled on
// the main thread); callbacks are sent from the threads above.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/android/plugins/answer_scheduler.h"
#include "platform/vendor/attribution_sdk.h"
#include "platform/vendor/mediation_callbacks.h"

namespace vendor {

enum class BannerPosition : std::int32_t { TopCenter, BottomCenter };

// One callback of a scripted show, sent `delay` seconds (engine real time) after the step
// before it; `ownThread` sends it from a fresh thread instead of the SDK's callback thread.
struct ShowStep {
  MediationCallback::Kind kind = MediationCallback::Kind::Displayed;
  double delay = 0;
  bool ownThread = false;
};
using ShowScript = std::vector<ShowStep>;

struct ShowBehaviour {
  double watchSeconds = 1.0;          // from "displayed" to "hidden"
  double displayFailRate = 0.0;       // chance that a show fails to display
  double clickRate = 0.0;             // chance of one click while on screen
  double rewardRate = 1.0;            // rewarded: chance of a reward
  bool rewardAfterHidden = false;     // rewarded: the reward comes after "hidden"
  double rewardDelayAfterHidden = 0.2;
};

class MediationSdk {
 public:
  // The SDK's calls.
  static std::string Version();
  static void SetUserId(const std::string& userId);
  static void SetSdkKey(const std::string& sdkKey);
  static void InitializeSdk();
  static bool IsInitialized();
  static void SetHasUserConsent(bool hasUserConsent);
  static void SetDoNotSell(bool doNotSell);
  static void LoadInterstitial(const std::string& adUnitId);
  static bool IsInterstitialReady(const std::string& adUnitId);
  static void ShowInterstitial(const std::string& adUnitId, const std::string& placement);
  static void LoadRewardedAd(const std::string& adUnitId);
  static bool IsRewardedAdReady(const std::string& adUnitId);
  static void ShowRewardedAd(const std::string& adUnitId, const std::string& placement);
  static void CreateBanner(const std::string& adUnitId, BannerPosition position);
  static void ShowBanner(const std::string& adUnitId);
  static void HideBanner(const std::string& adUnitId);
  // Opens the SDK's debugging view, which lists its networks and ad units over the game; here
  // the call is recorded and nothing is shown.
  static void ShowMediationDebugger();

  // Scripting.
  static std::shared_ptr<MediationSdk> Install();
  static std::shared_ptr<MediationSdk> Current();
  static void Reset();

  void SetAnswerMode(AnswerMode mode);
  void SetSeed(std::uint64_t seed);
  void SetInitializeLatency(double seconds);
  void SetFillRate(double rate);
  void SetLoadLatency(double minSeconds, double maxSeconds);
  // The outcomes of the next loads of `format` (true: filled), before the fill rate.
  void ScriptLoads(MediationAdFormat format, std::vector<bool> filled);
  void SetShowBehaviour(MediationAdFormat format, ShowBehaviour behaviour);
  // The callbacks of the next show of `format` (queued: one script per show).
  void ScriptNextShow(MediationAdFormat format, ShowScript script);
  void SetRevenue(double amount, std::string networkName);
  // Sends `callback` now (to the bridge), from the calling thread.
  static void Send(MediationCallback callback);
  // A callback of `kind` for the ad unit, filled as the SDK would fill it.
  MediationCallback MakeCallback(MediationCallback::Kind kind, MediationAdFormat format, const std::string& adUnitId,
                                 const std::string& placement = {}) const;

  int ReleaseHeld();
  int HeldCount() const;
  // Waits until the SDK's threads have sent everything that is due.
  void WaitForCallbacks();

  // What it was told.
  std::vector<SdkCall> Calls() const;
  std::vector<std::string> CallNames() const;
  std::string SdkKey() const;
  std::string UserId() const;
  bool HasUserConsent() const;
  bool DoNotSell() const;
  bool BannerVisible(const std::string& adUnitId) const;
  // Callbacks scheduled and not yet due.
  std::size_t ScheduledCount() const;

  // Releases the callbacks due at `now` (seconds of the engine's real time). The runner
  // calls it every frame; main thread.
  void ReleaseDue(double now);

  MediationSdk();
  ~MediationSdk();
  MediationSdk(const MediationSdk&) = delete;
  MediationSdk& operator=(const MediationSdk&) = delete;

 private:
  struct Timed {
    double due = 0;
    std::uint64_t order = 0;
    MediationCallback callback;
    bool ownThread = false;
  };
  struct AdState {
    MediationAdFormat format = MediationAdFormat::Interstitial;
    bool loading = false;
    bool ready = false;
    bool bannerCreated = false;
    bool bannerVisible = false;
  };

  void Record(std::string name, std::vector<std::string> arguments);
  double NextRandom();  // in [0, 1), under mutex_
  void Load(MediationAdFormat format, const std::string& adUnitId);
  bool IsReady(const std::string& adUnitId);
  void Show(MediationAdFormat format, const std::string& adUnitId, const std::string& placement);
  ShowScript DrawShow(MediationAdFormat format);
  // Schedules the steps, each relative to the one before.
  void Schedule(std::vector<Timed> steps);
  void Dispatch(Timed item);
  void StartWorker();
  void Worker();

  mutable std::mutex mutex_;
  std::vector<SdkCall> calls_;
  std::string sdkKey_;
  std::string userId_;
  bool initialized_ = false;
  bool hasUserConsent_ = false;
  bool doNotSell_ = false;
  AnswerMode mode_ = AnswerMode::OnPluginThread;
  std::uint64_t rng_ = 1;
  double initializeLatency_ = 0;
  double fillRate_ = 1.0;
  double loadLatencyMin_ = 0;
  double loadLatencyMax_ = 0;
  std::map<MediationAdFormat, std::deque<bool>> scriptedLoads_;
  std::map<MediationAdFormat, ShowBehaviour> behaviours_;
  std::map<MediationAdFormat, std::deque<ShowScript>> scriptedShows_;
  double revenue_ = 0.01;
  std::string networkName_ = "ExampleNetwork";
  std::map<std::string, AdState> ads_;
  std::uint64_t creatives_ = 0;
  std::uint64_t order_ = 0;
  std::vector<Timed> timed_;
  std::vector<MediationCallback> held_;

  // The callback thread and the threads of single callbacks.
  std::mutex workerMutex_;
  std::condition_variable workerCv_;
  std::deque<MediationCallback> work_;
  bool busy_ = false;
  bool stopping_ = false;
  std::thread worker_;
  std::vector<std::thread> single_;
};

}  // namespace vendor
