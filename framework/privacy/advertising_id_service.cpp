// AdvertisingIdService, its Android query and the identifier's consent view.
#include "framework/privacy/advertising_id_service.h"

#include <cstdio>
#include <random>

#include "framework/core/services/core.h"
#include "framework/core/config/config.h"
#include "framework/logging/log.h"

namespace Pellago::Privacy {

// ----------------------------------------------------------------------------------------
// [SECTION] AdvertisingIdService
// ----------------------------------------------------------------------------------------

base::Task<std::shared_ptr<AdvertisingIdInfo>> AdvertisingIdService::GetAdvertisingIdInfoAsync() {
  // Must be called without mutex_ held, since the method takes it here and
  // OnAdvertisingIdInfoReceived takes it again when the answer comes.
  Log::InfoFormat("{0}::GetAdvertisingIdInfo", ServiceName());
  base::Task<std::shared_ptr<AdvertisingIdInfo>> pending;
  bool fetch = false;
  {
    std::lock_guard lock(mutex_);
    // The first caller creates the completion source and sets fetch. A second caller that arrives
    // before the answer finds the flag and the source in place and takes a task from the same
    // source, so one platform query serves both.
    if (!awaitingNativeResponse || !taskCompletionSource) {
      awaitingNativeResponse = true;
      taskCompletionSource.emplace();
      fetch = true;
    }
    // Taken under the lock and before the fetch, because the answer moves the source out of the
    // member and there would be nothing left to take a task from.
    pending = taskCompletionSource->GetTask();
  }
  // Outside the lock: a plugin may answer before the fetch call returns.
  if (fetch) {
    try {
      FetchAdvertisingIdInfo();
    } catch (...) {
      // No answer can come: the waiting queries fail with the bridge's error, and the next
      // query asks the platform again.
      std::optional<base::TaskCompletionSource<std::shared_ptr<AdvertisingIdInfo>>> failed;
      {
        std::lock_guard lock(mutex_);
        failed = std::move(taskCompletionSource);
        // Moving from an optional leaves it engaged with a moved-from value; only the reset makes
        // it empty for the next query.
        taskCompletionSource.reset();
        awaitingNativeResponse = false;
      }
      // Empty when an answer came in before the fetch call threw: that answer has already
      // completed the waiting queries.
      if (failed) failed->TrySetException(std::current_exception());
    }
  }
  return pending;
}

ConsentStatus AdvertisingIdService::GetCachedConsentStatus() {
  std::lock_guard lock(mutex_);
  // Reads Unknown until the first answer has been cached.
  return cachedAdvertisingIdInfo ? cachedAdvertisingIdInfo->ConsentStatus : ConsentStatus::Unknown;
}

bool AdvertisingIdService::AwaitingNativeResponse() const {
  std::lock_guard lock(mutex_);
  return awaitingNativeResponse;
}

std::string LoggedAdvertisingId(const std::string& id) {
  // Keeps the identifier itself out of the log: 36 characters give "(hidden, 36 characters)", an
  // empty text gives "(none)".
  return id.empty() ? "(none)" : "(hidden, " + std::to_string(id.size()) + " characters)";
}

void AdvertisingIdService::OnAdvertisingIdInfoReceived(std::shared_ptr<AdvertisingIdInfo> info) {
  // info is dereferenced at once, so it must not be null.
  Log::InfoFormat("{0}::OnAdvertisingIdInfoReceived AdvertisingIdInfo.ConsentStatus: {1} AdvertisingIdInfo.Id: {2}",
                  ServiceName(), info->ConsentStatus, LoggedAdvertisingId(info->Id));
  std::optional<base::TaskCompletionSource<std::shared_ptr<AdvertisingIdInfo>>> completion;
  bool changed = false;
  {
    std::lock_guard lock(mutex_);
    // An answer with no query pending (outside the plugin's contract) only refreshes the
    // cached status.
    completion = std::move(taskCompletionSource);
    taskCompletionSource.reset();
    awaitingNativeResponse = false;
    // Only the status is compared. Granted after Granted keeps the older object in the cache and
    // raises nothing, while the waiting queries still receive the new info through their task.
    if (!cachedAdvertisingIdInfo || cachedAdvertisingIdInfo->ConsentStatus != info->ConsentStatus) {
      cachedAdvertisingIdInfo = info;
      changed = true;
    }
  }
  if (completion) completion->TrySetResult(info);
  // The lock is released by now, so a listener may call GetCachedConsentStatus, which takes the
  // same mutex.
  if (changed) ConsentStatusChanged.Raise(info->ConsentStatus);
}

// ----------------------------------------------------------------------------------------
// [SECTION] Android query and its listener
// ----------------------------------------------------------------------------------------

void AndroidAdvertisingIdService::FetchAdvertisingIdInfo() {
  Log::InfoFormat("{0}::FetchAdvertisingIdInfo", ServiceName());
  android::AndroidJavaClass plugin(kPluginClassName);
  // An exception from the bridge passes through here to GetAdvertisingIdInfoAsync, which fails the
  // pending task with it.
  plugin.CallStatic("fetchAdvertisingIdInfo", std::make_shared<AndroidAdvertisingIdNativeProxy>());
}

AndroidAdvertisingIdNativeProxy::AndroidAdvertisingIdNativeProxy()
    : AndroidJavaProxy(kInterfaceName), service_(Core::GetService<AndroidAdvertisingIdService>()) {
  // The handler captures this, so it may run only while the proxy exists.
  OnCall<bool, std::string, std::string>("AdvertisingIdInfoReceived",
                                         [this](bool limited, std::string id, std::string error) {
                                           AdvertisingIdInfoReceived(limited, id, error);
                                         });
}

void AndroidAdvertisingIdNativeProxy::AdvertisingIdInfoReceived(bool isLimitAdTrackingEnabled, const std::string& id,
                                                                const std::string& errorMessage) {
  Log::Info(base::Format("{0}::AdvertisingIdInfoReceived isLimitAdTrackingEnabled: {1} id: {2} errorMessage: {3}",
                         "AndroidAdvertisingIdNativeProxy", isLimitAdTrackingEnabled, LoggedAdvertisingId(id),
                         errorMessage));
  // The shared pointer keeps the service alive until the answer has been handed over.
  std::shared_ptr<AndroidAdvertisingIdService> service = service_.lock();
  if (!service) return;
  auto info = std::make_shared<AdvertisingIdInfo>();
  info->IsSupported = true;
  info->ConsentStatus = isLimitAdTrackingEnabled ? ConsentStatus::Denied : ConsentStatus::Granted;
  info->Id = id;
  // A platform error does not fail the query: the task completes normally and the caller finds the
  // text here.
  info->ErrorMessage = errorMessage;
  service->OnAdvertisingIdInfoReceived(std::move(info));
}

// ----------------------------------------------------------------------------------------
// [SECTION] Settings and the consent view
// ----------------------------------------------------------------------------------------

std::string NewGuidText() {
  // One generator per thread, seeded on first use, so no lock is needed.
  static thread_local std::mt19937_64 random{std::random_device{}()};
  std::uint64_t hi = random();
  std::uint64_t lo = random();
  // Version 4, variant 1.
  hi = (hi & 0xFFFFFFFFFFFF0FFFull) | 0x0000000000004000ull;
  // The top two bits become 10, so the fourth group starts with 8, 9, a or b.
  lo = (lo & 0x3FFFFFFFFFFFFFFFull) | 0x8000000000000000ull;
  // 32 hex digits, 4 hyphens and the closing zero.
  char text[37];
  // hi fills the first three groups and lo the last two: hi 0x0123456789AB4DEF prints as
  // "01234567-89ab-4def".
  std::snprintf(text, sizeof text, "%08x-%04x-%04x-%04x-%012llx", static_cast<unsigned>(hi >> 32),
                static_cast<unsigned>((hi >> 16) & 0xFFFF), static_cast<unsigned>(hi & 0xFFFF),
                static_cast<unsigned>(lo >> 48), static_cast<unsigned long long>(lo & 0xFFFFFFFFFFFFull));
  return text;
}

AdvertisingIdConfigNode::AdvertisingIdConfigNode() : editorAdvertisingId(NewGuidText()) {}

base::Task<ConsentViewResult> AdvertisingIdentifierConsentView::Show(std::vector<ConsentState> consentsStates) {
  // The task is already complete, so the awaiting request does not wait for a user.
  return base::Task<ConsentViewResult>::FromResult(ConsentViewResult(std::move(consentsStates)));
}

}  // namespace Pellago::Privacy
