/*
 * Builds analytics events from graph settings and hands them to the service. VelkorSendEvent
 * passes its limit check first and then filters its pairs into the parameters, while
 * VelkorSendCoreEvent sends its one pair unfiltered; both finish whether or not anything was sent.
 */
#include "game/presentation/velkor_send_event.h"

#include <array>
#include <memory>
#include <string>
#include <utility>

#include "framework/adapters/i_firebase_service.h"
#include "game/presentation/velkor_action_support.h"

void VelkorSendEvent::OnEnter() {
  if (!IsOverLimit()) Send();
  Finish();
}

bool VelkorSendEvent::IsOverLimit() const {
  const int counter = limitSendVariableToCheck.Value();
  const int limit = limitSendCount.Value();
  // With a limit of 3, counters 1 to 3 send the event and 4 stops it; a limit or counter of 0 or
  // below doesn't stop it.
  return counter > 0 && limit > 0 && limit < counter;
}

void VelkorSendEvent::Send() const {
  const std::string name = eventName.Value();
  // Returning before the service lookup means an unnamed event is dropped without the
  // missing-service warning.
  if (name.empty()) return;
  const std::array<std::pair<const fsm::StringSetting*, const fsm::AnySetting*>, 5> pairs{{{&param1name, &param1value},
                                                                                           {&param2name, &param2value},
                                                                                           {&param3name, &param3value},
                                                                                           {&param4name, &param4value},
                                                                                           {&param5name, &param5value}}};
  Pellago::Firebase::EventParameters parameters;
  for (const auto& [parameterName, value] : pairs) {
    const std::string key = parameterName->Value();
    // Parameters are assigned by key, so when two pairs share a name the later value wins.
    if (!key.empty() && !value->ToText().empty()) parameters[key] = velkor_actions::ParameterValue(value->Value());
  }
  std::shared_ptr<Pellago::Firebase::IFirebaseService> analytics = velkor_actions::AnalyticsService(name);
  if (!analytics) return;
  if (parameters.empty())
    analytics->LogEvent(name);
  else
    analytics->LogEvent(name, parameters);
}

void VelkorSendCoreEvent::OnEnter() {
  const std::string name = eventName.Value();
  if (std::shared_ptr<Pellago::Firebase::IFirebaseService> analytics = velkor_actions::AnalyticsService(name))
    analytics->LogEvent(name, {{param1name.Value(), velkor_actions::ParameterValue(param1value.Value())}});
  Finish();
}
