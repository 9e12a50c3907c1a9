// What the interstitial and rewarded mechanisms share of their remote pacing: following
// every load of the remote configuration, the framework's stop, and reading an interval.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/text.h"
#include "framework/adapters/i_firebase_remote_config_service.h"
#include "framework/core/services/core.h"
#include "framework/core/thread_utility.h"
#include "platform/engine/ref.h"
#include "sdk/mediation/i_ads_facade.h"

namespace pacing {

// Runs the mechanism's GetConfiguration now when the remote configuration has loaded, and
// again after every later load (on the main thread: loads may be reported on a plugin
// thread); runs its DeinitializeCrossPromo when the framework is about to stop. Adds the
// removals to `unsubscribe`.
template <class Mechanism>
void Follow(Mechanism& mechanism, std::vector<std::function<void()>>& unsubscribe) {
  using Pellago::Firebase::IFirebaseRemoteConfigService;
  const engine::Ref<Mechanism> self(&mechanism);
  if (std::shared_ptr<IFirebaseRemoteConfigService> remote = Pellago::Core::GetService<IFirebaseRemoteConfigService>()) {
    if (remote->IsRemoteConfigLoaded()) mechanism.GetConfiguration();
    const base::Subscription id =
        remote->RemoteConfigLoadingSucceeded.Subscribe([self](const std::map<std::string, std::string>& values) {
          Pellago::Utility::ThreadUtility::ExecuteOnMainThread([self, values] {
            if (Mechanism* m = self.Get()) m->GetConfiguration(values);
          });
        });
    std::weak_ptr<IFirebaseRemoteConfigService> weak = remote;
    unsubscribe.push_back([weak, id] {
      if (auto r = weak.lock()) r->RemoteConfigLoadingSucceeded.Unsubscribe(id);
    });
  }
  const base::Subscription stopping = Pellago::Core::WillDeinitialize.Subscribe([self] {
    if (Mechanism* m = self.Get()) m->DeinitializeCrossPromo();
  });
  unsubscribe.push_back([stopping] { Pellago::Core::WillDeinitialize.Unsubscribe(stopping); });
}

// "TRUE" for `possibleFirstKey` sets `firstNonCPFired` (never cleared); `intervalKey` read
// as a decimal integer into `interval`: unchanged when empty, 0 when it is no integer.
// Returns whether the interval was read.
inline bool ReadConfiguration(const char* possibleFirstKey, const char* intervalKey, bool& firstNonCPFired,
                              std::int32_t& interval) {
  IAdsFacade& facade = IAdsFacade::Current();
  if (facade.GetParameter(possibleFirstKey) == "TRUE") firstNonCPFired = true;
  const std::string text = facade.GetParameter(intervalKey);
  if (text.empty()) return false;
  interval = base::ParseInt32(text).value_or(0);
  return true;
}

}  // namespace pacing
