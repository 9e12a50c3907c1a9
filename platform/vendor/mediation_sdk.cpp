// The ad-mediation SDK stand-in.
//
// [SECTION] The runner and the current stand-in
// [SECTION] The SDK's calls
// [SECTION] Scripting
// [SECTION] Scheduling and sending
#include "platform/vendor/mediation_sdk.h"

#include <algorithm>
#include <utility>

#include "base/main_thread_queue.h"
#include "base/text.h"
#include "platform/engine/behaviour.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/ref.h"
#include "platform/engine/time.h"

namespace vendor {

namespace {

using Kind = MediationCallback::Kind;

// The code a LoadFailed callback carries, set in MakeCallback together with its message.
constexpr std::int32_t kNoFillCode = 204;
// Carried by each DisplayFailed callback that MakeCallback fills, whether the ad was not ready or
// the draw in DrawShow made the display fail.
constexpr std::int32_t kNotReadyCode = -24;

//--------------------------------------------------------------------------------------------
// [SECTION] The runner and the current stand-in
//--------------------------------------------------------------------------------------------

// Releases the current stand-in's delayed callbacks once per frame, on the engine's real
// time (the manual clock in tests).
class Runner final : public engine::Behaviour {
 public:
  // Called by Schedule when a step has to wait. Does nothing while a runner exists or when there
  // is no engine to host one.
  static void Ensure() {
    if (instance_.Get() != nullptr || engine::Engine::Current() == nullptr) return;
    engine::GameObject* holder = engine::GameObject::Create("[MediationSdk]");
    // The holder must outlive scene changes, or the steps still waiting in timed_ would lose the
    // Update that releases them.
    engine::Object::DontDestroyOnLoad(holder);
    instance_ = holder->AddComponent<Runner>();
  }

 protected:
  // Asks for the current SDK on each frame, so one runner serves every instance that Install puts
  // in place. Steps waiting in a replaced instance are no longer released from here.
  void Update() override { MediationSdk::Current()->ReleaseDue(engine::Time::realtimeSinceStartupAsDouble()); }

 private:
  static constinit inline engine::Ref<Runner> instance_{};
};

// Guards only which instance is current. The state inside an instance has its own mutex_ and
// workerMutex_.
std::mutex g_mediationMutex;
// Hands out a reference to the shared pointer itself, so callers must hold g_mediationMutex while
// they read or replace it. The default instance is made on first use.
std::shared_ptr<MediationSdk>& CurrentMediationSdk() {
  static std::shared_ptr<MediationSdk> current = std::make_shared<MediationSdk>();
  return current;
}

}  // namespace

std::shared_ptr<MediationSdk> MediationSdk::Install() {
  auto sdk = std::make_shared<MediationSdk>();
  // Declared outside the locked block so that the old instance, if this is its last owner, is
  // destroyed after g_mediationMutex is released. Its destructor joins threads, and calls to
  // Current would otherwise wait for that.
  std::shared_ptr<MediationSdk> previous;
  {
    std::lock_guard lock(g_mediationMutex);
    previous = std::exchange(CurrentMediationSdk(), sdk);
  }
  // What the previous SDK sent and the app has not heard yet belongs to the previous run.
  MediationCallbacks::DropPending();
  return sdk;
}

// Returns an owning pointer, so a call in progress keeps its instance alive even if Install
// replaces it meanwhile.
std::shared_ptr<MediationSdk> MediationSdk::Current() {
  std::lock_guard lock(g_mediationMutex);
  return CurrentMediationSdk();
}

void MediationSdk::Reset() { Install(); }

MediationSdk::MediationSdk() = default;

// Stops the worker, then joins every thread still held, since destroying a joinable std::thread
// ends the process. Callbacks still in work_ are discarded, because Worker checks stopping_ before
// it takes the next one.
MediationSdk::~MediationSdk() {
  {
    // Set under the lock so that the worker cannot test its wait condition, miss the change and
    // then sleep through the notification.
    std::lock_guard lock(workerMutex_);
    stopping_ = true;
  }
  workerCv_.notify_all();
  if (worker_.joinable()) worker_.join();
  for (std::thread& t : single_)
    if (t.joinable()) t.join();
}

//--------------------------------------------------------------------------------------------
// [SECTION] The SDK's calls
//--------------------------------------------------------------------------------------------

std::string MediationSdk::Version() { return "12.4.1"; }

void MediationSdk::SetUserId(const std::string& userId) {
  std::shared_ptr<MediationSdk> sdk = Current();
  // Record locks mutex_ itself, so it has to finish before the lock below is taken; std::mutex is
  // not recursive. The other recorded calls keep the same order.
  sdk->Record("SetUserId", {userId});
  std::lock_guard lock(sdk->mutex_);
  sdk->userId_ = userId;
}

void MediationSdk::SetSdkKey(const std::string& sdkKey) {
  std::shared_ptr<MediationSdk> sdk = Current();
  sdk->Record("SetSdkKey", {sdkKey});
  std::lock_guard lock(sdk->mutex_);
  sdk->sdkKey_ = sdkKey;
}

// Schedules one SdkInitialized step after the configured latency. With the default latency of 0 on
// the main thread the step is dispatched before this returns, so IsInitialized is already true
// while the app's event still waits for the main-thread pump.
void MediationSdk::InitializeSdk() {
  std::shared_ptr<MediationSdk> sdk = Current();
  sdk->Record("InitializeSdk", {});
  Timed step;
  {
    std::lock_guard lock(sdk->mutex_);
    step.due = sdk->initializeLatency_;
  }
  step.callback.kind = Kind::SdkInitialized;
  step.callback.configuration = {true, "US"};
  sdk->Schedule({std::move(step)});
}

// Turns true when Dispatch handles the SdkInitialized step, not when InitializeSdk is called.
// Unlike the ready queries, this one is not recorded.
bool MediationSdk::IsInitialized() {
  std::shared_ptr<MediationSdk> sdk = Current();
  std::lock_guard lock(sdk->mutex_);
  return sdk->initialized_;
}

void MediationSdk::SetHasUserConsent(bool hasUserConsent) {
  std::shared_ptr<MediationSdk> sdk = Current();
  sdk->Record("SetHasUserConsent", {base::ToText(hasUserConsent)});
  std::lock_guard lock(sdk->mutex_);
  sdk->hasUserConsent_ = hasUserConsent;
}

void MediationSdk::SetDoNotSell(bool doNotSell) {
  std::shared_ptr<MediationSdk> sdk = Current();
  sdk->Record("SetDoNotSell", {base::ToText(doNotSell)});
  std::lock_guard lock(sdk->mutex_);
  sdk->doNotSell_ = doNotSell;
}

void MediationSdk::LoadInterstitial(const std::string& adUnitId) {
  std::shared_ptr<MediationSdk> sdk = Current();
  sdk->Record("LoadInterstitial", {adUnitId});
  sdk->Load(MediationAdFormat::Interstitial, adUnitId);
}

bool MediationSdk::IsInterstitialReady(const std::string& adUnitId) {
  std::shared_ptr<MediationSdk> sdk = Current();
  sdk->Record("IsInterstitialReady", {adUnitId});
  return sdk->IsReady(adUnitId);
}

void MediationSdk::ShowInterstitial(const std::string& adUnitId, const std::string& placement) {
  std::shared_ptr<MediationSdk> sdk = Current();
  sdk->Record("ShowInterstitial", {adUnitId, placement});
  sdk->Show(MediationAdFormat::Interstitial, adUnitId, placement);
}

void MediationSdk::LoadRewardedAd(const std::string& adUnitId) {
  std::shared_ptr<MediationSdk> sdk = Current();
  sdk->Record("LoadRewardedAd", {adUnitId});
  sdk->Load(MediationAdFormat::Rewarded, adUnitId);
}

bool MediationSdk::IsRewardedAdReady(const std::string& adUnitId) {
  std::shared_ptr<MediationSdk> sdk = Current();
  sdk->Record("IsRewardedAdReady", {adUnitId});
  return sdk->IsReady(adUnitId);
}

void MediationSdk::ShowRewardedAd(const std::string& adUnitId, const std::string& placement) {
  std::shared_ptr<MediationSdk> sdk = Current();
  sdk->Record("ShowRewardedAd", {adUnitId, placement});
  sdk->Show(MediationAdFormat::Rewarded, adUnitId, placement);
}

void MediationSdk::CreateBanner(const std::string& adUnitId, BannerPosition position) {
  std::shared_ptr<MediationSdk> sdk = Current();
  sdk->Record("CreateBanner", {adUnitId, position == BannerPosition::BottomCenter ? "BottomCenter" : "TopCenter"});
  {
    // The block ends before Load, which takes mutex_ again. Creating the same banner twice keeps
    // its entry and its visibility, and loads it again.
    std::lock_guard lock(sdk->mutex_);
    AdState& ad = sdk->ads_[adUnitId];
    ad.format = MediationAdFormat::Banner;
    ad.bannerCreated = true;
  }
  // A banner loads itself once created; a failed load is only reported.
  sdk->Load(MediationAdFormat::Banner, adUnitId);
}

void MediationSdk::ShowBanner(const std::string& adUnitId) {
  std::shared_ptr<MediationSdk> sdk = Current();
  sdk->Record("ShowBanner", {adUnitId});
  bool pays = false;
  {
    std::lock_guard lock(sdk->mutex_);
    auto it = sdk->ads_.find(adUnitId);
    // Only the change from hidden to visible pays. Show, show, hide, show gives two revenue
    // callbacks: the second show finds the banner visible already. A unit that CreateBanner has
    // not seen pays nothing.
    if (it != sdk->ads_.end() && it->second.bannerCreated && !it->second.bannerVisible) {
      it->second.bannerVisible = true;
      pays = true;
    }
  }
  if (!pays) return;
  Timed revenue;
  revenue.callback = sdk->MakeCallback(Kind::RevenuePaid, MediationAdFormat::Banner, adUnitId);
  sdk->Schedule({std::move(revenue)});
}

void MediationSdk::HideBanner(const std::string& adUnitId) {
  std::shared_ptr<MediationSdk> sdk = Current();
  sdk->Record("HideBanner", {adUnitId});
  std::lock_guard lock(sdk->mutex_);
  // Looked up with find, so hiding an unknown unit does not add an entry for it.
  auto it = sdk->ads_.find(adUnitId);
  if (it != sdk->ads_.end()) it->second.bannerVisible = false;
}

void MediationSdk::ShowMediationDebugger() { Current()->Record("ShowMediationDebugger", {}); }

// Decides the outcome and the latency now, but leaves the ready flag alone: Dispatch changes it
// when the answer is sent. Until then an ad loaded earlier stays ready.
void MediationSdk::Load(MediationAdFormat format, const std::string& adUnitId) {
  Timed step;
  {
    std::lock_guard lock(mutex_);
    AdState& ad = ads_[adUnitId];
    ad.format = format;
    ad.loading = true;
    bool filled;
    // A scripted outcome replaces the fill draw, so it uses one random number fewer than an
    // unscripted load. The draws that follow shift accordingly for the same seed.
    std::deque<bool>& scripted = scriptedLoads_[format];
    if (!scripted.empty()) {
      filled = scripted.front();
      scripted.pop_front();
    } else {
      // The draw is below 1 and at least 0, so a rate of 1 fills every time and a rate of 0 never
      // does.
      filled = NextRandom() < fillRate_;
    }
    // Spread evenly over the range: with 1 to 3 seconds, a draw of 0.25 gives 1 + 2 * 0.25 = 1.5
    // seconds. The draw is made even when both ends are equal.
    step.due = loadLatencyMin_ + (loadLatencyMax_ - loadLatencyMin_) * NextRandom();
    step.callback.kind = filled ? Kind::Loaded : Kind::LoadFailed;
  }
  // Done after the block because MakeCallback locks mutex_. It returns a whole new callback, so
  // the kind chosen above is passed through.
  step.callback = MakeCallback(step.callback.kind, format, adUnitId);
  Schedule({std::move(step)});
}

bool MediationSdk::IsReady(const std::string& adUnitId) {
  std::lock_guard lock(mutex_);
  auto it = ads_.find(adUnitId);
  return it != ads_.end() && it->second.ready;
}

// Turns a show into a chain of timed steps. A unit that is not ready answers with a single
// DisplayFailed and leaves any queued script for the next show that is ready.
void MediationSdk::Show(MediationAdFormat format, const std::string& adUnitId, const std::string& placement) {
  ShowScript script;
  {
    std::lock_guard lock(mutex_);
    auto it = ads_.find(adUnitId);
    const bool ready = it != ads_.end() && it->second.ready;
    // Cleared under the same lock as the test, so one loaded ad can be shown once, even when two
    // threads ask together. The next show needs a new load.
    if (ready) it->second.ready = false;
    if (!ready) script = {{Kind::DisplayFailed, 0, false}};
  }
  if (script.empty()) script = DrawShow(format);
  std::vector<Timed> steps;
  for (const ShowStep& step : script) {
    Timed timed;
    timed.due = step.delay;
    timed.ownThread = step.ownThread;
    timed.callback = MakeCallback(step.kind, format, adUnitId, placement);
    steps.push_back(std::move(timed));
    // Each display is paid for.
    if (step.kind == Kind::Displayed) {
      // Its delay stays 0, so it falls due together with the display, sorts after it by order
      // number, and does not shift the later steps.
      Timed revenue;
      revenue.ownThread = step.ownThread;
      revenue.callback = MakeCallback(Kind::RevenuePaid, format, adUnitId, placement);
      steps.push_back(std::move(revenue));
    }
  }
  Schedule(std::move(steps));
}

// Takes the oldest queued script for the format, or draws one from its behaviour. Each delay
// counts from the step before. With watchSeconds 1, a click and a reward, the steps are Displayed
// 0, Clicked 0.5, RewardReceived 0.5, Hidden 0: the reward and the hiding both fall at 1 second.
ShowScript MediationSdk::DrawShow(MediationAdFormat format) {
  std::lock_guard lock(mutex_);
  std::deque<ShowScript>& scripted = scriptedShows_[format];
  if (!scripted.empty()) {
    ShowScript script = std::move(scripted.front());
    scripted.pop_front();
    return script;
  }
  const ShowBehaviour& b = behaviours_[format];
  if (NextRandom() < b.displayFailRate) return {{Kind::DisplayFailed, 0, false}};
  ShowScript script = {{Kind::Displayed, 0, false}};
  // What remains of the watch time after the steps already added. Each step placed before Hidden
  // takes its share, so Hidden still lands at watchSeconds.
  double untilHidden = b.watchSeconds;
  if (NextRandom() < b.clickRate) {
    script.push_back({Kind::Clicked, b.watchSeconds / 2, false});
    untilHidden -= b.watchSeconds / 2;
  }
  // The format is tested first, so other formats use no random number here.
  const bool rewarded = format == MediationAdFormat::Rewarded && NextRandom() < b.rewardRate;
  if (rewarded && !b.rewardAfterHidden) {
    script.push_back({Kind::RewardReceived, untilHidden, false});
    untilHidden = 0;
  }
  script.push_back({Kind::Hidden, untilHidden, false});
  // Counted from Hidden: with the defaults of 1 second and 0.2, the reward comes 1.2 seconds after
  // the display.
  if (rewarded && b.rewardAfterHidden) script.push_back({Kind::RewardReceived, b.rewardDelayAfterHidden, false});
  return script;
}

//--------------------------------------------------------------------------------------------
// [SECTION] Scripting
//--------------------------------------------------------------------------------------------

void MediationSdk::SetAnswerMode(AnswerMode mode) {
  std::lock_guard lock(mutex_);
  mode_ = mode;
}

// Restarts the sequence from this seed. Loads and shows share the one generator, so the order of
// the calls matters as well as the seed.
void MediationSdk::SetSeed(std::uint64_t seed) {
  std::lock_guard lock(mutex_);
  rng_ = seed;
}

void MediationSdk::SetInitializeLatency(double seconds) {
  std::lock_guard lock(mutex_);
  initializeLatency_ = std::max(0.0, seconds);
}

void MediationSdk::SetFillRate(double rate) {
  std::lock_guard lock(mutex_);
  fillRate_ = std::clamp(rate, 0.0, 1.0);
}

void MediationSdk::SetLoadLatency(double minSeconds, double maxSeconds) {
  std::lock_guard lock(mutex_);
  // Keeps the range valid whatever is passed: (-1, 3) becomes 0 to 3, and (2, 1) becomes a fixed 2
  // seconds.
  loadLatencyMin_ = std::max(0.0, minSeconds);
  loadLatencyMax_ = std::max(loadLatencyMin_, maxSeconds);
}

void MediationSdk::ScriptLoads(MediationAdFormat format, std::vector<bool> filled) {
  std::lock_guard lock(mutex_);
  // Appends, so outcomes scripted earlier are used first.
  scriptedLoads_[format].insert(scriptedLoads_[format].end(), filled.begin(), filled.end());
}

void MediationSdk::SetShowBehaviour(MediationAdFormat format, ShowBehaviour behaviour) {
  std::lock_guard lock(mutex_);
  behaviours_[format] = behaviour;
}

void MediationSdk::ScriptNextShow(MediationAdFormat format, ShowScript script) {
  std::lock_guard lock(mutex_);
  scriptedShows_[format].push_back(std::move(script));
}

// Read when a callback is made, so callbacks already scheduled keep the old amount and network.
void MediationSdk::SetRevenue(double amount, std::string networkName) {
  std::lock_guard lock(mutex_);
  revenue_ = amount;
  networkName_ = std::move(networkName);
}

// Goes straight to the bridge: the answer mode, the call record and the ad's ready state are not
// touched.
void MediationSdk::Send(MediationCallback callback) { MediationCallbacks::Send(std::move(callback)); }

// Locks mutex_, so it must not be called with that lock held. Fields that do not belong to the
// kind keep their defaults; revenue, for one, is 0 except for RevenuePaid.
MediationCallback MediationSdk::MakeCallback(Kind kind, MediationAdFormat format, const std::string& adUnitId,
                                             const std::string& placement) const {
  MediationCallback c;
  c.kind = kind;
  c.format = format;
  c.adUnitId = adUnitId;
  std::lock_guard lock(mutex_);
  c.adInfo.adUnitIdentifier = adUnitId;
  c.adInfo.format = format;
  c.adInfo.networkName = networkName_;
  // Schedule raises creatives_ once per batch, after the callbacks were made, so the steps of one
  // show normally share an identifier. The batch of InitializeSdk counts too.
  c.adInfo.creativeIdentifier = "creative-" + std::to_string(creatives_ + 1);
  c.adInfo.placement = placement;
  if (kind == Kind::RevenuePaid) c.adInfo.revenue = revenue_;
  if (kind == Kind::LoadFailed) c.error = {kNoFillCode, "No Fill"};
  if (kind == Kind::DisplayFailed) c.error = {kNotReadyCode, "the ad could not be displayed"};
  if (kind == Kind::RewardReceived) c.reward = {"coins", 1};
  if (kind == Kind::SdkInitialized) c.configuration = {true, "US"};
  return c;
}

// Hands the held callbacks to the worker in the order they were held and returns how many there
// were, without waiting for them to be sent. The answer mode stays as it is, so later callbacks
// are held again.
int MediationSdk::ReleaseHeld() {
  std::vector<MediationCallback> held;
  {
    std::lock_guard lock(mutex_);
    held.swap(held_);
  }
  StartWorker();
  {
    std::lock_guard lock(workerMutex_);
    for (MediationCallback& c : held) work_.push_back(std::move(c));
  }
  workerCv_.notify_all();
  // Only the elements were moved from, so the vector still has its full size.
  return static_cast<int>(held.size());
}

int MediationSdk::HeldCount() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(held_.size());
}

// Waits for the worker's queue and the single threads only; held callbacks and steps not yet due
// are not waited for. On return the callbacks have been passed to the bridge, and their events
// still need a main-thread pump.
void MediationSdk::WaitForCallbacks() {
  std::vector<std::thread> singles;
  {
    std::unique_lock lock(workerMutex_);
    workerCv_.wait(lock, [this] { return work_.empty() && !busy_; });
    // Taken out under the lock and joined without it, so Dispatch can go on adding work meanwhile.
    singles.swap(single_);
  }
  for (std::thread& t : singles)
    if (t.joinable()) t.join();
}

std::vector<SdkCall> MediationSdk::Calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

std::vector<std::string> MediationSdk::CallNames() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> names;
  for (const SdkCall& call : calls_) names.push_back(call.name);
  return names;
}

std::string MediationSdk::SdkKey() const {
  std::lock_guard lock(mutex_);
  return sdkKey_;
}

std::string MediationSdk::UserId() const {
  std::lock_guard lock(mutex_);
  return userId_;
}

bool MediationSdk::HasUserConsent() const {
  std::lock_guard lock(mutex_);
  return hasUserConsent_;
}

bool MediationSdk::DoNotSell() const {
  std::lock_guard lock(mutex_);
  return doNotSell_;
}

bool MediationSdk::BannerVisible(const std::string& adUnitId) const {
  std::lock_guard lock(mutex_);
  auto it = ads_.find(adUnitId);
  return it != ads_.end() && it->second.bannerVisible;
}

std::size_t MediationSdk::ScheduledCount() const {
  std::lock_guard lock(mutex_);
  return timed_.size();
}

void MediationSdk::Record(std::string name, std::vector<std::string> arguments) {
  std::lock_guard lock(mutex_);
  calls_.push_back({std::move(name), std::move(arguments)});
}

double MediationSdk::NextRandom() {
  // splitmix64: the same numbers for the same seed on every platform.
  std::uint64_t z = (rng_ += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  z ^= z >> 31;
  // The top 53 bits fit a double exactly. Scaled by 2^-53, a value of 2^52 gives 0.5 and the
  // largest, 2^53 - 1, stays just below 1.
  return static_cast<double>(z >> 11) * 0x1.0p-53;
}

//--------------------------------------------------------------------------------------------
// [SECTION] Scheduling and sending
//--------------------------------------------------------------------------------------------

void MediationSdk::Schedule(std::vector<Timed> steps) {
  // Delays are measured on the engine's real time, which only the main thread reads.
  if (!base::IsMainThread()) {
    base::MainThreadQueue* main = base::MainThreadQueue::Current();
    if (main == nullptr) return;
    // The second run is on the main thread and passes the check above. The caller therefore
    // returns before anything is sent or counted as scheduled.
    main->Post([self = Current(), steps = std::move(steps)]() mutable { self->Schedule(std::move(steps)); });
    return;
  }
  // Without an engine time counts from 0 and no runner is made, so delayed steps stay in timed_
  // until something calls ReleaseDue.
  const double now = engine::Engine::Current() != nullptr ? engine::Time::realtimeSinceStartupAsDouble() : 0.0;
  double at = 0;
  std::vector<Timed> dueNow;
  bool delayed = false;
  {
    std::lock_guard lock(mutex_);
    ++creatives_;
    for (Timed& step : steps) {
      // Delays add up along the batch. At time 10, delays of 0, 0.5 and 0.5 send the first step at
      // once and set the others for 10.5 and 11.
      at += step.due;
      // Numbers every step across all batches, which settles the order of steps due at the same
      // time.
      step.order = ++order_;
      if (at <= 0) {
        dueNow.push_back(std::move(step));
        continue;
      }
      step.due = now + at;
      timed_.push_back(std::move(step));
      delayed = true;
    }
  }
  if (delayed) Runner::Ensure();
  // Outside the lock, since Dispatch takes mutex_ for each step.
  for (Timed& step : dueNow) Dispatch(std::move(step));
}

void MediationSdk::ReleaseDue(double now) {
  std::vector<Timed> due;
  {
    std::lock_guard lock(mutex_);
    // Gathers the due steps at the end so they can be moved out and erased in one piece. A step
    // due exactly at now is released.
    auto split = std::stable_partition(timed_.begin(), timed_.end(), [now](const Timed& t) { return t.due > now; });
    due.assign(std::make_move_iterator(split), std::make_move_iterator(timed_.end()));
    timed_.erase(split, timed_.end());
  }
  // Batches overlap, so the order of adding is not the order of falling due: a load due at 10.5
  // must go before an earlier show's Hidden due at 11.
  std::sort(due.begin(), due.end(),
            [](const Timed& a, const Timed& b) { return a.due != b.due ? a.due < b.due : a.order < b.order; });
  for (Timed& step : due) Dispatch(std::move(step));
}

// Updates the SDK's own state, then routes the callback by answer mode. The state changes even
// under Never and Held, so an ad can be ready although the app has not heard Loaded.
void MediationSdk::Dispatch(Timed item) {
  AnswerMode mode;
  {
    std::lock_guard lock(mutex_);
    // The SDK's own view changes when it sends, before the app hears of it.
    const MediationCallback& c = item.callback;
    if (c.kind == Kind::SdkInitialized) initialized_ = true;
    auto it = ads_.find(c.adUnitId);
    if (it != ads_.end() && (c.kind == Kind::Loaded || c.kind == Kind::LoadFailed)) {
      it->second.loading = false;
      // A failed load also clears an ad that was ready from before.
      it->second.ready = c.kind == Kind::Loaded;
    }
    mode = mode_;
  }
  switch (mode) {
    case AnswerMode::Immediately: MediationCallbacks::Send(std::move(item.callback)); return;
    case AnswerMode::Never: return;
    case AnswerMode::Held: {
      std::lock_guard lock(mutex_);
      held_.push_back(std::move(item.callback));
      return;
    }
    case AnswerMode::OnPluginThread: break;
  }
  // Only reached in OnPluginThread mode; the other modes ignore ownThread. The thread stays in
  // single_ until WaitForCallbacks or the destructor joins it.
  if (item.ownThread) {
    std::lock_guard lock(workerMutex_);
    single_.emplace_back([c = std::move(item.callback)]() mutable { MediationCallbacks::Send(std::move(c)); });
    return;
  }
  StartWorker();
  {
    std::lock_guard lock(workerMutex_);
    work_.push_back(std::move(item.callback));
  }
  workerCv_.notify_all();
}

// Starts the thread on first need; later calls find it joinable and do nothing. It locks
// workerMutex_, so callers must not hold it.
void MediationSdk::StartWorker() {
  std::lock_guard lock(workerMutex_);
  if (!worker_.joinable()) worker_ = std::thread([this] { Worker(); });
}

void MediationSdk::Worker() {
  std::unique_lock lock(workerMutex_);
  for (;;) {
    workerCv_.wait(lock, [this] { return stopping_ || !work_.empty(); });
    if (stopping_) return;
    MediationCallback next = std::move(work_.front());
    work_.pop_front();
    // Set under the same lock as the pop, so WaitForCallbacks cannot see an empty queue while a
    // callback is still on its way to the bridge.
    busy_ = true;
    // Sent without the lock, so other threads can queue work in the meantime.
    lock.unlock();
    MediationCallbacks::Send(std::move(next));
    lock.lock();
    busy_ = false;
    // Wakes WaitForCallbacks, which sleeps on the same condition variable as this loop; notify_all
    // is used because the two wait for different things.
    workerCv_.notify_all();
  }
}

}  // namespace vendor
