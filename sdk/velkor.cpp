// The SDK facade: start-up, configuration and parameters, the provider gate.
//
// [SECTION] Parameters and the local configuration
// [SECTION] Start-up
// [SECTION] The framework and its services
// [SECTION] The provider gate
// [SECTION] Mediation start
// [SECTION] Lifecycle
#include "sdk/velkor.h"

#include <cstdint>
#include <ctime>
#include <exception>
#include <stdexcept>
#include <utility>

#include "base/text.h"
#include "framework/adapters/firebase_services.h"
#include "framework/core/culture_info.h"
#include "framework/core/services/core.h"
#include "framework/core/thread_utility.h"
#include "framework/logging/log.h"
#include "framework/privacy/consent_service.h"
#include "platform/engine/application.h"
#include "platform/engine/debug.h"
#include "platform/engine/game_object.h"
#include "platform/engine/player_prefs.h"
#include "platform/engine/transform.h"
#include "platform/vendor/social_sdk.h"
#include "sdk/analytics_tracker.h"
#include "sdk/device_region_mechanism.h"
#include "sdk/mediation/app_lovin_provider.h"
#include "sdk/mediation/banner_mechanism.h"
#include "sdk/mediation/conversion_value_reporter.h"
#include "sdk/mediation/i_ads_facade.h"
#include "sdk/mediation/interstitial_mechanism.h"
#include "sdk/mediation/rewarded_mechanism.h"
#include "sdk/tester_gui.h"
#include "sdk/velkor_core_modules.h"
#include "sdk/whitelist_mechanism.h"

namespace {

using Pellago::Core;
using Pellago::Firebase::IFirebaseCrashlyticsService;
using Pellago::Firebase::IFirebaseRemoteConfigService;
using Pellago::Privacy::ConsentStatus;
using Pellago::Privacy::ConsentType;
using Pellago::Privacy::IConsentService;
using Pellago::Utility::ThreadUtility;

// Builds the one facade object with its ad mechanisms and decides when attribution, the social SDK
// and mediation may start. StartVelkor reads the local configuration, creates the children and
// subscribes to the framework. From then on each consent answer, framework start or finished
// social SDK start runs CheckAndInitProviders again, which starts whatever has become possible.
// Mediation takes the longest way: from that gate through the waits recorded in hold_ to InitAds,
// which creates the provider and hands it to the mechanisms. Consent and remote-configuration
// callbacks reach the facade through WithFacadeOnMainThread, which drops them once it is
// destroyed.
constexpr const char* kRequiredKeys[] = {"AppsFlyer_appId", "AppsFlyer_devKey", "Facebook_appId"};

// Both services are looked up on each use and not kept, because the framework can go down and come
// back with new ones. The result can be null, and callers have to check it.
std::shared_ptr<IConsentService> Consent() { return Core::GetService<IConsentService>(); }
std::shared_ptr<IFirebaseRemoteConfigService> RemoteConfig() { return Core::GetService<IFirebaseRemoteConfigService>(); }

// Without a consent service the status reads as Unknown, so the gate treats that case like a
// question nobody has answered yet.
ConsentStatus StatusOf(ConsentType type) {
  std::shared_ptr<IConsentService> consent = Consent();
  return consent ? consent->GetConsentStatus(type) : ConsentStatus::Unknown;
}

std::string Upper(std::string_view text) { return Pellago::Utility::CultureInfo::InvariantCulture().ToUpper(text); }

// Three bytes become four digits, and missing bytes at the end become padding. The single byte
// 0x4D gives the chunk 0x4D0000, whose first two groups are 19 and 16, hence "TQ==".
std::string Base64(const plist::Value::Data& data) {
  static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (std::size_t i = 0; i < data.size(); i += 3) {
    std::uint32_t chunk = std::uint32_t{data[i]} << 16;
    if (i + 1 < data.size()) chunk |= std::uint32_t{data[i + 1]} << 8;
    if (i + 2 < data.size()) chunk |= data[i + 2];
    out += kDigits[(chunk >> 18) & 63];
    out += kDigits[(chunk >> 12) & 63];
    out += i + 1 < data.size() ? kDigits[(chunk >> 6) & 63] : '=';
    out += i + 2 < data.size() ? kDigits[chunk & 63] : '=';
  }
  return out;
}

// A property-list date (seconds since 2001-01-01 UTC) as "yyyy-MM-ddTHH:mm:ssZ".
std::string IsoDate(const plist::Date& date) {
  constexpr std::int64_t kUnixOf2001 = 978307200;
  const std::time_t seconds = static_cast<std::time_t>(date.seconds + kUnixOf2001);
  std::tm parts{};
  // The conversion fails when the year does not fit into std::tm; the value then reads as empty
  // text. As an example of the normal case, 0 seconds gives "2001-01-01T00:00:00Z".
  if (gmtime_r(&seconds, &parts) == nullptr) return {};
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
  return text;
}

// Values with a single textual form are converted. The remaining types, such as dictionaries, give
// empty text, so their key still counts as present in LocalValue.
std::string TextForm(const plist::Value& value) {
  switch (value.type()) {
    case plist::Value::Type::String: return value.AsString();
    case plist::Value::Type::Integer: return base::ToText(value.AsInteger());
    case plist::Value::Type::Real: return base::ToText(value.AsReal());
    case plist::Value::Type::Boolean: return base::ToText(value.AsBoolean());
    case plist::Value::Type::Date: return IsoDate(value.AsDate());
    case plist::Value::Type::Data: return Base64(value.AsData());
    case plist::Value::Type::Uid: return base::ToText(value.AsUid().value);
    default: return {};
  }
}

// What the mechanisms and the provider below the facade see of it.
class VelkorAdsFacade final : public IAdsFacade {
 public:
  // The object has no state of its own and forwards to Velkor's static members, so mechanisms can
  // hold it without holding the facade.
  std::string GetParameter(const std::string& key) override { return Velkor::GetParameter(key); }
  std::string GetLocalParameter(const std::string& key) override { return Velkor::GetLocalParameter(key); }
  bool InitializationComplete() override { return Velkor::InitializationComplete(); }
  // The ad API's calls, with its rules (no-ads, the consent warning) in front of the
  // mechanism's own.
  void ShowBanner() override { Velkor::ShowBanner(); }
  void HideBanner() override { Velkor::HideBanner(); }
  // These are references to Velkor's static events, so a subscription made through them does not
  // depend on the facade object's lifetime.
  base::Event<>& InterstitialCloseEvent() override { return Velkor::InterstitialCloseEvent; }
  base::Event<>& InterstitialFailEvent() override { return Velkor::InterstitialFailEvent; }
  base::Event<>& VideoCancelEvent() override { return Velkor::VideoCancelEvent; }
  base::Event<>& VideoFailEvent() override { return Velkor::VideoFailEvent; }
  base::Event<>& VideoSuccessEvent() override { return Velkor::VideoSuccessEvent; }
};

}  // namespace

//--------------------------------------------------------------------------------------------
// [SECTION] Parameters and the local configuration
//--------------------------------------------------------------------------------------------

void Velkor::WithFacadeOnMainThread(std::function<void(Velkor&)> work) {
  // Both conditions are tested when the work runs and not when it is handed over, since the facade
  // may be destroyed in between. It reads `instance` directly because Instance() could create a
  // facade just to serve a late callback.
  ThreadUtility::ExecuteOnMainThread([work = std::move(work)] {
    if (wasDestroyed) return;
    if (Velkor* facade = instance.Get()) work(*facade);
  });
}

// An absent key gives nullopt, while a key whose value has no text form gives an empty string.
// LoadConfiguration and the deep-link wait rely on that difference.
std::optional<std::string> Velkor::LocalValue(const std::string& key) const {
  for (const auto& [name, value] : configuration)
    if (name == key) return TextForm(value);
  return std::nullopt;
}

std::string Velkor::RequiredLocalValue(const std::string& key) const { return LocalValue(key).value_or(""); }

// The comparison is exact: "true", an empty value and a missing key all count as off.
bool Velkor::LocalFlag(const std::string& key) const { return LocalValue(key) == "TRUE"; }

std::string Velkor::GetLocalParameter(const std::string& key) {
  // The first call may create the facade. The result is null once the facade was destroyed or
  // while the application is not playing, and the parameter then reads as empty.
  Velkor* facade = Instance();
  if (facade == nullptr) return {};
  return facade->LocalValue(key).value_or("");
}

std::string Velkor::GetRemoteParameter(const std::string& key) {
  // Unlike the local lookup, this one does not create a facade. It gives empty text until a remote
  // configuration has loaded, which callers cannot tell from a missing key.
  if (wasDestroyed) return {};
  std::shared_ptr<IFirebaseRemoteConfigService> remote = RemoteConfig();
  if (!remote || !remote->IsRemoteConfigLoaded()) return {};
  const std::map<std::string, std::string> values = remote->RemoteConfig();
  auto it = values.find(key);
  return it == values.end() ? std::string() : it->second;
}

std::string Velkor::GetParameter(const std::string& key) {
  // The remote value wins only if it has text. With a remote "" and a local "5" the result is "5",
  // so a remote configuration can replace a local value but cannot blank it.
  std::string remote = GetRemoteParameter(key);
  return remote.empty() ? GetLocalParameter(key) : remote;
}

std::string Velkor::GetAppId() { return GetLocalParameter("appId"); }

void Velkor::LoadConfiguration() {
  // Clearing first means that a failed load leaves an empty configuration and no remains of an
  // earlier one.
  configuration.clear();
  try {
    plist::Value root = plist::LoadResource(ConfigurationResource);
    if (!root.IsDictionary()) {
      Pellago::Log::ErrorFormat("Velkor :: LoadConfiguration :: the root of '{0}' is not a dictionary; there is no local configuration.",
                                ConfigurationResource);
      return;
    }
    configuration = root.AsDictionary();
  } catch (const plist::PropertyListError& error) {
    Pellago::Log::ErrorFormat("Velkor :: LoadConfiguration :: '{0}' cannot be read, there is no local configuration: {1}",
                              ConfigurationResource, error.what());
    return;
  }
  // A missing key is only logged and start-up goes on; RequiredLocalValue later passes empty text
  // for it. When the resource itself could not be read, the returns above skip this loop, so that
  // failure logs a single error.
  for (const char* key : kRequiredKeys)
    if (!LocalValue(key)) Pellago::Log::ErrorFormat("Velkor :: LoadConfiguration :: the required key '{0}' is missing.", key);
}

base::Task<> Velkor::ShowConsent() {
  std::shared_ptr<IConsentService> consent = Consent();
  // This is a coroutine, so the exception reaches the caller through the task when it is awaited.
  if (!consent) throw std::runtime_error("Velkor :: ShowConsent :: there is no consent service.");
  co_await consent->AskForConsentAsync(ConsentType::PrivacyPolicy | ConsentType::Analytics);
}

//--------------------------------------------------------------------------------------------
// [SECTION] Start-up
//--------------------------------------------------------------------------------------------

Velkor* Velkor::Instance() {
  // Once destroyed, the facade is not created again in this run, so calls made during shutdown get
  // null. StartVelkor may also decline to create one, so callers must check the result even on the
  // first use.
  if (wasDestroyed) return nullptr;
  if (!instance) StartVelkor();
  return instance.Get();
}

template <class T>
T* Velkor::CreateChild(const char* name) {
  // As a child of the facade's object, the component survives scene changes with it and goes away
  // with it. The name matters for the banner: the gate looks for that object by name.
  engine::GameObject* child = engine::GameObject::Create(name, transform());
  return child->AddComponent<T>();
}

void Velkor::StartVelkor() {
  // Outside play mode, after destruction and when a facade exists this does nothing, so calling it
  // again is allowed.
  if (wasDestroyed || !engine::Application::isPlaying() || instance) return;
  engine::GameObject* object = engine::GameObject::Create("Velkor");
  Velkor* facade = object->AddComponent<Velkor>();
  // This has to be set before the steps below. Mechanisms read parameters while they are being
  // created, and that goes through Instance(), which would otherwise start a second facade from
  // inside this one.
  instance = facade;
  engine::Object::DontDestroyOnLoad(object);
  // Before any mechanism exists: they read the facade through it from their creation on.
  IAdsFacade::Install(std::make_shared<VelkorAdsFacade>());

  // The configuration comes before everything that reads it: the flag in the next line, the
  // mechanisms and the gate.
  facade->LoadConfiguration();
  ConversionValueReporter::Create(Upper(facade->LocalValue("Velkor_MidCore").value_or("")) == "TRUE");
  facade->interstitialMechanism = facade->CreateChild<InterstitialMechanism>("InterstitialMechanism");
  facade->interstitialMechanism->Initialize();
  facade->rewardedMechanism = facade->CreateChild<RewardedMechanism>("RewardedMechanism");
  facade->rewardedMechanism->Initialize();
  // The default of 1 makes a missing entry mean the first session. The 0 is written at once, so
  // later runs no longer count as first, even if this one ends early.
  if (engine::PlayerPrefs::GetInt("Velkor_FIRST_SESSION", 1) == 1) {
    facade->isFirstSession = true;
    engine::PlayerPrefs::SetInt("Velkor_FIRST_SESSION", 0);
  }
  if (engine::PlayerPrefs::GetInt("Velkor_NO_ADS", 0) == 1) facade->noAds = true;
  facade->SubscribeConsent();
  facade->InitWhitelist();
  facade->InitDeviceRegion();
  facade->analyticsTracker = facade->CreateChild<AnalyticsTracker>("AnalyticsTracker");
  // The gate runs once right away, for consent that was already answered before the facade
  // existed.
  facade->CheckAndInitProviders();
  // If the framework is already up, its start event has passed, so the handler is called directly.
  // The subscriptions below cover later starts and stops.
  if (Core::IsInitialized()) facade->OnCoreInitialization();
  const engine::Ref<Velkor> self(facade);
  const base::Subscription initialized = Core::InitializationSucceeded.Subscribe([self] {
    if (Velkor* v = self.Get()) v->OnCoreInitialization();
  });
  const base::Subscription deinitializing = Core::WillDeinitialize.Subscribe([self] {
    if (Velkor* v = self.Get()) v->OnCoreDeinitialization();
  });
  // Core's events are static and outlive the facade, so each subscription is kept with the action
  // that ends it; UnsubscribeAll runs them.
  facade->subscriptions_.push_back({[initialized] { Core::InitializationSucceeded.Unsubscribe(initialized); }});
  facade->subscriptions_.push_back({[deinitializing] { Core::WillDeinitialize.Unsubscribe(deinitializing); }});
  facade->InitTesterGUI();
}

void Velkor::InitWhitelist() {
  whitelistMechanism = CreateChild<WhitelistMechanism>("WhitelistMechanism");
  WhitelistMechanism::instance = whitelistMechanism;
}

void Velkor::InitDeviceRegion() { deviceRegionMechanism = CreateChild<DeviceRegionMechanism>("DeviceRegionMechanism"); }

void Velkor::InitTesterGUI() {
  std::shared_ptr<IFirebaseRemoteConfigService> remote = RemoteConfig();
  // StartVelkor is the only caller, so without a remote-configuration service at that moment no
  // overlay is prepared.
  if (!remote) return;
  // A weak reference keeps these entries from holding on to a service that the framework has
  // dropped; if it is gone there is nothing to unsubscribe.
  std::weak_ptr<IFirebaseRemoteConfigService> weak = remote;
  const base::Subscription succeeded = remote->RemoteConfigLoadingSucceeded.Subscribe(
      [](const std::map<std::string, std::string>&) { WithFacadeOnMainThread([](Velkor& v) { v.TesterGUIFetched(true); }); });
  const base::Subscription failed = remote->RemoteConfigLoadingFailed.Subscribe(
      [] { WithFacadeOnMainThread([](Velkor& v) { v.TesterGUIFetched(false); }); });
  testerGuiWait_.push_back({[weak, succeeded] {
    if (auto r = weak.lock()) r->RemoteConfigLoadingSucceeded.Unsubscribe(succeeded);
  }});
  testerGuiWait_.push_back({[weak, failed] {
    if (auto r = weak.lock()) r->RemoteConfigLoadingFailed.Unsubscribe(failed);
  }});
  // The fetch asked for when the framework came up may have been answered before this
  // subscription existed (a plugin answers as fast as it likes); that load counts too.
  if (remote->IsRemoteConfigLoaded()) TesterGUIFetched(true);
}

void Velkor::TesterGUIFetched(bool succeeded) {
  if (testerGuiWait_.empty()) return;  // a second answer already queued
  // The first answer, good or bad, ends the wait for both. The list is emptied before the
  // callbacks run, and the empty list is what turns a second answer away above.
  for (Subscribed& s : std::exchange(testerGuiWait_, {})) s.unsubscribe();
  // GetParameter falls back to the local configuration, so the switch may also come from there,
  // but only after a successful remote load.
  if (succeeded && GetParameter("TESTER_GUI_ON") == "TRUE") CreateChild<TesterGUI>("TesterGUI");
}

//--------------------------------------------------------------------------------------------
// [SECTION] The framework and its services
//--------------------------------------------------------------------------------------------

void Velkor::SubscribeConsent() {
  std::shared_ptr<IConsentService> consent = Consent();
  // Early in start-up the service may not exist yet; OnCoreInitialization calls this again once
  // the framework is up.
  if (!consent) return;
  // Raised on the thread the answer came on; the gate runs on the main thread.
  const base::Subscription id = consent->ConsentStatusChanged.Subscribe([](ConsentType, ConsentStatus) {
    WithFacadeOnMainThread([](Velkor& v) { v.CheckAndInitProviders(); });
  });
  std::weak_ptr<IConsentService> weak = consent;
  consentSubscriptions_.push_back({[weak, id] {
    if (auto c = weak.lock()) c->ConsentStatusChanged.Unsubscribe(id);
  }});
}

// Runs for every start of the framework, not only the first, so each step has to cope with being
// repeated.
void Velkor::OnCoreInitialization() {
  Pellago::Log::Info("Velkor :: OnCoreInitialization");
  if (std::shared_ptr<IFirebaseRemoteConfigService> remote = RemoteConfig()) {
    // Following comes before the fetch is requested below, so the answer to that fetch cannot
    // arrive unobserved.
    FollowRemoteConfigLoads(remote);
    // A service that is already initialised will not announce it again, so the fetch is requested
    // directly. Otherwise one subscription waits for it, and the test on remoteConfigInitialized_
    // keeps a second framework start from adding another.
    if (remote->IsRemoteConfigInitialized()) {
      Pellago::Log::Info("Velkor :: OnCoreInitialization :: IsRemoteConfigInitialized");
      OnFirebaseRemoteConfigInitializedSuccessfulEvent();
    } else if (!remoteConfigInitialized_) {
      std::weak_ptr<IFirebaseRemoteConfigService> weak = remote;
      const base::Subscription id = remote->FirebaseRemoteConfigInitializedSuccessful.Subscribe(
          [] { WithFacadeOnMainThread([](Velkor& v) { v.OnFirebaseRemoteConfigInitializedSuccessfulEvent(); }); });
      remoteConfigInitialized_ = Subscribed{[weak, id] {
        if (auto r = weak.lock()) r->FirebaseRemoteConfigInitializedSuccessful.Unsubscribe(id);
      }};
    }
  }
  if (std::shared_ptr<IFirebaseCrashlyticsService> crashReports = Core::GetService<IFirebaseCrashlyticsService>()) {
    crashReports->SetCustomKey("Velkor Version", VelkorVersion::Version);
    for (const auto& [name, version] : VelkorCoreModules::Modules()) crashReports->SetCustomKey(name, version);
  }
  // The services can be found now, so statuses that read as Unknown during StartVelkor may open
  // the gate here.
  CheckAndInitProviders();
  SubscribeConsent();
}

void Velkor::OnFirebaseRemoteConfigInitializedSuccessfulEvent() {
  // When this was reached through the event, the subscription has done its work. Taking it out of
  // the optional first leaves the field empty, so a later framework start can subscribe again.
  if (remoteConfigInitialized_) std::exchange(remoteConfigInitialized_, std::nullopt)->unsubscribe();
  Pellago::Log::Info("Velkor :: OnFirebaseRemoteConfigInitializedSuccessfulEvent");
  Pellago::Log::Info("Velkor :: FetchRemoteConfig");
  if (std::shared_ptr<IFirebaseRemoteConfigService> remote = RemoteConfig()) remote->FetchRemoteConfig();
}

// UnsubscribeAll uses this too; the list is emptied as it is taken, so a second run finds nothing.
// The subscriptions to Core's own events stay, because they have to report the next start.
void Velkor::OnCoreDeinitialization() {
  // Every subscription of the facade to the consent service goes: the service itself is
  // dropped with the framework, and a later start subscribes to its successor.
  for (Subscribed& s : std::exchange(consentSubscriptions_, {})) s.unsubscribe();
}

//--------------------------------------------------------------------------------------------
// [SECTION] The provider gate
//--------------------------------------------------------------------------------------------

bool Velkor::CheckIfIdfaReady() const {
  // Without the popup setting there is nothing to wait for. With it, a refusal opens the gate just
  // as a permission does; what counts is that there is an answer.
  if (!shouldWaitForAttPopup) return true;
  const ConsentStatus status = StatusOf(ConsentType::AdvertisingIdentifier);
  return status == ConsentStatus::Granted || status == ConsentStatus::Denied;
}

void Velkor::CheckAndInitProviders() {
  // The attribution SDK starts on any analytics answer, including a refusal, which InitAppsFlyer
  // passes on to it. The reference doubles as the guard against a second start on later runs of
  // the gate.
  if (!appsFlyer && StatusOf(ConsentType::Analytics) != ConsentStatus::Unknown && CheckIfIdfaReady()) InitAppsFlyer();

  // The check goes by object name, so any object called this keeps the facade from making its own.
  // The banner mechanism needs no consent to exist; it gets its provider later, in InitAds.
  if (engine::GameObject::Find("BannerMechanism") == nullptr) InitBannerMechanism();

  // Attribution must be running before mediation is scheduled. The step above may have started it
  // a moment ago, so one pass of the gate can do both.
  if (!adsInitialized && appsFlyer && CheckIfIdfaReady()) {
    std::shared_ptr<IFirebaseRemoteConfigService> remote = RemoteConfig();
    // The wait applies only if the local flag is on, no load has ended since the facade began to
    // follow them, and the service has no loaded values. A load that failed before the consent
    // answer has set remoteConfigFinished_, so the start goes ahead at once.
    if (LocalFlag("initialize_after_remote_config") && !remoteConfigFinished_ &&
        !(remote && remote->IsRemoteConfigLoaded())) {
      if (remote) FollowRemoteConfigLoads(remote);
      // The gate can run many times during the wait; this test makes sure that only the first pass
      // starts the timeout.
      if (hold_ != Hold::RemoteConfig) {
        hold_ = Hold::RemoteConfig;
        StartCoroutine(RemoteConfigWaitTimeout());
      }
    } else {
      StartCoroutine(WaitBeforeInitAdsProvider());
    }
  }

  if (!isFbInitStarted && !vendor::SocialSdk::IsInitialized()) {
    // The flag is set before the call because the completion callback runs this gate again, and
    // consent answers may do so before the SDK is ready. Without it each pass would start the SDK
    // anew.
    isFbInitStarted = true;
    vendor::SocialSdk::Init({.appId = RequiredLocalValue("Facebook_appId"),
                             .clientToken = std::nullopt,
                             .cookie = true,
                             .logging = true,
                             .status = true,
                             .xfbml = false,
                             .frictionlessRequests = true,
                             .authResponse = std::nullopt,
                             .locale = "en_US",
                             .onHideGame = nullptr,
                             .onInitComplete = [self = engine::Ref<Velkor>(this)] {
                               if (Velkor* v = self.Get()) v->OnFbInitComplete();
                             }});
  }

  // On the first pass the SDK is usually still starting, so this part is skipped; OnFbInitComplete
  // runs the gate again to reach it.
  if (vendor::SocialSdk::IsInitialized()) {
    // This is done once, and only after the privacy policy was accepted. Until then each pass
    // tests it again.
    if (!isFbCcpaSet && StatusOf(ConsentType::PrivacyPolicy) == ConsentStatus::Granted) {
      SetCCPA();
      isFbCcpaSet = true;
    }
    // Only a definite answer is passed on. For any other status neither call is made and the SDK
    // keeps its current setting. It is repeated on each pass, so a changed answer gets through.
    const ConsentStatus tracking = StatusOf(ConsentType::AdvertisingIdentifier);
    if (tracking == ConsentStatus::Granted) vendor::SocialSdk::SetAdvertiserTrackingEnabled(true);
    if (tracking == ConsentStatus::Denied) vendor::SocialSdk::SetAdvertiserTrackingEnabled(false);
  }

  if (AnalyticsTracker* tracker = analyticsTracker.Get()) tracker->TrackNoTablet();
}

void Velkor::SetCCPA() { vendor::SocialSdk::SetDataProcessingOptions({}); }

void Velkor::OnFbInitComplete() {
  // The public event comes first, then the gate, which can now apply the privacy settings that
  // need a running SDK.
  FbInitComplete();
  CheckAndInitProviders();
}

void Velkor::InitAppsFlyer() {
  AppsFlyerProvider* provider = CreateChild<AppsFlyerProvider>("AppsFlyerProvider");
  // The reference is set before the provider starts, so a gate run triggered meanwhile sees
  // attribution as started and creates no second one.
  appsFlyer = provider;
  // The subscription and the consent both come before Initialize, so conversion data that arrives
  // early is not missed and the SDK starts with the user's answer already set.
  provider->ReceivedConversionData.Subscribe([self = engine::Ref<Velkor>(this)] {
    if (Velkor* v = self.Get()) v->OnReceivedConversionData();
  });
  provider->SetConsent(StatusOf(ConsentType::Analytics) == ConsentStatus::Granted);
  provider->Initialize(RequiredLocalValue("AppsFlyer_appId"), RequiredLocalValue("AppsFlyer_devKey"));
}

void Velkor::OnReceivedConversionData() {
  // The provider's event carries no data, so the data is read from the provider; nothing is raised
  // if the provider is gone or holds none.
  AppsFlyerProvider* provider = appsFlyer.Get();
  if (provider != nullptr && provider->ConversionData()) ReceivedConversionData(*provider->ConversionData());
}

void Velkor::InitBannerMechanism() {
  BannerMechanism* banner = CreateChild<BannerMechanism>("BannerMechanism");
  banner->BannerShown.Subscribe([] { BannerDisplayEvent(); });
}

//--------------------------------------------------------------------------------------------
// [SECTION] Mediation start
//--------------------------------------------------------------------------------------------

// The facade follows every load of the remote configuration from its framework start on,
// not only from the moment the gate begins to wait: a load that succeeded with no values or
// failed before the consent was answered would otherwise leave the start waiting for an
// answer that already came.
void Velkor::FollowRemoteConfigLoads(const std::shared_ptr<IFirebaseRemoteConfigService>& remote) {
  // OnCoreInitialization and the gate both call this, so the same service must not be subscribed
  // twice. A dropped service locks to null and differs from the new one, so after a framework
  // restart the facade moves over to the successor.
  if (followedRemoteConfig_.lock() == remote) return;
  StopFollowingRemoteConfig();
  followedRemoteConfig_ = remote;
  std::weak_ptr<IFirebaseRemoteConfigService> weak = remote;
  // The answer may come on a plugin thread; the wait ends on the main thread.
  const base::Subscription succeeded = remote->RemoteConfigLoadingSucceeded.Subscribe(
      [](const std::map<std::string, std::string>&) {
        WithFacadeOnMainThread([](Velkor& v) { v.WaitForFetchSuccessfulConfig(); });
      });
  const base::Subscription failed =
      remote->RemoteConfigLoadingFailed.Subscribe([] { WithFacadeOnMainThread([](Velkor& v) { v.WaitForFetchFailConfig(); }); });
  remoteConfigWait_.push_back({[weak, succeeded] {
    if (auto r = weak.lock()) r->RemoteConfigLoadingSucceeded.Unsubscribe(succeeded);
  }});
  remoteConfigWait_.push_back({[weak, failed] {
    if (auto r = weak.lock()) r->RemoteConfigLoadingFailed.Unsubscribe(failed);
  }});
}

// The followed service is forgotten along with the subscriptions; otherwise
// FollowRemoteConfigLoads would take it as still followed and return without subscribing.
void Velkor::StopFollowingRemoteConfig() {
  for (Subscribed& s : std::exchange(remoteConfigWait_, {})) s.unsubscribe();
  followedRemoteConfig_.reset();
}

void Velkor::WaitForFetchSuccessfulConfig() {
  // This is not reset afterwards, so once any load has ended, later passes of the gate do not wait
  // for the remote configuration again.
  remoteConfigFinished_ = true;
  ReleaseRemoteConfigWait();
}

void Velkor::WaitForFetchFailConfig() {
  // A failed load ends the wait just like a good one; parameters then come from the local
  // configuration.
  remoteConfigFinished_ = true;
  ReleaseRemoteConfigWait();
}

void Velkor::ReleaseRemoteConfigWait() {
  // Nothing happens unless the gate is really held here. If a load ends before the gate was
  // reached, remoteConfigFinished_ alone lets it through later. The test on adsInitialized keeps
  // an answer and the timeout from both starting mediation.
  if (hold_ == Hold::RemoteConfig && !adsInitialized) StartCoroutine(WaitBeforeInitAdsProvider());
}

engine::Routine Velkor::RemoteConfigWaitTimeout() {
  co_await engine::WaitSecondsRealtime{RemoteConfigWaitSeconds};
  // The load may have ended the wait in the meantime. This coroutine is not cancelled, so it has
  // to notice that itself and leave without the warning.
  if (hold_ != Hold::RemoteConfig || adsInitialized) co_return;
  Pellago::Log::WarningFormat("Velkor :: the remote configuration did not load within {0} s; the adverts start without it.",
                              RemoteConfigWaitSeconds);
  ReleaseRemoteConfigWait();
}

bool Velkor::ShouldWaitBeforeIS(float& waitTime) const {
  // The output is set even when the answer is false, so it holds a usable number in every case.
  waitTime = DefaultDeeplinkWaitSeconds;
  // The timed wait is for the first session only and has to be switched on locally.
  if (!isFirstSession || !LocalFlag("wait_for_deeplink")) return false;
  // The second spelling is read only when the first key is absent, not when its value cannot be
  // parsed. "2.5" gives 2.5 seconds; text that is not a number leaves the default in place.
  std::optional<std::string> text = LocalValue("deeplink_wait_time");
  if (!text) text = LocalValue("deepling_wait_time");
  // The configuration's numbers are read in the invariant format ("." as separator).
  if (text)
    if (std::optional<float> seconds = base::ParseFloat(*text)) waitTime = *seconds;
  return true;
}

engine::Routine Velkor::WaitBeforeInitAdsProvider() {
  // Set before the first wait, because the gate may run again while this routine is suspended and
  // must not schedule a second start.
  adsInitialized = true;
  hold_ = Hold::EndOfFrame;
  co_await engine::EndOfFrame{};
  float waitTime = 0.0f;
  if (ShouldWaitBeforeIS(waitTime)) {
    hold_ = Hold::DeeplinkWait;
    deeplinkWait_ = waitTime;
    co_await engine::WaitSecondsRealtime{waitTime};
  }
  // The provider is read only after the waits, since its object may have been destroyed while they
  // ran.
  AppsFlyerProvider* provider = appsFlyer.Get();
  // Unlike the timed wait, this one applies in every session as long as the flag is on and no
  // conversion data has arrived. The routine ends here and leaves it to the provider's event to
  // call InitAds.
  if (LocalFlag("wait_for_deeplink") && provider != nullptr && !provider->HasConversionData()) {
    hold_ = Hold::ConversionData;
    if (!conversionWait_) {
      const base::Subscription id = provider->ReceivedConversionData.Subscribe([self = engine::Ref<Velkor>(this)] {
        if (Velkor* v = self.Get()) v->InitAds();
      });
      // The entry keeps a reference to the provider it subscribed to, and that reference reads as
      // null once the provider is destroyed.
      conversionWait_ = Subscribed{[ref = appsFlyer, id] {
        if (AppsFlyerProvider* p = ref.Get()) p->ReceivedConversionData.Unsubscribe(id);
      }};
    }
    co_return;
  }
  InitAds();
}

void Velkor::InitAds() {
  // The wait is dropped first, so further conversion data does not lead back here.
  if (conversionWait_) std::exchange(conversionWait_, std::nullopt)->unsubscribe();
  hold_ = Hold::None;
  std::shared_ptr<IConsentService> consent = Consent();
  // Leaving before initializationComplete is set means the start does not count as done. Progress
  // then sees a scheduled start with no hold and reports the missing consent service.
  if (!consent) return;
  if (initializationComplete) return;
  // Set before the event, so a handler that asks InitializationComplete() already gets true. It
  // also keeps a second call from creating another provider.
  initializationComplete = true;
  InitializationStartEvent();
  const bool manualCaching = LocalFlag("manual_interstitial_caching");
  CreateProviderObject();
  IAdsProvider* provider = adsProvider.Get();
  // The order matters: the provider has to know the consent before it starts, and the handlers are
  // connected before Initialize so that none of its early events are lost. The mechanisms receive
  // it last, when it is already started.
  provider->SetConsent(consent->GetConsentStatus(ConsentType::PrivacyPolicy) == ConsentStatus::Granted);
  SetAdEvents();
  // The flag is passed negated: "TRUE" in the configuration gives false here, and a missing key
  // gives true.
  provider->Initialize(!manualCaching);
  // Any of the three mechanisms may be gone by now, so each is tested; the others still get the
  // provider.
  if (BannerMechanism* banner = BannerMechanism::Instance()) banner->SetAdsProvider(adsProvider);
  if (InterstitialMechanism* interstitials = interstitialMechanism.Get()) interstitials->SetAdsProvider(adsProvider);
  if (RewardedMechanism* rewarded = rewardedMechanism.Get()) rewarded->SetAdsProvider(adsProvider);
}

void Velkor::CreateProviderObject() { adsProvider = CreateChild<AppLovinProvider>(mediationProvider); }

IAdsProvider* Velkor::AdsProvider() const { return adsProvider.Get(); }
AnalyticsTracker* Velkor::Tracker() const { return analyticsTracker.Get(); }
InterstitialMechanism* Velkor::Interstitials() const { return interstitialMechanism.Get(); }
RewardedMechanism* Velkor::Rewarded() const { return rewardedMechanism.Get(); }

// Connects the mechanisms to the public events and to analytics. InitAds calls it once; a second
// call would raise and count everything twice, as nothing here is unsubscribed.
void Velkor::SetAdEvents() {
  // Turns a tracking function into an event handler. The handler looks up the facade and the
  // tracker each time an event arrives, so once either is gone the tracking is skipped while the
  // public event is still raised.
  auto tracked = [self = engine::Ref<Velkor>(this)](auto track) {
    return [self, track](const std::string& placement) {
      if (Velkor* v = self.Get())
        if (AnalyticsTracker* tracker = v->analyticsTracker.Get()) track(*tracker, placement);
    };
  };
  if (InterstitialMechanism* m = interstitialMechanism.Get()) {
    m->InterstitialCloseEvent.Subscribe([] { InterstitialCloseEvent(); });
    // The placement is used up here: analytics records it first, and the public event then goes
    // out without it.
    m->InterstitialDisplayEvent.Subscribe([tracked](const std::string& placement) {
      tracked([](AnalyticsTracker& t, const std::string& p) { t.TrackDisplay(AdType::interstitial, p); })(placement);
      InterstitialDisplayEvent();
    });
    m->InterstitialClickEvent.Subscribe([] { InterstitialClickEvent(); });
    m->InterstitialFailEvent.Subscribe([] { InterstitialFailEvent(); });
  }
  if (RewardedMechanism* m = rewardedMechanism.Get()) {
    // This handler ignores the placement, so the two events that have none pass an empty one. Fill
    // is recorded when a video is cached and again after one is cancelled.
    auto fill = tracked([](AnalyticsTracker& t, const std::string&) { t.TrackFill(AdType::rewarded); });
    m->VideoCachedSuccessfulEvent.Subscribe([fill] { fill({}); });
    m->VideoCanceledEvent.Subscribe([fill] {
      VideoCancelEvent();
      fill({});
    });
    m->VideoClickEvent.Subscribe([] { VideoClickEvent(); });
    m->VideoSuccessEvent.Subscribe([] { VideoSuccessEvent(); });
    m->VideoFailEvent.Subscribe([tracked](const std::string& placement) {
      tracked([](AnalyticsTracker& t, const std::string& p) { t.TrackAdFail(AdType::rewarded, p); })(placement);
      VideoFailEvent();
    });
    m->VideoDisplayEvent.Subscribe([tracked](const std::string& placement) {
      tracked([](AnalyticsTracker& t, const std::string& p) { t.TrackDisplay(AdType::rewarded, p); })(placement);
      VideoDisplayEvent();
    });
  }
  if (IAdsProvider* provider = adsProvider.Get()) {
    // The banner's display comes straight from the provider and without a placement, so an empty
    // one is recorded.
    provider->BannerShowEvent.Subscribe([tracked] {
      tracked([](AnalyticsTracker& t, const std::string& p) { t.TrackDisplay(AdType::banner, p); })({});
      BannerDisplayEvent();
    });
  }
}

Velkor::GateProgress Velkor::Progress() const {
  // Everything is read at the moment of the call and nothing is changed, so this can be polled at
  // any time.
  GateProgress progress;
  progress.consentAnswered = StatusOf(ConsentType::Analytics) != ConsentStatus::Unknown;
  progress.attributionStarted = static_cast<bool>(appsFlyer);
  progress.socialSdkRequested = isFbInitStarted;
  progress.socialSdkInitialized = vendor::SocialSdk::IsInitialized();
  progress.mediationScheduled = adsInitialized;
  progress.mediationStarted = static_cast<bool>(adsProvider);
  // Once a provider exists the reason stays as GateProgress initialises it, since nothing holds
  // the start any more.
  if (progress.mediationStarted) return progress;
  // The tests follow the gate's own order, so the first unmet condition is the one reported. With
  // the analytics answer given and attribution still not started, only the advertising-identifier
  // answer can be holding it. A scheduled start with no hold means that InitAds has run but left
  // no provider.
  if (!Consent())
    progress.heldBy = "no consent service";
  else if (!progress.consentAnswered)
    progress.heldBy = "the analytics consent is not answered";
  else if (!progress.attributionStarted)
    progress.heldBy = "the advertising-identifier answer";
  else if (adsInitialized && hold_ == Hold::None)
    progress.heldBy = initializationComplete ? "the provider was not created" : "no consent service";
  else
    switch (hold_) {
      case Hold::RemoteConfig: progress.heldBy = "waiting for the remote configuration"; break;
      case Hold::EndOfFrame: progress.heldBy = "waiting for the end of the frame"; break;
      case Hold::DeeplinkWait:
        progress.heldBy = "the first-session deep-link wait of " + base::ToText(deeplinkWait_) + " s";
        break;
      case Hold::ConversionData: progress.heldBy = "waiting for the attribution conversion data"; break;
      // Reached when mediation is not scheduled and no wait has begun, for example before the gate
      // has run again after attribution started.
      case Hold::None: progress.heldBy = "not scheduled yet"; break;
    }
  return progress;
}

//--------------------------------------------------------------------------------------------
// [SECTION] Lifecycle
//--------------------------------------------------------------------------------------------

void Velkor::OnApplicationPause(bool paused) {
  // Only a change from paused to running counts as a return, so a report of running without a
  // pause before it raises nothing. The old state must be read before it is overwritten.
  if (isPaused && !paused) OnBackFromBackgroundEvent();
  isPaused = paused;
}

void Velkor::OnBackFromBackgroundEvent() { BackFromBackgroundEvent(); }

void Velkor::OnDestroy() {
  // Set first, so that work already queued for the main thread is dropped and no call to
  // Instance() builds a new facade during shutdown.
  wasDestroyed = true;
  UnsubscribeAll();
}

// Each list and optional is emptied as it is taken, so running this twice is allowed. The
// subscriptions to Core matter most, because its static events would otherwise keep their handlers
// for the rest of the run.
void Velkor::UnsubscribeAll() {
  OnCoreDeinitialization();
  StopFollowingRemoteConfig();
  for (Subscribed& s : std::exchange(subscriptions_, {})) s.unsubscribe();
  for (Subscribed& s : std::exchange(testerGuiWait_, {})) s.unsubscribe();
  if (remoteConfigInitialized_) std::exchange(remoteConfigInitialized_, std::nullopt)->unsubscribe();
  if (conversionWait_) std::exchange(conversionWait_, std::nullopt)->unsubscribe();
}

// Resets static state only, so that the next call to Instance() can build a facade again. It does
// not destroy an existing facade object or remove handlers from the static events.
void Velkor::ResetForTests() {
  wasDestroyed = false;
  instance.Reset();
  initializationComplete = false;
  ConversionValueReporter::Clear();
}
