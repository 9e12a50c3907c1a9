/*
 * Plays cross-promotion videos through an engine video player on the caller's host object. Show
 * stores the texture, host and hide callback, then ShowInternal starts the creative. When the clip
 * ends, OnLoopPointReached goes on to Next, hides the square or leaves it looping. Next keeps this
 * square and its player and takes over only the creative of a newly fetched one. Hide is final:
 * isDestroyed is never reset, so later calls to Show, Next or Hide stop at CheckUsable.
 */
#include "framework/crosspromo/embedded_square.h"

#include <exception>
#include <utility>

#include "base/text.h"
#include "base/unhandled_exception.h"
#include "framework/core/exceptions.h"
#include "framework/core/services/core.h"
#include "framework/core/thread_utility.h"
#include "framework/crosspromo/cross_promo_service.h"
#include "framework/crosspromo/web_view_ad.h"
#include "framework/logging/log.h"
#include "platform/engine/object.h"

namespace Pellago::CrossPromo {

EmbeddedSquare::EmbeddedSquare(std::string assetUrl_, bool isVideo_, DisplayedAdInfo info)
    : assetUrl(std::move(assetUrl_)), isVideo(isVideo_), currentlyDisplayedAdInfo(std::move(info)) {}

// Callers must test the result too: if Exceptions::Throw reports and comes back, the false is what
// stops them.
bool EmbeddedSquare::CheckUsable() const {
  if (!IsDestroyed()) return true;
  Exceptions::Throw(InvalidOperationException(WebViewAd::DisposedMessage));
  return false;
}

void EmbeddedSquare::Show(std::shared_ptr<engine::RenderTexture> targetTexture_, engine::Ref<engine::GameObject> host_,
                          HideHandler hideElementDisplayingAdHandler) {
  if (!CheckUsable()) {
    ShowFailed.Raise();
    return;
  }
  // All three arguments are checked before the first is stored, so a rejected call leaves the
  // current texture, host and callback untouched.
  if (!hideElementDisplayingAdHandler) return Exceptions::Throw(ArgumentNullException("hideElementDisplayingAdHandler"));
  if (!host_) return Exceptions::Throw(ArgumentNullException("host"));
  if (!targetTexture_) return Exceptions::Throw(ArgumentNullException("targetTexture"));
  targetTexture = std::move(targetTexture_);
  host = std::move(host_);
  hideElementDisplayingAd = std::move(hideElementDisplayingAdHandler);
  if (Utility::ThreadUtility::IsMainThread()) {
    ShowInternal();
  } else {
    // The captured shared pointer keeps the square alive until the main thread runs the call.
    Utility::ThreadUtility::ExecuteOnMainThread([self = shared_from_this()] { self->ShowInternal(); });
  }
}

void EmbeddedSquare::Show() {
  Exceptions::Throw(NotSupportedException(
      "Show() without arguments is not supported for EmbeddedSquare. Use Show(targetTexture, host, "
      "hideElementDisplayingAdHandler) instead."));
}

void EmbeddedSquare::ShowInternal() {
  engine::GameObject* hostObject = host.Get();
  // Hidden meanwhile, or the host went with its scene: nothing to play into.
  if (IsDestroyed() || hostObject == nullptr) return;
  // Next comes through here again, so a player that is still alive is reused instead of adding a
  // second component to the host.
  engine::VideoPlayer* video = player.Get();
  if (video == nullptr) {
    video = hostObject->AddComponent<engine::VideoPlayer>();
    player = video;
  }
  video->SetSource(engine::VideoSource::Url);
  video->SetRenderMode(engine::VideoRenderMode::RenderTexture);
  video->SetTargetTexture(targetTexture);
  video->SetAudioOutputMode(engine::VideoAudioOutputMode::None);

  // Dropping the old subscription first leaves one handler per square, even when Show is called
  // twice during playback. The handler holds a weak pointer, so the player does not keep the
  // square alive.
  video->loopPointReached.Unsubscribe(loopPointSubscription);
  std::weak_ptr<EmbeddedSquare> weak = weak_from_this();
  loopPointSubscription = video->loopPointReached.Subscribe([weak](engine::VideoPlayer&) {
    if (auto self = weak.lock()) self->OnLoopPointReached();
  });

  // With both flags true the clip plays once and Next follows; with only LoopCreationInManualMode
  // true the player loops; with both false it plays once and Hide follows.
  video->SetLooping(!AutoDisplayNextCreation && LoopCreationInManualMode);
  video->SetUrl(assetUrl);

  Shown.Raise();
  Log::Info("[CP] Show embedded square with promoted app id " + currentlyDisplayedAdInfo.promotedAppId + ".");
  if (AutoExecuteImpression) {
    if (auto service = Core::GetService<CrossPromoService>())
      service->ExecuteImpression(AdUnit::EmbeddedSquare, currentlyDisplayedAdInfo);
  }
}

void EmbeddedSquare::OnLoopPointReached() {
  if (engine::VideoPlayer* video = player.Get()) video->loopPointReached.Unsubscribe(loopPointSubscription);
  if (AutoDisplayNextCreation) {
    Next();
  } else if (!LoopCreationInManualMode) {
    Hide();
  }
}

void EmbeddedSquare::Next() {
  if (!CheckUsable()) {
    ShowFailed.Raise();
    return;
  }
  // The fetched square only carries the next creative and is never shown itself; callers keep
  // their object, its events and its flags.
  std::shared_ptr<EmbeddedSquare> next;
  if (auto service = Core::GetService<CrossPromoService>())
    next = std::dynamic_pointer_cast<EmbeddedSquare>(
        service->GetAd(AdUnit::EmbeddedSquare, currentlyDisplayedAdInfo.placementIdentifier));
  if (!next) {
    Hide();
    return;
  }
  assetUrl = next->assetUrl;
  isVideo = next->isVideo;
  currentlyDisplayedAdInfo = next->currentlyDisplayedAdInfo;
  ShowInternal();
}

void EmbeddedSquare::Click() {
  try {
    if (!CheckUsable()) return;
    // A click during a pending dispatch ends here, so it neither raises Clicked nor triggers the
    // configured behaviour.
    if (currentClickTask.Valid() && !currentClickTask.IsCompleted()) return;  // one dispatch at a time
    auto service = Core::GetService<CrossPromoService>();
    currentClickTask = service ? service->ExecuteClickAsync(AdUnit::EmbeddedSquare, currentlyDisplayedAdInfo)
                               : base::Task<>();
    Clicked.Raise();

    std::shared_ptr<AdUnitConfiguration> configuration =
        service ? service->GetAdUnitConfiguration(AdUnit::EmbeddedSquare) : nullptr;
    auto* square = dynamic_cast<EmbeddedSquareAdUnitConfiguration*>(configuration.get());
    // Without a service or square settings the cast gives null and the click moves on to the next
    // video.
    const EmbeddedSquareBehaviourOnClick behaviour =
        square != nullptr ? square->behaviourOnClick : EmbeddedSquareBehaviourOnClick::ShowNextVideo;
    switch (behaviour) {
      case EmbeddedSquareBehaviourOnClick::DoNothing:
        break;
      case EmbeddedSquareBehaviourOnClick::Hide:
        Hide();
        break;
      case EmbeddedSquareBehaviourOnClick::ShowNextVideo:
        Next();
        break;
      default:
        Exceptions::Throw(ArgumentOutOfRangeException("behaviourOnClick", base::ToText(behaviour),
                                                      "Specified argument was out of the range of valid values."));
        break;
    }
  } catch (...) {
    Log::ErrorFormat("[CP] Exception during click.\n{0}", base::DescribeException(std::current_exception()));
  }
}

void EmbeddedSquare::Hide() {
  if (!CheckUsable()) return;
  // Set before the callback and Hidden run, so a nested Hide from either stops at CheckUsable.
  isDestroyed.store(true, std::memory_order_release);
  if (engine::VideoPlayer* video = player.Get()) {
    video->loopPointReached.Unsubscribe(loopPointSubscription);
    video->Stop();
    engine::Object::Destroy(video);
  }
  player = nullptr;
  // Taken first: the handler may drop the last reference to this square.
  auto self = shared_from_this();
  // The callback runs while host and targetTexture are still held; both are released only
  // afterwards.
  HideHandler handler = std::exchange(hideElementDisplayingAd, nullptr);
  if (handler) handler(*this);
  host = nullptr;
  targetTexture.reset();
  Hidden.Raise();
  Hidden.Clear();
}

void EmbeddedSquare::Impress() {
  // With AutoExecuteImpression on, ShowInternal has already reported the creative, and a second
  // report would move the placement's queue on again.
  if (IsDestroyed() || AutoExecuteImpression) return;
  if (auto service = Core::GetService<CrossPromoService>())
    service->ExecuteImpression(AdUnit::EmbeddedSquare, currentlyDisplayedAdInfo);
}

}  // namespace Pellago::CrossPromo
