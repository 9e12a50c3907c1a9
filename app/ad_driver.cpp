// The host program's ad driver.
#include "ad_driver.h"

#include <chrono>
#include <cmath>
#include <functional>
#include <optional>
#include <sstream>
#include <thread>

#include "base/text.h"
#include "platform/engine/engine.h"
#include "platform/engine/time.h"
#include "platform/vendor/mediation_sdk.h"
#include "sdk/mediation/i_ads_provider.h"
#include "sdk/mediation/interstitial_mechanism.h"
#include "sdk/mediation/rewarded_mechanism.h"
#include "sdk/velkor.h"

namespace app {

namespace {

// Measured on the engine's own clock in RunAdRequests, so it passes only as frames are ticked.
// Banner requests use their own `seconds` instead.
constexpr double kOutcomeLimitSeconds = 30.0;
// Real time on the steady clock, unlike the limit above. The message in WaitForMediation spells
// out "10 s" by hand, so change both together.
constexpr auto kMediationStartLimit = std::chrono::seconds(10);

// The facade's events while it lives, in order.
class Heard {
 public:
  Heard() {
    Add(Velkor::InterstitialDisplayEvent, "InterstitialDisplay");
    Add(Velkor::InterstitialClickEvent, "InterstitialClick");
    Add(Velkor::InterstitialCloseEvent, "InterstitialClose", true);
    Add(Velkor::InterstitialFailEvent, "InterstitialFail", true);
    Add(Velkor::VideoDisplayEvent, "VideoDisplay");
    Add(Velkor::VideoClickEvent, "VideoClick");
    Add(Velkor::VideoSuccessEvent, "VideoSuccess", true);
    Add(Velkor::VideoCancelEvent, "VideoCancel", true);
    Add(Velkor::VideoFailEvent, "VideoFail", true);
    Add(Velkor::BannerDisplayEvent, "BannerDisplay");
  }
  ~Heard() {
    for (auto& remove : removers_) remove();
  }
  std::vector<std::string> events;
  // Counts just the events added with `outcome` true, the ones that end a request. Displays and
  // clicks are listed in `events` but leave this at 0.
  int outcomes = 0;

 private:
  void Add(base::Event<>& event, const char* name, bool outcome = false) {
    // The handler keeps `this` and the bare `name` pointer. The object must therefore stay where
    // it was built until its destructor has unsubscribed, and names must be string literals or
    // live as long.
    const base::Subscription id = event.Subscribe([this, name, outcome] {
      events.emplace_back(name);
      outcomes += outcome;
    });
    removers_.push_back([&event, id] { event.Unsubscribe(id); });
  }
  std::vector<std::function<void()>> removers_;
};

int Count(const std::vector<std::string>& names, const char* call) {
  int n = 0;
  for (const std::string& name : names) n += name == call;
  return n;
}

std::string Joined(const std::vector<std::string>& items) {
  std::string out;
  for (const std::string& item : items) out += (out.empty() ? "" : ", ") + item;
  return out.empty() ? "nothing" : out;
}

}  // namespace

// Appends to `requests` without clearing it, and the items before a malformed one stay there when
// this returns false. Empty text is valid and adds nothing.
bool ParseAdRequests(const std::string& text, std::vector<AdRequest>& requests, std::string& error) {
  std::stringstream items(text);
  std::string item;
  while (std::getline(items, item, ',')) {
    const std::string trimmed(base::Trim(item));
    // Blank items are skipped, so a trailing or doubled comma does no harm.
    if (trimmed.empty()) continue;
    const std::size_t colon = trimmed.find(':');
    // Only the first colon splits: "rewarded:a:b" has the placement "a:b". With no colon, `npos`
    // as the length takes the whole item as the kind, and the argument is empty.
    const std::string kind = trimmed.substr(0, colon);
    const std::string argument = colon == std::string::npos ? "" : trimmed.substr(colon + 1);
    AdRequest request;
    if (kind == "interstitial" || kind == "rewarded") {
      request.kind = kind == "interstitial" ? AdRequest::Kind::Interstitial : AdRequest::Kind::Rewarded;
      request.placement = argument;
    } else if (kind == "banner") {
      request.kind = AdRequest::Kind::Banner;
      const std::optional<double> seconds = base::ParseDouble(argument);
      // The empty optional is tested first, as the comparisons read its value. Zero is refused and
      // 3600 accepted.
      if (!seconds || *seconds <= 0 || *seconds > 3600) {
        error = "'" + trimmed + "': a banner runs for 0 to 3600 seconds (banner:SECONDS)";
        return false;
      }
      request.seconds = *seconds;
    } else {
      error = "'" + trimmed + "' is not interstitial:PLACEMENT, rewarded:PLACEMENT or banner:SECONDS";
      return false;
    }
    requests.push_back(std::move(request));
  }
  return true;
}

bool WaitForMediation(engine::Engine& engine, double frameSeconds, double loadSeconds, std::ostream& out) {
  // Looked up afresh at each call, because the facade and its provider can come into being during
  // the ticks below.
  auto provider = [] {
    Velkor* facade = Velkor::Existing();
    return facade == nullptr ? nullptr : facade->AdsProvider();
  };
  const auto until = std::chrono::steady_clock::now() + kMediationStartLimit;
  // Two clocks run here: the limit is real time, while each pass adds `frameSeconds` of game time.
  // With at least 1 ms of sleep a pass, 10 s hold at most 10,000 frames, or about 167 s of game
  // time at 1/60 s each.
  while (provider() == nullptr && std::chrono::steady_clock::now() < until) {
    vendor::MediationSdk::Current()->WaitForCallbacks();
    engine.Tick(frameSeconds);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (provider() == nullptr) {
    Velkor* facade = Velkor::Existing();
    out << "ads: the mediation provider did not start within 10 s ("
        << (facade == nullptr ? std::string("the SDK is not up") : facade->Progress().heldBy) << ")\n";
    return false;
  }
  // Loads that do not fill are retried later: past the first loads' time the wait ends anyway.
  for (double waited = 0; waited < loadSeconds + 1.0; waited += frameSeconds) {
    IAdsProvider* p = provider();
    // Either way out of this loop leads to `return true`: once the provider has been seen, missing
    // adverts are not a failure. With `loadSeconds` 0.5 the loop covers 1.5 s of game time, about
    // 90 frames at 1/60 s.
    if (p == nullptr || (p->IsInterstitialReady({}) && p->IsVideoAvailable({}))) break;
    vendor::MediationSdk::Current()->WaitForCallbacks();
    engine.Tick(frameSeconds);
  }
  return true;
}

int RunAdRequests(engine::Engine& engine, const std::vector<AdRequest>& requests, double frameSeconds, std::ostream& out) {
  Velkor* facade = Velkor::Existing();
  if (facade == nullptr || facade->Interstitials() == nullptr || facade->Rewarded() == nullptr) {
    out << "ads: the SDK is not up; no request was made\n";
    return 1;
  }
  int status = 0;
  for (const AdRequest& request : requests) {
    // A new listener for each request, subscribed before the show call so that events raised
    // inside that call are heard too. It unsubscribes at the end of the pass.
    Heard heard;
    // Only the length of this snapshot matters: it marks where this request's calls begin in the
    // later list.
    const std::vector<std::string> before = vendor::MediationSdk::Current()->CallNames();
    const double start = engine::Time::realtimeSinceStartupAsDouble();
    std::string what;
    switch (request.kind) {
      case AdRequest::Kind::Interstitial:
        what = "interstitial '" + request.placement + "'";
        Velkor::ShowInterstitial(request.placement);
        break;
      case AdRequest::Kind::Rewarded:
        what = "rewarded '" + request.placement + "'";
        Velkor::ShowRewarded(request.placement);
        break;
      case AdRequest::Kind::Banner:
        what = "banner for " + base::ToText(request.seconds) + " s";
        Velkor::ShowBanner();
        break;
    }
    const double limit = request.kind == AdRequest::Kind::Banner ? request.seconds : kOutcomeLimitSeconds;
    // A banner runs out its whole time whatever is heard. The other kinds stop at the first
    // outcome, and run no frame at all if the show call itself raised one.
    while (engine::Time::realtimeSinceStartupAsDouble() - start < limit &&
           (request.kind == AdRequest::Kind::Banner || heard.outcomes == 0)) {
      vendor::MediationSdk::Current()->WaitForCallbacks();
      engine.Tick(frameSeconds);
    }
    if (request.kind == AdRequest::Kind::Banner)
      Velkor::HideBanner();

    const std::vector<std::string> after = vendor::MediationSdk::Current()->CallNames();
    // Keeps the calls made since the first snapshot: with 3 names before and 5 after, the last 2.
    // This needs the SDK's list only to grow in between, or the start iterator would pass the end.
    const std::vector<std::string> calls(after.begin() + static_cast<std::ptrdiff_t>(before.size()), after.end());
    const int mediationShows =
        Count(calls, "ShowInterstitial") + Count(calls, "ShowRewardedAd") + Count(calls, "ShowBanner");
    // Rounds the elapsed time to hundredths: 12.3456 becomes 1234.56, then 1235, then 12.35.
    out << "ads: " << what << ": " << Joined(heard.events) << " (mediation shows: " << mediationShows
        << ", after " << base::ToText(std::round((engine::Time::realtimeSinceStartupAsDouble() - start) * 100) / 100)
        << " s)\n";
    // Asks for exactly one outcome: none means the time ran out, and two heard in the same frame
    // also count against the run. A cancel or a fail event is an outcome like any other, so it
    // leaves the status at 0.
    if (request.kind != AdRequest::Kind::Banner && heard.outcomes != 1) status = 1;
  }
  return status;
}

}  // namespace app
