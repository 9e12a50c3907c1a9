// What the SDK's state-machine actions share: the remote values they read and the
// placement they pass when a graph leaves it unset.
//
// Main thread only, like the actions.
#pragma once

#include <any>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/event.h"
#include "platform/fsm/settings.h"

namespace Pellago::Firebase {
class IFirebaseService;
}

namespace velkor_actions {

// The placement a show or readiness action passes: its setting, or "DEFAULT" when unset.
std::string PlacementOrDefault(const fsm::StringSetting& placement);

// The value under `key` in the remote-configuration service's map; the empty text without
// the service or for a missing key.
std::string RemoteValue(const std::string& key);

// The app-analytics service, or null (with a warning naming `eventName`) without one.
std::shared_ptr<Pellago::Firebase::IFirebaseService> AnalyticsService(const std::string& eventName);
// A graph value as an analytics parameter: bool, 32-bit integer, float or text.
std::any ParameterValue(const fsm::TypedValue& value);

// Review mode: the remote "REVIEW_MODE" names the running version. A missing or empty value
// never does, also not when the version text itself is empty.
bool IsReviewMode();

// Listens to a show's outcome events (the facade's) until the first of them arrives, then
// stops listening and hands the event configured for that outcome to `send`. Stopped by
// Stop() or when destroyed. Main thread only, as the facade raises its events there.
class OutcomeListener {
 public:
  using Send = std::function<void(const fsm::EventSetting&)>;
  // An outcome: the facade's event and the action's event setting it stands for.
  using Outcome = std::pair<base::Event<>*, const fsm::EventSetting*>;

  OutcomeListener() = default;
  OutcomeListener(const OutcomeListener&) = delete;
  OutcomeListener& operator=(const OutcomeListener&) = delete;
  ~OutcomeListener() { Stop(); }

  void Start(std::vector<Outcome> outcomes, Send send);
  void Stop();
  bool IsListening() const { return !outcomes_.empty(); }

 private:
  std::vector<Outcome> outcomes_;
  Send send_;
};

}  // namespace velkor_actions
