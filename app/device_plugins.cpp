// The device side of a run.
#include "device_plugins.h"

#include <exception>

#include "framework/privacy/system_locale_provider.h"
#include "platform/android/java_runtime.h"
#include "platform/engine/debug.h"

namespace app {

// The order matters: the runtime is emptied before the plugins go in, and the host's locale is set
// before SystemLocaleProvider reads the culture at the end.
DevicePlugins::DevicePlugins() {
  android::JavaRuntime& runtime = android::JavaRuntime::Instance();
  runtime.Reset();
  runtime.SetDefaultLocale(android::JavaRuntime::HostLocale());
  plugins_ = android::plugins::InstallNativePlugins(runtime);
  plugins_.privacyPopup->SetAutoClose(1.0);
  // The player watches a cross-promotion advert to its end and closes it; a rewarded one has
  // earned its reward by then. Banners stay until the game hides them.
  using android::plugins::WebView;
  plugins_.crossPromotion->SetShowScript(WebView::Interstitial, {{"shown", "true"}, {"hidden", ""}});
  plugins_.crossPromotion->SetShowScript(WebView::Rewarded, {{"shown", "true"}, {"hidden", "true"}});
  attribution_ = vendor::AttributionSdk::Install();
  social_ = vendor::SocialSdk::Install();
  mediation_ = vendor::MediationSdk::Install();
  try {
    Pellago::Privacy::SystemLocaleProvider::Initialize();
  } catch (const std::exception& error) {
    // The culture stays invariant: the default addresses apply.
    engine::Debug::LogWarning(std::string("The device locale could not be read: ") + error.what());
  }
}

// Waits for each SDK's pending answers before resetting it, so that no answer is still on its way
// to something already torn down. The plugins are dropped before the Java runtime they were
// installed in is cleared. `attribution_` and `social_` hold their objects until the members are
// destroyed, after this body.
DevicePlugins::~DevicePlugins() {
  attribution_->WaitForAnswers();
  social_->WaitForAnswers();
  vendor::AttributionSdk::Reset();
  vendor::SocialSdk::Reset();
  mediation_->WaitForCallbacks();
  mediation_.reset();
  vendor::MediationSdk::Reset();
  plugins_.WaitForAnswers();
  plugins_ = {};
  android::JavaRuntime::Instance().Reset();
}

bool DevicePlugins::SetConversion(const std::string& kind, std::string& error) {
  static const std::pair<const char*, vendor::ConversionKind> kKinds[] = {
      {"organic", vendor::ConversionKind::Organic},
      {"non-organic", vendor::ConversionKind::NonOrganic},
      {"failure", vendor::ConversionKind::Failure},
      {"never", vendor::ConversionKind::Never},
  };
  // The match is exact, case included, so "Organic" is refused. An unknown kind leaves the earlier
  // answer in place.
  for (const auto& [name, value] : kKinds)
    if (kind == name) {
      attribution_->SetConversion({.kind = value});
      return true;
    }
  error = "'" + kind + "' is not organic, non-organic, failure or never";
  return false;
}

void DevicePlugins::SetMediation(const Mediation& settings) {
  mediation_->SetSeed(static_cast<std::uint64_t>(settings.seed));
  // The settings are whole percents and the SDK takes a rate: 85 becomes 0.85. The cast comes
  // first because integer division would give 0 for anything below 100.
  mediation_->SetFillRate(static_cast<double>(settings.fillPercent) / 100.0);
  const double latency = static_cast<double>(settings.latencyMs) / 1000.0;
  // Loads take from half the chosen latency up to all of it: 500 ms gives 0.25 to 0.5 s.
  mediation_->SetLoadLatency(latency / 2, latency);
  // Both formats get the same behaviour, reward fields included. Banners are not in the list and
  // keep the SDK's own.
  for (vendor::MediationAdFormat format : {vendor::MediationAdFormat::Interstitial, vendor::MediationAdFormat::Rewarded}) {
    vendor::ShowBehaviour behaviour;
    behaviour.watchSeconds = 5.0;
    behaviour.rewardRate = static_cast<double>(settings.rewardPercent) / 100.0;
    behaviour.rewardAfterHidden = settings.rewardAfterHidden;
    behaviour.displayFailRate = static_cast<double>(settings.displayFailPercent) / 100.0;
    mediation_->SetShowBehaviour(format, behaviour);
  }
}

void DevicePlugins::SetAdvertisingId(const std::string& id) {
  // Both plugins get the same identifier, so the answer does not depend on which one is asked.
  plugins_.advertisingId->SetAnswer({.id = id});
  plugins_.nativeAdvertisements->SetAnswer({.id = id});
}

void DevicePlugins::WaitForAnswers() {
  plugins_.WaitForAnswers();
  mediation_->WaitForCallbacks();
}

bool DevicePlugins::LoadRemoteConfig(const std::string& file, std::string& error) {
  // The loader returns a reason on failure and nothing on success, so a filled optional is the
  // error case.
  if (std::optional<std::string> failure = plugins_.remoteConfig->LoadValuesFromFile(file)) {
    error = *failure;
    return false;
  }
  return true;
}

}  // namespace app
