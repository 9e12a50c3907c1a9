// VelkorShowInterstitial: shows an interstitial between two steps of the game and sends the
// graph the outcome.
//
// On enter the remote configuration may block the show, checked in this order:
//   - "REVIEW_MODE" names the running version: blocked;
//   - "INTERSTITIALS_ACTIVE" is exactly "FALSE": blocked;
//   - it is exactly "TRUE" and "INTERSTITIAL_ADS_INTERVAL" reads as a number of seconds
//     above 0: blocked while less than that has passed since _watchedTime.
//     Any other "INTERSTITIALS_ACTIVE" (missing included) applies no interval at all.
// Not blocked, it asks the facade whether an interstitial is ready. Blocked or not ready:
// `failedEvent`, or finishing when it is unset. Ready: it listens to the facade's
// InterstitialCloseEvent and InterstitialFailEvent, asks for the show and moves _watchedTime
// to now; the first outcome sends `successEvent` (closed) or `failedEvent`; with neither set
// the action finishes right after the show call. Every decision is one information line in
// the engine log.
//
// _watchedTime is shared by every interstitial action (and moved by rewarded videos, see
// VelkorShowAd): real time since start-up of the last show, 0 before the first, so the
// interval also counts from start-up.
//
// The action listens from the show call until the first outcome or until its state is left.
// An unset placement is "DEFAULT". Main thread only.
#pragma once

#include "game/presentation/velkor_action_support.h"
#include "platform/fsm/action.h"

class VelkorShowInterstitial : public fsm::Action {
 public:
  fsm::StringSetting placement;
  fsm::EventSetting successEvent;
  fsm::EventSetting failedEvent;

  // Real time since start-up (seconds) of the last interstitial shown through this action.
  static inline float _watchedTime = 0.0f;

  void OnEnter() override;
  void OnExit() override;

  bool IsWaitingForOutcome() const { return outcome_.IsListening(); }

 private:
  static bool IsBlockedByRemote();

  velkor_actions::OutcomeListener outcome_;
};
