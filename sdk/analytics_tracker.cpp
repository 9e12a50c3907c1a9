// The analytics tracker.
#include "sdk/analytics_tracker.h"

#include <cmath>
#include <exception>
#include <mutex>
#include <utility>

#include "framework/adapters/firebase_services.h"
#include "framework/core/services/core.h"
#include "platform/android/android_java.h"
#include "platform/engine/debug.h"
#include "platform/engine/time.h"
#include "sdk/http_connectivity_probe.h"

namespace {

using Pellago::Firebase::IFirebaseService;

// The caller's choice for every tracker. The default probe is not kept here: each tracker
// owns its own, so that its HTTP client goes with the tracker (and the facade that owns it)
// rather than living on until the process ends.
struct ProbeState {
  std::mutex mutex;
  // Until a caller chose a probe (or none), each tracker's default one.
  bool useDefault = true;
  std::shared_ptr<IConnectivityProbe> probe;
  ConnectivityProbeSettings settings;
};

ProbeState& Probes() {
  // Never destroyed, so that a tracker destroyed among the static destructors still finds it.
  static ProbeState& state = *new ProbeState;
  return state;
}

std::shared_ptr<IFirebaseService> Analytics() { return Pellago::Core::GetService<IFirebaseService>(); }

}  // namespace

std::string_view AdTypeName(AdType adType) {
  switch (adType) {
    case AdType::interstitial: return "interstitial";
    case AdType::rewarded: return "rewarded";
    case AdType::banner: return "banner";
  }
  return {};
}

void AnalyticsTracker::TrackDisplay(AdType adType, const std::string& placement) {
  if (adType == AdType::banner) return;
  if (auto service = Analytics())
    service->LogEvent("ad", {{"ad_type", std::string(AdTypeName(adType))}, {"ad_location", placement}});
  if (adType != AdType::rewarded) return;
  if (auto service = Analytics()) service->LogEvent("ad_video", {{"ad_location", placement}});
}

void AnalyticsTracker::TrackFill(AdType adType) {
  if (adType == AdType::banner) return;
  if (auto service = Analytics()) service->LogEvent("ad_fill", {{"ad_type", std::string(AdTypeName(adType))}});
}

void AnalyticsTracker::TrackAdFail(AdType adType, const std::string& placement) {
  if (adType == AdType::banner) return;
  StartCoroutine(ReportFailureWhenOnline(adType, placement));
}

engine::Routine AnalyticsTracker::ReportFailureWhenOnline(AdType adType, std::string placement) {
  co_await engine::EndOfFrame{};
  std::shared_ptr<IConnectivityProbe> probe;
  ConnectivityProbeSettings settings;
  {
    ProbeState& state = Probes();
    std::lock_guard lock(state.mutex);
    if (state.useDefault) {
      if (!defaultProbe_) defaultProbe_ = std::make_shared<HttpConnectivityProbe>();
      probe = defaultProbe_;
    } else {
      probe = state.probe;
    }
    settings = state.settings;
  }
  bool online = false;
  if (probe) {
    base::Task<bool> answer = probe->Probe(settings);
    // The probe has its own time-out; this one holds even for a probe that never answers.
    const double deadline = engine::Time::realtimeSinceStartupAsDouble() + settings.timeoutSeconds;
    while (!answer.IsCompleted() && engine::Time::realtimeSinceStartupAsDouble() < deadline) co_await engine::NextFrame{};
    online = answer.IsCompletedSuccessfully() && answer.Result();
  }
  if (!online) {
    engine::Debug::LogWarning("No internet connection");
    co_return;
  }
  if (auto service = Analytics())
    service->LogEvent("ad_fail", {{"ad_type", std::string(AdTypeName(adType))}, {"ad_location", placement}});
}

void AnalyticsTracker::TrackNoTablet() {
  if (_IsTablet()) return;
  if (auto service = Analytics()) service->LogEventOnce("no_tablet");
}

bool AnalyticsTracker::_IsTablet() {
  try {
    android::AndroidJavaObject metrics("android.util.DisplayMetrics");
    android::AndroidJavaClass player{std::string(android::kPlayerClassName)};
    android::AndroidJavaObject activity = player.GetStatic<android::AndroidJavaObject>("currentActivity");
    android::AndroidJavaObject windowManager = activity.Call<android::AndroidJavaObject>("getWindowManager");
    android::AndroidJavaObject display = windowManager.Call<android::AndroidJavaObject>("getDefaultDisplay");
    display.Call("getMetrics", metrics);
    const float xdpi = metrics.Get<float>("xdpi");
    const float ydpi = metrics.Get<float>("ydpi");
    // A display that reports no density has no size to measure.
    if (!(xdpi > 0.0f) || !(ydpi > 0.0f)) return false;
    // The screen's size in pixels is the one the metrics report for the default display.
    const float width = static_cast<float>(metrics.Get<std::int32_t>("widthPixels")) / xdpi;
    const float height = static_cast<float>(metrics.Get<std::int32_t>("heightPixels")) / ydpi;
    const double diagonal = std::sqrt(static_cast<double>(width) * width + static_cast<double>(height) * height);
    return diagonal >= TabletDiagonalInches;
  } catch (const std::exception&) {
    return false;
  }
}

void AnalyticsTracker::SetConnectivityProbe(std::shared_ptr<IConnectivityProbe> probe) {
  ProbeState& state = Probes();
  std::lock_guard lock(state.mutex);
  state.useDefault = false;
  state.probe = std::move(probe);
}

void AnalyticsTracker::UseDefaultConnectivityProbe() {
  ProbeState& state = Probes();
  std::lock_guard lock(state.mutex);
  state.useDefault = true;
  state.probe.reset();
}

void AnalyticsTracker::SetProbeSettings(ConnectivityProbeSettings settings) {
  ProbeState& state = Probes();
  std::lock_guard lock(state.mutex);
  state.settings = std::move(settings);
}

ConnectivityProbeSettings AnalyticsTracker::ProbeSettings() {
  ProbeState& state = Probes();
  std::lock_guard lock(state.mutex);
  return state.settings;
}

std::shared_ptr<IConnectivityProbe> AnalyticsTracker::ConnectivityProbe() const {
  ProbeState& state = Probes();
  std::lock_guard lock(state.mutex);
  return state.useDefault ? defaultProbe_ : state.probe;
}

void AnalyticsTracker::OnDestroy() {
  // The probe's destructor cancels what it still runs and waits for its HTTP client's
  // callbacks, so nothing of it outlives the tracker. A routine still waiting for it holds
  // the last reference until the engine stops the routine with the tracker.
  std::shared_ptr<IConnectivityProbe> probe;
  {
    ProbeState& state = Probes();
    std::lock_guard lock(state.mutex);
    probe = std::move(defaultProbe_);
  }
  probe.reset();  // outside the lock: it waits for the client's callbacks
}
