// AdImpressionTracker: the install's lifetime ad revenue, and the analytics events for the
// revenue thresholds it passes.
//
// The mediation provider makes it on its child object "AdImpressionTracker" and hands it the
// revenue of every paid impression. The total is kept in the preference
// "Velkor_LIFETIME_REVENUE" as invariant-culture decimal text ("0.35", never "0,35"), written
// after every change and read back at Initialize, so it survives restarts whatever the
// process's locale. Each time the total passes one of the thresholds 0.1, 0.2, 0.3, 0.4, 0.5,
// 1 and 2 (strictly greater), the analytics event "ad_revenue_over_<threshold>" is logged
// with "." written as "_" (ad_revenue_over_0_1 ... ad_revenue_over_2). Which threshold is next
// is not stored: every run starts at the first, so the first impression of a run logs again
// each threshold the stored total already exceeds.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/engine/behaviour.h"

// One paid impression: "adUnitId", "networkName", "creativeIdentifier", "placement" (texts)
// and "revenue" (a number).
using ImpressionRecord = std::map<std::string, std::variant<std::string, double>>;

class AdImpressionTracker : public engine::Behaviour {
 public:
  static constexpr const char* LifetimeRevenueKey = "Velkor_LIFETIME_REVENUE";

  // Reads the stored total.
  void Initialize();
  // The stored total, or 0 when there is none or it is not a number.
  void GetLifetimeRevenue();
  // Adds `revenue` when there is a record; the record and the mediation name go no further.
  void TrackImpression(const ImpressionRecord* impressionDict, const std::string& adMediation, double revenue);
  // Adds `revenue` (when given), tells the conversion-value reporter, logs the thresholds
  // passed and stores the total.
  void IncreaseLifetimeRevenue(std::optional<double> revenue = std::nullopt);
  void SaveLifetimeRevenue();

  double LifetimeRevenue() const { return lifetimeRevenue; }
  std::int32_t ActualFloor() const { return actualFloor; }
  const std::vector<double>& RevenueFloors() const { return revenueFloors; }
  // "ad_revenue_over_0_1" for 0.1.
  static std::string ThresholdEventName(double threshold);

 private:
  std::vector<double> revenueFloors{0.1, 0.2, 0.3, 0.4, 0.5, 1, 2};
  std::int32_t actualFloor = 0;
  double lifetimeRevenue = 0;
};
