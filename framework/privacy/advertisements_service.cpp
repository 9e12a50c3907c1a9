// AdvertisementsService and its identifier-status provider.
#include "framework/privacy/advertisements_service.h"

#include "framework/core/reflection_utility.h"
#include "framework/logging/log.h"
#include "framework/privacy/advertising_id_service.h"

namespace Pellago::Privacy {

// Fetches the advertising identifier status through a platform provider and hands it out as a
// task. The service picks a provider by reflection and forwards to it; the provider lets
// concurrent callers share one completion source, guarded by its mutex. The first caller starts
// the request after releasing the lock, since an answer arriving on the same thread takes that
// mutex too. The Java proxy's callback completes the source and clears it, so the next call asks
// again.
base::Task<AdvertisingIdentifierStatusPtr> AdvertisingIdentifierStatusProvider::GetAdvertisingIdentifierStatus() {
  base::Task<AdvertisingIdentifierStatusPtr> pending;
  bool request = false;
  {
    std::lock_guard lock(mutex_);
    if (!isGettingAdvertisingIdentifierStatus || !taskCompletionSource) {
      isGettingAdvertisingIdentifierStatus = true;
      taskCompletionSource.emplace();
      request = true;
    }
    // Taken under the lock and before the request starts, because an answer may empty the source
    // before this method returns.
    pending = taskCompletionSource->GetTask();
  }
  if (request) {
    try {
      RequestAdvertisingIdentifierStatus();
    } catch (...) {
      std::optional<base::TaskCompletionSource<AdvertisingIdentifierStatusPtr>> failed;
      {
        // Resetting the state before failing the task lets a later call start a new request;
        // callers already sharing this source all receive the exception.
        std::lock_guard lock(mutex_);
        failed = std::move(taskCompletionSource);
        taskCompletionSource.reset();
        isGettingAdvertisingIdentifierStatus = false;
      }
      if (failed) failed->TrySetException(std::current_exception());
    }
  }
  return pending;
}

void AdvertisingIdentifierStatusProvider::OnAdvertisingIdentifierStatusReceived(AdvertisingIdentifierStatusPtr status) {
  std::optional<base::TaskCompletionSource<AdvertisingIdentifierStatusPtr>> completion;
  {
    std::lock_guard lock(mutex_);
    completion = std::move(taskCompletionSource);
    // A moved-from optional still holds a value, so without the reset a second answer would find a
    // source here.
    taskCompletionSource.reset();
    isGettingAdvertisingIdentifierStatus = false;
  }
  // An answer without a pending request is outside the plugin's contract and changes nothing.
  if (completion) completion->TrySetResult(std::move(status));
}

bool AdvertisingIdentifierStatusProvider::IsGettingAdvertisingIdentifierStatus() const {
  std::lock_guard lock(mutex_);
  return isGettingAdvertisingIdentifierStatus;
}

void AndroidAdvertisingIdentifierStatusProvider::RequestAdvertisingIdentifierStatus() {
  android::AndroidJavaClass plugin(kPluginClassName);
  android::AndroidJavaObject instance = plugin.CallStatic<android::AndroidJavaObject>("getInstance");
  // Thrown inside the caller's try block, so it surfaces as a failed task.
  if (instance.IsNull()) throw android::AndroidJavaException("java.lang.NullPointerException", "NativeAdvertisements.getInstance() returned null");
  // The listener goes in before the query starts, so an early answer is not missed. The weak
  // pointer requires the provider to be owned by a shared_ptr.
  instance.Call("setVessenProxyListener", std::make_shared<AndroidAdvertisingIdentifierNativeProxy>(weak_from_this()));
  instance.Call("determineAdvertisingInfo");
}

AndroidAdvertisingIdentifierNativeProxy::AndroidAdvertisingIdentifierNativeProxy(
    std::weak_ptr<AdvertisingIdentifierStatusProvider> provider)
    : AndroidJavaProxy(kInterfaceName), provider_(std::move(provider)) {
  OnCall<std::string, std::string, bool>(
      "onAdvertisingIdentifierStatusReceived", [this](std::string adId, std::string errorMessage, bool /*limited*/) {
        // Locking keeps the provider alive for the call; once it is gone, the answer is dropped.
        if (auto provider = provider_.lock())
          provider->OnAdvertisingIdentifierStatusReceived(
              std::make_shared<AdvertisingIdentifierStatus>(std::move(adId), std::move(errorMessage), true));
      });
}

AdvertisementsService::AdvertisementsService() {
  const base::ClassInfo* base = Utility::ReflectionUtility::GetType<AdvertisingIdentifierStatusProvider>();
  std::vector<const base::ClassInfo*> found;
  if (base != nullptr) found = Utility::ReflectionUtility::GetInheritingTypes(*base);
  if (found.empty()) {
    Log::Error("Unable to create AdvertisingIdentifierStatusProvider. Implementation not found.");
    return;
  }
  try {
    advertisingIdentifierStatusProvider =
        Utility::ReflectionUtility::CreateInstanceAs<AdvertisingIdentifierStatusProvider>(found.front()->FullName());
  } catch (const std::exception&) {
    // A throw ends up as null, so the check below reports both kinds of failure.
    advertisingIdentifierStatusProvider = nullptr;
  }
  if (!advertisingIdentifierStatusProvider)
    Log::ErrorFormat("Failed to create AdvertisingIdentifierStatusProvider. Could not create instance of type {0}.",
                     found.front()->FullName());
}

base::Task<AdvertisingIdentifierStatusPtr> AdvertisementsService::GetAdvertisingIdentifierStatusAsync() {
  if (!advertisingIdentifierStatusProvider) {
    Log::Error("Cannot perform GetAdvertisingIdentifierStatusAsync. Advertising identifier status provider does not exist.");
    // Without a provider the caller gets a completed task holding null, so the result needs a null
    // check.
    return base::Task<AdvertisingIdentifierStatusPtr>::FromResult(AdvertisingIdentifierStatusPtr{});
  }
  return advertisingIdentifierStatusProvider->GetAdvertisingIdentifierStatus();
}

AdvertisementsConfigNode::AdvertisementsConfigNode() : editorAdvertisementIdentifierStatus(NewGuidText(), "", true) {}

}  // namespace Pellago::Privacy
