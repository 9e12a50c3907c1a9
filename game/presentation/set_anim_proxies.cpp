/*
 * Binds an engine message name to a handler in each proxy's constructor; the handler reads the
 * text and calls the same public setter that other code can call directly. The setter traces the
 * call, stores the value in the shared global event data and then sends the event, so both routes
 * end alike. A text that does not parse stops at WarnUnreadable before the slot is touched, so the
 * slot keeps its last value.
 */
#include "game/presentation/set_anim_proxies.h"

#include <cstdint>
#include <string_view>

#include "base/text.h"
#include "platform/engine/application.h"
#include "platform/engine/debug.h"
#include "platform/fsm/variable.h"

namespace {

// Traces a call when the proxy asks for it, or outside play, where nothing else shows it.
void Trace(const fsm::EventProxy& proxy, std::string_view line) {
  if (proxy.debug || !engine::Application::isPlaying()) engine::Debug::Log(line, &proxy);
}

void WarnUnreadable(const fsm::EventProxy& proxy, std::string_view method, const std::string& message) {
  engine::Debug::LogWarning(std::string(method) + ": the message \"" + message + "\" does not read as its argument",
                            &proxy);
}

}  // namespace

SetAnimBoolProxy::SetAnimBoolProxy() { RegisterMessageHandler("SetAnimBool", &SetAnimBoolProxy::OnSetAnimBoolMessage); }

void SetAnimBoolProxy::SetAnimBool(bool value) {
  Trace(*this, "SetAnimBoolProxy : SetAnimBool(" + base::ToText(value) + ")");
  // The value goes in before the event goes out, since the state the event leads to reads it from
  // this global slot.
  fsm::EventData::Global().boolValue = value;
  SendConfiguredEvent();
}

void SetAnimBoolProxy::OnSetAnimBoolMessage(const std::string& message) {
  if (std::optional<bool> value = base::ParseBool(message))
    SetAnimBool(*value);
  else
    WarnUnreadable(*this, "SetAnimBool", message);
}

SetAnimIntProxy::SetAnimIntProxy() { RegisterMessageHandler("SetAnimInt", &SetAnimIntProxy::OnSetAnimIntMessage); }

void SetAnimIntProxy::SetAnimInt(int value) {
  Trace(*this, "SetAnimIntProxy : SetAnimInt(" + base::ToText(static_cast<std::int64_t>(value)) + ")");
  fsm::EventData::Global().intValue = value;
  SendConfiguredEvent();
}

void SetAnimIntProxy::OnSetAnimIntMessage(const std::string& message) {
  if (std::optional<std::int32_t> value = base::ParseInt32(message))
    SetAnimInt(*value);
  else
    WarnUnreadable(*this, "SetAnimInt", message);
}

SetAnimStringProxy::SetAnimStringProxy() {
  RegisterMessageHandler("SetAnimString", &SetAnimStringProxy::OnSetAnimStringMessage);
}

void SetAnimStringProxy::SetAnimString(const std::optional<std::string>& value) {
  Trace(*this, "SetAnimStringProxy : SetAnimString(" + value.value_or("NULL") + ")");
  fsm::EventData::Global().stringValue = value.value_or(std::string());
  SendConfiguredEvent();
}

// Needs no parse and has no warning path; an empty message is passed on as a present, empty text,
// so it is traced as empty and not as "NULL".
void SetAnimStringProxy::OnSetAnimStringMessage(const std::string& message) { SetAnimString(message); }
