// The advertising identifier and the user's consent to its use.
//
// AdvertisingIdService (abstract; platform class AndroidAdvertisingIdService) asks the
// platform for the identifier and the limit-ad-tracking flag, turns the flag into a
// ConsentStatus (limited: Denied, else Granted), caches the last status and announces its
// changes. Concurrent queries share one platform query; a finished query is never reused.
// Nothing is stored across runs. The consent service reads the AdvertisingIdentifier
// consent from here; the cross-promotion client reads the identifier.
//
// AndroidAdvertisingIdService calls the plugin class com.pellago.gaid.GoogleAdvertisingId
// ("fetchAdvertisingIdInfo" with a new AndroidAdvertisingIdNativeProxy each time); the
// plugin answers once per fetch through the proxy.
//
// Threads: queries start on the main thread. The answer arrives on the plugin's thread:
// the pending query completes and ConsentStatusChanged is raised there; code awaiting the
// query on the main thread resumes on the main thread. The shared state is guarded by a
// mutex, released before the completion and the event run.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "base/event.h"
#include "base/task.h"
#include "framework/core/config/config_node.h"
#include "framework/core/services/core_service.h"
#include "framework/privacy/consent_types.h"
#include "platform/android/android_java.h"

namespace Pellago::Privacy {

class AdvertisingIdInfo {
 public:
  bool IsSupported = false;
  std::string Id;
  Privacy::ConsentStatus ConsentStatus = Privacy::ConsentStatus::Unknown;
  std::string ErrorMessage;
};

class IAdvertisingIdService : public virtual ICoreService {
 public:
  // A fresh query of the platform (shared with a query already under way).
  virtual base::Task<std::shared_ptr<AdvertisingIdInfo>> GetAdvertisingIdInfoAsync() = 0;
  // The status of the last answer, Unknown before the first.
  virtual ConsentStatus GetCachedConsentStatus() = 0;

  base::Event<ConsentStatus> ConsentStatusChanged;
};

class AdvertisingIdService : public CoreService, public virtual IAdvertisingIdService {
 public:
  base::Task<std::shared_ptr<AdvertisingIdInfo>> GetAdvertisingIdInfoAsync() override;
  ConsentStatus GetCachedConsentStatus() override;

  // The platform's answer (any thread): completes the pending query, and when the status
  // differs from the cached one (or nothing is cached) caches the info and raises
  // ConsentStatusChanged.
  void OnAdvertisingIdInfoReceived(std::shared_ptr<AdvertisingIdInfo> info);

  bool AwaitingNativeResponse() const;

 protected:
  void InitializeService() override {}
  void DeinitializeService() override {}
  // Starts the platform query.
  virtual void FetchAdvertisingIdInfo() = 0;
  // The short class name used in log lines.
  virtual std::string ServiceName() const = 0;

 private:
  mutable std::mutex mutex_;
  bool awaitingNativeResponse = false;
  std::optional<base::TaskCompletionSource<std::shared_ptr<AdvertisingIdInfo>>> taskCompletionSource;
  std::shared_ptr<AdvertisingIdInfo> cachedAdvertisingIdInfo;
};

class AndroidAdvertisingIdService : public AdvertisingIdService {
 public:
  static constexpr const char* kPluginClassName = "com.pellago.gaid.GoogleAdvertisingId";

 protected:
  void FetchAdvertisingIdInfo() override;
  std::string ServiceName() const override { return "AndroidAdvertisingIdService"; }
};

// The listener the plugin calls back: "AdvertisingIdInfoReceived"(isLimitAdTrackingEnabled,
// id, errorMessage). It hands the answer to the running AndroidAdvertisingIdService.
//
// The service is looked up through Core when the listener is made, on the main thread (the
// fetch starts there), and held weakly: the answer comes on the plugin's thread, where Core,
// which the main thread may be stopping meanwhile, must not be touched. An answer that
// finds the service gone is dropped.
class AndroidAdvertisingIdNativeProxy : public android::AndroidJavaProxy {
 public:
  static constexpr const char* kInterfaceName = "com.pellago.gaid.vessenproxy.VessenProxyListener";
  AndroidAdvertisingIdNativeProxy();
  void AdvertisingIdInfoReceived(bool isLimitAdTrackingEnabled, const std::string& id, const std::string& errorMessage);

 private:
  std::weak_ptr<AndroidAdvertisingIdService> service_;
};

// Stand-in values for where no device is present; nothing on the device reads them.
class AdvertisingIdConfigNode : public ConfigNode {
 public:
  static constexpr const char* ConfigKey = "advertising_id";
  static constexpr const char* DefaultAssetName = "Advertising ID Config Node";
  AdvertisingIdConfigNode();
  std::string Key() const override { return ConfigKey; }

  bool maskAdvertisingIdConsentValueWhenNotRequired = true;
  ConsentStatus editorAdvertisingIdConsentStatus = ConsentStatus::Granted;
  std::string editorAdvertisingId;  // a fresh GUID
};

// A new random GUID in its 36-character hyphenated form.
std::string NewGuidText();

// The consent view of the AdvertisingIdentifier type: the platform asks the user nothing,
// so the states come back unchanged.
class AdvertisingIdentifierConsentView : public IConsentView {
 public:
  ConsentType SupportedConsentTypes() const override { return ConsentType::AdvertisingIdentifier; }
  base::Task<ConsentViewResult> Show(std::vector<ConsentState> consentsStates) override;
};

}  // namespace Pellago::Privacy
