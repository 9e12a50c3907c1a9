// VelkorShowBanner and VelkorHideBanner: the banner of the menus.
//
// VelkorShowBanner asks the facade to show the banner, or to hide it when the remote
// "REVIEW_MODE" names the running version or `noAdsProductId` holds a product (the player
// bought the game without adverts). VelkorHideBanner hides it. Both finish at once.
// Main thread only.
#pragma once

#include "platform/fsm/action.h"

class VelkorShowBanner : public fsm::Action {
 public:
  fsm::StringSetting noAdsProductId;

  void OnEnter() override;
};

class VelkorHideBanner : public fsm::Action {
 public:
  void OnEnter() override;
};
