// DataServiceConsentStatusData, in a header named after it; consent_status_data.h tells how it fits with the rest.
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
#include "framework/privacy/i_data_container_service.h"

namespace Pellago::Privacy {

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
