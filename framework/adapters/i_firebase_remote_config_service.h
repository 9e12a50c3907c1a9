// IFirebaseRemoteConfigService, in a header named after it; firebase_services.h tells how it fits with the rest.
#pragma once

#include <any>
#include <atomic>
#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "base/event.h"
#include "framework/core/services/core_service.h"
#include "platform/android/android_java.h"

namespace Pellago::Privacy {
class IConsentService;
}

namespace Pellago::Firebase {

class IFirebaseRemoteConfigService : public virtual ICoreService {
 public:
  virtual bool IsRemoteConfigInitialized() const = 0;
  // At least one value was fetched.
  virtual bool IsRemoteConfigLoaded() const = 0;
  // A copy of the values of the last successful fetch.
  virtual std::map<std::string, std::string> RemoteConfig() const = 0;
  virtual void FetchRemoteConfig() = 0;

  base::Event<> FirebaseRemoteConfigInitializedSuccessful;
  base::Event<const std::map<std::string, std::string>&> RemoteConfigLoadingSucceeded;
  base::Event<> RemoteConfigLoadingFailed;
};

}  // namespace Pellago::Firebase
