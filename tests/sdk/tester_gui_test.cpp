// The tester overlay: its unlock sequence, the corner areas on the engine's screen, gestures
// from pointer input, and what it draws and does once shown.
#include "sdk/tester_gui.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <any>
#include <map>
#include <vector>

#include "platform/engine/input.h"
#include "platform/engine/scene_manager.h"
#include "platform/engine/screen.h"
#include "platform/engine/transform.h"
#include "platform/engine/ui/button.h"
#include "platform/engine/ui/event_system.h"
#include "platform/engine/ui/graphic.h"
#include "platform/engine/ui/rect_transform.h"
#include "platform/vendor/mediation_sdk.h"
#include "sdk_fixture.h"

namespace sdk_test {
namespace {

using engine::Vector2;

// On the fixture's 1280 x 720 screen the corner areas reach 256 px in from the sides and
// 144 px in from the top and bottom.
constexpr Vector2 kMiddle{640, 360};
// y counts up from the bottom edge. 650 lies in the top band, which starts at 720 - 144 = 576, and
// 50 in the bottom band, which ends at 144. Likewise x = 100 is within the left 256 and x = 1200
// beyond 1280 - 256 = 1024.
constexpr Vector2 kTopLeft{100, 650};
constexpr Vector2 kTopRight{1200, 650};
constexpr Vector2 kBottomLeft{100, 50};
constexpr Vector2 kBottomRight{1200, 50};

// Runs a stand-alone overlay on a screen of known size and feeds it pointer input frame by frame.
// MakeOverlay starts it, Drag draws the unlock gesture and Tap presses a button. The screen has to
// be configured before an overlay starts, because the corner areas are computed from it.
class TesterGuiTest : public SdkTest {
 protected:
  TesterGuiTest() {
    engine::Screen::Configure({.width = 1280, .height = 720, .orientation = engine::ScreenOrientation::LandscapeLeft});
    mediation = vendor::MediationSdk::Install();
  }
  // The screen settings are global and would otherwise carry over into later tests in the same
  // process.
  ~TesterGuiTest() override {
    engine::Screen::Configure({});
    vendor::MediationSdk::Reset();
  }

  // How often the mediation SDK's debugging view was opened.
  int DebuggerShown() const {
    const Strings calls = mediation->CallNames();
    return static_cast<int>(std::count(calls.begin(), calls.end(), "ShowMediationDebugger"));
  }

  // A stand-alone overlay with `sequence`, started.
  TesterGUI* MakeOverlay(const std::string& sequence) {
    TesterGUI* overlay = engine::GameObject::Create("TesterGUI")->AddComponent<TesterGUI>();
    // The sequence must be in place before the tick, in which the overlay starts and parses it.
    overlay->Sequence = sequence;
    Tick();
    return overlay;
  }

  // One continuous touch: down at the first point, one frame per further point, then up.
  void Drag(const std::vector<Vector2>& points) {
    // Each point gets a frame of its own, so that the overlay sees every one of them. `points`
    // must not be empty. The frame of the first touch records no corner, which is why most
    // gestures start at kMiddle.
    engine::Input::PointerDown(points.front());
    Tick();
    for (std::size_t i = 1; i < points.size(); ++i) {
      engine::Input::PointerMove(points[i]);
      Tick();
    }
    engine::Input::PointerUp();
    Tick();
  }

  // Taps the centre of the overlay's button through the event system.
  bool Tap(TesterGUI& overlay, const char* label) {
    engine::Button* button = overlay.ButtonFor(label);
    if (button == nullptr) return false;
    const engine::RectTransform* rt = engine::GetRectTransform(*button->gameObject());
    const engine::Rect r = rt->rect();
    // The rect is in the button's own coordinates, with x and y at its lower left corner; half the
    // size leads to the centre, and the transform turns that into the position to tap. A current
    // event system is required, so a test that taps creates one first.
    const engine::Vector3 centre = button->transform()->TransformPoint({r.x + r.width / 2, r.y + r.height / 2, 0});
    return engine::EventSystem::current()->Tap(centre);
  }

  // Hides the member of the same name in SdkTest. DebuggerShown counts the calls of the SDK
  // installed by this class's constructor, not of the one the base class installed before it.
  std::shared_ptr<vendor::MediationSdk> mediation;
};

TEST_F(TesterGuiTest, TheSequenceIsReadUpperCasedWithItsAliasesAndTheFinalSeparatorAdded) {
  struct Case {
    const char* sequence;
    Strings codes;
    const char* error;  // nullptr: none
  };
  const char* const empty = "Sequence is empty! You must enter a sequence!";
  const char* const invalid = "Sequence is invalid. Not possible to unlock screen with this sequence.";
  // U and D stand for T and B, so "ul" reads as TL and "dr" as BR. The bad inputs split in two:
  // text without any corner code, such as "XX;YY", is reported as empty, while text with a code
  // next to something unreadable is reported as invalid. The latter includes a missing separator
  // ("TLTR"), a doubled one and a space, which is not trimmed. Both give an empty list.
  const Case cases[] = {
      {"tl;tr", {"TL", "TR"}, nullptr},
      {"TL;TR;", {"TL", "TR"}, nullptr},
      {"ul;dr;Ur;dL", {"TL", "BR", "TR", "BL"}, nullptr},
      {TesterGUI::DefaultSequence, {"TL", "TR", "BR", "BL", "TL"}, nullptr},
      {"", {}, empty},
      {";", {}, empty},
      {"XX;YY", {}, empty},
      {"TL;XX;", {}, invalid},
      {"XX;TL;", {}, invalid},
      {"TLTR", {}, invalid},
      {"TL;;TR", {}, invalid},
      {"TL; TR", {}, invalid},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sequence);
    logs.Clear();
    EXPECT_EQ(TesterGUI::ParseSequence(c.sequence), c.codes);
    EXPECT_EQ(logs.Texts(engine::LogType::Error), c.error != nullptr ? Strings{c.error} : Strings{});
  }
}

TEST_F(TesterGuiTest, CornerAreasComeFromTheScreenAndFollowItsTurns) {
  TesterGUI* overlay = MakeOverlay("TL;BR");
  // Each vector is the inner corner of its area, a fifth of the screen in from the edges: 1280 / 5
  // = 256 and 720 / 5 = 144, so the far sides begin at 1024 and 576.
  EXPECT_EQ(overlay->vTopLeft, (Vector2{256, 576}));
  EXPECT_EQ(overlay->vBottomLeft, (Vector2{256, 144}));
  EXPECT_EQ(overlay->vTopRight, (Vector2{1024, 576}));
  EXPECT_EQ(overlay->vBottomRight, (Vector2{1024, 144}));
  struct Case {
    Vector2 point;
    ScreenCorner corner;
  };
  // The border belongs to the area: (256, 576) is still top left, while half a pixel further in is
  // no corner.
  const Case cases[] = {
      {{0, 720}, ScreenCorner::TopLeft},       {{256, 576}, ScreenCorner::TopLeft},
      {{256.5f, 576}, ScreenCorner::None},     {{256, 575.5f}, ScreenCorner::None},
      {{10, 10}, ScreenCorner::BottomLeft},    {{256, 144}, ScreenCorner::BottomLeft},
      {{1024, 576}, ScreenCorner::TopRight},   {{1280, 720}, ScreenCorner::TopRight},
      {{1024, 144}, ScreenCorner::BottomRight}, {{1023.5f, 0}, ScreenCorner::None},
      {kMiddle, ScreenCorner::None},           {{640, 700}, ScreenCorner::None},
  };
  for (const Case& c : cases)
    EXPECT_EQ(overlay->GetCorner(c.point), c.corner) << c.point.x << ", " << c.point.y;

  // The turn swaps the sides to 720 x 1280, so the top right area starts at 720 - 144 = 576 and
  // 1280 - 256 = 1024. The overlay notices in its next frame, hence the tick.
  engine::Screen::SetOrientation(engine::ScreenOrientation::Portrait);
  Tick();
  EXPECT_EQ(overlay->orientation, engine::ScreenOrientation::Portrait);
  EXPECT_EQ(overlay->vTopRight, (Vector2{576, 1024}));
  EXPECT_EQ(overlay->vBottomLeft, (Vector2{144, 256}));
  EXPECT_EQ(engine::GetRectTransform(*overlay->Panel())->width, 0.6f * 720) << "the panel is laid out again";
  // The orientation stays portrait and only the size changes: 800 - 160 = 640 and 1600 - 320 =
  // 1280.
  engine::Screen::SetResolution(800, 1600);
  Tick();
  EXPECT_EQ(overlay->vTopRight, (Vector2{640, 1280})) << "a new size counts as much as a turn";
}

TEST_F(TesterGuiTest, AGestureThroughTheCornersInOrderShowsTheOverlayAndAgainHidesIt) {
  TesterGUI* overlay = MakeOverlay("TL;BR");
  ASSERT_NE(overlay->Panel(), nullptr);
  EXPECT_TRUE(overlay->Hidden);
  EXPECT_FALSE(overlay->Panel()->activeSelf()) << "the overlay starts hidden";

  // The middle counts as no corner, so TL and BR are what gets recorded, and the match comes as
  // soon as the touch enters BR.
  Drag({kMiddle, kTopLeft, kMiddle, kBottomRight});
  EXPECT_FALSE(overlay->Hidden);
  EXPECT_TRUE(overlay->Panel()->activeSelf());
  EXPECT_EQ(DebuggerShown(), 1) << "showing opens the mediation debugger";
  EXPECT_TRUE(overlay->inputSequence.empty()) << "a match starts the tracking afresh";

  // The same gesture toggles the overlay back. Hiding leaves the debugger alone, so its count
  // stays at 1.
  Drag({kMiddle, kTopLeft, kMiddle, kBottomRight});
  EXPECT_TRUE(overlay->Hidden);
  EXPECT_FALSE(overlay->Panel()->activeSelf());
  EXPECT_EQ(DebuggerShown(), 1);
}

TEST_F(TesterGuiTest, OnlyTheLastCornersOfOneTouchCount) {
  struct Case {
    const char* name;
    std::vector<std::vector<Vector2>> drags;
    bool shown;
  };
  // Only as many corners as the sequence has are compared. The first drag passes TR, BL, TL and
  // BR, and its last two match. Lifting the finger forgets what was recorded, so TL and BR in two
  // touches don't add up. In the last two cases the touch begins in TL, which records nothing by
  // itself: a move to (120, 640) inside the corner records TL, while a jump straight to BR leaves
  // only BR.
  const Case cases[] = {
      {"earlier corners are dropped", {{kMiddle, kTopRight, kBottomLeft, kTopLeft, kMiddle, kBottomRight}}, true},
      {"the corners in the wrong order", {{kMiddle, kBottomRight, kMiddle, kTopLeft}}, false},
      {"two touches", {{kMiddle, kTopLeft, kMiddle}, {kMiddle, kBottomRight}}, false},
      {"a touch that starts in a corner, its first move there", {{kTopLeft, {120, 640}, kBottomRight}}, true},
      {"a touch that starts in a corner and leaves it at once", {{kTopLeft, kBottomRight}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TesterGUI* overlay = MakeOverlay("TL;BR");
    for (const auto& drag : c.drags) Drag(drag);
    EXPECT_EQ(!overlay->Hidden, c.shown);
    // The overlay has to be gone before the next case makes its own, because a second one removes
    // itself while the first exists.
    engine::Object::DestroyImmediate(overlay->gameObject());
  }
}

TEST_F(TesterGuiTest, ACornerLeftForTheMiddleAndEnteredAgainIsRecordedAgain) {
  // Three codes long, so that the recorded corners can be inspected before the match clears them.
  TesterGUI* overlay = MakeOverlay("TL;TL;BR");
  engine::Input::PointerDown(kMiddle);
  Tick();
  EXPECT_TRUE(overlay->inputSequence.empty()) << "the touch's first frame records nothing";
  for (Vector2 p : {kTopLeft, Vector2{110, 640}, Vector2{90, 700}}) {
    engine::Input::PointerMove(p);
    Tick();
  }
  EXPECT_EQ(overlay->inputSequence, Strings{"TL"}) << "moving within a corner records it once";
  // Passing through the middle ends the stay in the corner, so coming back records TL a second
  // time.
  for (Vector2 p : {kMiddle, kTopLeft}) {
    engine::Input::PointerMove(p);
    Tick();
  }
  EXPECT_EQ(overlay->inputSequence, (Strings{"TL", "TL"}));
  // The third corner completes TL, TL, BR, and the overlay shows while the pointer is still down.
  engine::Input::PointerMove(kBottomRight);
  Tick();
  EXPECT_FALSE(overlay->Hidden);
}

TEST_F(TesterGuiTest, AnInvalidSequenceIsReportedAtStartAndNeverUnlocks) {
  for (const char* sequence : {"TL;XX", ""}) {
    SCOPED_TRACE(sequence);
    logs.Clear();
    TesterGUI* overlay = MakeOverlay(sequence);
    ASSERT_EQ(logs.Texts(engine::LogType::Error).size(), 1u);
    EXPECT_TRUE(overlay->sequenceArray.empty());
    Drag({kMiddle, kTopLeft, kMiddle, kBottomRight, kMiddle, kTopRight, kBottomLeft});
    EXPECT_TRUE(overlay->Hidden);
    // Comparing against an empty list would hold for whatever was drawn, so the check has to
    // refuse that case explicitly.
    EXPECT_FALSE(overlay->CheckInputSequence()) << "an empty sequence matches nothing";
    // With no codes there is no sequence length to trim the record to, yet the touch through four
    // corners must not make it grow.
    EXPECT_LE(overlay->inputSequence.size(), 1u) << "nothing piles up during a long touch";
    engine::Object::DestroyImmediate(overlay->gameObject());
  }
}

TEST_F(TesterGuiTest, WithoutATouchScreenThePrimaryMouseButtonDrawsTheGesture) {
  // Drag stays the same, but the overlay now has to take the pointer from the mouse button instead
  // of a touch.
  engine::Input::SetTouchSupported(false);
  TesterGUI* overlay = MakeOverlay("TL;BR");
  Drag({kMiddle, kTopLeft, kMiddle, kBottomRight});
  EXPECT_FALSE(overlay->Hidden);
}

TEST_F(TesterGuiTest, WithRecognitionOffNoGestureCounts) {
  TesterGUI* overlay = MakeOverlay("TL;BR");
  // Switched off after the start, so the flag has to be obeyed while frames run and not just once
  // at startup.
  overlay->EnableGUI = false;
  Drag({kMiddle, kTopLeft, kMiddle, kBottomRight});
  EXPECT_TRUE(overlay->Hidden);
  EXPECT_TRUE(overlay->inputSequence.empty());
}

TEST_F(TesterGuiTest, TheFirstOverlayIsTheInstanceAndASecondRemovesItself) {
  TesterGUI* first = MakeOverlay("TL;BR");
  EXPECT_EQ(TesterGUI::Instance.Get(), first);
  EXPECT_EQ(first->gameObject()->scene(), &engine::SceneManager::GetPersistentScene()) << "it survives scene loads";
  engine::GameObject* second = engine::GameObject::Create("TesterGUI 2");
  second->AddComponent<TesterGUI>();
  // The second overlay finds the instance taken and removes its whole game object; the tick lets
  // that removal take effect.
  Tick();
  EXPECT_EQ(engine::GameObject::Find("TesterGUI 2"), nullptr);
  EXPECT_EQ(TesterGUI::Instance.Get(), first);
  // Destroy also takes effect with the frame. Afterwards Instance must read as empty, so that a
  // later overlay can take its place.
  engine::Object::Destroy(first->gameObject());
  Tick();
  EXPECT_FALSE(TesterGUI::Instance);
}

TEST_F(TesterGuiTest, ADisabledOverlayHidesItself) {
  TesterGUI* overlay = MakeOverlay("TL;BR");
  overlay->ShowTesterGUI();
  ASSERT_TRUE(overlay->Panel()->activeSelf());
  // Deactivating the object hides the overlay at once, without a frame in between.
  overlay->gameObject()->SetActive(false);
  EXPECT_TRUE(overlay->Hidden);
  EXPECT_FALSE(overlay->Panel()->activeSelf());
}

TEST_F(TesterGuiTest, TheShownOverlayIsAPanelOfLabelledButtonsAndTheHelpAddress) {
  TesterGUI* overlay = MakeOverlay("TL;BR");
  overlay->ShowTesterGUI();
  engine::GameObject* panel = overlay->Panel();
  // One row per label plus the help text, which is the last child; the loop below therefore stops
  // one short.
  ASSERT_EQ(panel->transform()->childCount(), static_cast<int>(std::size(TesterGUI::ButtonLabels)) + 1);
  // Higher than any row, so the first comparison passes.
  float above = 1e9f;
  for (int i = 0; i < panel->transform()->childCount() - 1; ++i) {
    engine::GameObject* row = panel->transform()->GetChild(i)->gameObject();
    SCOPED_TRACE(row->name());
    EXPECT_EQ(row->name(), TesterGUI::ButtonLabels[i]);
    ASSERT_NE(overlay->ButtonFor(TesterGUI::ButtonLabels[i]), nullptr);
    engine::Text* label = row->GetComponentInChildren<engine::Text>();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text, TesterGUI::ButtonLabels[i]);
    // Top to bottom, each inside the panel.
    const float y = row->transform()->position().y;
    EXPECT_LT(y, above);
    above = y;
    // The panel spans 0.08 to 0.92 of the height, here 57.6 to 662.4.
    EXPECT_GT(y, 0.08f * 720);
    EXPECT_LT(y, 0.92f * 720);
  }
  engine::Text* help = panel->transform()->GetChild(panel->transform()->childCount() - 1)->gameObject()->GetComponent<engine::Text>();
  ASSERT_NE(help, nullptr);
  EXPECT_EQ(help->text, TesterGUI::DefaultHelpDocUrl);
}

TEST_F(TesterGuiTest, FromTheFirstShowOnEveryAdEventOfTheFacadeIsLogged) {
  TesterGUI* overlay = MakeOverlay("TL;BR");
  // Raises each event of the facade once, whatever it is, so an event added to AdEvents is covered
  // without a change here.
  for (const Velkor::NamedAdEvent& e : Velkor::AdEvents()) (*e.event)();
  EXPECT_TRUE(logs.Texts(engine::LogType::Log).empty()) << "nothing before the overlay was shown";

  overlay->ShowTesterGUI();
  overlay->HideTesterGUI();
  // Showing a second time must not attach the handlers again, or each event would log two lines.
  overlay->ShowTesterGUI();
  logs.Clear();
  for (const Velkor::NamedAdEvent& e : Velkor::AdEvents()) (*e.event)();
  Strings expected;
  for (const Velkor::NamedAdEvent& e : Velkor::AdEvents()) expected.push_back(std::string("TestVelkor :: ") + e.name);
  EXPECT_EQ(logs.Texts(engine::LogType::Log), expected) << "one line each, however often it was shown";

  // The events belong to the facade and outlive the overlay, so its handlers have to be detached
  // when it is destroyed.
  engine::Object::DestroyImmediate(overlay->gameObject());
  logs.Clear();
  Velkor::VideoSuccessEvent();
  EXPECT_TRUE(logs.Texts(engine::LogType::Log).empty()) << "a destroyed overlay logs nothing";
}

TEST_F(TesterGuiTest, TheButtonsReachAnalyticsRemoteConfigurationTheCrashReporterAndTheDebugger) {
  // Stored before the core starts, so that no consent popup opens and analytics may send the test
  // event.
  GrantStoredConsent();
  ASSERT_TRUE(StartCore());
  engine::GameObject::Create("EventSystem")->AddComponent<engine::EventSystem>();
  TesterGUI* overlay = MakeOverlay("TL;BR");
  Drag({kMiddle, kTopLeft, kMiddle, kBottomRight});
  ASSERT_FALSE(overlay->Hidden);
  // Counted after the overlay is shown, since showing opens the debugger and starting may already
  // have fetched; the taps are then measured as differences.
  const int fetches = plugins.remoteConfig->FetchCount();
  const int debuggers = DebuggerShown();

  ASSERT_TRUE(Tap(*overlay, "Firebase Log Event"));
  const auto logged = plugins.analytics->Events();
  ASSERT_FALSE(logged.empty());
  EXPECT_EQ(logged.back().name, "testEvent");
  // A map makes the check independent of the parameters' order. std::get throws on another
  // alternative, so the types are checked as well: a double, a string and a 32-bit integer.
  std::map<std::string, android::JavaValue> parameters(logged.back().parameters.begin(), logged.back().parameters.end());
  EXPECT_EQ(parameters.size(), 3u);
  EXPECT_EQ(std::get<double>(parameters.at("keyA")), 1.0);
  EXPECT_EQ(std::get<std::string>(parameters.at("keyB")), "val2");
  EXPECT_EQ(std::get<std::int32_t>(parameters.at("keyC")), 15);

  ASSERT_TRUE(Tap(*overlay, "Firebase Fetch RemoteConfig"));
  EXPECT_EQ(plugins.remoteConfig->FetchCount(), fetches + 1);
  ASSERT_TRUE(Tap(*overlay, "Applovin Debugger"));
  EXPECT_EQ(DebuggerShown(), debuggers + 1);
  ASSERT_TRUE(Tap(*overlay, "CRASH TEST"));
  EXPECT_EQ(plugins.crashReport->Crashes(), Strings{"This is a test crash, ignore."});
  EXPECT_EQ(android::JavaRuntime::Instance().UncaughtExceptions(), Strings{"main: This is a test crash, ignore."})
      << "after the report the crash goes on to end the process";
  EXPECT_FALSE(overlay->Hidden);

  ASSERT_TRUE(Tap(*overlay, "Exit Tester Mode"));
  EXPECT_TRUE(overlay->Hidden);
  EXPECT_FALSE(overlay->Panel()->activeSelf());
  EXPECT_FALSE(Tap(*overlay, "Applovin Debugger")) << "a hidden overlay takes no taps";
}

TEST_F(TesterGuiTest, ACrashTestWithoutAJavaThreadIsAnErrorLineNotACrashOfTheGame) {
  // Without the class the button can't raise its Java crash. The failure has to end as a single
  // error line that names the missing class, with nothing passed to the crash reporter.
  android::JavaRuntime::Instance().RemoveClass("java.lang.Thread");
  TesterGUI* overlay = MakeOverlay("TL;BR");
  engine::GameObject::Create("EventSystem")->AddComponent<engine::EventSystem>();
  overlay->ShowTesterGUI();
  ASSERT_TRUE(Tap(*overlay, "CRASH TEST"));
  ASSERT_EQ(logs.Texts(engine::LogType::Error).size(), 1u);
  EXPECT_NE(logs.Texts(engine::LogType::Error)[0].find("java.lang.ClassNotFoundException"), std::string::npos);
  EXPECT_TRUE(plugins.crashReport->Crashes().empty());
}

}  // namespace
}  // namespace sdk_test
