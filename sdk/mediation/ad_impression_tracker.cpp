// The lifetime ad revenue and its threshold events.
#include "sdk/mediation/ad_impression_tracker.h"

#include <algorithm>

#include "base/text.h"
#include "framework/adapters/i_firebase_service.h"
#include "framework/core/services/core.h"
#include "platform/engine/player_prefs.h"
#include "sdk/mediation/conversion_value_reporter.h"

// Keeps a running total of ad revenue in memory and mirrors it as text in the player preferences.
// Initialize has to run before the first impression, because reading replaces the total in memory,
// while each increase adds to it, tests it against the floors and writes it back.
void AdImpressionTracker::Initialize() { GetLifetimeRevenue(); }

void AdImpressionTracker::GetLifetimeRevenue() {
  lifetimeRevenue = 0;
  if (!engine::PlayerPrefs::HasKey(LifetimeRevenueKey)) return;
  // Invariant parsing: any sign, exponent or group separator, never the process's locale.
  if (std::optional<double> stored = base::ParseDouble(engine::PlayerPrefs::GetString(LifetimeRevenueKey)))
    lifetimeRevenue = *stored;
}

void AdImpressionTracker::TrackImpression(const ImpressionRecord* impressionDict, const std::string& /*adMediation*/,
                                          double revenue) {
  if (impressionDict != nullptr) IncreaseLifetimeRevenue(revenue);
}

// Firebase event names may hold only letters, digits and underscores, hence the replaced decimal
// point.
std::string AdImpressionTracker::ThresholdEventName(double threshold) {
  std::string text = base::ToText(threshold);
  std::replace(text.begin(), text.end(), '.', '_');
  return "ad_revenue_over_" + text;
}

void AdImpressionTracker::IncreaseLifetimeRevenue(std::optional<double> revenue) {
  if (revenue) lifetimeRevenue += *revenue;
  if (ConversionValueReporter* reporter = ConversionValueReporter::Current())
    reporter->UpdateLifetimeRevenue(static_cast<float>(lifetimeRevenue));
  // One impression can pass several floors: a rise from 0.15 to 0.45 with the index at 1 logs 0.2,
  // 0.3 and 0.4 and leaves the index at 4.
  while (actualFloor < static_cast<std::int32_t>(revenueFloors.size()) &&
         lifetimeRevenue > revenueFloors[static_cast<std::size_t>(actualFloor)]) {
    const double passed = revenueFloors[static_cast<std::size_t>(actualFloor)];
    // Advances even without an analytics service, so that floor is not logged later in the run.
    ++actualFloor;
    if (auto analytics = Pellago::Core::GetService<Pellago::Firebase::IFirebaseService>())
      analytics->LogEvent(ThresholdEventName(passed));
  }
  SaveLifetimeRevenue();
}

void AdImpressionTracker::SaveLifetimeRevenue() {
  engine::PlayerPrefs::SetString(LifetimeRevenueKey, base::ToText(lifetimeRevenue));
}
