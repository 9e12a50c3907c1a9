// The installed ads facade, and the inert one used until a facade installs itself.
#include "sdk/mediation/i_ads_facade.h"

#include <utility>

namespace {

// Keeps the one facade that IAdsFacade::Current hands out, with a do-nothing object standing in
// while none is installed. Install replaces the stored pointer and Current looks at it on each
// call, so a change takes effect at the next call.
class NoFacade final : public IAdsFacade {
 public:
  std::string GetParameter(const std::string&) override { return {}; }
  std::string GetLocalParameter(const std::string&) override { return {}; }
  bool InitializationComplete() override { return false; }
  void ShowBanner() override {}
  void HideBanner() override {}
  base::Event<>& InterstitialCloseEvent() override { return none_; }
  base::Event<>& InterstitialFailEvent() override { return none_; }
  base::Event<>& VideoCancelEvent() override { return none_; }
  base::Event<>& VideoFailEvent() override { return none_; }
  base::Event<>& VideoSuccessEvent() override { return none_; }

 private:
  base::Event<> none_;  // never raised
};

std::shared_ptr<IAdsFacade>& InstalledFacade() {
  static std::shared_ptr<IAdsFacade> installed;
  return installed;
}

}  // namespace

// The reference does not own the facade: a later Install may destroy the object behind it, so call
// Current again rather than keep the result.
IAdsFacade& IAdsFacade::Current() {
  static NoFacade none;
  if (const std::shared_ptr<IAdsFacade>& facade = InstalledFacade()) return *facade;
  return none;
}

void IAdsFacade::Install(std::shared_ptr<IAdsFacade> facade) { InstalledFacade() = std::move(facade); }
