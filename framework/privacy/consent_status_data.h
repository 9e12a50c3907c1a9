// The two consent status stores and the data-service operations the second one uses.
//
// PreferencesConsentStatusData keeps one integer per single type in the engine's
// preference store, under ConsentStatusDataUtility::GetConsentStatusPrefKey (0 Unknown,
// 1 Granted, 2 Denied; a missing key reads 0). The engine makes every preference durable
// when it is set, so saving has nothing left to do.
//
// DataServiceConsentStatusData keeps the same values as properties of the framework's
// data service (IDataContainerService, an extension of Data::IDataService). The data
// module is not part of this application: no class here implements the interface, so
// this store only works in a build that brings one.
//
// Threads: main thread.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/event.h"
#include "base/task.h"
#include "framework/core/services/identifying_services.h"
#include "framework/core/smart_property.h"
#include "framework/privacy/consent_types.h"

namespace Pellago::Data {

// The data service's container and property operations.
class IDataContainerService : public virtual IDataService {
 public:
  virtual std::string DefaultLocalContainerKey() const = 0;
  virtual bool IsContainerInitialized(const std::string& containerKey) const = 0;
  // The observable property `key` of the container, made with `defaultValue` when new.
  virtual std::shared_ptr<SmartProperty<Privacy::ConsentStatus>> GetProperty(const std::string& key,
                                                                              Privacy::ConsentStatus defaultValue,
                                                                              const std::string& containerKey) = 0;
  // Saves the container; `callback(containerKey, success)` when done.
  virtual void Save(const std::string& containerKey, std::function<void(const std::string&, bool)> callback) = 0;

  // Raised with the container key when a container has finished loading.
  base::Event<const std::string&> ContainerInitializationSucceeded;
};

}  // namespace Pellago::Data

namespace Pellago::Privacy {

class PreferencesConsentStatusData : public IConsentStatusData {
 public:
  base::Task<> WaitForInitialization() override;
  ConsentStatus GetConsentStatus(ConsentType consentType) override;
  void SetConsentStatus(ConsentType consentType, ConsentStatus consentStatus) override;
  base::Task<bool> SaveConsentStatuses() override;
};

class DataServiceConsentStatusData : public IConsentStatusData {
 public:
  // Reports through Exceptions::Throw when there is no data service.
  DataServiceConsentStatusData();
  ~DataServiceConsentStatusData() override;

  base::Task<> WaitForInitialization() override;
  ConsentStatus GetConsentStatus(ConsentType consentType) override;
  void SetConsentStatus(ConsentType consentType, ConsentStatus consentStatus) override;
  base::Task<bool> SaveConsentStatuses() override;

 private:
  // The data service when the store can work, else null (with the reason logged).
  std::shared_ptr<Data::IDataContainerService> Validate() const;

  std::string containerKey;
  std::optional<base::TaskCompletionSource<>> containerInitialized;
  std::weak_ptr<Data::IDataContainerService> subscribedTo_;
  base::Subscription subscription_{};
};

}  // namespace Pellago::Privacy
