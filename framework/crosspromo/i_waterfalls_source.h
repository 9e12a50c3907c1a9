// IWaterfallsSource: where the ad queues come from. The cross-promotion service creates its
// source by the full type name configured in "CrossPromo/waterfallsSource" and hands it the
// way to reach the unit controllers; the source fetches its data and fills the controllers
// with SetWaterfallsData when it arrives.
//
//   class MySource : public IWaterfallsSource {
//     void Initialize(GetAdControllerFunction getAdController) override {
//       getAdController_ = std::move(getAdController);
//       ...  // later: getAdController_(AdUnit::Interstitial)->SetWaterfallsData(entries);
//     }
//     void Deinitialize() override { getAdController_ = nullptr; }
//   };
//   // in the module's register_types.cpp:
//   RegisterWaterfallsSource<MySource>(reg, "Pellago.CrossPromo.Mine.MySource", kModule);
//
// IAdSignature is the signed install-attribution token of a store that only another
// platform asks for; sources on this one answer at once with an empty signature.
//
// Threads: Initialize and Deinitialize run on the main thread, in the service's start and
// stop. The function given to Initialize may be called from any thread until Deinitialize
// returns; the source must drop it there, since the service that it calls into stops then.
// The controllers it yields take their data on any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "base/task.h"
#include "framework/crosspromo/ad_unit.h"
#include "framework/crosspromo/i_ad_unit_controller.h"

namespace Pellago::CrossPromo {

class IAdSignature {
 public:
  virtual ~IAdSignature() = default;
  virtual std::string Signature() const = 0;
  virtual std::string Nonce() const = 0;
  virtual std::int64_t Timestamp() const = 0;
  virtual std::uint16_t CampaignId() const = 0;
  virtual std::string PromotedAppId() const = 0;
  virtual std::string PromotingAppId() const = 0;
};

// The controller of a unit. Throws ArgumentOutOfRangeException for a value outside AdUnit.
using GetAdControllerFunction = std::function<std::shared_ptr<IAdUnitController>(AdUnit)>;

class IWaterfallsSource {
 public:
  virtual ~IWaterfallsSource() = default;

  virtual void Initialize(GetAdControllerFunction getAdController) = 0;
  virtual void Deinitialize() = 0;
  virtual base::Task<std::shared_ptr<IAdSignature>> GetSkAdNetworkSignatureAsync(std::string promotedAppId,
                                                                                AdUnit adUnit,
                                                                                std::uint16_t fidelityType) = 0;
};

}  // namespace Pellago::CrossPromo
