/*
 * Inspects and steps the live engine's frame state without running Tick(); the functions here go
 * through RequireImpl(), which throws std::logic_error without an engine.
 */
#include "platform/engine/frame_loop_probe.h"

#include "platform/engine/engine_internal.h"

namespace engine::detail {

void FrameLoopProbe::NextFrame() {
  EngineImpl& impl = RequireImpl();
  impl.AdvanceTime();
  // Wraps from INT_MAX to INT_MIN instead of overflowing.
  impl.frameCount = FrameAfter(impl.frameCount, 1);
}

void FrameLoopProbe::SetFrameCount(int frame) { RequireImpl().frameCount = frame; }

std::size_t FrameLoopProbe::ComponentCount() { return RequireImpl().components.size(); }

std::vector<Component*> FrameLoopProbe::Updating() {
  const EngineImpl& impl = RequireImpl();
  std::vector<Component*> out;
  for (const EngineImpl::PerFrame& entry : impl.updates.entries) {
    Component* c = entry.component;
    // Dead entries can stay listed until a walk prunes them, so the id lookup must come before `c`
    // is dereferenced.
    if (impl.Lookup(entry.id) != nullptr && c->started_ && c->enabledDelivered_ && !c->inheritsUpdate_) out.push_back(c);
  }
  return out;
}

std::vector<Component*> FrameLoopProbe::LateUpdating() {
  const EngineImpl& impl = RequireImpl();
  std::vector<Component*> out;
  for (const EngineImpl::PerFrame& entry : impl.lateUpdates.entries) {
    Component* c = entry.component;
    // Has its own flag because a class may override just one of the two calls.
    if (impl.Lookup(entry.id) != nullptr && c->started_ && c->enabledDelivered_ && !c->inheritsLateUpdate_)
      out.push_back(c);
  }
  return out;
}

}  // namespace engine::detail
