// ConsentService and ConsentStatusController.
#include "framework/privacy/consent_service.h"

#include <algorithm>
#include <exception>
#include <stdexcept>

#include "base/text.h"
#include "base/type_registry.h"
#include "framework/core/services/core.h"
#include "framework/core/config/config.h"
#include "framework/core/reflection_utility.h"
#include "framework/logging/log.h"
#include "framework/privacy/advertising_id_service.h"

namespace Pellago::Privacy {

namespace {

// Decides which consents the user has to be asked for, shows the configured views one after
// another, then stores and announces the answers. Initialisation creates the status controller,
// builds the sorted view list and starts the automatic request, in that order, because each step
// needs the one before. A request waits for the controller, notes the current statuses, collects
// the answers of its views and applies the differences at the end. The service's request flows
// hold a weak token and check it after a wait before they touch members again.
constexpr const char* kServiceName = "ConsentService";
constexpr const char* kNodeName = "ConsentConfigNode";

// Thrown into a flow whose service went away while it waited.
class ConsentServiceGoneError : public std::runtime_error {
 public:
  ConsentServiceGoneError() : std::runtime_error("ConsentService was deinitialized while a consent request was running.") {}
};

}  // namespace

// Looks for an exact match, not for a shared bit, so None and combinations such as PrivacyPolicy
// with Analytics give false.
bool IsSingleConsentType(ConsentType type) {
  const auto& singles = SingleConsentTypes();
  return std::find(singles.begin(), singles.end(), type) != singles.end();
}

std::string ConsentStatusDataUtility::GetConsentStatusPrefKey(ConsentType consentType) {
  // The type's text is part of the key: a changed text would lead to a different key, away from
  // answers stored earlier.
  return "consent_status_" + base::ToText(consentType);
}

// ----------------------------------------------------------------------------------------
// [SECTION] ConsentStatusController
// ----------------------------------------------------------------------------------------

ConsentStatusController::ConsentStatusController(const std::string& consentStatusDataTypeName) {
  try {
    // A store that cannot be created is not fatal. The controller then reads every status as
    // Unknown, drops writes and reports false when asked to save.
    consentStatusData = Utility::ReflectionUtility::CreateInstanceAs<IConsentStatusData>(consentStatusDataTypeName);
  } catch (const std::exception&) {
    consentStatusData = nullptr;
  }
  if (!consentStatusData) {
    Log::ErrorFormat("{0} could not create instance of '{1}'. Consent statuses won't be saved. Check '{2}'",
                     "ConsentStatusController", consentStatusDataTypeName, kNodeName);
  }
  // Set before subscribing, because the identifier service may raise its event on another thread
  // as soon as the subscription exists.
  relay_->controller = this;
  if (auto service = Core::GetService<IAdvertisingIdService>()) {
    advertisingIdService_ = service;
    // The handler owns the relay and never captures the controller itself, so a call that starts
    // late still finds a valid mutex and a null controller pointer.
    advertisingIdSubscription_ = service->ConsentStatusChanged.Subscribe([relay = relay_](ConsentStatus status) {
      std::lock_guard lock(relay->mutex);
      if (relay->controller != nullptr)
        relay->controller->ConsentStatusChanged.Raise(ConsentType::AdvertisingIdentifier, status);
    });
  }
}

ConsentStatusController::~ConsentStatusController() {
  // Unsubscribing alone is not enough: a handler already picked for a raise may still run, and it
  // is stopped by the null pointer set below.
  if (auto service = advertisingIdService_.lock()) service->ConsentStatusChanged.Unsubscribe(advertisingIdSubscription_);
  // Waits for a raise under way on a plugin thread.
  std::lock_guard lock(relay_->mutex);
  relay_->controller = nullptr;
}

ConsentStatus ConsentStatusController::GetConsentStatus(ConsentType consentType) {
  if (!consentStatusData) return ConsentStatus::Unknown;
  const ConsentStatus stored = consentStatusData->GetConsentStatus(consentType);
  switch (stored) {
    case ConsentStatus::Unknown:
    case ConsentStatus::Granted:
    case ConsentStatus::Denied:
      return stored;
  }
  // A damaged or foreign value must not count as an answer, or the user is never asked
  // again: it reads as Unknown (warned once per type and controller).
  const auto bit = static_cast<unsigned>(consentType);
  // fetch_or returns the bits as they were before. With 1 set and bit 4 arriving it returns 1, 1 &
  // 4 is 0, the warning is logged and 5 is kept; the next call gets 5, 5 & 4 is 4, and stays
  // silent.
  if ((warnedInvalid_.fetch_or(bit) & bit) == 0) {
    Log::WarningFormat("{0} stored status {1} of consent type '{2}' is not a consent status. It is read as '{3}'.",
                       {"ConsentStatusController", static_cast<int>(stored), consentType, ConsentStatus::Unknown});
  }
  return ConsentStatus::Unknown;
}

void ConsentStatusController::SetConsentStatus(ConsentType consentType, ConsentStatus consentStatus) {
  if (consentStatusData) consentStatusData->SetConsentStatus(consentType, consentStatus);
}

base::Task<> ConsentStatusController::WaitForInitialization() {
  // Nothing of the controller is touched after the first wait: it may be gone by then.
  std::shared_ptr<IConsentStatusData> store = consentStatusData;
  if (auto service = Core::GetService<IAdvertisingIdService>()) {
    // Waiting for this answer fills the identifier service's cache, from which GetConsentStatus
    // reads the AdvertisingIdentifier status afterwards.
    base::Task<std::shared_ptr<AdvertisingIdInfo>> query = service->GetAdvertisingIdInfoAsync();
    // Released before the wait, so that this coroutine does not keep the service alive while the
    // platform answers.
    service.reset();
    // Only the wait matters: a failed query (no plugin) must not keep consents from being
    // asked.
    try {
      co_await query;
    } catch (const std::exception& e) {
      Log::WarningFormat("{0} advertising identifier query failed: {1}", "ConsentStatusController", std::string(e.what()));
    }
  }
  if (store) {
    // The local shared pointer keeps the store alive through this wait even if the controller has
    // been destroyed.
    base::Task<> ready = store->WaitForInitialization();
    co_await ready;
  }
}

base::Task<bool> ConsentStatusController::SaveConsentStatuses() {
  // Without a store there is nothing to wait for: the task is already complete and holds false.
  if (!consentStatusData) return base::Task<bool>::FromResult(false);
  return consentStatusData->SaveConsentStatuses();
}

// ----------------------------------------------------------------------------------------
// [SECTION] ConsentService: statuses
// ----------------------------------------------------------------------------------------

const std::vector<ConsentType>& ConsentService::ConsentPriority() {
  // The position here decides which view opens first, through PriorityIndex. A type left out of
  // the list would sort last.
  static const std::vector<ConsentType> order = {ConsentType::PrivacyPolicy, ConsentType::Analytics,
                                                 ConsentType::Profiling, ConsentType::Over16YearsOld,
                                                 ConsentType::AdvertisingIdentifier};
  return order;
}

ConsentService::ConsentService() = default;

ConsentService::~ConsentService() {
  // The handler registered in InitializeService captures this, so it must be gone before the
  // service is. After DeinitializeService the controller is null and nothing is left to do.
  if (consentStatusController) consentStatusController->ConsentStatusChanged.Unsubscribe(controllerSubscription_);
}

ConsentStatus ConsentService::GetConsentStatus(ConsentType consentType) {
  // A mask has no single status to return, so it is refused with a warning and reads Unknown. The
  // overload that returns a list takes masks.
  if (!IsSingleConsentType(consentType)) {
    Log::WarningFormat("{0} {1} invalid '{2}'. {1} method does not support '{2}' parameter in form of bitmask.",
                       kServiceName, "GetConsentStatus", "consentType");
    return ConsentStatus::Unknown;
  }
  // This type bypasses the store: its status follows the platform's limit-ad-tracking setting, as
  // last cached by the identifier service.
  if (consentType == ConsentType::AdvertisingIdentifier) {
    auto service = Core::GetService<IAdvertisingIdService>();
    return service ? service->GetCachedConsentStatus() : ConsentStatus::Unknown;
  }
  return consentStatusController ? consentStatusController->GetConsentStatus(consentType) : ConsentStatus::Unknown;
}

void ConsentService::SetConsentStatus(ConsentType consentType, ConsentStatus consentStatus) {
  if (!consentStatusController) return;
  // Unlike GetConsentStatus this accepts a mask and writes the same status for each type in it. It
  // neither saves nor raises an event; ApplyConsentStatusChange does both.
  for (ConsentType single : SingleConsentTypes())
    if (HasAny(consentType, single)) consentStatusController->SetConsentStatus(single, consentStatus);
}

std::map<ConsentType, ConsentStatus> ConsentService::GetConsentStatuses() {
  std::map<ConsentType, ConsentStatus> out;
  // Each single type gets an entry, including those that read Unknown, so the map serves as a full
  // snapshot for comparison.
  for (ConsentType single : SingleConsentTypes()) out[single] = GetConsentStatus(single);
  return out;
}

std::vector<ConsentState> ConsentService::GetConsentStatuses(ConsentType mask) {
  std::vector<ConsentState> out;
  // The order is that of SingleConsentTypes, not the asking order of ConsentPriority.
  for (ConsentType single : SingleConsentTypes())
    if (HasAny(mask, single)) out.push_back({single, GetConsentStatus(single)});
  return out;
}

std::vector<std::string> ConsentService::ConsentViewTypeNames() const {
  std::vector<std::string> out;
  for (const ConsentViewInfo& v : consentViewsInfo) out.push_back(v.consentViewType->FullName());
  return out;
}

// ----------------------------------------------------------------------------------------
// [SECTION] ConsentService: lifecycle
// ----------------------------------------------------------------------------------------

void ConsentService::InitializeService() {
  // A new token for this run. Flows that hold a weak pointer to an earlier one see it expire and
  // stop.
  alive_ = std::make_shared<int>(0);
  std::shared_ptr<Config> config = Core::Config();
  // Without the node no controller and no views are made: stored statuses read Unknown and a later
  // request fails with a logic_error.
  if (!config || !config->ContainsPropertyTreeKey(ConsentConfigNode::ConfigKey)) {
    Log::ErrorFormat("'{0}' is not set up. This is required for {1} to work.", kNodeName, kServiceName);
    return;
  }
  configNode = config->GetDeserializedPropertyTree<ConsentConfigNode>(ConsentConfigNode::ConfigKey);
  // The key exists but gave no node; an empty one lets the code below read it without null checks.
  if (!configNode) configNode = std::make_shared<ConsentConfigNode>();

  consentStatusController = std::make_unique<ConsentStatusController>(configNode->consentStatusDataTypeName);
  // Completes the path of an identifier change: identifier service, controller, then this
  // service's own event, on whichever thread raised the first.
  controllerSubscription_ = consentStatusController->ConsentStatusChanged.Subscribe(
      [this](ConsentType type, ConsentStatus status) { ConsentStatusChanged.Raise(type, status); });

  // Must come before the automatic request, which would otherwise find no supported types and be
  // turned down.
  BuildViews();
  AskForConsentAutomatically(alive_).Detach("ConsentService.AskForConsentAutomatically");
}

void ConsentService::DeinitializeService() {
  consentViewsInfo.clear();
  consentConfigurationView.reset();
  supportedConsentTypes = ConsentType::None;
  // The handler is removed before the controller is destroyed. The null pointer that remains makes
  // stored statuses read Unknown and new requests fail at their first check.
  if (consentStatusController) {
    consentStatusController->ConsentStatusChanged.Unsubscribe(controllerSubscription_);
    consentStatusController.reset();
  }
  // Flows still waiting for a view end when they resume.
  alive_ = std::make_shared<int>(0);
}

int ConsentService::PriorityIndex(ConsentType mask) {
  const auto& order = ConsentPriority();
  // The first match wins, so a view ranks by its most urgent type: Analytics together with
  // AdvertisingIdentifier gives 1, and a mask without a listed type gives 5, behind all others.
  for (std::size_t i = 0; i < order.size(); ++i)
    if (HasAny(mask, order[i])) return static_cast<int>(i);
  return static_cast<int>(order.size());
}

void ConsentService::BuildViews() {
  consentViewsInfo.clear();
  supportedConsentTypes = ConsentType::None;
  for (const ConsentTypeViewConfiguration& entry : configNode->consentTypeViewConfigurations) {
    // An entry without a view does not count as supported, so asking for its type is refused.
    if (entry.consentViewTypeName.empty()) continue;
    const base::ClassInfo* type = Utility::ReflectionUtility::GetTypeIncludingFormerNames(entry.consentViewTypeName);
    if (type == nullptr) {
      Log::ErrorFormat("{0} consent view type '{1}' not found. Check '{2}'.", kServiceName, entry.consentViewTypeName,
                       kNodeName);
      continue;
    }
    // Entries that name the same view are merged, so the view opens once for all its types:
    // PrivacyPolicy and Analytics on one view become a single record holding both.
    auto it = std::find_if(consentViewsInfo.begin(), consentViewsInfo.end(),
                           [&](const ConsentViewInfo& v) { return v.consentViewType == type; });
    if (it == consentViewsInfo.end()) {
      consentViewsInfo.push_back({type, ConsentType::None});
      it = std::prev(consentViewsInfo.end());
    }
    it->consentType |= entry.consentType;
    supportedConsentTypes |= entry.consentType;
  }
  // Sorted after merging, since the rank depends on the complete mask. The stable sort keeps views
  // of equal rank in configuration order.
  std::stable_sort(consentViewsInfo.begin(), consentViewsInfo.end(), [](const ConsentViewInfo& a, const ConsentViewInfo& b) {
    return PriorityIndex(a.consentType) < PriorityIndex(b.consentType);
  });

  consentConfigurationView.reset();
  if (!configNode->consentManagementViewTypeName.empty()) {
    const base::ClassInfo* type = Utility::ReflectionUtility::GetTypeIncludingFormerNames(configNode->consentManagementViewTypeName);
    if (type != nullptr) {
      auto it = std::find_if(consentViewsInfo.begin(), consentViewsInfo.end(),
                             [&](const ConsentViewInfo& v) { return v.consentViewType == type; });
      // A view already in the list keeps its configured types; one used only for management is
      // recorded with All. If the type is not found, the member stays empty and OpenManagement
      // returns an error result.
      consentConfigurationView = it != consentViewsInfo.end() ? *it : ConsentViewInfo{type, ConsentType::All};
    }
  }
}

std::shared_ptr<IConsentView> ConsentService::CreateView(const ConsentViewInfo& info) const {
  std::shared_ptr<IConsentView> view = Utility::ReflectionUtility::CreateInstanceAs<IConsentView>(info.consentViewType->FullName());
  // Callers can use the returned view without a null check. info.consentViewType itself must not
  // be null, which BuildViews ensures by recording only types it found.
  if (!view) throw std::runtime_error("Could not create consent view of type '" + info.consentViewType->FullName() + "'.");
  return view;
}

// ----------------------------------------------------------------------------------------
// [SECTION] ConsentService: requests
// ----------------------------------------------------------------------------------------

base::Task<> ConsentService::AskForConsentAutomatically(std::weak_ptr<int> alive) {
  Log::InfoFormat("{0} {1}", kServiceName, "AskForConsentAutomatically");
  ConsentType automatic = ConsentType::None;
  // Gathered before the first wait into a local, so the configuration node is not needed after it.
  for (const ConsentTypeViewConfiguration& entry : configNode->consentTypeViewConfigurations)
    if (entry.askForConsentAutomatically && !entry.consentViewTypeName.empty()) automatic |= entry.consentType;

  base::Task<> ready = consentStatusController->WaitForInitialization();
  co_await ready;
  // Expired once DeinitializeService has replaced the token; the members used below would then be
  // cleared or gone.
  if (alive.expired()) co_return;

  ConsentType toAsk = ConsentType::None;
  // Only unanswered types are asked. With PrivacyPolicy Granted and Analytics Unknown, both marked
  // automatic, toAsk holds Analytics alone; a Denied type is not asked again either.
  for (ConsentType single : SingleConsentTypes())
    if (HasAny(automatic, single) && GetConsentStatus(single) == ConsentStatus::Unknown) toAsk |= single;
  if (toAsk == ConsentType::None) co_return;
  base::Task<ConsentViewResult> request = AskForConsentAsync(toAsk);
  // Just the stop of the service is swallowed; other errors leave the coroutine and end up with
  // its detached task.
  try {
    co_await request;
  } catch (const ConsentServiceGoneError&) {
    // The framework stopped while the view was open: nothing is left to tell.
  }
}

base::Task<ConsentViewResult> ConsentService::AskForConsentAsync(ConsentType consentType) {
  // The token is taken at the time of the call, which ties the request to the present run of the
  // service.
  return Ask(consentType, alive_);
}

base::Task<ConsentViewResult> ConsentService::Ask(ConsentType consentType, std::weak_ptr<int> alive) {
  // Ask is a coroutine, so this error reaches the caller when it awaits the task.
  if (!consentStatusController) throw std::logic_error("ConsentService is not set up: there is no consent status controller.");
  // One unsupported type turns down the whole request before a view opens: asking PrivacyPolicy
  // and Profiling with only PrivacyPolicy supported leaves Profiling here.
  ConsentType unsupported = consentType & ~supportedConsentTypes;
  if (unsupported != ConsentType::None) {
    Log::Error(base::Format(
        "{0} {1} unable to ask for consent of type '{2}'. Supported consent types are '{3}'. Configure consent views for missing types in '{4}'.",
        kServiceName, "AskForConsentAsync", unsupported, supportedConsentTypes, kNodeName));
    co_return ConsentViewResult(std::string("Unable to ask for consent. Unsupported consent type."));
  }

  base::Task<> ready = consentStatusController->WaitForInitialization();
  co_await ready;
  if (alive.expired()) throw ConsentServiceGoneError();
  // Taken after the wait, when the store is ready and the identifier has been queried, and before
  // the first view opens. ApplyConsentStatusChange compares the answers with it.
  const std::map<ConsentType, ConsentStatus> previous = GetConsentStatuses();

  // A copy: the list may be rebuilt while a view is open.
  const std::vector<ConsentViewInfo> views = consentViewsInfo;
  std::vector<ConsentState> collected;
  for (const ConsentViewInfo& info : views) {
    if (!HasAny(info.consentType, consentType)) continue;
    const std::string& viewName = info.consentViewType->FullName();
    Log::InfoFormat("{0} {1} for type {2} using view {3}.", {kServiceName, "AskForConsentAsync", info.consentType, viewName});

    std::shared_ptr<IConsentView> view = CreateView(info);
    ConsentType viewSupports = view->SupportedConsentTypes();
    // Checks all types configured for the view, not just the requested ones, because all of them
    // are shown to it below.
    if (!HasAll(viewSupports, info.consentType)) {
      Log::Error(base::Format(
          "{0} {1} '{2}' does not support consent types '{3}'. Asking for consent type '{4}' failed. Fix configuration in '{5}'.",
          kServiceName, "AskForConsentAsync", viewName, consentType & ~viewSupports, consentType, kNodeName));
      co_return ConsentViewResult(std::string("Configuration error. Invalid consent type for view."));
    }

    // The view gets every type configured for it with its current status. Asking for Analytics
    // alone on a view set up for PrivacyPolicy and Analytics passes both.
    base::Task<ConsentViewResult> shown = view->Show(GetConsentStatuses(info.consentType));
    view.reset();  // the view keeps itself alive while it is on screen
    ConsentViewResult result = co_await shown;
    // Checked before the next view is created, so that a stopped service opens no further views.
    if (alive.expired()) throw ConsentServiceGoneError();

    std::string line = base::Format("{0} {1} for type {2} using view {3}. Result is ", kServiceName,
                                    "AskForConsentAsync", info.consentType, viewName);
    if (result.HasError()) {
      line += "an error: '" + result.Error() + "'.";
    } else {
      for (const ConsentState& s : result.ConsentsStates())
        line += "\n" + base::ToText(s.consentType) + " : " + base::ToText(s.consentStatus);
    }
    Log::Info(line);

    // Leaves before anything is applied, so answers collected from earlier views in this request
    // are dropped too.
    if (result.HasError()) co_return result;
    collected.insert(collected.end(), result.ConsentsStates().begin(), result.ConsentsStates().end());
  }
  // Runs once for all views, which means one save, and before collected is moved into the result.
  ApplyConsentStatusChange(previous, collected);
  co_return ConsentViewResult(std::move(collected));
}

base::Task<ConsentViewResult> ConsentService::OpenConsentManagementAsync() { return OpenManagement(alive_); }

base::Task<ConsentViewResult> ConsentService::OpenManagement(std::weak_ptr<int> alive) {
  // A missing management view is reported in the result, not thrown, so the caller has to check
  // HasError.
  if (!consentConfigurationView) co_return ConsentViewResult(std::string("Configuration consent view is not configured."));
  const std::map<ConsentType, ConsentStatus> previous = GetConsentStatuses();
  std::shared_ptr<IConsentView> view = CreateView(*consentConfigurationView);
  // Only what the view can ask about: a view answers for every type it is shown (the
  // privacy-policy popup grants them all), so a type it cannot ask would be "granted"
  // without the user ever seeing it.
  const ConsentType offered = ConsentType::All & view->SupportedConsentTypes();
  base::Task<ConsentViewResult> shown = view->Show(GetConsentStatuses(offered));
  view.reset();
  ConsentViewResult result = co_await shown;
  if (alive.expired()) throw ConsentServiceGoneError();
  // After an error no status is touched; the caller receives the result as the view gave it.
  if (!result.HasError()) ApplyConsentStatusChange(previous, result.ConsentsStates());
  co_return result;
}

void ConsentService::ApplyConsentStatusChange(const std::map<ConsentType, ConsentStatus>& previous,
                                              const std::vector<ConsentState>& states) {
  bool changed = false;
  for (const ConsentState& state : states) {
    auto it = previous.find(state.consentType);
    ConsentStatus old = it != previous.end() ? it->second : ConsentStatus::Unknown;
    // An answer equal to the earlier status is neither written nor announced.
    if (old == state.consentStatus) continue;
    if (consentStatusController) consentStatusController->SetConsentStatus(state.consentType, state.consentStatus);
    // Set even if the event is skipped below, because the store has been given a new value that
    // needs saving.
    changed = true;
    // Listeners act on the announced status as the one in force, so it must be what a read
    // gives now. The identifier's status is read from the identifier service (limit ad
    // tracking), whatever the store was told; without a store nothing is kept at all.
    const ConsentStatus now = GetConsentStatus(state.consentType);
    // Example: the platform limits ad tracking and a view returns Granted for the identifier.
    // Denied differs from Granted, so the store is told, but the read still gives Denied and no
    // event is raised.
    if (now != state.consentStatus) {
      Log::Info(base::Format("{0} {1} consent type '{2}' stays '{3}': '{4}' is not what it reads.", kServiceName,
                             "ApplyConsentStatusChange", state.consentType, now, state.consentStatus));
      continue;
    }
    Log::Info(base::Format("{0} {1} consent type '{2}' status changed from '{3}' to '{4}'.", kServiceName,
                           "ApplyConsentStatusChange", state.consentType, old, state.consentStatus));
    // Raised inside the loop: a listener sees this state and the earlier ones in force, while
    // later ones in the list are not yet written.
    ConsentStatusChanged.Raise(state.consentType, state.consentStatus);
  }
  // One save covers all writes of the loop. It is detached, so callers go on without waiting for
  // it.
  if (changed && consentStatusController) consentStatusController->SaveConsentStatuses().Detach("ConsentService.SaveConsentStatuses");
}

}  // namespace Pellago::Privacy
