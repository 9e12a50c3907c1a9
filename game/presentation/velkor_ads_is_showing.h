// VelkorAdsIsShowing: whether a rewarded video is on screen.
//
// On enter the action asks the facade (IsRewardedShowed); with `everyFrame` (the default)
// it asks again every frame while its state is active, otherwise it finishes after the
// first answer. Each answer is written to `isShowing` and sends `isShowingEvent` or
// `isNotShowingEvent` (either may be unset). Main thread only.
#pragma once

#include "platform/fsm/action.h"

class VelkorAdsIsShowing : public fsm::Action {
 public:
  fsm::BoolSetting isShowing;
  fsm::EventSetting isShowingEvent;
  fsm::EventSetting isNotShowingEvent;
  fsm::BoolSetting everyFrame = true;

  void OnEnter() override;
  void OnUpdate() override;

 private:
  void Check();
};
