// Stand-in for the install-attribution SDK and its ad-revenue module.
//
// The app side uses only the static calls, as it would the SDK's engine plugin:
//
//   vendor::AttributionSdk::InitSdk(devKey, appId, "AppsFlyerProvider");
//   vendor::AttributionSdk::StartSdk();
//   vendor::AdRevenueModule::Start();
//
// The SDK answers its callback receiver, a game object named at InitSdk, with text messages
// (engine::SendMessageToObject): "onConversionDataSuccess" / "onConversionDataFail" once
// started, and whatever a test or the host program sends with SendCallback. Data arguments
// are JSON texts, which ParseCallbackData turns into a map, as the SDK's own helper does. Messages are always delivered on the main thread, at a pump of its queue.
//
// Scripting: Install() puts a fresh stand-in in place and returns it (until then, and after
// Reset(), a default one answers: organic conversion data at once). SetConversion chooses
// what the start answers (organic, non-organic with a media source and campaign, a
// failure, a raw text, or nothing ever), SetAnswerMode when (see AnswerMode: before the
// start returns, from a thread of the SDK's own, held until ReleaseHeld, never). Every call
// the SDK received is recorded, in order, with its arguments, for tests to read: that
// record holds what it was given, keys included, and is never written anywhere.
//
// Threads: every member may be called from any thread.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "platform/android/plugins/answer_scheduler.h"

namespace vendor {

using android::plugins::AnswerMode;

// A value of a callback's data: null, a flag, a number or a text. Nested arrays and objects
// are kept as their JSON text.
using CallbackValue = std::variant<std::monostate, bool, std::int64_t, double, std::string>;
using CallbackData = std::map<std::string, CallbackValue>;

// The value's text form (base/text.h): null as the empty text, flags "True"/"False".
std::string CallbackValueText(const CallbackValue& value);
bool IsNull(const CallbackValue& value);

// One call the SDK received.
struct SdkCall {
  std::string name;
  std::vector<std::string> arguments;
  friend bool operator==(const SdkCall&, const SdkCall&) = default;
};

enum class ConversionKind {
  Organic,     // onConversionDataSuccess with "af_status" "Organic"
  NonOrganic,  // onConversionDataSuccess with "af_status" "Non-organic", the media source and campaign
  Failure,     // onConversionDataFail with the error
  Raw,         // onConversionDataSuccess with `raw` as it stands (malformed data, odd fields)
  Never,       // no conversion callback at all
};

struct ConversionAnswer {
  ConversionKind kind = ConversionKind::Organic;
  std::string mediaSource = "example_network";
  std::string campaign = "example_campaign";
  std::string error = "network unreachable";
  std::string raw;
};

// One revenue report; `mediationNetwork` is the module's code of the mediation SDK that
// served the impression.
struct AdRevenueEvent {
  std::string networkName;
  std::int32_t mediationNetwork = 0;
  double revenue = 0;
  std::string currency;
  std::map<std::string, std::string> parameters;
};

class AttributionSdk {
 public:
  // The SDK's calls.
  static void InitSdk(const std::string& devKey, const std::string& appId, const std::string& callbackObject);
  static void SetCustomerUserId(const std::string& id);
  static void StartSdk();
  // Throws std::invalid_argument, with the reason, for text that is not a JSON object (or is
  // larger than 64 KiB or nested deeper than 64 levels).
  static CallbackData ParseCallbackData(const std::string& text);
  static void SetAdditionalData(const std::vector<std::pair<std::string, std::string>>& data);
  // Records the click and opens the store page of `appId` ("market://details?id=<appId>").
  static void AttributeAndOpenStore(const std::string& appId, const std::string& campaign,
                                    const std::map<std::string, std::string>& parameters);
  static void UpdateUninstallToken(const std::string& token);
  // The SDK's id of this device.
  static std::string GetDeviceId();

  // Scripting.
  static std::shared_ptr<AttributionSdk> Install();
  static std::shared_ptr<AttributionSdk> Current();
  static void Reset();

  void SetConversion(ConversionAnswer answer);
  void SetAnswerMode(AnswerMode mode);
  int ReleaseHeld() { return scheduler_.ReleaseHeld(); }
  void WaitForAnswers() { scheduler_.Join(); }
  // Sends `method` with `argument` to the callback object now (queued for the main thread).
  // Without a callback object (before InitSdk) nothing is sent; returns whether it was.
  bool SendCallback(const std::string& method, const std::string& argument);
  void SetDeviceId(std::string id);
  // From now on the call `name` is recorded and then fails with std::runtime_error(message),
  // as an SDK that rejects it would; an empty message makes it succeed again.
  void FailCall(const std::string& name, std::string message);

  std::vector<SdkCall> Calls() const;
  // The names of the calls, in order.
  std::vector<std::string> CallNames() const;
  std::vector<std::pair<std::string, std::string>> AdditionalData() const;
  std::vector<AdRevenueEvent> AdRevenueEvents() const;
  // The callback messages sent so far, "method(argument)".
  std::vector<std::string> SentCallbacks() const;

  AttributionSdk() : scheduler_("attribution SDK") {}

 private:
  friend class AdRevenueModule;
  // What the SDK knows and was told. Answers scheduled on the SDK's threads hold this, never
  // the stand-in, so the stand-in is never destroyed on one of its own threads.
  struct State {
    mutable std::mutex mutex;
    std::vector<SdkCall> calls;
    std::vector<std::pair<std::string, std::string>> additionalData;
    std::vector<AdRevenueEvent> adRevenue;
    std::vector<std::string> sent;
    std::string callbackObject;
    std::string deviceId = "attribution-device-0042";
    ConversionAnswer conversion;
    AnswerMode mode = AnswerMode::Immediately;
    std::map<std::string, std::string> failures;
  };
  static bool Send(State& state, const std::string& method, const std::string& argument);
  void Record(std::string name, std::vector<std::string> arguments);
  void AnswerStart();

  std::shared_ptr<State> state_ = std::make_shared<State>();
  android::plugins::AnswerScheduler scheduler_;
};

// The SDK's ad-revenue module; it reports through the SDK that started it.
class AdRevenueModule {
 public:
  static void Start();
  static void LogAdRevenue(const std::string& networkName, std::int32_t mediationNetwork, double revenue,
                           const std::string& currency, const std::map<std::string, std::string>& parameters);
};

}  // namespace vendor
