/*
 * Polls the facade for a rewarded video on screen, storing each answer before the matching event
 * goes out.
 */
#include "game/presentation/velkor_ads_is_showing.h"

#include "sdk/velkor.h"

void VelkorAdsIsShowing::OnEnter() {
  Check();
  if (!everyFrame.Value()) Finish();
}

void VelkorAdsIsShowing::OnUpdate() { Check(); }

void VelkorAdsIsShowing::Check() {
  const bool showing = Velkor::IsRewardedShowed();
  isShowing.Set(showing);
  SendEvent(showing ? isShowingEvent : isNotShowingEvent);
}
