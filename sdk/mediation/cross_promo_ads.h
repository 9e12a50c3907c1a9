// ICrossPromoAds: where the ad mechanisms get the publisher's own cross-promotion ads.
//
// By default the framework's cross-promotion service (CrossPromoService::GetAd and
// IsAdAvailable with the unit's default placement), asked only once the framework has
// started it; before that, or without the service, there is no ad. Tests install their own
// source with Install.
//
// Main thread only.
#pragma once

#include <memory>

#include "framework/crosspromo/ad_unit.h"
#include "framework/crosspromo/i_ad.h"

class ICrossPromoAds {
 public:
  virtual ~ICrossPromoAds() = default;

  // A fresh ad of the unit, or null.
  virtual std::shared_ptr<Pellago::CrossPromo::IAd> GetAd(Pellago::CrossPromo::AdUnit unit) = 0;
  // Whether GetAd would answer an ad now.
  virtual bool IsAdAvailable(Pellago::CrossPromo::AdUnit unit) = 0;

  static ICrossPromoAds& Current();
  // Installs `source` (null: back to the service).
  static void Install(std::shared_ptr<ICrossPromoAds> source);
};
