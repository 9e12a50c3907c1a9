// HostTolvane: the engine component on the framework's host object "TolvaneHost". It turns
// the engine's per-frame and application notifications into events for the framework's
// services, and pumps ThreadUtility's main-thread queue every frame, right after raising
// UpdateEvent.
//
// Created by TolvaneHostService::Initialize; subscribe through the service.
// Main thread only.
#pragma once

#include "base/event.h"
#include "platform/engine/behaviour.h"

namespace Pellago {

class HostTolvane : public engine::Behaviour {
 public:
  // Once per frame, in the engine's update step.
  base::Event<> UpdateEvent;
  // Once per frame, after every component's update.
  base::Event<> LateFrameUpdateEvent;
  base::Event<bool> ApplicationPauseEvent;
  base::Event<bool> ApplicationFocusEvent;
  base::Event<> ApplicationQuitEvent;
  // When the host object or this component is switched off (also before it is destroyed).
  base::Event<> DisableEvent;

 protected:
  void Update() override;
  void LateUpdate() override;
  void OnApplicationPause(bool paused) override { ApplicationPauseEvent.Raise(paused); }
  void OnApplicationFocus(bool hasFocus) override { ApplicationFocusEvent.Raise(hasFocus); }
  void OnApplicationQuit() override { ApplicationQuitEvent.Raise(); }
  void OnDisable() override { DisableEvent.Raise(); }
};

}  // namespace Pellago
