// ConsentService: the user's privacy consents by type.
//
// A framework service (identifying type: itself, reached as IConsentService), configured by
// the node "consent" and started after the application-metadata, data and localization
// services when those exist. It keeps statuses through a status store chosen by class name
// (ConsentStatusController, below), asks for missing consents through configured views when
// it starts (the automatic request), lets the game ask for types (AskForConsentAsync) or
// open the consent-management view (OpenConsentManagementAsync), stores what the views
// return and raises ConsentStatusChanged for every change. The AdvertisingIdentifier status
// is read from the advertising-identifier service, whose own status changes are re-raised
// as ConsentStatusChanged(AdvertisingIdentifier, status).
//
// The management view is shown only the types it supports: a view answers for every type it
// is shown, so it would otherwise decide types it cannot ask about. ConsentStatusChanged
// never announces a status that GetConsentStatus does not read right after: a stored
// AdvertisingIdentifier answer that the identifier service contradicts (limit ad tracking)
// is kept in the store but not announced.
//
// Views are asked in priority order: the position in ConsentPriority of the first priority
// type a view covers decides (PrivacyPolicy, Analytics, Profiling, Over16YearsOld,
// AdvertisingIdentifier).
//
// Threads: called on the main thread; its flows are tasks that resume on the main thread.
// ConsentStatusChanged(AdvertisingIdentifier, ...) is raised on the thread on which the
// advertising-identifier answer arrives (a plugin thread). Requests are not queued: a
// second request while a view is open shows a second view.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/event.h"
#include "base/task.h"
#include "framework/core/config/config_node.h"
#include "framework/core/services/core_service.h"
#include "framework/privacy/consent_types.h"
#include "framework/privacy/i_consent_service.h"
#include "framework/privacy/consent_type_view_configuration.h"
#include "framework/privacy/consent_config_node.h"

namespace base {
class ClassInfo;
}

namespace Pellago::Privacy {

class IAdvertisingIdService;

// Owns the status store and hears the advertising-identifier service.
class ConsentStatusController {
 public:
  // Creates the store from its class name; without one, statuses read Unknown and changes
  // are not kept (logged once here).
  explicit ConsentStatusController(const std::string& consentStatusDataTypeName);
  ~ConsentStatusController();
  ConsentStatusController(const ConsentStatusController&) = delete;
  ConsentStatusController& operator=(const ConsentStatusController&) = delete;

  // The store's status; a stored value outside ConsentStatus reads Unknown, with a warning.
  ConsentStatus GetConsentStatus(ConsentType consentType);
  void SetConsentStatus(ConsentType consentType, ConsentStatus consentStatus);
  // The advertising-identifier query (its answer ignored), then the store's start-up.
  base::Task<> WaitForInitialization();
  base::Task<bool> SaveConsentStatuses();

  bool HasStore() const { return consentStatusData != nullptr; }

  // Re-raised from the advertising-identifier service, on its thread.
  base::Event<ConsentType, ConsentStatus> ConsentStatusChanged;

 private:
  // The identifier service raises its changes on a plugin thread, and may do so while the
  // main thread destroys this controller (a stop): its handler reaches the controller only
  // through this relay, whose lock the destructor takes, so a raise under way finishes
  // before the controller goes and none starts afterwards. Recursive: a subscriber on the
  // raising thread may itself end the controller.
  struct Relay {
    std::recursive_mutex mutex;
    ConsentStatusController* controller = nullptr;
  };

  std::shared_ptr<IConsentStatusData> consentStatusData;
  // The types whose stored value was outside ConsentStatus and has been warned about.
  std::atomic<unsigned> warnedInvalid_{0};
  std::weak_ptr<IAdvertisingIdService> advertisingIdService_;
  base::Subscription advertisingIdSubscription_{};
  std::shared_ptr<Relay> relay_ = std::make_shared<Relay>();
};

class ConsentService : public CoreService, public virtual IConsentService {
 public:
  // The order in which views are asked.
  static const std::vector<ConsentType>& ConsentPriority();

  ConsentService();
  ~ConsentService() override;

  ConsentStatus GetConsentStatus(ConsentType consentType) override;
  void SetConsentStatus(ConsentType consentType, ConsentStatus consentStatus) override;
  base::Task<ConsentViewResult> AskForConsentAsync(ConsentType consentType) override;
  base::Task<ConsentViewResult> OpenConsentManagementAsync() override;

  // Every single type with its status.
  std::map<ConsentType, ConsentStatus> GetConsentStatuses();
  // The single types in `mask`, ascending, with their statuses.
  std::vector<ConsentState> GetConsentStatuses(ConsentType mask);

  // The mask of every type some configured view covers.
  ConsentType SupportedConsentTypes() const { return supportedConsentTypes; }
  // The configured views' class names in the order they are asked.
  std::vector<std::string> ConsentViewTypeNames() const;

 protected:
  void InitializeService() override;
  void DeinitializeService() override;

 private:
  struct ConsentViewInfo {
    const base::ClassInfo* consentViewType = nullptr;
    ConsentType consentType = ConsentType::None;
  };

  void BuildViews();
  base::Task<> AskForConsentAutomatically(std::weak_ptr<int> alive);
  base::Task<ConsentViewResult> Ask(ConsentType consentType, std::weak_ptr<int> alive);
  base::Task<ConsentViewResult> OpenManagement(std::weak_ptr<int> alive);
  void ApplyConsentStatusChange(const std::map<ConsentType, ConsentStatus>& previous,
                                const std::vector<ConsentState>& states);
  std::shared_ptr<IConsentView> CreateView(const ConsentViewInfo& info) const;
  static int PriorityIndex(ConsentType mask);

  std::shared_ptr<ConsentConfigNode> configNode;
  std::unique_ptr<ConsentStatusController> consentStatusController;
  std::vector<ConsentViewInfo> consentViewsInfo;
  ConsentType supportedConsentTypes = ConsentType::None;
  std::optional<ConsentViewInfo> consentConfigurationView;
  base::Subscription controllerSubscription_{};
  // Lets suspended flows see that the service has gone.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace Pellago::Privacy
