// VelkorShowAd: shows a rewarded video and sends the graph the outcome.
//
// On enter: the video is blocked when the remote switch named by `remoteKeyName` is exactly
// "FALSE"; otherwise it is ready when the facade says so (IsRewardedReady(placement, without
// cross-promotion)). Blocked or not ready: `failedEvent`, or finishing when it is unset.
// Ready: the action listens to the facade's VideoSuccessEvent, VideoFailEvent and
// VideoCancelEvent, asks for the show, and with the remote "RESET_INTERSTITIAL_INTERVAL"
// exactly "TRUE" restarts the interstitial interval (VelkorShowInterstitial::_watchedTime).
// The first outcome sends `successEvent`, `failedEvent` or `skippedEvent`; with none of the
// three set the action finishes right after the show call.
//
// The action listens from the show call until the first outcome or until its state is left,
// whichever comes first: an outcome that arrives after the graph moved on has nothing to
// move. An unset placement is "DEFAULT". Main thread only.
#pragma once

#include "game/presentation/velkor_remote_key.h"
#include "game/presentation/velkor_action_support.h"
#include "platform/fsm/action.h"

class VelkorShowAd : public fsm::Action {
 public:
  fsm::StringSetting placement;
  VelkorRemoteKey remoteKeyName = VelkorRemoteKey::NONE;
  fsm::EventSetting successEvent;
  fsm::EventSetting skippedEvent;
  fsm::EventSetting failedEvent;

  void OnEnter() override;
  void OnExit() override;

  // Whether the action listens for an outcome.
  bool IsWaitingForOutcome() const { return outcome_.IsListening(); }

 private:
  bool IsBlockedByRemote() const;

  velkor_actions::OutcomeListener outcome_;
};
