/*
 * Polls the facade for ad readiness: entering and updating run the same check, which resolves the
 * placement and asks the subclass.
 */
#include "game/presentation/velkor_ads_is_ready.h"

#include "game/presentation/velkor_action_support.h"
#include "sdk/velkor.h"

void VelkorReadinessCheck::OnEnter() {
  Check();
  if (!everyFrame.Value()) Finish();
}

void VelkorReadinessCheck::OnUpdate() { Check(); }

void VelkorReadinessCheck::Check() {
  const bool ready = AskFacade(velkor_actions::PlacementOrDefault(placement));
  // Stored before the event goes out, so whatever reacts to it finds the new answer.
  isReady.Set(ready);
  SendEvent(ready ? isReadyEvent : isNotReadyEvent);
}

bool VelkorAdsIsReady::AskFacade(const std::string& placement) { return Velkor::IsRewardedReady(placement, false); }

bool VelkorInterstitialIsReady::AskFacade(const std::string& placement) {
  return Velkor::IsInterstitialReady(placement);
}
