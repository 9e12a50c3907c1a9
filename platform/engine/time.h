// Time: the frame loop's clocks, read as static properties.
//
// At the start of each frame the engine reads its clock: the step since the previous frame
// is unscaledDeltaTime, that step times timeScale is deltaTime; time and unscaledTime add
// them up. realtimeSinceStartup is read live from the clock. frameCount counts the frames
// that have completed. All need a live engine (std::logic_error otherwise). Main thread only.
#pragma once

namespace engine {

class Time {
 public:
  static float time();
  static double timeAsDouble();
  static float deltaTime();
  static float unscaledTime();
  static float unscaledDeltaTime();
  static float timeScale();
  // Negative scales are refused (std::invalid_argument); 0 freezes game time.
  static void SetTimeScale(float scale);
  static float realtimeSinceStartup();
  static double realtimeSinceStartupAsDouble();
  static int frameCount();
};

}  // namespace engine
