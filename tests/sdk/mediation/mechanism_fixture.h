// The ad mechanisms on their own: a facade, a provider and cross-promotion ads that the test
// drives by hand, over a running framework (for the main-thread dispatch and the remote
// configuration).
//
//   facade->parameters["TavikInterstitialInterval"] = "2";
//   provider->interstitialReady = true;
//   crossPromo->available[AdUnit::Interstitial] = true;
//   InterstitialMechanism* m = MakeInterstitials();
//   m->ShowInterstitial("menu");      // provider->calls / crossPromo->handedOut tell which
//
// Everything the doubles are asked is written to one shared log, in order.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/crosspromo/rewarded.h"
#include "sdk/mediation/banner_mechanism.h"
#include "sdk/mediation/cross_promo_ads.h"
#include "sdk/mediation/i_ads_facade.h"
#include "sdk/mediation/interstitial_mechanism.h"
#include "sdk/mediation/rewarded_mechanism.h"
#include "../sdk_fixture.h"

namespace sdk_test {

using Pellago::CrossPromo::AdUnit;
using Pellago::CrossPromo::IAd;

using SharedLog = std::shared_ptr<Strings>;

// Replaces what surrounds the ad mechanisms with fakes that answer from plain fields and write the
// requests they record to one log. MechanismTest starts the framework, installs the facade and the
// cross-promotion source, and only then can a test make a mechanism, which finds them in place.
// Calls go from the mechanism into the fakes; events go back when the test raises them, except
// that the provider's banner reports itself shown at once. The fixture subscribes to the
// mechanisms' events and adds them to the same log, so the order of requests and outcomes can be
// compared.
class FakeFacade final : public IAdsFacade {
 public:
  explicit FakeFacade(SharedLog log) : log(std::move(log)) {}
  // A key that was not set reads as an empty string, so a mechanism cannot tell a missing
  // parameter from an empty one. Looking it up with find keeps the map as the test wrote it.
  std::string GetParameter(const std::string& key) override {
    auto it = parameters.find(key);
    return it == parameters.end() ? std::string() : it->second;
  }
  // Local and remote parameters share one map, so a test sets a value once for both.
  std::string GetLocalParameter(const std::string& key) override { return GetParameter(key); }
  bool InitializationComplete() override { return initializationComplete; }
  // As the facade's: the banner mechanism decides.
  void ShowBanner() override {
    log->push_back("facade.ShowBanner");
    // The call is logged even when no banner mechanism exists; it then goes no further.
    if (BannerMechanism* banner = BannerMechanism::Instance()) banner->ShowBanner();
  }
  void HideBanner() override {
    log->push_back("facade.HideBanner");
    if (BannerMechanism* banner = BannerMechanism::Instance()) banner->HideBanner(true);
  }
  base::Event<>& InterstitialCloseEvent() override { return interstitialClose; }
  base::Event<>& InterstitialFailEvent() override { return interstitialFail; }
  base::Event<>& VideoCancelEvent() override { return videoCancel; }
  base::Event<>& VideoFailEvent() override { return videoFail; }
  base::Event<>& VideoSuccessEvent() override { return videoSuccess; }

  SharedLog log;
  std::map<std::string, std::string> parameters;
  bool initializationComplete = true;
  base::Event<> interstitialClose, interstitialFail, videoCancel, videoFail, videoSuccess;
};

// A provider whose readiness the test sets and whose events the test raises.
class FakeProvider final : public engine::Behaviour, public IAdsProvider {
 public:
  void Initialize(bool) override {}
  void SetConsent(bool) override {}
  void StartCachingInterstitial() override { Note("provider.StartCachingInterstitial"); }
  bool IsInterstitialReady(const std::string&) override { return interstitialReady; }
  // Only records the request. The show stays open until the test raises InterstitialDisplayEvent
  // and EndOfAdEvent.
  void ShowAdWithLocation(const std::string& placement) override { Note("provider.ShowAdWithLocation(" + placement + ")"); }
  bool IsVideoAvailable(const std::string&) override { return videoAvailable; }
  bool IsVideoShowed() override { return videoShowed; }
  void ShowVideo(const std::string& placement) override { Note("provider.ShowVideo(" + placement + ")"); }
  void ShowBanner() override {
    Note("provider.ShowBanner");
    // Raised inside the call, so a banner test needs no frame or extra step to get the banner on
    // screen.
    BannerShowEvent();
  }
  void HideBanner() override { Note("provider.HideBanner"); }

  bool interstitialReady = false;
  bool videoAvailable = false;
  bool videoShowed = false;
  // Empty until someone assigns it. MechanismTest does so for its own provider; one that a test
  // makes with Make has no log.
  SharedLog log;

 private:
  void Note(std::string what) {
    // A provider without a log stays silent, so a second one leaves no "provider." entries that
    // could be mistaken for the first one's.
    if (log) log->push_back(std::move(what));
  }
};

// Cross-promotion ads that record what they are asked; the test raises their events.
class FakeAd final : public IAd {
 public:
  FakeAd(SharedLog log, std::string name) : log(std::move(log)), name(std::move(name)) {}
  void Show() override { log->push_back(name + ".Show"); }
  void Click() override {}
  void Hide() override { log->push_back(name + ".Hide"); }
  // Only marks and logs the call. The object itself lives on, so a test can read destroyed
  // afterwards.
  void Destroy() override {
    destroyed = true;
    log->push_back(name + ".Destroy");
  }
  void Impress() override {}
  SharedLog log;
  std::string name;
  bool destroyed = false;
};

class FakeRewarded final : public Pellago::CrossPromo::Rewarded {
 public:
  // The base is built before the members, so it gets name while the parameter is still intact;
  // moving it into the member comes after.
  FakeRewarded(SharedLog log, std::string name)
      : Rewarded(name, "host.html", "creative.mp4", {}), log(std::move(log)), name(std::move(name)) {}
  // Raises no event and leaves the base class's Show uncalled, so the test decides how the video
  // goes on.
  void Show() override { log->push_back(name + ".Show"); }
  void Hide() override { log->push_back(name + ".Hide"); }
  void Destroy() override {
    destroyed = true;
    log->push_back(name + ".Destroy");
  }
  SharedLog log;
  std::string name;
  bool destroyed = false;
};

// Hands out a new fake ad per request while the unit is available.
class FakeCrossPromo final : public ICrossPromoAds {
 public:
  explicit FakeCrossPromo(SharedLog log) : log(std::move(log)) {}
  std::shared_ptr<IAd> GetAd(AdUnit unit) override {
    const std::string kind = Name(unit);
    // Logged before availability is checked, so a refused request leaves a trace too, and an
    // absent entry proves that nobody asked.
    log->push_back("cp.GetAd(" + kind + ")");
    if (!available[unit]) return nullptr;
    // Numbers start at 1 for each unit and count only ads really handed out: the first
    // interstitial is "cpInterstitial1" and logs "cpInterstitial1.Show".
    const std::string name = kind + std::to_string(++made[unit]);
    std::shared_ptr<IAd> ad;
    // With plainRewarded set, a rewarded request gets a FakeAd, which is an IAd but not a
    // Rewarded, so a cast to Rewarded fails.
    if (unit == AdUnit::Rewarded && !plainRewarded)
      ad = std::make_shared<FakeRewarded>(log, name);
    else
      ad = std::make_shared<FakeAd>(log, name);
    // This share keeps the ad alive after a mechanism drops its own, which is what makes the raw
    // pointers from Last() usable to the end of the test.
    handedOut.push_back(ad);
    return ad;
  }
  // Leaves no log entry, unlike GetAd. A unit the test never set is created as false by
  // operator[].
  bool IsAdAvailable(AdUnit unit) override { return available[unit]; }
  static std::string Name(AdUnit unit) {
    switch (unit) {
      case AdUnit::Interstitial: return "cpInterstitial";
      case AdUnit::Rewarded: return "cpRewarded";
      case AdUnit::Banner: return "cpBanner";
      default: return "cpSquare";
    }
  }
  // Null until the first ad is handed out. A refused request does not change it, so it may still
  // return the ad of an earlier show.
  IAd* Last() const { return handedOut.empty() ? nullptr : handedOut.back().get(); }
  // Null as well when the latest ad is not a FakeRewarded, as with plainRewarded or after a
  // request for another unit.
  FakeRewarded* LastRewarded() const { return dynamic_cast<FakeRewarded*>(Last()); }

  SharedLog log;
  std::map<AdUnit, bool> available;
  std::map<AdUnit, int> made;
  bool plainRewarded = false;  // hand out ads that are not rewarded ads
  std::vector<std::shared_ptr<IAd>> handedOut;
};

class MechanismTest : public SdkTest {
 protected:
  // Uses EXPECT_TRUE because the fatal ASSERT macros return from the function and cannot be used
  // in a constructor. The log already exists here through its member initialiser, so all the fakes
  // get the same one.
  MechanismTest() {
    EXPECT_TRUE(StartCore());
    facade = std::make_shared<FakeFacade>(log);
    crossPromo = std::make_shared<FakeCrossPromo>(log);
    IAdsFacade::Install(facade);
    ICrossPromoAds::Install(crossPromo);
    root = engine::GameObject::Create("Velkor");
    // Made under root, so destroying root in the destructor takes the provider with it.
    provider = engine::GameObject::Create("AppLovinProvider", root->transform())->AddComponent<FakeProvider>();
    provider->log = log;
  }
  ~MechanismTest() override {
    // The mechanisms go first, while the facade and the cross-promotion source are still installed
    // for whatever they call as they are destroyed.
    engine::Object::DestroyImmediate(root);
    IAdsFacade::Install(nullptr);
    ICrossPromoAds::Install(nullptr);
  }

  template <class M>
  M* Make(const char* name) {
    // The engine owns the component, so callers do not delete the pointer. Anything made here that
    // the test leaves alive goes with root.
    return engine::GameObject::Create(name, root->transform())->AddComponent<M>();
  }
  InterstitialMechanism* MakeInterstitials() {
    auto* m = Make<InterstitialMechanism>("InterstitialMechanism");
    m->Initialize();
    // These three events carry no argument, so one loop can subscribe them; the display event
    // passes the placement and gets its own handler below.
    for (auto [event, name] : {std::pair{&m->InterstitialCloseEvent, "Close"}, std::pair{&m->InterstitialClickEvent, "Click"},
                               std::pair{&m->InterstitialFailEvent, "Fail"}})
      event->Subscribe([this, name] { Heard(std::string("interstitial.") + name); });
    m->InterstitialDisplayEvent.Subscribe([this](const std::string& p) { Heard("interstitial.Display(" + p + ")"); });
    return m;
  }
  RewardedMechanism* MakeRewarded() {
    auto* m = Make<RewardedMechanism>("RewardedMechanism");
    m->Initialize();
    for (auto [event, name] : {std::pair{&m->VideoSuccessEvent, "Success"}, std::pair{&m->VideoCanceledEvent, "Cancel"},
                               std::pair{&m->VideoClickEvent, "Click"}})
      event->Subscribe([this, name] { Heard(std::string("video.") + name); });
    m->VideoDisplayEvent.Subscribe([this](const std::string& p) { Heard("video.Display(" + p + ")"); });
    // A rewarded failure names its placement, unlike the interstitial's, so it is logged as
    // "video.Fail(shop)" for a request from "shop".
    m->VideoFailEvent.Subscribe([this](const std::string& p) { Heard("video.Fail(" + p + ")"); });
    return m;
  }
  BannerMechanism* MakeBanner() {
    auto* m = Make<BannerMechanism>("BannerMechanism");
    m->BannerShown.Subscribe([this] { Heard("banner.Shown"); });
    return m;
  }

  // The log from entry `from` on.
  Strings LogFrom(std::size_t from) const {
    // Clamped to the log's size, so a position past the end gives an empty list instead of an
    // invalid range.
    return Strings(log->begin() + static_cast<std::ptrdiff_t>(std::min(from, log->size())), log->end());
  }
  void Heard(std::string what) {
    // Once false it stays false, so a single check at the end of a test covers each outcome heard.
    onMainThread = onMainThread && base::IsMainThread();
    log->push_back(std::move(what));
  }
  // The log entries that start with `prefix`.
  Strings Only(const std::string& prefix, std::size_t from = 0) const {
    Strings out;
    // rfind with position 0 matches only at the start of an entry: "cp." finds
    // "cp.GetAd(cpInterstitial)" but not "cpInterstitial1.Show".
    for (const std::string& e : LogFrom(from))
      if (e.rfind(prefix, 0) == 0) out.push_back(e);
    return out;
  }

  SharedLog log = std::make_shared<Strings>();
  bool onMainThread = true;
  std::shared_ptr<FakeFacade> facade;
  std::shared_ptr<FakeCrossPromo> crossPromo;
  engine::GameObject* root = nullptr;
  FakeProvider* provider = nullptr;
};

}  // namespace sdk_test
