// The "why no ad" line: every decision of the ad mechanisms that shows nothing logs one
// info line naming the rule that decided it, so that a session's log tells why each request
// went the way it did:
//
//   Why no ad: interstitial 'level_end': provider missing; negative interval (TavikInterstitialInterval = -1)
//
// The line carries the calling mechanism's log categories.
//
// Any thread.
#pragma once

#include <source_location>
#include <string>
#include <string_view>

#include "framework/logging/log.h"

// The rules' names, as the lines write them.
namespace why_no_ad {
inline constexpr std::string_view ProviderMissing = "provider missing";
inline constexpr std::string_view NotReady = "not ready";
inline constexpr std::string_view NegativeInterval = "negative interval";
inline constexpr std::string_view CrossPromotionNotAvailable = "cross-promotion not available";
inline constexpr std::string_view PacingInterval = "pacing interval";
inline constexpr std::string_view NotInitialized = "ad initialisation not started";
}  // namespace why_no_ad

inline void LogWhyNoAd(std::string_view request, std::string_view rules,
                       const std::source_location& caller = std::source_location::current()) {
  Pellago::Log::InfoFormat("Why no ad: {0}: {1}", std::string(request), std::string(rules), caller);
}
