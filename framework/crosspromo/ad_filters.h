// The ad filters: LocalAdFilter, the device's, rejects ads for apps that are already
// installed; EditorAdFilter accepts every ad (a desktop build has no installed apps to ask).
//
// LocalAdFilter asks the Android package manager through the engine's bridge:
// currentActivity.getPackageManager().getLaunchIntentForPackage(bundleId). A launch intent
// means the app is installed. A failing bridge call lets the ad through: a filter that
// cannot tell must not empty the queues.
//
// Threads: CanShowAd may be called from any thread (the bridge handles are made per call).
#pragma once

#include "framework/crosspromo/i_ad_filter.h"

namespace Pellago::CrossPromo {

class LocalAdFilter : public IAdFilter {
 public:
  void Initialize() override {}
  void Deinitialize() override {}
  bool CanShowAd(const AdFilterArgs& args) override;
};

class EditorAdFilter : public IAdFilter {
 public:
  void Initialize() override {}
  void Deinitialize() override {}
  bool CanShowAd(const AdFilterArgs& /*args*/) override { return true; }
};

}  // namespace Pellago::CrossPromo
