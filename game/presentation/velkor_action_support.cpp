/*
 * Small helpers for actions: they read settings and remote values, fetch the analytics service,
 * box parameters and wait for the first of several outcomes. Missing services or keys give empty
 * results instead of errors.
 */
#include "game/presentation/velkor_action_support.h"

#include <cstdint>
#include <map>
#include <memory>

#include "framework/adapters/i_firebase_remote_config_service.h"
#include "framework/adapters/i_firebase_service.h"
#include "framework/core/services/core.h"
#include "platform/engine/application.h"
#include "platform/engine/debug.h"

namespace velkor_actions {

std::string PlacementOrDefault(const fsm::StringSetting& placement) {
  std::string value = placement.Value();
  return value.empty() ? std::string("DEFAULT") : value;
}

std::string RemoteValue(const std::string& key) {
  auto remote = Pellago::Core::GetService<Pellago::Firebase::IFirebaseRemoteConfigService>();
  if (!remote) return {};
  // The map is held in a local so the iterator stays valid.
  const std::map<std::string, std::string> values = remote->RemoteConfig();
  auto it = values.find(key);
  return it == values.end() ? std::string() : it->second;
}

std::shared_ptr<Pellago::Firebase::IFirebaseService> AnalyticsService(const std::string& eventName) {
  auto analytics = Pellago::Core::GetService<Pellago::Firebase::IFirebaseService>();
  // Only warns; the caller still gets null and must check it.
  if (!analytics) engine::Debug::LogWarning("No app-analytics service: the event [" + eventName + "] is not sent");
  return analytics;
}

std::any ParameterValue(const fsm::TypedValue& value) {
  switch (value.type()) {
    case fsm::VariableType::Bool: return value.GetBool();
    // The boxed type is exactly std::int32_t, which a reader must name in any_cast. Other kinds of
    // variable give an empty any.
    case fsm::VariableType::Int: return static_cast<std::int32_t>(value.GetInt());
    case fsm::VariableType::Float: return value.GetFloat();
    case fsm::VariableType::String: return value.GetString();
    default: return {};
  }
}

bool IsReviewMode() {
  const std::string review = RemoteValue("REVIEW_MODE");
  // Without the emptiness test, a missing key would match an empty version.
  return !review.empty() && review == engine::Application::version();
}

void OutcomeListener::Start(std::vector<Outcome> outcomes, Send send) {
  // Drops the old subscriptions while outcomes_ still lists them.
  Stop();
  outcomes_ = std::move(outcomes);
  send_ = std::move(send);
  for (const auto& [event, setting] : outcomes_)
    event->Subscribe(this, [this, setting = setting] {
      // Stopping before delivering lets one outcome through per Start, and lets the receiver call
      // Start again without losing its new subscriptions. The local copy survives send_ being
      // replaced.
      Send deliver = send_;
      Stop();
      deliver(*setting);
    });
}

void OutcomeListener::Stop() {
  for (const auto& [event, setting] : outcomes_) event->UnsubscribeAll(this);
  outcomes_.clear();
}

}  // namespace velkor_actions
