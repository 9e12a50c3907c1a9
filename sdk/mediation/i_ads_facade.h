// IAdsFacade: what the mediation provider and the ad mechanisms need of the SDK facade.
//
// The mechanisms sit below the facade (the facade's library links theirs), so they cannot
// see it. The facade installs its implementation of this interface when it starts
// (Install), before it creates any mechanism; the mechanisms and the provider read it
// through Current(). Without one (before the facade started, in tests that leave it out)
// parameters read as the empty text, ad initialisation has not started, the banner calls
// do nothing and the events are ones that nobody raises.
//
//   IAdsFacade& facade = IAdsFacade::Current();
//   std::string interval = facade.GetParameter("TavikInterstitialInterval");
//
// Main thread only.
#pragma once

#include <memory>
#include <string>

#include "base/event.h"

class IAdsFacade {
 public:
  virtual ~IAdsFacade() = default;

  // The remote value when it is not empty, else the local one.
  virtual std::string GetParameter(const std::string& key) = 0;
  // The local configuration's value; the empty text when it is absent.
  virtual std::string GetLocalParameter(const std::string& key) = 0;
  // Ad initialisation has started (the facade's InitializationComplete).
  virtual bool InitializationComplete() = 0;
  // The facade's banner calls, with the facade's own rules.
  virtual void ShowBanner() = 0;
  virtual void HideBanner() = 0;

  // The facade's outcome events of full-screen adverts.
  virtual base::Event<>& InterstitialCloseEvent() = 0;
  virtual base::Event<>& InterstitialFailEvent() = 0;
  virtual base::Event<>& VideoCancelEvent() = 0;
  virtual base::Event<>& VideoFailEvent() = 0;
  virtual base::Event<>& VideoSuccessEvent() = 0;

  // The installed facade, or an inert stand-in when none is.
  static IAdsFacade& Current();
  // Installs `facade` (null: back to the inert one).
  static void Install(std::shared_ptr<IAdsFacade> facade);
};
