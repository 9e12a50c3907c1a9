// IAdsProvider: the mediation provider contract, through which the SDK facade and the ad
// mechanisms load and show adverts without knowing the mediation SDK.
//
// Events first, then the operations, in the contract's order. A provider is an engine
// component on a child of the facade's object; AdsProviderRef is how others hold one, so a
// holder reads an empty provider once its object is destroyed.
//
// Main thread only.
#pragma once

#include <string>
#include <type_traits>

#include "base/event.h"
#include "platform/engine/component.h"
#include "platform/engine/ref.h"

class IAdsProvider {
 public:
  virtual ~IAdsProvider() = default;

  base::Event<> AdFailEvent;                                  // an interstitial failed to display
  base::Event<> EndOfAdEvent;                                 // an interstitial was closed
  base::Event<> InterstitialCachedSuccessfulEvent;            // an interstitial finished loading
  base::Event<> InterstitialCachedFailEvent;                  // an interstitial failed to load
  base::Event<const std::string&> InterstitialDisplayEvent;   // placement: an interstitial is on screen
  base::Event<> InterstitialClickedEvent;                     // an interstitial was clicked
  base::Event<> GetInterstitialRequestEvent;                  // an interstitial load was requested
  base::Event<> VideoCachedSuccessfulEvent;                   // a rewarded video finished loading
  base::Event<> VideoCachedFailEvent;                         // a rewarded video failed to load
  base::Event<const std::string&> VideoDisplayEvent;          // placement: a rewarded video is on screen
  base::Event<> VideoSuccessEvent;                            // a rewarded video ended with a reward
  base::Event<const std::string&> VideoFailEvent;             // placement: a rewarded video failed to show
  base::Event<> VideoCaneceledEvent;                          // a rewarded video closed without a reward
  base::Event<> VideoClickEvent;                              // a rewarded video was clicked
  base::Event<> GetVideoRequestEvent;                         // a rewarded load is about to be requested
  base::Event<> BannerShowEvent;                              // a banner is about to be shown
  base::Event<> BannerHideEvent;                              // the banner was hidden
  base::Event<> BannerIsNotShownEvent;                        // in the contract; not every provider raises it
  base::Event<const std::string&> ClickOnBannerEvent;         // ad-unit id: the banner was clicked

  // Starts the mediation SDK.
  virtual void Initialize(bool autoInterstitialCaching) = 0;
  // Stores the privacy consent to apply at Initialize.
  virtual void SetConsent(bool hasConsent) = 0;
  // Loads an interstitial when automatic loading is off.
  virtual void StartCachingInterstitial() = 0;
  virtual bool IsInterstitialReady(const std::string& placement) = 0;
  virtual void ShowAdWithLocation(const std::string& placement) = 0;
  virtual bool IsVideoAvailable(const std::string& placement) = 0;
  // A rewarded video is on screen.
  virtual bool IsVideoShowed() = 0;
  virtual void ShowVideo(const std::string& placement) = 0;
  virtual void ShowBanner() = 0;
  virtual void HideBanner() = 0;
};

// A handle to a provider component; empty by default and once the component is destroyed.
class AdsProviderRef {
 public:
  AdsProviderRef() = default;
  template <class P>
    requires(std::is_base_of_v<engine::Component, P> && std::is_base_of_v<IAdsProvider, P>)
  AdsProviderRef(P* provider) : component_(provider) {}  // NOLINT: a provider is its handle

  IAdsProvider* Get() const { return dynamic_cast<IAdsProvider*>(component_.Get()); }
  IAdsProvider* operator->() const { return Get(); }
  explicit operator bool() const { return Get() != nullptr; }

 private:
  engine::Ref<engine::Component> component_;
};
