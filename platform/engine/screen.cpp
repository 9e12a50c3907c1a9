/*
 * Holds one process-wide display state and keeps its shape and orientation in agreement. In
 * SetResolution the new shape decides and Agreeing adjusts the orientation; in SetOrientation the
 * new orientation decides and the sides are swapped to suit. Configure takes both at once, and
 * where they conflict the shape wins. Arguments are checked before the state is written, so a call
 * that throws leaves the old values in place.
 */
#include "platform/engine/screen.h"

#include <stdexcept>
#include <string>
#include <utility>

namespace engine {
namespace {

struct ScreenState {
  int width = 1280;
  int height = 720;
  ScreenOrientation orientation = ScreenOrientation::LandscapeLeft;
};

// The state is built on the first call, so it can be used even while other files' statics are
// being initialised.
ScreenState& TheScreen() {
  static ScreenState state;
  return state;
}

bool IsPortrait(ScreenOrientation o) {
  return o == ScreenOrientation::Portrait || o == ScreenOrientation::PortraitUpsideDown;
}

bool IsLandscape(ScreenOrientation o) {
  return o == ScreenOrientation::LandscapeLeft || o == ScreenOrientation::LandscapeRight;
}

void CheckSize(int width, int height) {
  if (width < 1 || height < 1 || width > Screen::kMaxSize || height > Screen::kMaxSize)
    throw std::invalid_argument("a screen of " + std::to_string(width) + " x " + std::to_string(height) +
                                " pixels is out of range (1 to " + std::to_string(Screen::kMaxSize) + " per side)");
}

// The orientation that agrees with the shape: a portrait one for a screen higher than wide,
// a landscape one for a wider one; `current` where it already agrees (or for a square).
ScreenOrientation Agreeing(ScreenOrientation current, int width, int height) {
  // For example, 1280 x 720 with Portrait gives LandscapeLeft, while LandscapeRight already agrees
  // and is kept.
  if (width > height && !IsLandscape(current)) return ScreenOrientation::LandscapeLeft;
  if (height > width && !IsPortrait(current)) return ScreenOrientation::Portrait;
  return current;
}

}  // namespace

int Screen::width() { return TheScreen().width; }
int Screen::height() { return TheScreen().height; }
ScreenOrientation Screen::orientation() { return TheScreen().orientation; }

void Screen::SetResolution(int width, int height) {
  CheckSize(width, height);
  ScreenState& s = TheScreen();
  s.width = width;
  s.height = height;
  s.orientation = Agreeing(s.orientation, width, height);
}

void Screen::SetOrientation(ScreenOrientation orientation) {
  ScreenState& s = TheScreen();
  // This must come before the range test, which would otherwise refuse AutoRotation with an
  // exception.
  if (orientation == ScreenOrientation::AutoRotation) return;
  if (orientation != ScreenOrientation::Portrait && orientation != ScreenOrientation::PortraitUpsideDown &&
      orientation != ScreenOrientation::LandscapeLeft && orientation != ScreenOrientation::LandscapeRight)
    throw std::invalid_argument("not a screen orientation: " + std::to_string(static_cast<int>(orientation)));
  // Going from LandscapeLeft at 1280 x 720 to Portrait gives 720 x 1280; going on to
  // PortraitUpsideDown swaps nothing. A square has no longer side, so it is never turned.
  const bool turned = (IsPortrait(orientation) && s.width > s.height) || (IsLandscape(orientation) && s.height > s.width);
  if (turned) std::swap(s.width, s.height);
  s.orientation = orientation;
}

void Screen::Configure(const ScreenSettings& settings) {
  CheckSize(settings.width, settings.height);
  ScreenState& s = TheScreen();
  s.width = settings.width;
  s.height = settings.height;
  s.orientation = settings.orientation;
  // A square keeps the given orientation; otherwise the shape decides.
  if (settings.orientation == ScreenOrientation::AutoRotation || !(IsPortrait(s.orientation) || IsLandscape(s.orientation)))
    s.orientation = settings.width >= settings.height ? ScreenOrientation::LandscapeLeft : ScreenOrientation::Portrait;
  // The fallback above replaces only AutoRotation and unknown values. A valid orientation that
  // contradicts the shape is changed here: 720 x 1280 with LandscapeRight ends as Portrait.
  s.orientation = Agreeing(s.orientation, s.width, s.height);
}

}  // namespace engine
