// The general impression and click targets, which serve ads that carry their own tracking
// addresses (the queue server's own ads are reported by its client's target instead).
//
//   DefaultImpressionTarget (priority 0): GETs the ad's impression-tracking address, up to
//     three attempts one right after the other; handled when one answers 2xx.
//   RedirectAndOpenStoreClickTarget (priority 80): for ads with a click-tracking address and
//     no alternative address, resolves the tracker's redirect itself (redirects off) and
//     opens the store app directly ("market://details?<query>") when the redirect leads to
//     the store's web product page, else the address it leads to.
//   DefaultClickTarget (priority -1000): opens the tracking address in the system, or, for
//     ads with an alternative address, registers the click with the tracker (redirects
//     followed) while opening the alternative address at once.
//
// Opening means engine::Application::OpenURL. A redirect is opened only when it leads to an
// http, https or store-scheme address: a tracker's answer is outside input, and no other
// scheme (files, scripts, other apps) is the job of an ad click.
//
// Each target keeps one HTTP client for its life. Their transfers are bounded by
// kRequestTimeout (a click or impression still unanswered by then is lost anyway); tests
// give shorter limits through the constructors that take client options.
//
// Threads: Execute* may be started on any thread and complete on the HTTP worker thread;
// the clients are shared by all calls and need no lock.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "framework/crosspromo/i_click_target.h"
#include "framework/crosspromo/i_impression_target.h"
#include "platform/http/http_client.h"

namespace Pellago::CrossPromo {

inline constexpr std::chrono::milliseconds kRequestTimeout{15'000};
// The host of the Android store's web product pages, and the store app's own address.
inline constexpr const char* kStoreWebHost = "play.google.com";
inline constexpr const char* kStoreAppAddress = "market://details";

// The client settings every target starts from: its own redirect rule, the time limits above.
http::ClientOptions TargetClientOptions(bool followRedirects);

class DefaultImpressionTarget : public IImpressionTarget {
 public:
  static constexpr std::int32_t kPriority = 0;
  static constexpr int kAttempts = 3;

  DefaultImpressionTarget() : DefaultImpressionTarget(TargetClientOptions(true)) {}
  explicit DefaultImpressionTarget(http::ClientOptions options)
      : client_(std::make_shared<http::HttpClient>(std::move(options))) {}

  std::int32_t Priority() const override { return kPriority; }
  void Initialize() override {}
  void Deinitialize() override {}
  base::Task<bool> ExecuteImpression(AdUnit adUnit, DisplayedAdInfo adInfo) override;

 private:
  static base::Task<bool> Send(std::shared_ptr<http::HttpClient> client, std::string url);
  std::shared_ptr<http::HttpClient> client_;
};

class RedirectAndOpenStoreClickTarget : public IClickTarget {
 public:
  static constexpr std::int32_t kPriority = 80;

  RedirectAndOpenStoreClickTarget() : RedirectAndOpenStoreClickTarget(TargetClientOptions(false)) {}
  explicit RedirectAndOpenStoreClickTarget(http::ClientOptions options) : options_(std::move(options)) {}

  std::int32_t Priority() const override { return kPriority; }
  // Makes the client (redirects are never followed, whatever the options say).
  void Initialize() override;
  void Deinitialize() override {}
  base::Task<bool> ExecuteClick(AdUnit adUnit, DisplayedAdInfo adInfo) override;

  // The address a click opens for the tracker's target address; empty when it is no
  // address to open.
  static std::string AddressToOpen(const std::string& target);

 private:
  static base::Task<bool> Resolve(std::shared_ptr<http::HttpClient> client, std::string clickTrackingUrl);
  http::ClientOptions options_;
  std::shared_ptr<http::HttpClient> client_;
};

class DefaultClickTarget : public IClickTarget {
 public:
  static constexpr std::int32_t kPriority = -1000;

  DefaultClickTarget() : DefaultClickTarget(TargetClientOptions(true)) {}
  explicit DefaultClickTarget(http::ClientOptions options) : options_(std::move(options)) {}

  std::int32_t Priority() const override { return kPriority; }
  void Initialize() override;
  void Deinitialize() override {}
  // Fails (HttpRequestException) when the tracking request of an ad with an alternative
  // address fails; the alternative address has been opened by then unless the tracking
  // address was no address at all.
  base::Task<bool> ExecuteClick(AdUnit adUnit, DisplayedAdInfo adInfo) override;

 private:
  static base::Task<bool> Track(std::shared_ptr<http::HttpClient> client, std::string clickTrackingUrl,
                                std::string alternativeClickUrl);
  http::ClientOptions options_;
  std::shared_ptr<http::HttpClient> client_;
};

}  // namespace Pellago::CrossPromo
