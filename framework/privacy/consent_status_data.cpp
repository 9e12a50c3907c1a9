// The consent status stores.
#include "framework/privacy/consent_status_data.h"

#include "framework/core/exceptions.h"
#include "framework/core/services/core.h"
#include "framework/logging/log.h"
#include "platform/engine/player_prefs.h"

namespace Pellago::Privacy {

// ----------------------------------------------------------------------------------------
// [SECTION] Preferences
// ----------------------------------------------------------------------------------------

base::Task<> PreferencesConsentStatusData::WaitForInitialization() { return base::Task<>::CompletedTask(); }

// The stored integer is cast without a range check: 2 comes back as Denied, but a stored 5 comes
// back as a ConsentStatus with no enumerator. Callers have to reject such values themselves.
ConsentStatus PreferencesConsentStatusData::GetConsentStatus(ConsentType consentType) {
  return static_cast<ConsentStatus>(
      engine::PlayerPrefs::GetInt(ConsentStatusDataUtility::GetConsentStatusPrefKey(consentType), 0));
}

void PreferencesConsentStatusData::SetConsentStatus(ConsentType consentType, ConsentStatus consentStatus) {
  engine::PlayerPrefs::SetInt(ConsentStatusDataUtility::GetConsentStatusPrefKey(consentType),
                              static_cast<int>(consentStatus));
}

base::Task<bool> PreferencesConsentStatusData::SaveConsentStatuses() { return base::Task<bool>::FromResult(true); }

// ----------------------------------------------------------------------------------------
// [SECTION] Data service
// ----------------------------------------------------------------------------------------

namespace {

// Null covers two cases that callers cannot tell apart: no data service is registered, or the
// registered one does not offer the container operations.
std::shared_ptr<Data::IDataContainerService> FindDataService() {
  return std::dynamic_pointer_cast<Data::IDataContainerService>(Core::GetService<Data::IDataService>());
}

}  // namespace

DataServiceConsentStatusData::DataServiceConsentStatusData() {
  std::shared_ptr<Data::IDataContainerService> data = FindDataService();
  if (!data) {
    Exceptions::Throw(Exception(
        "DataServiceConsentStatusData requires Data module that is not installed. Either install Data module or change '$consentStatusDataTypeName' in '$ConsentConfigNode'."));
    return;
  }
  // The key is copied once here, and every later read, write, save and initialization check uses
  // this copy.
  containerKey = data->DefaultLocalContainerKey();
}

// The handler captures this, so it must not outlive the store. The weak pointer is empty when
// nothing was subscribed, when the handler has already run or when the service has gone, and then
// there is nothing to undo.
DataServiceConsentStatusData::~DataServiceConsentStatusData() {
  if (auto data = subscribedTo_.lock()) data->ContainerInitializationSucceeded.Unsubscribe(subscription_);
}

// Looks the service up again on each call instead of holding it, so every read, write and save
// decides afresh whether the store can work.
std::shared_ptr<Data::IDataContainerService> DataServiceConsentStatusData::Validate() const {
  std::shared_ptr<Data::IDataContainerService> data = FindDataService();
  if (data && data->DefaultLocalContainerKey().empty()) {
    Log::ErrorFormat("{0} requires '{1}' to be set. Setting/Getting status of consents will not work.",
                     "DataServiceConsentStatusData", "DefaultLocalContainerKey");
    return nullptr;
  }
  if (!data) {
    Log::ErrorFormat("{0} not found. Make sure Data module is installed when using '{1}'.", "IDataService",
                     "DataServiceConsentStatusData");
    return nullptr;
  }
  return data;
}

base::Task<> DataServiceConsentStatusData::WaitForInitialization() {
  std::shared_ptr<Data::IDataContainerService> data = FindDataService();
  // Without a service the wait ends at once, so a caller's start-up is not held up by a container
  // that cannot arrive.
  if (!data || data->IsContainerInitialized(containerKey)) return base::Task<>::CompletedTask();
  // Repeated calls share one completion source and one subscription, so callers that arrive while
  // the container is loading all wait on the same task.
  if (!containerInitialized) {
    containerInitialized.emplace();
    subscribedTo_ = data;
    subscription_ = data->ContainerInitializationSucceeded.Subscribe([this](const std::string& key) {
      // The event carries the key of whichever container became ready; others are ignored and the
      // subscription stays.
      if (key != containerKey) return;
      if (auto d = subscribedTo_.lock()) d->ContainerInitializationSucceeded.Unsubscribe(subscription_);
      subscribedTo_.reset();
      // Completing comes last, so code resumed by it finds the subscription already dropped.
      containerInitialized->TrySetResult();
    });
  }
  return containerInitialized->GetTask();
}

ConsentStatus DataServiceConsentStatusData::GetConsentStatus(ConsentType consentType) {
  std::shared_ptr<Data::IDataContainerService> data = Validate();
  if (!data) return ConsentStatus::Unknown;
  auto property = data->GetProperty(ConsentStatusDataUtility::GetConsentStatusPrefKey(consentType),
                                    ConsentStatus::Unknown, containerKey);
  // A missing property reads Unknown, the same answer as for a type never asked about.
  return property ? property->Value() : ConsentStatus::Unknown;
}

void DataServiceConsentStatusData::SetConsentStatus(ConsentType consentType, ConsentStatus consentStatus) {
  std::shared_ptr<Data::IDataContainerService> data = Validate();
  if (!data) return;
  auto property = data->GetProperty(ConsentStatusDataUtility::GetConsentStatusPrefKey(consentType),
                                    ConsentStatus::Unknown, containerKey);
  if (property) property->SetValue(consentStatus);
}

base::Task<bool> DataServiceConsentStatusData::SaveConsentStatuses() {
  std::shared_ptr<Data::IDataContainerService> data = Validate();
  if (!data) return base::Task<bool>::FromResult(false);
  base::TaskCompletionSource<bool> saved;
  // The callback holds its own copy of the completion source because the local one ends when this
  // method returns. The task completes with the reported success flag, and only once the service
  // calls back.
  data->Save(containerKey, [saved](const std::string&, bool success) mutable { saved.TrySetResult(success); });
  return saved.GetTask();
}

}  // namespace Pellago::Privacy
