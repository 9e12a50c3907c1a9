// The attribution provider.
#include "sdk/apps_flyer_provider.h"

#include <exception>
#include <utility>
#include <vector>

#include "framework/adapters/firebase_services.h"
#include "framework/core/services/core.h"
#include "framework/logging/log.h"
#include "platform/engine/debug.h"
#include "platform/engine/player_prefs.h"
#include "platform/vendor/mediation_sdk.h"
#include "sdk/velkor.h"
#include "sdk/velkor_core_modules.h"

namespace {

// The SDK field of the additional data: the SDK's version and a space, then the mediation
// provider's tag ("1.42.0 AL").
constexpr std::string_view kSdkFieldPrefix = "1.42.0 ";
// Compares without the trailing space: the prefix has 7 characters, and the first 6, "1.42.0",
// must equal the version. Changing only one of the two stops the build.
static_assert(kSdkFieldPrefix.substr(0, kSdkFieldPrefix.size() - 1) == std::string_view(VelkorVersion::Version),
              "the SDK field starts with the SDK's version");

std::shared_ptr<Pellago::Firebase::IFirebaseService> AnalyticsService() {
  return Pellago::Core::GetService<Pellago::Firebase::IFirebaseService>();
}

// The value of `key` when present and not null.
const vendor::CallbackValue* Present(const ConversionDataMap& data, const std::string& key) {
  // The returned pointer refers into the map, so it is valid only while that entry exists. A
  // missing key and a null value both come back as nullptr.
  auto it = data.find(key);
  if (it == data.end() || vendor::IsNull(it->second)) return nullptr;
  return &it->second;
}

}  // namespace

// Handlers are found by these text names, so renaming a method must leave its string alone.
// Registering in the constructor has them in place before Initialize passes the object's name to
// the attribution SDK.
AppsFlyerProvider::AppsFlyerProvider() {
  RegisterMessageHandler("onConversionDataSuccess", &AppsFlyerProvider::onConversionDataSuccess);
  RegisterMessageHandler("onConversionDataFail", &AppsFlyerProvider::onConversionDataFail);
  RegisterMessageHandler("onAppOpenAttribution", &AppsFlyerProvider::onAppOpenAttribution);
  RegisterMessageHandler("onAppOpenAttributionFailure", &AppsFlyerProvider::onAppOpenAttributionFailure);
  RegisterMessageHandler("didFinishValidateReceipt", &AppsFlyerProvider::didFinishValidateReceipt);
  RegisterMessageHandler("didFinishValidateReceiptWithError", &AppsFlyerProvider::didFinishValidateReceiptWithError);
  RegisterMessageHandler("onInviteLinkGenerated", &AppsFlyerProvider::onInviteLinkGenerated);
  RegisterMessageHandler("onInviteLinkGeneratedFailure", &AppsFlyerProvider::onInviteLinkGeneratedFailure);
  RegisterMessageHandler("onOpenStoreLinkGenerated", &AppsFlyerProvider::onOpenStoreLinkGenerated);
}

AppsFlyerProvider::~AppsFlyerProvider() { Unsubscribe(); }

void AppsFlyerProvider::OnDestroy() { Unsubscribe(); }

void AppsFlyerProvider::Unsubscribe() {
  // An id of 0 means not subscribed. The exchange clears the token as it is handed over, so
  // OnDestroy followed by the destructor unsubscribes once.
  if (coreInitialized_.id != 0) Pellago::Core::InitializationSucceeded.Unsubscribe(std::exchange(coreInitialized_, {}));
}

// The order matters: the SDK is initialised, then given the customer id, then started, so the id
// is already set at the start. The additional data follows at once if the core is ready, and again
// on its success event.
void AppsFlyerProvider::Initialize(const std::string& appId, const std::string& devKey) {
  engine::Debug::Log("START APPS FLYER INITIALIZE ");
  vendor::AttributionSdk::InitSdk(devKey, appId, gameObject()->name());
  if (auto analytics = AnalyticsService()) {
    const std::string instanceId = analytics->AppInstanceId();
    // An empty instance id is not passed on, which leaves the SDK's customer id as it was.
    if (!instanceId.empty()) vendor::AttributionSdk::SetCustomerUserId(instanceId);
  }
  vendor::AttributionSdk::StartSdk();
  vendor::AdRevenueModule::Start();
  StartCoroutine(GetConversionTimeout());
  if (Pellago::Core::IsInitialized()) SendAdditionalData();
  // A repeated Initialize keeps the existing subscription; a second one would send the additional
  // data twice for each event, and the first token would be lost.
  if (coreInitialized_.id == 0)
    coreInitialized_ = Pellago::Core::InitializationSucceeded.Subscribe([self = engine::Ref<AppsFlyerProvider>(this)] {
      // The event can outlast this object, so the handler goes through the reference and does
      // nothing once Get() yields null.
      if (AppsFlyerProvider* provider = self.Get()) provider->OnCoreInitializationSucceeded();
    });
  engine::Debug::Log("END APPS FLYER INITIALIZE ");
}

engine::Routine AppsFlyerProvider::GetConversionTimeout() {
  co_await engine::WaitSecondsRealtime{ConversionTimeoutSeconds};
  // Takes the failure path when no answer has come in time, so "ad_network" becomes "unknown" and
  // listeners are still told. The message handlers do not test the flag: a success that arrives
  // later is processed too and notifies again.
  if (!hasConversionData) onConversionDataFail("timeout");
}

void AppsFlyerProvider::OnCoreInitializationSucceeded() { SendAdditionalData(); }

void AppsFlyerProvider::onConversionDataSuccess(const std::string& text) {
  try {
    // Stored before it is read, so the pointers from Present refer into the member and not into a
    // temporary. If parsing throws, the assignment does not take place and the earlier data stays.
    conversionData = vendor::AttributionSdk::ParseCallbackData(text);
    const ConversionDataMap& data = *conversionData;
    if (const vendor::CallbackValue* status = Present(data, "af_status")) {
      const vendor::CallbackValue* source = Present(data, "media_source");
      // "Non-organic" with a media source "x" gives "x"; another status, or a missing source,
      // gives "organic". Without af_status, neither the property nor the preference is written.
      const std::string adSource = vendor::CallbackValueText(*status) == "Non-organic" && source != nullptr
                                       ? vendor::CallbackValueText(*source)
                                       : std::string("organic");
      if (auto analytics = AnalyticsService()) analytics->SetUserPropertyString("ad_network", adSource);
      // Written even when there is no analytics service.
      engine::PlayerPrefs::SetString("Velkor_ad_source", adSource);
    }
    // Independent of af_status: a campaign is reported even when the status is absent.
    if (const vendor::CallbackValue* campaign = Present(data, "campaign"))
      if (auto analytics = AnalyticsService()) analytics->SetUserPropertyString("campaign", vendor::CallbackValueText(*campaign));
  } catch (const std::exception& error) {
    engine::Debug::LogWarning(std::string("AppsFlyerProvider :: onConversionDataSuccess :: ") + error.what());
  }
  // Reached after a parsing error as well, so unreadable data still counts as an answer: listeners
  // are notified and the pending timeout does nothing.
  hasConversionData = true;
  OnReceivedConversionData();
}

// Serves both the SDK's message and the timeout. It leaves conversionData and the
// "Velkor_ad_source" preference untouched, so values from an earlier success survive.
void AppsFlyerProvider::onConversionDataFail(const std::string& /*error*/) {
  if (auto analytics = AnalyticsService()) analytics->SetUserPropertyString("ad_network", "unknown");
  // Set before the notification, so a listener that checks the flag already sees true.
  hasConversionData = true;
  OnReceivedConversionData();
}

void AppsFlyerProvider::OnReceivedConversionData() { ReceivedConversionData(); }

// Catches standard exceptions itself: one escaping from here would make Initialize skip its
// subscription to the core's event.
void AppsFlyerProvider::SendAdditionalData() {
  try {
    auto v = [](std::string_view name) { return VelkorCoreModules::ModuleVersion(name); };
    // Built anew on each call, so the provider tag and the module versions are those at the time
    // of sending.
    const std::vector<std::pair<std::string, std::string>> data = {
        {"velkor", std::string(kSdkFieldPrefix) + Velkor::providerTag},
        {"iap", v("inapp_purchases") + "," + v("inapp_purchases") + "," + v("inapp_purchases_android_gp")},
        {"cp", v("decoreator_cross_promotion") + "," + v("cross_promo_tavik")},
        {"ads", v("advertisements")},
        {"med", vendor::MediationSdk::Version()},
    };
    vendor::AttributionSdk::SetAdditionalData(data);
  } catch (const std::exception& error) {
    Pellago::Log::Error("AppsFlyerProvider :: SendAdditionalData Problem with ");
    // C++ exceptions carry no stack trace; the exception's kind stands in for it.
    Pellago::Log::ErrorFormat("Error while sending AppsFlyer Additional Metadata.\n{0}\n{1}", error.what(),
                              engine::Debug::DescribeException(error));
  }
}

void AppsFlyerProvider::AttributeAndOpenStore(const std::string& appId, const std::string& campaign,
                                              const std::map<std::string, std::string>& parameters) {
  vendor::AttributionSdk::AttributeAndOpenStore(appId, campaign, parameters);
}

void AppsFlyerProvider::SetUninstallToken(const std::string& token) { vendor::AttributionSdk::UpdateUninstallToken(token); }

void AppsFlyerProvider::onAppOpenAttribution(const std::string& attributionData) {
  engine::Debug::Log("onAppOpenAttribution: " + attributionData);
  // Deep links are not routed anywhere; the data is only read.
  try {
    // The parsed result is dropped. Text that cannot be parsed ends as a warning instead of an
    // exception leaving the message handler.
    vendor::AttributionSdk::ParseCallbackData(attributionData);
  } catch (const std::exception& error) {
    engine::Debug::LogWarning(std::string("AppsFlyerProvider :: onAppOpenAttribution :: ") + error.what());
  }
}

void AppsFlyerProvider::onAppOpenAttributionFailure(const std::string& error) {
  engine::Debug::Log("onAppOpenAttributionFailure: " + error);
}

// The result text goes only to the log; PurchaseValidateSuccess is raised without it, so listeners
// learn the outcome but not the details.
void AppsFlyerProvider::didFinishValidateReceipt(const std::string& result) {
  engine::Debug::Log("didFinishValidateReceipt: " + result);
  PurchaseValidateSuccess();
}

// Counterpart of the success handler: the error is logged, and PurchaseValidateFail carries no
// reason.
void AppsFlyerProvider::didFinishValidateReceiptWithError(const std::string& error) {
  engine::Debug::Log("didFinishValidateReceiptWithError: " + error);
  PurchaseValidateFail();
}

void AppsFlyerProvider::onInviteLinkGenerated(const std::string& link) {
  engine::Debug::Log("onInviteLinkGenerated: " + link);
}

void AppsFlyerProvider::onInviteLinkGeneratedFailure(const std::string& error) {
  engine::Debug::Log("onInviteLinkGeneratedFailure: " + error);
}

// Only logs the link; this handler does not open it.
void AppsFlyerProvider::onOpenStoreLinkGenerated(const std::string& link) {
  engine::Debug::Log("onOpenStoreLinkGenerated: " + link);
}
