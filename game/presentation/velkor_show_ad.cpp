/*
 * Gates a rewarded video on a remote switch and the facade's readiness, then shows it while an
 * OutcomeListener turns the facade's events into graph events. A refusal takes the same
 * `failedEvent` as a failed show.
 */
#include "game/presentation/velkor_show_ad.h"

#include <string>

#include "base/type_registry.h"
#include "game/presentation/velkor_action_support.h"
#include "game/presentation/velkor_show_interstitial.h"
#include "platform/engine/time.h"
#include "sdk/velkor.h"

void VelkorShowAd::OnEnter() {
  const std::string where = velkor_actions::PlacementOrDefault(placement);
  const bool ready = !IsBlockedByRemote() && Velkor::IsRewardedReady(where, false);
  if (!ready) {
    SendEventOrFinish(failedEvent);
    return;
  }
  // Listening starts before the show call, so an outcome raised during that call isn't lost.
  outcome_.Start({{&Velkor::VideoSuccessEvent, &successEvent}, {&Velkor::VideoFailEvent, &failedEvent}, {&Velkor::VideoCancelEvent, &skippedEvent}},
                 [this](const fsm::EventSetting& event) { SendEvent(event); });
  Velkor::ShowRewarded(where);
  if (velkor_actions::RemoteValue("RESET_INTERSTITIAL_INTERVAL") == "TRUE")
    VelkorShowInterstitial::_watchedTime = engine::Time::realtimeSinceStartup();
  if (!successEvent.IsSet() && !failedEvent.IsSet() && !skippedEvent.IsSet()) Finish();
}

void VelkorShowAd::OnExit() { outcome_.Stop(); }

bool VelkorShowAd::IsBlockedByRemote() const {
  const base::EnumInfo* keys = base::TypeRegistry::Instance().FindEnum<VelkorRemoteKey>();
  // Without the enum in the registry there is no key text to look up, so the video counts as not
  // blocked.
  if (keys == nullptr) return false;
  return velkor_actions::RemoteValue(keys->ToText(static_cast<std::int64_t>(remoteKeyName))) == "FALSE";
}
