// AppsFlyerProvider: the SDK's adapter to the install-attribution SDK.
//
// It starts the SDK (tied to the app-services instance id), receives the install's
// conversion data and records it as the analytics user properties "ad_network" and
// "campaign" and the preference "Velkor_ad_source", gives up after 10 seconds of real time
// (then "ad_network" is "unknown"), and reports the SDK's and its modules' versions as
// additional data once the framework is up. ReceivedConversionData is raised whenever the
// outcome becomes known: data, failure or time-out (and again for data arriving after the
// time-out).
//
// The facade creates it on its child object "AppsFlyerProvider" once the analytics consent
// is answered. The SDK's callbacks arrive as text messages to that object (engine message
// delivery), on the main thread; their data is the SDK's JSON text. Malformed data is
// logged as a warning and still counts as a known outcome.
//
// The developer key goes to the SDK and nowhere else: it is never logged.
//
// Main thread only.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "base/event.h"
#include "platform/engine/behaviour.h"
#include "platform/vendor/attribution_sdk.h"

// The install's conversion data as the attribution SDK reports it.
using ConversionDataMap = vendor::CallbackData;

class AppsFlyerProvider : public engine::Behaviour {
 public:
  // Seconds of real time after which the conversion data counts as failed ("timeout").
  static constexpr float ConversionTimeoutSeconds = 10.0f;

  static inline base::Event<> PurchaseValidateSuccess;
  static inline base::Event<> PurchaseValidateFail;
  base::Event<> ReceivedConversionData;

  AppsFlyerProvider();
  ~AppsFlyerProvider() override;

  void Initialize(const std::string& appId, const std::string& devKey);
  void SetConsent(bool hasConsent) { hasGdprConsent = hasConsent; }
  void ChangeConsent(bool changeConsent) { hasGdprConsent = changeConsent; }
  bool HasGdprConsent() const { return hasGdprConsent; }
  void SendAdditionalData();
  void AttributeAndOpenStore(const std::string& appId, const std::string& campaign,
                             const std::map<std::string, std::string>& parameters);
  void SetUninstallToken(const std::string& token);

  // The conversion outcome is known (data, failure or time-out).
  bool HasConversionData() const { return hasConversionData; }
  // The parsed conversion data; empty before any arrived.
  const std::optional<ConversionDataMap>& ConversionData() const { return conversionData; }

  // The SDK's callbacks (delivered as messages of these names).
  void onConversionDataSuccess(const std::string& conversionData);
  void onConversionDataFail(const std::string& error);
  void onAppOpenAttribution(const std::string& attributionData);
  void onAppOpenAttributionFailure(const std::string& error);
  void didFinishValidateReceipt(const std::string& result);
  void didFinishValidateReceiptWithError(const std::string& error);
  void onInviteLinkGenerated(const std::string& link);
  void onInviteLinkGeneratedFailure(const std::string& error);
  void onOpenStoreLinkGenerated(const std::string& link);

 protected:
  // Raises ReceivedConversionData; a derived provider may intercept it.
  virtual void OnReceivedConversionData();
  void OnDestroy() override;

 private:
  engine::Routine GetConversionTimeout();
  void OnCoreInitializationSucceeded();
  void Unsubscribe();

  bool hasGdprConsent = false;
  bool hasConversionData = false;
  std::optional<ConversionDataMap> conversionData;
  base::Subscription coreInitialized_{};
};
