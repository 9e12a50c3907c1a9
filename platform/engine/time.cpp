/*
 * Reads the clocks kept in the engine's implementation object and holds no state of its own; the
 * float getters narrow the same values that the double ones return in full.
 */
#include "platform/engine/time.h"

#include <stdexcept>

#include "platform/engine/engine_internal.h"

namespace engine {

float Time::time() { return static_cast<float>(detail::RequireImpl().time); }
double Time::timeAsDouble() { return detail::RequireImpl().time; }
float Time::deltaTime() { return static_cast<float>(detail::RequireImpl().deltaTime); }
float Time::unscaledTime() { return static_cast<float>(detail::RequireImpl().unscaledTime); }
float Time::unscaledDeltaTime() { return static_cast<float>(detail::RequireImpl().unscaledDeltaTime); }
float Time::timeScale() { return static_cast<float>(detail::RequireImpl().timeScale); }

void Time::SetTimeScale(float scale) {
  // Written as a negated comparison so that NaN is refused too, since it compares false with
  // everything. The check precedes RequireImpl, so a bad scale is reported as such even without an
  // engine.
  if (!(scale >= 0.0f)) throw std::invalid_argument("the time scale cannot be negative");
  detail::RequireImpl().timeScale = scale;
}

float Time::realtimeSinceStartup() { return static_cast<float>(detail::RequireImpl().Realtime()); }
double Time::realtimeSinceStartupAsDouble() { return detail::RequireImpl().Realtime(); }
int Time::frameCount() { return detail::RequireImpl().frameCount; }

}  // namespace engine
