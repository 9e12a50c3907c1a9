// Input: the pointer as the game reads it, frame by frame: the touches of the touch screen
// and the primary mouse button.
//
//   if (Input::touchCount() > 0 && Input::GetTouch(0).phase == TouchPhase::Moved) Track(...);
//   if (Input::GetMouseButtonDown(0)) Reset();
//
// There is one pointer here, which the host program's scripts and tests drive between
// frames (PointerDown, PointerMove, PointerUp), as a finger on a phone would. A change is
// seen by the frame that runs next: a press reads TouchPhase::Began and
// GetMouseButtonDown(0) during that frame, a move TouchPhase::Moved, a release
// TouchPhase::Ended and GetMouseButtonUp(0); in later frames a held pointer reads
// TouchPhase::Stationary and a released one is gone. Several changes before one frame
// coalesce, the way a device batches them: a press that also moved still reads Began, at the
// last position.
//
// The pointer is both the first touch (while touchSupported(), a phone's screen) and mouse
// button 0 at mousePosition(), so code written for either reads it. Positions are screen
// pixels with the origin at the bottom-left corner (see screen.h). The state belongs to the
// process, like Screen's; an engine clears it when it goes down.
//
// Main thread only, like the rest of the engine's static API. Reading needs a live engine
// (its frame count); driving does not.
#pragma once

#include "platform/engine/vector2.h"
#include "platform/engine/vector3.h"

namespace engine {

enum class TouchPhase { Began = 0, Moved = 1, Stationary = 2, Ended = 3, Canceled = 4 };

struct Touch {
  int fingerId = 0;
  Vector2 position;
  TouchPhase phase = TouchPhase::Began;
};

class Input {
 public:
  Input() = delete;

  // Whether the device reports touches; true unless set otherwise (a desktop host without
  // a touch screen has only the mouse).
  static bool touchSupported();
  static void SetTouchSupported(bool supported);

  // 1 while the pointer is down and in the frame it was released; 0 otherwise (and always
  // without touch support).
  static int touchCount();
  // The touch at `index`; std::out_of_range unless 0 <= index < touchCount().
  static Touch GetTouch(int index);

  // Button 0 is the pointer; other buttons are never pressed.
  static bool GetMouseButtonDown(int button);
  static bool GetMouseButton(int button);
  static bool GetMouseButtonUp(int button);
  // Where the pointer is, or was last seen.
  static Vector3 mousePosition();

  // Driving the pointer. A press while it is down moves it; a move while it is up only
  // moves the mouse position; a release while it is up does nothing.
  static void PointerDown(Vector2 position);
  static void PointerMove(Vector2 position);
  static void PointerUp();

  // Up, at (0, 0), with touch support; what a new engine starts from.
  static void Reset();
};

}  // namespace engine
