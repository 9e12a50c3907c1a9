// The host program's ad driver: asks the SDK's ad API for adverts as the game's graphs would
// (Velkor::ShowInterstitial, ShowRewarded, ShowBanner and HideBanner, with the facade's rules),
// runs frames until each request has its outcome, and prints what the game heard.
//
//   interstitial:menu, rewarded:shop, banner:45
//
// An interstitial or rewarded request runs until its close, success, cancel or failure (at
// most 30 s of game time); "banner:SECONDS" shows the banner, runs that long and hides it.
// Each line names the source that served the request (mediation or cross-promotion) and the
// facade events in order.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace engine {
class Engine;
}

namespace app {

struct AdRequest {
  enum class Kind { Interstitial, Rewarded, Banner };
  Kind kind = Kind::Interstitial;
  std::string placement;  // interstitials and rewarded videos
  double seconds = 0;     // banners
};

// Reads "kind:argument" items separated by commas; false with `error` set when one is
// malformed.
bool ParseAdRequests(const std::string& text, std::vector<AdRequest>& requests, std::string& error);

// Waits until the SDK can serve adverts as it would later in the run. The SDK starts its
// mediation provider once the framework's services have answered (on their own threads, in
// real time) and its own waits on the engine's clock have passed; the provider's first loads
// answer up to `loadSeconds` of game time after that. Frames of `frameSeconds`, a millisecond
// of real time apart, let both in: until the provider exists (for at most 10 s of real time),
// then until an interstitial and a rewarded video are loaded or `loadSeconds` and one more
// second have passed. Without the provider in time it prints why and returns false; the
// requests may still go ahead, served by cross-promotion.
bool WaitForMediation(engine::Engine& engine, double frameSeconds, double loadSeconds, std::ostream& out);

// Runs the requests in order, stepping `engine` by `frameSeconds`. Returns 0 when every
// request had its outcome, 1 when one had none in time or the SDK was not up.
int RunAdRequests(engine::Engine& engine, const std::vector<AdRequest>& requests, double frameSeconds, std::ostream& out);

}  // namespace app
