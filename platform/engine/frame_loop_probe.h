// FrameLoopProbe: a look into the frame loop for benchmarks and tests: which components a
// frame calls, and those calls themselves. Not for game code.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/engine/component.h"

namespace engine::detail {

struct FrameLoopProbe {
  // Every component of the live engine.
  static std::size_t ComponentCount();
  // The live components whose Update (LateUpdate) the next frame calls, in the order it
  // calls them: started, enabled, and of a class not known to leave the call to the base.
  static std::vector<Component*> Updating();
  static std::vector<Component*> LateUpdating();
  // What a frame does to time: the clock read, deltaTime and the times moved on, the frame
  // counter counted up (per-frame records such as the instanced draws follow it).
  static void NextFrame();
  // Sets the frame counter, to reach frames a test could not tick its way to.
  static void SetFrameCount(int frame);
  // The calls, as the frame makes them (without its bookkeeping).
  static void Update(Component& component) { component.Update(); }
  static void LateUpdate(Component& component) { component.LateUpdate(); }
};

}  // namespace engine::detail
