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
#include "framework/privacy/i_advertising_id_service.h"

namespace Pellago::Privacy {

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

// A new random GUID in its 36-character hyphenated form.
std::string NewGuidText();

}  // namespace Pellago::Privacy

// Declared in headers of their own, after what they build on here.
#include "framework/privacy/android_advertising_id_service.h"
#include "framework/privacy/advertising_id_config_node.h"
#include "framework/privacy/advertising_identifier_consent_view.h"
