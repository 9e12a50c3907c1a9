// The social SDK stand-in.
#include "platform/vendor/social_sdk.h"

#include "base/main_thread_queue.h"
#include "base/text.h"
#include "platform/android/java_runtime.h"

namespace vendor {

namespace {

// Records SDK calls on a replaceable current object and answers Init later on the main thread. The
// static entry points fetch the current object under this mutex, then write to its shared State
// under that State's own lock: first the call as text through Record, then usually a typed entry
// that the accessors return as a copy. Init also hands its completion to the scheduler, which
// follows the answer mode. Install swaps in a new object, so the records and the initialized flag
// start afresh.
std::mutex g_socialMutex;
// Returns a reference so that Install can replace the pointer in place. Callers must hold
// g_socialMutex while they use it.
std::shared_ptr<SocialSdk>& CurrentSocialSdk() {
  static std::shared_ptr<SocialSdk> current = std::make_shared<SocialSdk>();
  return current;
}

// Absent text is recorded as "null", while present but empty text stays empty, so the two remain
// distinct.
std::string OptionalText(const std::optional<std::string>& text) { return text ? *text : "null"; }

// Two items "a" and "b" give "[a,b]"; an empty list gives "[]".
std::string Joined(const std::vector<std::string>& items) {
  std::string out = "[";
  for (std::size_t i = 0; i < items.size(); ++i) out += (i == 0 ? "" : ",") + items[i];
  return out + "]";
}

}  // namespace

void SocialSdk::Init(InitSettings settings) {
  std::shared_ptr<SocialSdk> sdk = Current();
  sdk->Record("Init", {settings.appId, OptionalText(settings.clientToken), base::ToText(settings.cookie),
                       base::ToText(settings.logging), base::ToText(settings.status), base::ToText(settings.xfbml),
                       base::ToText(settings.frictionlessRequests), OptionalText(settings.authResponse),
                       settings.locale, settings.onHideGame ? "callback" : "null",
                       settings.onInitComplete ? "callback" : "null"});
  // Moved out only after Record has tested it for "callback" or "null". From here the scheduled
  // answer owns the callback, not the stored settings.
  std::function<void()> complete = std::move(settings.onInitComplete);
  AnswerMode mode;
  {
    // This lock ends before Schedule, so nothing the scheduler runs can meet it held. The mode is
    // read here, so a later SetAnswerMode affects only later Init calls.
    std::lock_guard lock(sdk->state_->mutex);
    InitSettings recorded = std::move(settings);
    recorded.onHideGame = nullptr;
    sdk->state_->inits.push_back(std::move(recorded));
    mode = sdk->state_->mode;
  }
  // Captures the State rather than looking up the current object again. If Install runs between
  // Init and the pump, the old State becomes initialized and the new object stays uninitialised.
  sdk->scheduler_.Schedule(mode, [state = sdk->state_, complete = std::move(complete)] {
    // Looked up when the answer runs, not when Init was called. With no queue, neither the flag
    // nor the callback happens.
    base::MainThreadQueue* queue = base::MainThreadQueue::Current();
    if (queue == nullptr) return;
    queue->Post([state, complete] {
      {
        // The lock is released before the callback runs, because the callback may well call
        // IsInitialized or another entry point, which takes this same non-recursive mutex.
        std::lock_guard lock(state->mutex);
        state->initialized = true;
      }
      if (complete) complete();
    });
  });
}

bool SocialSdk::IsInitialized() {
  std::shared_ptr<SocialSdk> sdk = Current();
  std::lock_guard lock(sdk->state_->mutex);
  return sdk->state_->initialized;
}

void SocialSdk::SetAdvertiserTrackingEnabled(bool enabled) {
  std::shared_ptr<SocialSdk> sdk = Current();
  sdk->Record("SetAdvertiserTrackingEnabled", {base::ToText(enabled)});
  std::lock_guard lock(sdk->state_->mutex);
  sdk->state_->advertiserTracking.push_back(enabled);
}

void SocialSdk::SetDataProcessingOptions(const std::vector<std::string>& options) {
  std::shared_ptr<SocialSdk> sdk = Current();
  sdk->Record("SetDataProcessingOptions", {Joined(options)});
  std::lock_guard lock(sdk->state_->mutex);
  sdk->state_->dataProcessingOptions.push_back(options);
}

// Country and state are kept only in the recorded call's text; the typed list receives the options
// alone, as from the shorter overload.
void SocialSdk::SetDataProcessingOptions(const std::vector<std::string>& options, int country, int state) {
  std::shared_ptr<SocialSdk> sdk = Current();
  sdk->Record("SetDataProcessingOptions", {Joined(options), std::to_string(country), std::to_string(state)});
  std::lock_guard lock(sdk->state_->mutex);
  sdk->state_->dataProcessingOptions.push_back(options);
}

void SocialSdk::LogPurchase(float amount, const std::string& currency,
                            const std::map<std::string, std::string>& parameters) {
  std::shared_ptr<SocialSdk> sdk = Current();
  std::vector<std::string> arguments = {base::ToText(amount), currency};
  // The map iterates in key order, so the recorded arguments after amount and currency are sorted
  // by key, whatever order the caller inserted them in.
  for (const auto& [key, value] : parameters) arguments.push_back(key + "=" + value);
  sdk->Record("LogPurchase", std::move(arguments));
  std::lock_guard lock(sdk->state_->mutex);
  sdk->state_->purchases.push_back({amount, currency, parameters});
}

void SocialSdk::DefineAdNetworkClass() {
  using android::JavaParam;
  android::JavaRuntime::Instance()
      .DefineClass(AdNetworkSettingsClass)
      .StaticMethod("setDataProcessingOptions", android::JavaType::Void,
                    {JavaParam::Object("java.util.List"), JavaParam::Int(), JavaParam::Int()},
                    [](const android::JavaArgs& args) {
                      std::vector<std::string> options;
                      // An object that is not a JavaList makes the cast null, and the call is then
                      // recorded with "[]".
                      if (auto list = std::dynamic_pointer_cast<android::JavaList>(android::Arg<android::JavaObjectPtr>(args, 0)))
                        for (std::size_t i = 0; i < list->Size(); ++i) {
                          const android::JavaValue item = list->At(i);
                          // Elements that are not strings are skipped, so the recorded list can be
                          // shorter than the Java one.
                          if (const auto* text = std::get_if<std::string>(&item)) options.push_back(*text);
                        }
                      // Current() is evaluated at each Java call, so the class need not be
                      // redefined to follow a newly installed object. This path adds nothing to
                      // dataProcessingOptions.
                      Current()->Record("AdNetwork.setDataProcessingOptions",
                                        {Joined(options), std::to_string(android::Arg<std::int32_t>(args, 1)),
                                         std::to_string(android::Arg<std::int32_t>(args, 2))});
                      return android::JavaValue();
                    });
}

std::shared_ptr<SocialSdk> SocialSdk::Install() {
  auto sdk = std::make_shared<SocialSdk>();
  {
    std::lock_guard lock(g_socialMutex);
    CurrentSocialSdk() = sdk;
  }
  // Runs after the swap and outside g_socialMutex, which the method's handler takes again through
  // Current().
  DefineAdNetworkClass();
  return sdk;
}

std::shared_ptr<SocialSdk> SocialSdk::Current() {
  std::lock_guard lock(g_socialMutex);
  return CurrentSocialSdk();
}

// Drops the returned pointer. Whoever still holds the previous object can go on reading its
// records.
void SocialSdk::Reset() { Install(); }

void SocialSdk::SetAnswerMode(AnswerMode mode) {
  std::lock_guard lock(state_->mutex);
  state_->mode = mode;
}

// Takes the State's lock itself, so a caller must not already hold it; the entry points therefore
// call Record before they lock for their typed entry.
void SocialSdk::Record(std::string name, std::vector<std::string> arguments) {
  std::lock_guard lock(state_->mutex);
  state_->calls.push_back({std::move(name), std::move(arguments)});
}

std::vector<SdkCall> SocialSdk::Calls() const {
  std::lock_guard lock(state_->mutex);
  return state_->calls;
}

std::vector<std::string> SocialSdk::CallNames() const {
  std::lock_guard lock(state_->mutex);
  std::vector<std::string> names;
  for (const SdkCall& call : state_->calls) names.push_back(call.name);
  return names;
}

std::vector<SocialSdk::InitSettings> SocialSdk::InitCalls() const {
  std::lock_guard lock(state_->mutex);
  return state_->inits;
}

std::vector<bool> SocialSdk::AdvertiserTrackingCalls() const {
  std::lock_guard lock(state_->mutex);
  return state_->advertiserTracking;
}

std::vector<std::vector<std::string>> SocialSdk::DataProcessingOptionsCalls() const {
  std::lock_guard lock(state_->mutex);
  return state_->dataProcessingOptions;
}

std::vector<SocialSdk::Purchase> SocialSdk::Purchases() const {
  std::lock_guard lock(state_->mutex);
  return state_->purchases;
}

}  // namespace vendor
