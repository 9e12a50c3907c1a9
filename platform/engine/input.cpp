/*
 * Keeps one process-wide pointer and answers touch and mouse queries by comparing frame stamps.
 * The driving calls record the button state, the position and the frame of the latest press, move
 * and release; the reading calls match those stamps against the current frame. Nothing has to be
 * cleared between frames, because a stamp stops matching once the frame count moves on.
 */
#include "platform/engine/input.h"

#include <stdexcept>
#include <string>

#include "platform/engine/engine.h"
#include "platform/engine/time.h"

namespace engine {
namespace {

// Each change is stamped with the frame that will see it: the frame count at the time of
// the change is the index of the frame that runs next (or of the one running).
constexpr int kNever = -1;

// The stamps are independent, so one frame can match several of them; the order of tests in
// GetTouch decides which phase wins.
struct PointerState {
  bool touchSupported = true;
  bool down = false;
  Vector2 position;
  int downFrame = kNever;
  int moveFrame = kNever;
  int upFrame = kNever;
};

PointerState& Pointer() {
  static PointerState state;
  return state;
}

// Driving is allowed without an engine, where there is no frame count to read, so the stamp is
// then 0.
int StampNow() { return Engine::Current() != nullptr ? Time::frameCount() : 0; }

// The frame being read; reading needs the engine.
int FrameNow() { return Time::frameCount(); }

}  // namespace

bool Input::touchSupported() { return Pointer().touchSupported; }
void Input::SetTouchSupported(bool supported) { Pointer().touchSupported = supported; }

int Input::touchCount() {
  const PointerState& s = Pointer();
  if (!s.touchSupported) return 0;
  // A release stamped 7 still counts as a touch in frame 7 and is gone in frame 8.
  return s.down || s.upFrame == FrameNow() ? 1 : 0;
}

Touch Input::GetTouch(int index) {
  if (index < 0 || index >= touchCount())
    throw std::out_of_range("Input::GetTouch(" + std::to_string(index) + ") with " + std::to_string(touchCount()) +
                            " touches");
  const PointerState& s = Pointer();
  const int frame = FrameNow();
  Touch touch{.fingerId = 0, .position = s.position, .phase = TouchPhase::Stationary};
  // Ended is tested first, so a press and release before the same frame read as one ended touch,
  // while GetMouseButtonDown(0) and GetMouseButtonUp(0) are both true.
  if (!s.down)
    touch.phase = TouchPhase::Ended;
  else if (s.downFrame == frame)
    touch.phase = TouchPhase::Began;
  else if (s.moveFrame == frame)
    touch.phase = TouchPhase::Moved;
  return touch;
}

bool Input::GetMouseButtonDown(int button) { return button == 0 && Pointer().downFrame == FrameNow(); }
bool Input::GetMouseButton(int button) { return button == 0 && Pointer().down; }
bool Input::GetMouseButtonUp(int button) { return button == 0 && Pointer().upFrame == FrameNow(); }

Vector3 Input::mousePosition() { return {Pointer().position.x, Pointer().position.y, 0.0f}; }

void Input::PointerDown(Vector2 position) {
  PointerState& s = Pointer();
  if (s.down) {
    PointerMove(position);
    return;
  }
  s.down = true;
  s.position = position;
  s.downFrame = StampNow();
  // Forgets a release from before the same frame, so a quick release and press read as a new press
  // with no button-up.
  s.upFrame = kNever;
}

void Input::PointerMove(Vector2 position) {
  PointerState& s = Pointer();
  // A move to the same place leaves no stamp, so a held touch stays Stationary.
  if (s.position == position) return;
  s.position = position;
  if (s.down) s.moveFrame = StampNow();
}

void Input::PointerUp() {
  PointerState& s = Pointer();
  if (!s.down) return;
  s.down = false;
  s.upFrame = StampNow();
}

void Input::Reset() { Pointer() = PointerState{}; }

}  // namespace engine
