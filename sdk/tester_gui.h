// TesterGUI: the hidden overlay for testers.
//
// The facade creates it on its child object "TesterGUI" after a remote-configuration load
// whose "TESTER_GUI_ON" is exactly "TRUE". It stays hidden until a tester unlocks it with one
// continuous touch that passes through the screen's corner areas in the order of `Sequence`
// (corner codes "TL", "TR", "BL", "BR" separated by ";"; "UL", "UR", "DL", "DR" are read as
// their aliases). The same gesture again hides it. Each corner area is `CornerSize` of the
// screen's width and height, measured from its corner; leaving an area into the middle of
// the screen and coming back records the corner again. A sequence that is not a list of
// corner codes is reported as an engine error at start and never unlocks the overlay.
//
// Shown, the overlay is drawn with the engine's UI widgets: a panel in the middle of the
// screen ("TesterGUIPanel", with a background image) holding a column of buttons, each an
// image with a button and a text label named after it, and a text line with the help
// document's address. The buttons trigger adverts, analytics and remote-configuration calls
// (see the table in tester_gui.cpp); showing the overlay opens the mediation SDK's debugging
// view, and from the first show on every ad event of the facade is written to the engine log
// as "TestVelkor :: <event name>".
//
// Pointer input comes from engine::Input: the first touch on a touch screen, the primary
// mouse button elsewhere. The corner areas follow the screen (engine::Screen): a change of
// orientation or size recomputes them and the panel's layout.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/behaviour.h"
#include "platform/engine/graphics/color.h"
#include "platform/engine/graphics/sprite.h"
#include "platform/engine/ref.h"
#include "platform/engine/screen.h"
#include "platform/engine/vector2.h"

namespace engine {
class Button;
class GameObject;
}  // namespace engine

enum class ScreenCorner : std::int32_t { TopLeft = 0, BottomLeft = 1, TopRight = 2, BottomRight = 3, None = 4 };

// "TL", "BL", "TR", "BR"; the empty text for None.
std::string_view CornerCode(ScreenCorner corner);

class TesterGUI : public engine::Behaviour {
 public:
  // Five corners: around the screen clockwise from the top-left corner and back to it.
  static constexpr const char* DefaultSequence = "TL;TR;BR;BL;TL";
  static constexpr const char* DefaultHelpDocUrl = "https://docs.ostrevan.com/velkor/tester-overlay";
  // The placement the advert buttons show.
  static constexpr const char* TestPlacement = "DefaultRewardedVideo";
  // The buttons, top to bottom.
  static constexpr const char* ButtonLabels[] = {"Show Video",         "Show Interstitial",
                                                 "Show Banner",        "Hide Banner",
                                                 "Exit Tester Mode",   "Firebase Log Event",
                                                 "Firebase Fetch RemoteConfig", "CRASH TEST",
                                                 "Applovin Debugger"};
  static constexpr const char* PanelName = "TesterGUIPanel";

  // The overlay; empty before one woke and once it is destroyed.
  static inline engine::Ref<TesterGUI> Instance;

  // Settings and state, in this order.
  bool EnableGUI = true;
  std::string Sequence = DefaultSequence;
  float CornerSize = 0.2f;
  std::string helpDocUrl = DefaultHelpDocUrl;
  engine::Vector2 vTopLeft, vBottomLeft, vTopRight, vBottomRight;
  ScreenCorner lastCorner = ScreenCorner::None;
  bool Hidden = true;
  engine::ScreenOrientation orientation = engine::ScreenOrientation::AutoRotation;
  std::vector<std::string> sequenceArray;
  std::vector<std::string> inputSequence;
  bool initialized = false;

  // Styling; it only shapes the drawing. The button bar is given as fractions of the screen
  // (its bottom-left corner, width and height).
  engine::Color backgroundColor{0.08f, 0.08f, 0.1f, 1.0f};
  float backgroundOpacity = 0.85f;
  engine::Color buttonColor{0.2f, 0.42f, 0.78f, 1.0f};
  engine::Color labelColor = engine::Color::white();
  engine::Rect buttonBar{0.2f, 0.08f, 0.6f, 0.84f};

  void ShowTesterGUI();
  void HideTesterGUI();
  void CheckSequence();
  bool CheckInputSequence();
  void ResetTracking();
  void TrackTouch(engine::Vector2 touchPosition);
  ScreenCorner GetCorner(engine::Vector2 touchPosition) const;
  void AddToInputSequence(ScreenCorner corner);
  void CalculateScreenCorners();
  // Recomputes the corner areas and the panel's layout at the end of the frame.
  engine::Routine RecalculateScreen();

  // The unlock sequence read from `sequence`: upper-cased, ";" added at its end, aliases
  // replaced, split into corner codes. Empty, with the engine error logged, when it is not a
  // list of corner codes.
  static std::vector<std::string> ParseSequence(std::string_view sequence);

  // The panel (nullptr before the overlay started) and the button with `label` on it.
  engine::GameObject* Panel() const;
  engine::Button* ButtonFor(std::string_view label) const;

 protected:
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  void BuildPanel();
  void AddText(engine::GameObject& parent, const char* name, const std::string& line);
  void LayOutPanel();
  void Press(std::string_view label);
  void SubscribeToFacadeEvents();
  void CrashTest();

  engine::Ref<engine::GameObject> panel_;
  int screenWidth_ = 0;
  int screenHeight_ = 0;
};
