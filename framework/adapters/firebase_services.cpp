// The app-services adapters.
#include "framework/adapters/firebase_services.h"

#include <typeinfo>

#include "framework/core/services/core.h"
#include "framework/logging/log.h"
#include "framework/privacy/consent_service.h"
#include "platform/engine/player_prefs.h"

namespace Pellago::Firebase {

using Privacy::ConsentStatus;
using Privacy::ConsentType;

// ----------------------------------------------------------------------------------------
// [SECTION] Consent
// ----------------------------------------------------------------------------------------

void AnalyticsConsentFollower::Start(std::function<void(bool)> apply) {
  // Dropping an earlier subscription first means a second Start can't leave two callbacks
  // registered with only the newer one's handle remembered.
  Stop();
  std::shared_ptr<Privacy::IConsentService> consent = Core::GetService<Privacy::IConsentService>();
  if (!consent) throw std::logic_error("The consent service must exist when the app-services adapters start.");
  // An answered status is applied synchronously, before Start returns, so the caller must already
  // have bound whatever `apply` uses. Nothing is subscribed in that case and consent_ stays empty,
  // which leaves Stop nothing to undo.
  switch (consent->GetConsentStatus(ConsentType::Analytics)) {
    case ConsentStatus::Granted: apply(true); return;
    case ConsentStatus::Denied: apply(false); return;
    case ConsentStatus::Unknown: break;
  }
  // Kept weakly, so waiting for an answer doesn't prolong the consent service's life.
  consent_ = consent;
  subscription_ = consent->ConsentStatusChanged.Subscribe([apply](ConsentType type, ConsentStatus status) {
    // The event covers all consent types, so other types are filtered out here. Unknown is no
    // answer, and without this test the comparison below would turn it into apply(false).
    if (type != ConsentType::Analytics || status == ConsentStatus::Unknown) return;
    apply(status == ConsentStatus::Granted);
  });
}

void AnalyticsConsentFollower::Stop() {
  // The lock yields null when Start never subscribed, when Stop has already run, or when the
  // consent service is gone. Calling Stop repeatedly, as DeinitializeService and then the
  // destructor do, therefore unsubscribes once at most.
  if (auto consent = consent_.lock()) consent->ConsentStatusChanged.Unsubscribe(subscription_);
  consent_.reset();
}

// ----------------------------------------------------------------------------------------
// [SECTION] Analytics
// ----------------------------------------------------------------------------------------

void AndroidFirebaseService::InitializeService() {
  // Binding comes before consent_.Start, which may call SetConsent at once through analytics_.
  analytics_.Bind();
  {
    // The instance is needed just for the listener and the id request; the other calls are static
    // and go through analytics_.
    android::AndroidJavaObject instance = analytics_.CallStatic<android::AndroidJavaObject>("getInstance");
    // The listener is set before the id is requested, so the answer has somewhere to arrive.
    // weak_from_this gives an empty pointer unless a shared_ptr already owns this service, and the
    // proxy would then drop the answer.
    instance.Call("setVessenProxyListener", std::make_shared<AndroidFirebaseNativeProxy>(weak_from_this()));
    instance.Call("getAppInstanceId");
  }
  consent_.Start([this](bool granted) { SetConsent(granted); });
}

void AndroidFirebaseService::DeinitializeService() {
  // The subscription goes first, so that a later consent change doesn't call SetConsent on a
  // released class.
  consent_.Stop();
  analytics_.Release();
}

void AndroidFirebaseService::LogEvent(const std::string& eventName) { analytics_.CallStatic("logEvent", eventName); }

void AndroidFirebaseService::LogEvent(const std::string& eventName, const EventParameters& parameters) {
  android::AndroidJavaObject bundle("android.os.Bundle");
  for (const auto& [key, value] : parameters) {
    // The match is on the exact stored type, with no numeric conversion: an int 5 goes to putInt,
    // 5.0 to putDouble and 5.0f to putFloat. An empty value reports void, matches no branch and is
    // left out.
    const std::type_info& type = value.type();
    // std::int64_t is either long or long long depending on the ABI, so long long has its own
    // branch and is cast to reach putLong both ways. A string literal stored in std::any decays to
    // const char*, hence the last branch.
    if (type == typeid(bool)) bundle.Call("putBoolean", key, std::any_cast<bool>(value));
    else if (type == typeid(std::int32_t)) bundle.Call("putInt", key, std::any_cast<std::int32_t>(value));
    else if (type == typeid(std::int64_t)) bundle.Call("putLong", key, std::any_cast<std::int64_t>(value));
    else if (type == typeid(long long)) bundle.Call("putLong", key, static_cast<std::int64_t>(std::any_cast<long long>(value)));
    else if (type == typeid(float)) bundle.Call("putFloat", key, std::any_cast<float>(value));
    else if (type == typeid(double)) bundle.Call("putDouble", key, std::any_cast<double>(value));
    else if (type == typeid(std::string)) bundle.Call("putString", key, std::any_cast<const std::string&>(value));
    else if (type == typeid(const char*)) bundle.Call("putString", key, std::string(std::any_cast<const char*>(value)));
    // Anything else has no bundle form and is left out.
  }
  analytics_.CallStatic("logEvent", eventName, bundle);
}

void AndroidFirebaseService::LogEventOnce(const std::string& eventName) {
  // The flag is kept per event name: "level_up" uses the key "event_level_up_tracked". A missing
  // key reads as 0, meaning not yet logged.
  const std::string key = "event_" + eventName + "_tracked";
  if (engine::PlayerPrefs::GetInt(key, 0) != 0) return;
  // Set before logging, so a repeated call returns early even if LogEvent throws.
  engine::PlayerPrefs::SetInt(key, 1);
  LogEvent(eventName);
}

void AndroidFirebaseService::SetConsent(bool hasConsent) { analytics_.CallStatic("setConsent", hasConsent); }

void AndroidFirebaseService::SetUserId(const std::string& userID) { analytics_.CallStatic("setUserId", userID); }

void AndroidFirebaseService::SetUserPropertyString(const std::string& name, const std::string& value) {
  analytics_.CallStatic("setUserProperty", name, value);
}

std::string AndroidFirebaseService::AppInstanceId() const {
  // The id is written on the plugin's thread, so it is copied out under the lock. It is empty
  // until the first answer arrives.
  std::lock_guard lock(mutex_);
  return appInstanceId_;
}

void AndroidFirebaseService::SetAppInstanceId(std::string appInstanceId) {
  std::lock_guard lock(mutex_);
  appInstanceId_ = std::move(appInstanceId);
}

AndroidFirebaseNativeProxy::AndroidFirebaseNativeProxy(std::weak_ptr<AndroidFirebaseService> service)
    : AndroidJavaProxy(kInterfaceName), service_(std::move(service)) {
  OnCall<std::string>("AppInstanceIdReceived", [this](std::string id) { AppInstanceIdReceived(id); });
}

void AndroidFirebaseNativeProxy::AppInstanceIdReceived(const std::string& appInstanceId) {
  if (std::shared_ptr<AndroidFirebaseService> service = service_.lock()) service->SetAppInstanceId(appInstanceId);
}

// ----------------------------------------------------------------------------------------
// [SECTION] Remote configuration
// ----------------------------------------------------------------------------------------

namespace {
constexpr const char* kRemoteConfigName = "AndroidFirebaseRemoteConfigService";
}

void AndroidFirebaseRemoteConfigService::InitializeService() {
  android::AndroidJavaClass wrapperClass(kClassName);
  // Shared ownership lets a fetch or callback keep the handle while a stop clears wrapper_.
  auto wrapper = std::make_shared<android::AndroidJavaObject>(wrapperClass.CallStatic<android::AndroidJavaObject>("getInstance"));
  {
    std::lock_guard lock(mutex_);
    wrapper_ = wrapper;
  }
  // Registered before initialize, so that its result finds a listener. The calls use the local
  // pointer and run without holding mutex_, which the callbacks may need.
  wrapper->Call("setVessenProxyListener", std::make_shared<AndroidFirebaseRemoteConfigNativeProxy>(weak_from_this()));
  wrapper->Call("initialize", MinimumFetchInterval);
}

void AndroidFirebaseRemoteConfigService::DeinitializeService() {
  // Only the flag and the handle are cleared; remoteConfig_ stays, so values already fetched can
  // still be read after a stop.
  isRemoteConfigInitialized_ = false;
  // Declared outside the locked block, so that dropping the last reference happens after mutex_ is
  // unlocked.
  std::shared_ptr<android::AndroidJavaObject> released;
  {
    std::lock_guard lock(mutex_);
    released = std::move(wrapper_);
    wrapper_.reset();
  }
  // The handle is released here, or by a callback still using it when that one ends.
}

bool AndroidFirebaseRemoteConfigService::IsRemoteConfigLoaded() const {
  std::lock_guard lock(mutex_);
  // Loaded means holding at least one value: a successful fetch with no entries still reports
  // false.
  return !remoteConfig_.empty();
}

std::map<std::string, std::string> AndroidFirebaseRemoteConfigService::RemoteConfig() const {
  std::lock_guard lock(mutex_);
  return remoteConfig_;
}

void AndroidFirebaseRemoteConfigService::FetchRemoteConfig() {
  Log::InfoFormat("{0} {1}.", kRemoteConfigName, "FetchRemoteConfig");
  // The handle is copied under the lock and called outside it. A stop in between empties wrapper_
  // but can't destroy the object this call is using.
  std::shared_ptr<android::AndroidJavaObject> wrapper;
  {
    std::lock_guard lock(mutex_);
    wrapper = wrapper_;
  }
  // Reached before InitializeService has stored the handle or after DeinitializeService has taken
  // it away.
  if (!wrapper) throw std::logic_error("AndroidFirebaseRemoteConfigService is not initialized.");
  wrapper->Call("fetch");
}

void AndroidFirebaseRemoteConfigService::OnInitializeSucceeded() {
  // Set before the event is raised, so handlers asking IsRemoteConfigInitialized already see true.
  isRemoteConfigInitialized_ = true;
  Log::InfoFormat("{0} {1}.", kRemoteConfigName, "OnFirebaseRemoteConfigInitializedSuccessful");
  FirebaseRemoteConfigInitializedSuccessful.Raise();
}

void AndroidFirebaseRemoteConfigService::OnFetchSucceeded() {
  Log::InfoFormat("{0} {1}.", kRemoteConfigName, "OnFetchSucceeded");
  Log::InfoFormat("{0} {1}.", kRemoteConfigName, "GetRemoteConfigData");
  // Filled without the lock, so readers keep getting the previous values until the complete new
  // map is swapped in.
  std::map<std::string, std::string> fetched;
  {
    std::shared_ptr<android::AndroidJavaObject> wrapper;
    {
      std::lock_guard lock(mutex_);
      wrapper = wrapper_;
    }
    if (!wrapper) return;  // stopped meanwhile
    android::AndroidJavaObject entries = wrapper->Call<android::AndroidJavaObject>("getConfigEntries");
    const std::int32_t size = entries.Call<std::int32_t>("size");
    for (std::int32_t i = 0; i < size; ++i) {
      android::AndroidJavaObject entry = entries.Call<android::AndroidJavaObject>("get", i);
      std::string key = entry.Get<std::string>("key");
      // emplace doesn't overwrite; it reports false for a key already present. With entries a=1,
      // b=2, a=3 the third insert fails and the method returns with remoteConfig_ untouched.
      if (!fetched.emplace(key, entry.Get<std::string>("value")).second) {
        // The fetched list is unusable; the values of the last good fetch stay.
        Log::ErrorFormat("{0} fetched remote configuration holds the key '{1}' twice; the values are not used.",
                         kRemoteConfigName, key);
        return;
      }
    }
    entries.Dispose();
  }
  std::map<std::string, std::string> snapshot;
  {
    std::lock_guard lock(mutex_);
    // The whole map is replaced, not merged, so a key absent from this fetch disappears.
    remoteConfig_ = std::move(fetched);
    // Handlers get a copy made under the lock, and the event is raised after unlocking. std::mutex
    // isn't recursive, so a handler calling RemoteConfig() on this thread would otherwise block on
    // itself.
    snapshot = remoteConfig_;
  }
  Log::InfoFormat("{0} {1}.", kRemoteConfigName, "OnFirebaseRemoteConfigFetchedSuccessful");
  RemoteConfigLoadingSucceeded.Raise(snapshot);
}

void AndroidFirebaseRemoteConfigService::OnFetchFailed() {
  Log::InfoFormat("{0} {1}.", kRemoteConfigName, "OnFetchFailed");
  Log::InfoFormat("{0} {1}.", kRemoteConfigName, "OnFirebaseRemoteConfigFetchFailed");
  // The stored values aren't touched, so those of an earlier fetch stay readable.
  RemoteConfigLoadingFailed.Raise();
}

AndroidFirebaseRemoteConfigNativeProxy::AndroidFirebaseRemoteConfigNativeProxy(
    std::weak_ptr<AndroidFirebaseRemoteConfigService> service)
    : AndroidJavaProxy(kInterfaceName), service_(std::move(service)) {
  OnCall<>("InitializeSucceeded", [this] {
    // The locked pointer owns the service until the handler returns, so it can't be destroyed
    // halfway through.
    if (auto s = service_.lock()) s->OnInitializeSucceeded();
  });
  OnCall<>("FetchSucceeded", [this] {
    if (auto s = service_.lock()) s->OnFetchSucceeded();
  });
  OnCall<>("FetchFailed", [this] {
    if (auto s = service_.lock()) s->OnFetchFailed();
  });
}

// ----------------------------------------------------------------------------------------
// [SECTION] Crash reports
// ----------------------------------------------------------------------------------------

void AndroidFirebaseCrashlyticsService::InitializeService() {
  // Bound first, since consent_.Start may call SetCrashlyticsCollectionEnabled immediately.
  crashlytics_.Bind();
  consent_.Start([this](bool granted) { SetCrashlyticsCollectionEnabled(granted); });
}

void AndroidFirebaseCrashlyticsService::DeinitializeService() {
  // Unsubscribed before the release, so a later consent change doesn't reach the released class.
  consent_.Stop();
  crashlytics_.Release();
}

void AndroidFirebaseCrashlyticsService::SetCustomKey(const std::string& key, const std::string& value) {
  crashlytics_.CallStatic("setCustomKey", key, value);
}
void AndroidFirebaseCrashlyticsService::SetCustomKey(const std::string& key, std::int32_t value) {
  crashlytics_.CallStatic("setCustomKey", key, value);
}
void AndroidFirebaseCrashlyticsService::SetCustomKey(const std::string& key, float value) {
  crashlytics_.CallStatic("setCustomKey", key, value);
}
void AndroidFirebaseCrashlyticsService::SetCustomKey(const std::string& key, bool value) {
  crashlytics_.CallStatic("setCustomKey", key, value);
}
void AndroidFirebaseCrashlyticsService::LogMessage(const std::string& message) { crashlytics_.CallStatic("logMessage", message); }
void AndroidFirebaseCrashlyticsService::SetUserId(const std::string& identifier) { crashlytics_.CallStatic("setUserId", identifier); }

// Only the what() text crosses over; the C++ exception's own type isn't passed on.
void AndroidFirebaseCrashlyticsService::LogException(const std::exception& exception) {
  // The crash reporter gets a Java exception carrying the native one's description.
  android::AndroidJavaObject javaException("java.lang.Exception", std::string(exception.what()));
  crashlytics_.CallStatic("logException", javaException);
}

void AndroidFirebaseCrashlyticsService::SetCrashlyticsCollectionEnabled(bool enabled) {
  crashlytics_.CallStatic("setCrashlyticsCollectionEnabled", enabled);
}

}  // namespace Pellago::Firebase
