// The install-attribution SDK stand-in.
#include "platform/vendor/attribution_sdk.h"

#include <nlohmann/json.hpp>

#include <limits>
#include <stdexcept>

#include "base/text.h"
#include "platform/engine/application.h"
#include "platform/engine/message_delivery.h"

namespace vendor {

namespace {

constexpr std::size_t kMaxCallbackBytes = 64 * 1024;
constexpr int kMaxCallbackDepth = 64;

std::mutex g_attributionMutex;
std::shared_ptr<AttributionSdk>& CurrentAttributionSdk() {
  static std::shared_ptr<AttributionSdk> current = std::make_shared<AttributionSdk>();
  return current;
}

// Builds the JSON text for the two successful kinds. The ordered JSON type keeps insertion order,
// so Organic gives {"af_status":"Organic","af_message":"organic install","is_first_launch":true}.
// Any other kind leaves the value null and yields the text "null"; AnswerStart deals with those
// kinds before calling this.
std::string ConversionText(const ConversionAnswer& answer) {
  nlohmann::ordered_json data;
  switch (answer.kind) {
    case ConversionKind::Organic:
      data["af_status"] = "Organic";
      data["af_message"] = "organic install";
      data["is_first_launch"] = true;
      break;
    case ConversionKind::NonOrganic:
      data["af_status"] = "Non-organic";
      data["media_source"] = answer.mediaSource;
      data["campaign"] = answer.campaign;
      data["is_first_launch"] = true;
      break;
    default:
      break;
  }
  return data.dump();
}

CallbackValue ToValue(const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::null: return std::monostate();
    case nlohmann::json::value_t::boolean: return value.get<bool>();
    case nlohmann::json::value_t::number_integer: return value.get<std::int64_t>();
    // The parser types non-negative integers as unsigned and negative ones as signed. Converting
    // whatever fits makes 5 and -5 both arrive as std::int64_t; 9223372036854775808, one above the
    // signed maximum, becomes a double and may lose precision at such sizes.
    case nlohmann::json::value_t::number_unsigned: {
      const auto number = value.get<std::uint64_t>();
      if (number <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        return static_cast<std::int64_t>(number);
      return static_cast<double>(number);
    }
    case nlohmann::json::value_t::number_float: return value.get<double>();
    case nlohmann::json::value_t::string: return value.get<std::string>();
    // Only arrays and objects get here from parsed text; they are kept as compact JSON, so [1, 2]
    // becomes the text "[1,2]".
    default: return value.dump();
  }
}

}  // namespace

std::string CallbackValueText(const CallbackValue& value) {
  return std::visit(
      [](const auto& v) -> std::string {
        using V = std::decay_t<decltype(v)>;
        // The branch must be chosen at compile time, so that the text conversion is never
        // instantiated for the null alternative.
        if constexpr (std::is_same_v<V, std::monostate>) return {};
        else return base::ToText(v);
      },
      value);
}

bool IsNull(const CallbackValue& value) { return std::holds_alternative<std::monostate>(value); }

// ----------------------------------------------------------------------------------------
// The SDK's calls
// ----------------------------------------------------------------------------------------

void AttributionSdk::InitSdk(const std::string& devKey, const std::string& appId, const std::string& callbackObject) {
  std::shared_ptr<AttributionSdk> sdk = Current();
  // Record takes and releases the state mutex itself, so it has to run before the lock below: the
  // mutex is not recursive. If the call is set to fail, Record throws here and the callback object
  // stays as it was.
  sdk->Record("InitSdk", {devKey, appId, callbackObject});
  std::lock_guard lock(sdk->state_->mutex);
  sdk->state_->callbackObject = callbackObject;
}

void AttributionSdk::SetCustomerUserId(const std::string& id) { Current()->Record("SetCustomerUserId", {id}); }

void AttributionSdk::StartSdk() {
  std::shared_ptr<AttributionSdk> sdk = Current();
  sdk->Record("StartSdk", {});
  sdk->AnswerStart();
}

CallbackData AttributionSdk::ParseCallbackData(const std::string& text) {
  // Checked before parsing, so oversized text costs no parse work. A text of exactly 65536 bytes
  // is still accepted.
  if (text.size() > kMaxCallbackBytes)
    throw std::invalid_argument("callback data is larger than " + std::to_string(kMaxCallbackBytes) + " bytes");
  nlohmann::json parsed;
  try {
    parsed = nlohmann::json::parse(text, [](int depth, nlohmann::json::parse_event_t, nlohmann::json&) {
      // Throwing from the parser's callback stops the parse as soon as the limit is passed. The
      // exception is not a nlohmann one, so the catch below lets it through with its own message.
      if (depth > kMaxCallbackDepth) throw std::invalid_argument("callback data nests too deeply");
      return true;
    });
  } catch (const nlohmann::json::exception& error) {
    throw std::invalid_argument(std::string("callback data is not JSON: ") + error.what());
  }
  // Valid JSON of another shape, such as null or [1], is refused too, because the result needs
  // keys.
  if (!parsed.is_object()) throw std::invalid_argument("callback data is not a JSON object");
  CallbackData data;
  for (const auto& [key, value] : parsed.items()) data[key] = ToValue(value);
  return data;
}

void AttributionSdk::SetAdditionalData(const std::vector<std::pair<std::string, std::string>>& data) {
  std::shared_ptr<AttributionSdk> sdk = Current();
  std::vector<std::string> arguments;
  for (const auto& [key, value] : data) arguments.push_back(key + "=" + value);
  sdk->Record("SetAdditionalData", std::move(arguments));
  std::lock_guard lock(sdk->state_->mutex);
  // Replaces the whole earlier list instead of merging into it; order and repeated keys are kept
  // as given.
  sdk->state_->additionalData = data;
}

void AttributionSdk::AttributeAndOpenStore(const std::string& appId, const std::string& campaign,
                                           const std::map<std::string, std::string>& parameters) {
  std::vector<std::string> arguments = {appId, campaign};
  for (const auto& [key, value] : parameters) arguments.push_back(key + "=" + value);
  // Recorded first, so a call set to fail throws before any store page is opened.
  Current()->Record("AttributeAndOpenStore", std::move(arguments));
  engine::Application::OpenURL("market://details?id=" + appId);
}

void AttributionSdk::UpdateUninstallToken(const std::string& token) {
  Current()->Record("UpdateUninstallToken", {token});
}

std::string AttributionSdk::GetDeviceId() {
  std::shared_ptr<AttributionSdk> sdk = Current();
  sdk->Record("GetDeviceId", {});
  std::lock_guard lock(sdk->state_->mutex);
  return sdk->state_->deviceId;
}

void AdRevenueModule::Start() { AttributionSdk::Current()->Record("AdRevenue.Start", {}); }

void AdRevenueModule::LogAdRevenue(const std::string& networkName, std::int32_t mediationNetwork, double revenue,
                                   const std::string& currency, const std::map<std::string, std::string>& parameters) {
  std::shared_ptr<AttributionSdk> sdk = AttributionSdk::Current();
  std::vector<std::string> arguments = {networkName, std::to_string(mediationNetwork), base::ToText(revenue), currency};
  for (const auto& [key, value] : parameters) arguments.push_back(key + "=" + value);
  sdk->Record("AdRevenue.LogAdRevenue", std::move(arguments));
  std::lock_guard lock(sdk->state_->mutex);
  // Reached only when Record did not throw, so a failed report shows up in Calls() but not in
  // AdRevenueEvents().
  sdk->state_->adRevenue.push_back({networkName, mediationNetwork, revenue, currency, parameters});
}

// ----------------------------------------------------------------------------------------
// Scripting
// ----------------------------------------------------------------------------------------

std::shared_ptr<AttributionSdk> AttributionSdk::Install() {
  auto sdk = std::make_shared<AttributionSdk>();
  std::lock_guard lock(g_attributionMutex);
  CurrentAttributionSdk() = sdk;
  return sdk;
}

std::shared_ptr<AttributionSdk> AttributionSdk::Current() {
  std::lock_guard lock(g_attributionMutex);
  return CurrentAttributionSdk();
}

void AttributionSdk::Reset() { Install(); }

void AttributionSdk::SetConversion(ConversionAnswer answer) {
  std::lock_guard lock(state_->mutex);
  state_->conversion = std::move(answer);
}

void AttributionSdk::SetAnswerMode(AnswerMode mode) {
  std::lock_guard lock(state_->mutex);
  state_->mode = mode;
}

bool AttributionSdk::Send(State& state, const std::string& method, const std::string& argument) {
  std::string object;
  {
    std::lock_guard lock(state.mutex);
    object = state.callbackObject;
    if (object.empty()) return false;
    // Noted when the message is handed over, not when the receiver handles it. A default failure
    // reads "onConversionDataFail(network unreachable)".
    state.sent.push_back(method + "(" + argument + ")");
  }
  // Called after the lock is released, so the state mutex is never held while engine code runs.
  engine::SendMessageToObject(object, method, argument);
  return true;
}

bool AttributionSdk::SendCallback(const std::string& method, const std::string& argument) {
  return Send(*state_, method, argument);
}

void AttributionSdk::SetDeviceId(std::string id) {
  std::lock_guard lock(state_->mutex);
  state_->deviceId = std::move(id);
}

void AttributionSdk::AnswerStart() {
  ConversionAnswer answer;
  AnswerMode mode;
  {
    // Copies the script under the lock and lets go before scheduling. In the mode that answers
    // before the start returns, Send runs inside Schedule and locks this same mutex, so holding it
    // there would deadlock.
    std::lock_guard lock(state_->mutex);
    answer = state_->conversion;
    mode = state_->mode;
  }
  std::string method = "onConversionDataSuccess";
  std::string argument;
  switch (answer.kind) {
    // Returns before scheduling, so with this kind nothing is ever held for ReleaseHeld, whatever
    // the answer mode.
    case ConversionKind::Never: return;
    case ConversionKind::Failure:
      method = "onConversionDataFail";
      argument = answer.error;
      break;
    case ConversionKind::Raw: argument = answer.raw; break;
    default: argument = ConversionText(answer); break;
  }
  // The answer is fixed here: a SetConversion made after the start does not alter one that is
  // still held. Capturing the state pointer, not `this`, keeps the data alive until the answer has
  // run.
  scheduler_.Schedule(mode, [state = state_, method, argument] { Send(*state, method, argument); });
}

// The name must match the one passed to Record, so the ad-revenue calls need their prefix, as in
// "AdRevenue.Start". ParseCallbackData is not recorded and cannot be made to fail this way.
void AttributionSdk::FailCall(const std::string& name, std::string message) {
  std::lock_guard lock(state_->mutex);
  if (message.empty())
    state_->failures.erase(name);
  else
    state_->failures[name] = std::move(message);
}

void AttributionSdk::Record(std::string name, std::vector<std::string> arguments) {
  std::lock_guard lock(state_->mutex);
  // Looked up before the next line moves `name` away. The iterator stays valid because the lock is
  // held until the throw, and FailCall needs that lock to change the map.
  auto failure = state_->failures.find(name);
  state_->calls.push_back({std::move(name), std::move(arguments)});
  if (failure != state_->failures.end()) throw std::runtime_error(failure->second);
}

std::vector<SdkCall> AttributionSdk::Calls() const {
  // Returns a copy made under the lock, as the other readers below do, so the caller can walk it
  // while other threads go on recording.
  std::lock_guard lock(state_->mutex);
  return state_->calls;
}

std::vector<std::string> AttributionSdk::CallNames() const {
  std::lock_guard lock(state_->mutex);
  std::vector<std::string> names;
  for (const SdkCall& call : state_->calls) names.push_back(call.name);
  return names;
}

std::vector<std::pair<std::string, std::string>> AttributionSdk::AdditionalData() const {
  std::lock_guard lock(state_->mutex);
  return state_->additionalData;
}

std::vector<AdRevenueEvent> AttributionSdk::AdRevenueEvents() const {
  std::lock_guard lock(state_->mutex);
  return state_->adRevenue;
}

std::vector<std::string> AttributionSdk::SentCallbacks() const {
  std::lock_guard lock(state_->mutex);
  return state_->sent;
}

}  // namespace vendor
