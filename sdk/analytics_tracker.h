// AnalyticsTracker: advert milestones as analytics events of the app-services adapter.
//
//   "ad"       ad_type, ad_location   an interstitial or rewarded advert is displayed
//   "ad_video" ad_location            a rewarded advert is displayed (after "ad")
//   "ad_fill"  ad_type                a rewarded or interstitial advert loaded
//   "ad_fail"  ad_type, ad_location   a request failed while the device is online
//   "no_tablet"                       once per install, when the device is not a tablet
//
// The facade creates it on its child object "AnalyticsTracker". Banner adverts are never
// tracked. Without the app-services service nothing is logged. A failure is reported only
// after the connectivity probe (connectivity_probe.h) succeeded, checked one frame later in a
// routine of the tracker's. The probe is one GET over the device's HTTP client
// (http_connectivity_probe.h), owned by the tracker, unless a caller sets another; with none, or when the probe does
// not answer within its time-out, the device counts as offline and the failure is dropped
// with the warning "No internet connection".
//
// Main thread only; the probe may complete elsewhere, the routine resumes on the main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/engine/behaviour.h"
#include "sdk/connectivity_probe.h"

enum class AdType : std::int32_t { interstitial = 0, rewarded = 1, banner = 2 };

// "interstitial", "rewarded", "banner".
std::string_view AdTypeName(AdType adType);

class AnalyticsTracker : public engine::Behaviour {
 public:
  // The diagonal, in inches, from which a screen counts as a tablet's.
  static constexpr double TabletDiagonalInches = 7.0;

  void TrackDisplay(AdType adType, const std::string& placement);
  void TrackFill(AdType adType);
  void TrackAdFail(AdType adType, const std::string& placement);
  void TrackNoTablet();

  // Whether the screen's diagonal is at least 7 inches; false when the display metrics
  // cannot be read.
  static bool _IsTablet();
  // Always false on this platform.
  static bool IsLimitedAdTracking() { return false; }

  // The probe and its settings, for every tracker. Until a probe is set, each tracker's own
  // HttpConnectivityProbe, made on first use and destroyed with the tracker; a null probe:
  // every failure counts as offline. A probe set here belongs to the caller.
  static void SetConnectivityProbe(std::shared_ptr<IConnectivityProbe> probe);
  // Back to each tracker's own HttpConnectivityProbe.
  static void UseDefaultConnectivityProbe();
  static void SetProbeSettings(ConnectivityProbeSettings settings);
  static ConnectivityProbeSettings ProbeSettings();
  // The probe this tracker asks now: the one set for every tracker, or the default one once
  // it has been needed; null before that or when a null probe was set.
  std::shared_ptr<IConnectivityProbe> ConnectivityProbe() const;

 protected:
  void OnDestroy() override;

 private:
  engine::Routine ReportFailureWhenOnline(AdType adType, std::string placement);

  // This tracker's default probe; guarded by the shared probe state's lock, as
  // ConnectivityProbe may be read from any thread.
  std::shared_ptr<IConnectivityProbe> defaultProbe_;
};
