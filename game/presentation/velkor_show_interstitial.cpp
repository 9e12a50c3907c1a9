/*
 * Shows an interstitial when neither the remote configuration nor the facade's readiness stands in
 * the way, and forwards the outcome through an OutcomeListener. The show time goes into the shared
 * _watchedTime, which the interval check of the next attempt compares with the clock.
 */
#include "game/presentation/velkor_show_interstitial.h"

#include <optional>
#include <string>

#include "base/text.h"
#include "game/presentation/velkor_action_support.h"
#include "platform/engine/debug.h"
#include "platform/engine/time.h"
#include "sdk/velkor.h"

void VelkorShowInterstitial::OnEnter() {
  const std::string where = velkor_actions::PlacementOrDefault(placement);
  bool ready = false;
  if (!IsBlockedByRemote()) {
    ready = Velkor::IsInterstitialReady(where);
    if (!ready) engine::Debug::Log("Interstitial Ad not ready- Velkor.IsInterstitialReady returned false");
  }
  if (!ready) {
    SendEventOrFinish(failedEvent);
    return;
  }
  outcome_.Start({{&Velkor::InterstitialCloseEvent, &successEvent}, {&Velkor::InterstitialFailEvent, &failedEvent}},
                 [this](const fsm::EventSetting& event) { SendEvent(event); });
  engine::Debug::Log("Interstitial Ad show call");
  Velkor::ShowInterstitial(where);
  // Set whatever the outcome turns out to be, so a show that fails later restarts the interval
  // too.
  _watchedTime = engine::Time::realtimeSinceStartup();
  if (!successEvent.IsSet() && !failedEvent.IsSet()) Finish();
}

void VelkorShowInterstitial::OnExit() { outcome_.Stop(); }

bool VelkorShowInterstitial::IsBlockedByRemote() {
  if (velkor_actions::IsReviewMode()) {
    engine::Debug::Log("Interstitial Ad not ready- review mode enabled");
    return true;
  }
  const std::string active = velkor_actions::RemoteValue("INTERSTITIALS_ACTIVE");
  if (active == "FALSE") {
    engine::Debug::Log("Interstitial Ad not ready- disabled in remote config");
    return true;
  }
  if (active != "TRUE") return false;
  const std::optional<float> interval = base::ParseFloat(velkor_actions::RemoteValue("INTERSTITIAL_ADS_INTERVAL"));
  // The negated comparison also rejects NaN, which a plain `<= 0` test would let through.
  if (!interval || !(*interval > 0.0f)) return false;
  // With an interval of 30 and a last show at 100, an attempt at 120 is blocked (100 > 90), and
  // one at 130 goes through (100 > 100 is false).
  if (_watchedTime > engine::Time::realtimeSinceStartup() - *interval) {
    engine::Debug::Log("Interstitial Ad not ready yet- time since last watch too short");
    return true;
  }
  return false;
}
