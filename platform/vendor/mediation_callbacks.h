// The ad-mediation SDK's callbacks, and the bridge that brings them to the main thread.
//
//   vendor::MediationCallbacks::Interstitial().Loaded.Subscribe(
//       [](const std::string& adUnitId, const vendor::MediationAdInfo& info) { ... });
//
// The SDK (mediation_sdk.h) sends its callbacks from threads of its own, as the real SDKs
// do. Every callback goes through Send, from whatever thread sent it; the bridge queues it
// and raises the matching event on the main thread at the next pump of the engine's
// main-thread queue, in the order the callbacks were sent. Two callbacks sent from two
// threads at once arrive in the order the bridge received them; neither is lost. So the
// events below are raised only on the main thread, one at a time, and an app that listens
// to them never needs a lock.
//
// Without an engine (no main-thread queue) a callback is dropped. DropPending forgets what
// was queued and not yet raised (a new SDK installed between two tests).
//
// Threads: Send, Pending and DropPending from any thread; subscribe from any thread; the
// events are raised on the main thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/event.h"

namespace vendor {

// The SDK's ad formats; revenue is also paid for rewarded interstitials, which the app
// never loads itself.
enum class MediationAdFormat : std::int32_t { Interstitial, Rewarded, Banner, RewardedInterstitial };

// What the SDK tells about an advert.
struct MediationAdInfo {
  std::string adUnitIdentifier;
  MediationAdFormat format = MediationAdFormat::Interstitial;
  std::string networkName;
  std::string creativeIdentifier;
  std::string placement;
  double revenue = 0;  // US dollars, for revenue callbacks
};

struct MediationErrorInfo {
  std::int32_t code = 0;
  std::string message;
};

struct MediationReward {
  std::string label;
  std::int32_t amount = 0;
};

struct MediationSdkConfiguration {
  bool isSuccessfullyInitialized = true;
  std::string countryCode;
};

// One callback as the SDK sends it.
struct MediationCallback {
  enum class Kind : std::int32_t {
    SdkInitialized,
    Loaded,
    LoadFailed,
    Displayed,
    DisplayFailed,
    Clicked,
    Hidden,
    RewardReceived,
    RevenuePaid,
  };
  Kind kind = Kind::Loaded;
  MediationAdFormat format = MediationAdFormat::Interstitial;
  std::string adUnitId;
  MediationAdInfo adInfo;
  MediationErrorInfo error;
  MediationReward reward;
  MediationSdkConfiguration configuration;
};

// The callbacks of one ad format. Banners send only Loaded, LoadFailed, Clicked and
// RevenuePaid; only rewarded ads send RewardReceived.
struct MediationAdCallbacks {
  base::Event<const std::string&, const MediationAdInfo&> Loaded;
  base::Event<const std::string&, const MediationErrorInfo&> LoadFailed;
  base::Event<const std::string&, const MediationAdInfo&> Displayed;
  base::Event<const std::string&, const MediationErrorInfo&, const MediationAdInfo&> DisplayFailed;
  base::Event<const std::string&, const MediationAdInfo&> Clicked;
  base::Event<const std::string&, const MediationAdInfo&> Hidden;
  base::Event<const std::string&, const MediationReward&, const MediationAdInfo&> RewardReceived;
  base::Event<const std::string&, const MediationAdInfo&> RevenuePaid;
};

class MediationCallbacks {
 public:
  static inline base::Event<const MediationSdkConfiguration&> SdkInitialized;
  static MediationAdCallbacks& Interstitial();
  static MediationAdCallbacks& Rewarded();
  static MediationAdCallbacks& Banner();
  static MediationAdCallbacks& RewardedInterstitial();
  static MediationAdCallbacks& Of(MediationAdFormat format);

  // Queues `callback` for the main thread. Any thread.
  static void Send(MediationCallback callback);
  // Callbacks queued and not yet raised.
  static std::size_t Pending();
  static void DropPending();
  // How many callbacks the bridge has raised so far, over the process's life.
  static std::uint64_t Delivered();
};

// "Interstitial", "Rewarded", "Banner", "RewardedInterstitial"; "Loaded", "Hidden", ...
std::string FormatName(MediationAdFormat format);
std::string KindName(MediationCallback::Kind kind);

}  // namespace vendor
