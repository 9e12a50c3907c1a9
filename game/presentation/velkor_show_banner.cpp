/*
 * Makes one facade call per enter; review mode or a non-empty product id turns the show into a
 * hide.
 */
#include "game/presentation/velkor_show_banner.h"

#include "game/presentation/velkor_action_support.h"
#include "sdk/velkor.h"

void VelkorShowBanner::OnEnter() {
  if (velkor_actions::IsReviewMode() || !noAdsProductId.Value().empty())
    Velkor::HideBanner();
  else
    Velkor::ShowBanner();
  Finish();
}

void VelkorHideBanner::OnEnter() {
  Velkor::HideBanner();
  Finish();
}
