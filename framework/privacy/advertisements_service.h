// AdvertisementsService: the older, simpler query of the advertising identifier
// (identifier and error only). Nothing else in the application calls it; it is created and
// started like every service.
//
// At construction it creates the first class registered as deriving from
// AdvertisingIdentifierStatusProvider (AndroidAdvertisingIdentifierStatusProvider here).
// The provider shares one pending request between concurrent callers; on Android it asks
// the plugin com.pellago.advertisements.NativeAdvertisements ("getInstance",
// "setVessenProxyListener", "determineAdvertisingInfo"), which answers through
// "onAdvertisingIdentifierStatusReceived" on a thread of its own.
//
// Threads: queries start on the main thread; the answer completes the request on the
// plugin's thread (main-thread awaiters resume on the main thread).
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "base/task.h"
#include "framework/core/config/config_node.h"
#include "framework/core/services/core_service.h"
#include "platform/android/android_java.h"

namespace Pellago::Privacy {

class IAdvertisingIdentifierStatus {
 public:
  virtual ~IAdvertisingIdentifierStatus() = default;
  virtual bool IsSupported() const = 0;
  virtual std::string AdvertisingIdentifier() const = 0;
  virtual std::string ErrorMessage() const = 0;
};

class AdvertisingIdentifierStatus : public IAdvertisingIdentifierStatus {
 public:
  AdvertisingIdentifierStatus() = default;
  AdvertisingIdentifierStatus(std::string identifier, std::string error, bool supported)
      : advertisingIdentifier(std::move(identifier)), errorMessage(std::move(error)), isSupported(supported) {}
  bool IsSupported() const override { return isSupported; }
  std::string AdvertisingIdentifier() const override { return advertisingIdentifier; }
  std::string ErrorMessage() const override { return errorMessage; }

  std::string advertisingIdentifier;
  std::string errorMessage;
  bool isSupported = false;
};

using AdvertisingIdentifierStatusPtr = std::shared_ptr<IAdvertisingIdentifierStatus>;

class AdvertisingIdentifierStatusProvider {
 public:
  virtual ~AdvertisingIdentifierStatusProvider() = default;
  base::Task<AdvertisingIdentifierStatusPtr> GetAdvertisingIdentifierStatus();
  // The platform's answer (any thread).
  void OnAdvertisingIdentifierStatusReceived(AdvertisingIdentifierStatusPtr status);
  bool IsGettingAdvertisingIdentifierStatus() const;

 protected:
  virtual void RequestAdvertisingIdentifierStatus() = 0;

 private:
  mutable std::mutex mutex_;
  bool isGettingAdvertisingIdentifierStatus = false;
  std::optional<base::TaskCompletionSource<AdvertisingIdentifierStatusPtr>> taskCompletionSource;
};

class AndroidAdvertisingIdentifierStatusProvider : public AdvertisingIdentifierStatusProvider,
                                                   public std::enable_shared_from_this<AndroidAdvertisingIdentifierStatusProvider> {
 public:
  static constexpr const char* kPluginClassName = "com.pellago.advertisements.NativeAdvertisements";

 protected:
  void RequestAdvertisingIdentifierStatus() override;
};

// The listener the plugin calls: "onAdvertisingIdentifierStatusReceived"(adId,
// errorMessage, isLimitTrackingEnabled); the flag is not used.
class AndroidAdvertisingIdentifierNativeProxy : public android::AndroidJavaProxy {
 public:
  static constexpr const char* kInterfaceName = "com.pellago.advertisements.vessenproxy.VessenProxyListener";
  explicit AndroidAdvertisingIdentifierNativeProxy(std::weak_ptr<AdvertisingIdentifierStatusProvider> provider);

 private:
  std::weak_ptr<AdvertisingIdentifierStatusProvider> provider_;
};

class IAdvertisementsService : public virtual ICoreService {
 public:
  virtual base::Task<AdvertisingIdentifierStatusPtr> GetAdvertisingIdentifierStatusAsync() = 0;
};

class AdvertisementsService : public CoreService, public virtual IAdvertisementsService {
 public:
  AdvertisementsService();
  base::Task<AdvertisingIdentifierStatusPtr> GetAdvertisingIdentifierStatusAsync() override;

 protected:
  void InitializeService() override {}
  void DeinitializeService() override {}

 private:
  std::shared_ptr<AdvertisingIdentifierStatusProvider> advertisingIdentifierStatusProvider;
};

// Stand-in values for where no device is present.
class AdvertisementsConfigNode : public ConfigNode {
 public:
  static constexpr const char* ConfigKey = "ads";
  static constexpr const char* DefaultAssetName = "Advertisements Config Node";
  AdvertisementsConfigNode();
  std::string Key() const override { return ConfigKey; }

  AdvertisingIdentifierStatus editorAdvertisementIdentifierStatus;
};

}  // namespace Pellago::Privacy
