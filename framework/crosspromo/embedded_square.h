// EmbeddedSquare: a cross-promotion video that the game places in its own scene, played by
// the engine's video player into a texture the caller gives.
//
//   auto square = service->GetAd<EmbeddedSquare>();
//   square->Show(texture, hostObject, [](EmbeddedSquare& s) { ... take the texture away ... });
//
// By default it plays its creatives one after another (AutoDisplayNextCreation) and
// reports an impression for every creative it starts (AutoExecuteImpression); with
// AutoDisplayNextCreation off it loops one creative (LoopCreationInManualMode) or hides at
// its end. A click is offered to the service's click targets (one dispatch at a time) and
// then does what the unit's behaviourOnClick says. Hiding (or destroying) is final: the
// player goes, the hide callback is told once, and Hidden is raised.
//
// Errors marked as reported (the disposed-ad error, missing arguments, the argumentless
// Show, an unknown click behaviour) go through Exceptions::Throw.
//
// Threads: main thread; Show from another thread moves the playback to the main thread.
// The square must be owned by a shared pointer (GetAd makes it so).
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "base/event.h"
#include "base/task.h"
#include "framework/crosspromo/displayed_ad_info.h"
#include "framework/crosspromo/i_ad.h"
#include "platform/engine/game_object.h"
#include "platform/engine/graphics/render_texture.h"
#include "platform/engine/ref.h"
#include "platform/engine/video/video_player.h"

namespace Pellago::CrossPromo {

class EmbeddedSquare : public IAd, public std::enable_shared_from_this<EmbeddedSquare> {
 public:
  using HideHandler = std::function<void(EmbeddedSquare&)>;

  EmbeddedSquare(std::string assetUrl, bool isVideo, DisplayedAdInfo info);

  bool AutoExecuteImpression = true;
  bool AutoDisplayNextCreation = true;
  bool LoopCreationInManualMode = true;

  const std::string& AssetUrl() const { return assetUrl; }
  bool IsVideo() const { return isVideo; }
  const DisplayedAdInfo& CurrentlyDisplayedAdInfo() const { return currentlyDisplayedAdInfo; }
  bool IsDestroyed() const { return isDestroyed.load(std::memory_order_acquire); }
  // The player on the host, while the square plays.
  engine::VideoPlayer* Player() const { return player.Get(); }

  void Show(std::shared_ptr<engine::RenderTexture> targetTexture, engine::Ref<engine::GameObject> host,
            HideHandler hideElementDisplayingAdHandler);
  // Not this unit's form: reports NotSupportedException and shows nothing.
  void Show() override;
  void Click() override;
  void Hide() override;
  void Destroy() override { Hide(); }
  void Impress() override;
  // Plays the placement's next ready creative, or hides when there is none.
  void Next();
  void OnNoAdAvailable() { Hide(); }

 private:
  void ShowInternal();
  void OnLoopPointReached();
  bool CheckUsable() const;

  std::string assetUrl;
  bool isVideo = true;
  DisplayedAdInfo currentlyDisplayedAdInfo;
  std::atomic<bool> isDestroyed{false};
  engine::Ref<engine::VideoPlayer> player;
  base::Subscription loopPointSubscription{};
  engine::Ref<engine::GameObject> host;
  std::shared_ptr<engine::RenderTexture> targetTexture;
  HideHandler hideElementDisplayingAd;
  base::Task<> currentClickTask;
};

}  // namespace Pellago::CrossPromo
