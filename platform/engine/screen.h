// Screen: the device's display as the game sees it: its size in pixels and its orientation.
//
// The engine configures it at start-up from EngineSettings::screen; the host program and tests
// may change it at any time between frames. Everything that lays out or draws against the
// screen reads it here: the renderer's frame size, the UI's screen space (world (0, 0) is the
// bottom-left corner, one unit one pixel) and overlays that place themselves by its corners.
//
// Turning the device between a portrait and a landscape orientation swaps width and height,
// the way a phone reports its display after a rotation; turning it within one kind (left to
// right landscape) keeps the size. There are no sensors here, so AutoRotation keeps whatever
// orientation the screen has.
//
// Main thread only, like the rest of the engine's static API.
#pragma once

namespace engine {

// The values match the engines that mobile games are written for, so stored settings read
// the same.
enum class ScreenOrientation { Portrait = 1, PortraitUpsideDown = 2, LandscapeLeft = 3, LandscapeRight = 4, AutoRotation = 5 };

struct ScreenSettings {
  int width = 1280;
  int height = 720;
  // Taken as given with the size above; a portrait orientation with a wider than high size is
  // turned into a landscape one (and the other way round) so that the two always agree.
  ScreenOrientation orientation = ScreenOrientation::LandscapeLeft;
};

class Screen {
 public:
  Screen() = delete;

  // The largest width or height a screen may have (that of a texture).
  static constexpr int kMaxSize = 16384;

  static int width();
  static int height();
  static ScreenOrientation orientation();

  // Both sides within 1..kMaxSize, else std::invalid_argument and nothing changes. The
  // orientation follows the new shape (landscape when wider than high, portrait when
  // higher than wide, unchanged for a square).
  static void SetResolution(int width, int height);
  // See above: a change between portrait and landscape swaps width and height.
  static void SetOrientation(ScreenOrientation orientation);

  // Applies settings as a whole (what the engine does at start-up). Throws like
  // SetResolution for a size out of range.
  static void Configure(const ScreenSettings& settings);
};

}  // namespace engine
