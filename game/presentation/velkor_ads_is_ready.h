// VelkorAdsIsReady and VelkorInterstitialIsReady: whether the facade has a rewarded video
// (without cross-promotion) or an interstitial ready for a placement.
//
// On enter the action checks; with `everyFrame` (the default) it checks again every frame
// while its state is active, otherwise it finishes after the first check. A check writes
// the answer to `isReady` and sends `isReadyEvent` or `isNotReadyEvent` (either may be
// unset). An unset placement is "DEFAULT". Main thread only.
#pragma once

#include <string>

#include "platform/fsm/action.h"

// The readiness check both actions share; they differ only in what they ask.
class VelkorReadinessCheck : public fsm::Action {
 public:
  fsm::StringSetting placement;
  fsm::BoolSetting isReady;
  fsm::EventSetting isReadyEvent;
  fsm::EventSetting isNotReadyEvent;
  fsm::BoolSetting everyFrame = true;

  void OnEnter() override;
  void OnUpdate() override;

 protected:
  virtual bool AskFacade(const std::string& placement) = 0;

 private:
  void Check();
};

class VelkorAdsIsReady : public VelkorReadinessCheck {
 protected:
  bool AskFacade(const std::string& placement) override;
};

class VelkorInterstitialIsReady : public VelkorReadinessCheck {
 protected:
  bool AskFacade(const std::string& placement) override;
};
