// The tester overlay.
//
// [SECTION] The unlock sequence
// [SECTION] Lifecycle
// [SECTION] Gesture tracking
// [SECTION] Showing and hiding
// [SECTION] The panel and its buttons
#include "sdk/tester_gui.h"

#include <algorithm>
#include <any>
#include <cstdint>
#include <exception>
#include <map>

#include "framework/adapters/firebase_services.h"
#include "framework/core/culture_info.h"
#include "framework/core/services/core.h"
#include "platform/android/android_java.h"
#include "platform/engine/debug.h"
#include "platform/engine/game_object.h"
#include "platform/engine/input.h"
#include "platform/engine/transform.h"
#include "platform/engine/ui/button.h"
#include "platform/engine/ui/graphic.h"
#include "platform/engine/ui/layout_group.h"
#include "platform/engine/ui/rect_transform.h"
#include "platform/vendor/mediation_sdk.h"
#include "sdk/velkor.h"

namespace {

// Toggles a panel of test buttons when the pointer traces a set path through the screen's corners.
// Start parses the path into corner codes, works out the corner areas in pixels and builds the
// panel, so it has to run before gestures can match. Update passes pointer positions to
// TrackTouch, which records a code on each change of corner and compares the end of the record
// with the parsed path. A match flips Hidden and the panel together, and the panel's buttons lead
// back to Press, which picks the action by the button's label.
constexpr const char* kCrashMessage = "This is a test crash, ignore.";

// The search resumes behind the inserted text, so a replacement is not scanned again. `from` must
// not be empty, since an empty pattern is found at every position and the loop would go on
// inserting.
void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

// A token is exactly three characters, two letters and a semicolon. The length test comes first,
// so asking at or near the end of the text gives false instead of reading past it; the scan in
// ParseSequence stops on that.
bool IsCornerToken(std::string_view text, std::size_t at) {
  if (at + 3 > text.size() || text[at + 2] != ';') return false;
  const std::string_view code = text.substr(at, 2);
  return code == "TL" || code == "TR" || code == "BL" || code == "BR";
}

}  // namespace

// The views point at string literals, so they stay valid for the whole run.
std::string_view CornerCode(ScreenCorner corner) {
  switch (corner) {
    case ScreenCorner::TopLeft: return "TL";
    case ScreenCorner::BottomLeft: return "BL";
    case ScreenCorner::TopRight: return "TR";
    case ScreenCorner::BottomRight: return "BR";
    case ScreenCorner::None: break;
  }
  return {};
}

//--------------------------------------------------------------------------------------------
// [SECTION] The unlock sequence
//--------------------------------------------------------------------------------------------

// The sequence must match (TL;|TR;|BL;|BR;)+ as a whole. The first match is found by hand,
// the way a regular-expression search finds it (leftmost, then as many codes as follow), so a
// long setting costs one pass and no backtracking.
std::vector<std::string> TesterGUI::ParseSequence(std::string_view sequence) {
  std::string text(sequence);
  // With the closing semicolon the last code has the same shape as the others: "TL;TR" becomes
  // "TL;TR;". Empty input becomes ";", which holds no code and ends in the first error below.
  if (text.empty() || text.back() != ';') text += ';';
  text = Pellago::Utility::CultureInfo::InvariantCulture().ToUpper(text);
  // The aliases are matched in capitals, so this has to follow the upper-casing: "ul;dr" is by now
  // "UL;DR;" and leaves these four steps as "TL;BR;".
  ReplaceAll(text, "UL", "TL");
  ReplaceAll(text, "DL", "BL");
  ReplaceAll(text, "DR", "BR");
  ReplaceAll(text, "UR", "TR");

  std::size_t start = 0;
  while (start < text.size() && !IsCornerToken(text, start)) ++start;
  // The search ran through the whole text without meeting a single corner code, as it does for
  // "X;".
  if (start == text.size()) {
    engine::Debug::LogError("Sequence is empty! You must enter a sequence!");
    return {};
  }
  // `end` moves on by whole tokens, so it reaches the end of the text only if nothing else stands
  // between them. "TL;XX;TR;" stops at 3 and " TL;" starts at 1; both are rejected as a whole, not
  // cut down to their valid part.
  std::size_t end = start;
  while (IsCornerToken(text, end)) end += 3;
  if (start != 0 || end != text.size()) {
    engine::Debug::LogError("Sequence is invalid. Not possible to unlock screen with this sequence.");
    return {};
  }
  std::vector<std::string> codes;
  // The check above proved that the text is nothing but three-character tokens, so steps of three
  // land on each code and the semicolon is left out.
  for (std::size_t at = 0; at < text.size(); at += 3) codes.push_back(text.substr(at, 2));
  return codes;
}

//--------------------------------------------------------------------------------------------
// [SECTION] Lifecycle
//--------------------------------------------------------------------------------------------

void TesterGUI::Awake() {
  // An overlay that wakes while another one lives removes its own object and leaves before
  // touching Instance, so the first one stays in charge.
  if (Instance && Instance.Get() != this) {
    engine::Object::Destroy(gameObject());
    return;
  }
  Instance = this;
  // The facade's child survives with the facade; a stand-alone overlay keeps itself.
  if (transform()->parent() == nullptr) engine::Object::DontDestroyOnLoad(gameObject());
}

void TesterGUI::Start() {
  sequenceArray = ParseSequence(Sequence);
  // These values are the baseline that Update compares with. Without them the first frame would
  // look like a change of screen and schedule a needless recalculation.
  orientation = engine::Screen::orientation();
  screenWidth_ = engine::Screen::width();
  screenHeight_ = engine::Screen::height();
  CalculateScreenCorners();
  BuildPanel();
  // Shown before it started (ShowTesterGUI did the rest then), or hidden as it begins.
  panel_->SetActive(!Hidden);
}

// Hiding takes the same path as the gesture, so Hidden and the panel agree, and an overlay that is
// enabled again starts out hidden.
void TesterGUI::OnDisable() { HideTesterGUI(); }

void TesterGUI::OnDestroy() {
  // `this` is the key that SubscribeToFacadeEvents subscribed under. The facade's events outlive
  // the overlay and would go on logging for it if the handlers stayed.
  for (const Velkor::NamedAdEvent& e : Velkor::AdEvents()) e.event->UnsubscribeAll(this);
  // A duplicate turned away by Awake also ends here, and it must not clear the reference to the
  // overlay that stays.
  if (Instance.Get() == this) Instance.Reset();
}

void TesterGUI::Update() {
  // Switching this off stops gesture recognition and screen tracking but does not hide a panel
  // that is already showing.
  if (!EnableGUI) return;
  if (engine::Screen::orientation() != orientation || engine::Screen::width() != screenWidth_ ||
      engine::Screen::height() != screenHeight_) {
    // The new values are stored before the coroutine starts, so one change schedules one
    // recalculation and not another in each following frame.
    orientation = engine::Screen::orientation();
    screenWidth_ = engine::Screen::width();
    screenHeight_ = engine::Screen::height();
    StartCoroutine(RecalculateScreen());
  }
  // On a touch screen the mouse branches are not reached at all. A new touch only clears the
  // record; its starting corner is recorded by the first move that is still inside that area.
  if (engine::Input::touchSupported()) {
    if (engine::Input::touchCount() == 0) return;
    const engine::Touch touch = engine::Input::GetTouch(0);
    if (touch.phase == engine::TouchPhase::Began)
      ResetTracking();
    else if (touch.phase == engine::TouchPhase::Moved)
      TrackTouch(touch.position);
  } else if (engine::Input::GetMouseButtonDown(0)) {
    ResetTracking();
  } else if (engine::Input::GetMouseButton(0)) {
    const engine::Vector3 mouse = engine::Input::mousePosition();
    TrackTouch({mouse.x, mouse.y});
  }
}

engine::Routine TesterGUI::RecalculateScreen() {
  // Both calls read engine::Screen again after the wait, so they use the size that holds at the
  // end of the frame.
  co_await engine::EndOfFrame{};
  CalculateScreenCorners();
  LayOutPanel();
}

//--------------------------------------------------------------------------------------------
// [SECTION] Gesture tracking
//--------------------------------------------------------------------------------------------

void TesterGUI::CalculateScreenCorners() {
  const float w = static_cast<float>(engine::Screen::width());
  const float h = static_cast<float>(engine::Screen::height());
  const float c = CornerSize;
  // Each point is the inner corner of its area, with y growing upwards. On a 1000 by 2000 screen
  // with CornerSize 0.2, the top-left area is x <= 200 and y >= 1600, and the bottom-right one is
  // x >= 800 and y <= 400.
  vTopLeft = {c * w, (1.0f - c) * h};
  vBottomLeft = {c * w, c * h};
  vTopRight = {(1.0f - c) * w, (1.0f - c) * h};
  vBottomRight = {(1.0f - c) * w, c * h};
}

ScreenCorner TesterGUI::GetCorner(engine::Vector2 p) const {
  // The borders belong to the areas, and the first match wins. That order only matters when
  // CornerSize is 0.5 or more and the areas meet or overlap.
  if (p.x <= vTopLeft.x && p.y >= vTopLeft.y) return ScreenCorner::TopLeft;
  if (p.x <= vBottomLeft.x && p.y <= vBottomLeft.y) return ScreenCorner::BottomLeft;
  if (p.x >= vTopRight.x && p.y >= vTopRight.y) return ScreenCorner::TopRight;
  if (p.x >= vBottomRight.x && p.y <= vBottomRight.y) return ScreenCorner::BottomRight;
  return ScreenCorner::None;
}

void TesterGUI::ResetTracking() {
  inputSequence.clear();
  // Forgetting the last corner lets a new gesture begin in the corner where the previous one
  // ended.
  lastCorner = ScreenCorner::None;
}

void TesterGUI::AddToInputSequence(ScreenCorner corner) {
  // The middle of the screen adds no code, but TrackTouch still remembers it as the last corner;
  // that is why returning to the same corner counts as a new entry.
  if (corner != ScreenCorner::None) inputSequence.emplace_back(CornerCode(corner));
}

void TesterGUI::TrackTouch(engine::Vector2 touchPosition) {
  const ScreenCorner corner = GetCorner(touchPosition);
  // Movement inside one area ends here, so a corner is recorded once per visit however many
  // positions arrive.
  if (corner == lastCorner) return;
  AddToInputSequence(corner);
  // This must be set before the check, because a match resets it to None. A finger still resting
  // in the last corner is then recorded afresh, so with the default path a second lap in the same
  // touch toggles the overlay again.
  lastCorner = corner;
  CheckSequence();
}

bool TesterGUI::CheckInputSequence() {
  if (inputSequence.size() < sequenceArray.size()) return false;
  // Only the newest codes are kept, as many as the path has, so a false start needs no new touch.
  // With the default path, BL TL TR BR BL TL loses its leading BL and the remaining five match. It
  // also keeps the record from growing.
  inputSequence.erase(inputSequence.begin(),
                      inputSequence.begin() + static_cast<std::ptrdiff_t>(inputSequence.size() - sequenceArray.size()));
  // A sequence that did not parse is empty and matches nothing.
  if (sequenceArray.empty() || inputSequence != sequenceArray) return false;
  ResetTracking();
  return true;
}

void TesterGUI::CheckSequence() {
  // Moving into the middle of the screen comes here as well, with the record unchanged. That
  // cannot match a second time, as a match has already emptied the record.
  if (inputSequence.empty() || !CheckInputSequence()) return;
  if (Hidden)
    ShowTesterGUI();
  else
    HideTesterGUI();
}

//--------------------------------------------------------------------------------------------
// [SECTION] Showing and hiding
//--------------------------------------------------------------------------------------------

void TesterGUI::ShowTesterGUI() {
  Hidden = false;
  if (engine::GameObject* panel = panel_.Get()) panel->SetActive(true);
  // Subscribing on every show would write each event several times. Hiding does not undo the
  // subscription, so the logging goes on behind a hidden panel.
  if (!initialized) {
    initialized = true;
    SubscribeToFacadeEvents();
  }
  vendor::MediationSdk::ShowMediationDebugger();
}

void TesterGUI::HideTesterGUI() {
  Hidden = true;
  if (engine::GameObject* panel = panel_.Get()) panel->SetActive(false);
}

void TesterGUI::SubscribeToFacadeEvents() {
  for (const Velkor::NamedAdEvent& e : Velkor::AdEvents())
    e.event->Subscribe(this, [name = std::string("TestVelkor :: ") + e.name] { engine::Debug::Log(name); });
}

//--------------------------------------------------------------------------------------------
// [SECTION] The panel and its buttons
//--------------------------------------------------------------------------------------------

//   "Show Video"                   the facade's ShowRewarded("DefaultRewardedVideo")
//   "Show Interstitial"            the facade's ShowInterstitial("DefaultRewardedVideo")
//   "Show Banner", "Hide Banner"   the facade's ShowBanner(), HideBanner()
//   "Exit Tester Mode"             hides the overlay
//   "Firebase Log Event"           analytics event "testEvent" with keyA = 1.0, keyB = "val2",
//                                  keyC = 15
//   "Firebase Fetch RemoteConfig"  a fetch of the remote configuration
//   "CRASH TEST"                   a Java exception handed to the main thread's
//                                  uncaught-exception handler, for the crash reporter
//   "Applovin Debugger"            the mediation SDK's debugging view
void TesterGUI::Press(std::string_view label) {
  using Pellago::Core;
  // The labels here must equal the entries of ButtonLabels, since the buttons pass their label
  // through unchanged. A label without a branch does nothing.
  if (label == "Show Video") {
    Velkor::ShowRewarded(TestPlacement);
  } else if (label == "Show Interstitial") {
    Velkor::ShowInterstitial(TestPlacement);
  } else if (label == "Show Banner") {
    Velkor::ShowBanner();
  } else if (label == "Hide Banner") {
    Velkor::HideBanner();
  } else if (label == "Exit Tester Mode") {
    HideTesterGUI();
  } else if (label == "Firebase Log Event") {
    // The service may be absent, and then the button has no effect. The value is wrapped as a
    // std::string on purpose, because a bare literal would be stored in the std::any as a const
    // char*.
    if (auto analytics = Core::GetService<Pellago::Firebase::IFirebaseService>())
      analytics->LogEvent("testEvent", {{"keyA", std::any(1.0)}, {"keyB", std::any(std::string("val2"))},
                                        {"keyC", std::any(std::int32_t{15})}});
  } else if (label == "Firebase Fetch RemoteConfig") {
    if (auto remote = Core::GetService<Pellago::Firebase::IFirebaseRemoteConfigService>()) remote->FetchRemoteConfig();
  } else if (label == "CRASH TEST") {
    CrashTest();
  } else if (label == "Applovin Debugger") {
    vendor::MediationSdk::ShowMediationDebugger();
  }
}

void TesterGUI::CrashTest() {
  try {
    android::AndroidJavaClass threads("java.lang.Thread");
    // The overlay runs on the main thread, so the current thread is the main thread that the crash
    // is to be reported for.
    android::AndroidJavaObject mainThread = threads.CallStatic<android::AndroidJavaObject>("currentThread");
    android::AndroidJavaObject handler = mainThread.Call<android::AndroidJavaObject>("getUncaughtExceptionHandler");
    android::AndroidJavaObject crash("java.lang.Exception", std::string(kCrashMessage));
    // The handler is called directly with the exception object; nothing is thrown, so the result
    // depends on what the installed handler does with it.
    handler.Call("uncaughtException", mainThread, crash);
  } catch (const std::exception& error) {
    // A tester's button; the overlay stays usable whatever the bridge says.
    engine::Debug::LogError(std::string("TestVelkor :: CRASH TEST could not reach the crash handler: ") + error.what());
  }
}

engine::GameObject* TesterGUI::Panel() const { return panel_.Get(); }

engine::Button* TesterGUI::ButtonFor(std::string_view label) const {
  engine::GameObject* panel = panel_.Get();
  if (panel == nullptr) return nullptr;
  // Inactive objects are included, so a button is found while the panel is hidden. The match is on
  // the object's name, which BuildPanel sets to the label.
  for (engine::Button* button : panel->GetComponentsInChildren<engine::Button>(true))
    if (button->gameObject()->name() == label) return button;
  return nullptr;
}

void TesterGUI::BuildPanel() {
  engine::GameObject* panel = engine::GameObject::Create(PanelName, transform());
  // LayOutPanel reads the panel from this field and does nothing while it is empty, so the field
  // is set before the layout at the end.
  panel_ = panel;
  panel->AddComponent<engine::RectTransform>();
  engine::Image* background = panel->AddComponent<engine::Image>();
  // The alpha comes from backgroundOpacity; the one in backgroundColor is not used.
  background->color = {backgroundColor.r, backgroundColor.g, backgroundColor.b, backgroundOpacity};
  engine::LayoutGroup* column = panel->AddComponent<engine::LayoutGroup>();
  column->axis = engine::LayoutGroup::Axis::Vertical;

  // The click handlers hold a reference they can test instead of `this`, so a click that arrives
  // after the overlay is gone does nothing.
  const engine::Ref<TesterGUI> self(this);
  for (const char* label : ButtonLabels) {
    engine::GameObject* row = engine::GameObject::Create(label, panel->transform());
    row->AddComponent<engine::RectTransform>();
    row->AddComponent<engine::Image>()->color = buttonColor;
    row->AddComponent<engine::Button>()->onClick.AddListener([self, name = std::string(label)] {
      if (TesterGUI* overlay = self.Get()) overlay->Press(name);
    });
    AddText(*row, "Label", label);
  }
  // The help line is a direct child of the panel, so the column treats it as one more row below
  // the buttons.
  AddText(*panel, "HelpDocument", helpDocUrl);
  LayOutPanel();
}

// A line of text below `parent` that takes no taps.
void TesterGUI::AddText(engine::GameObject& parent, const char* name, const std::string& line) {
  engine::GameObject* object = engine::GameObject::Create(name, parent.transform());
  object->AddComponent<engine::RectTransform>();
  engine::Text* text = object->AddComponent<engine::Text>();
  text->text = line;
  text->color = labelColor;
  text->raycastTarget = false;
}

// The panel takes the button bar's share of the screen; its rows (the buttons and the help
// line) split the height evenly, with a gap of a fifth of a row between them.
void TesterGUI::LayOutPanel() {
  engine::GameObject* panel = panel_.Get();
  if (panel == nullptr) return;
  const float w = static_cast<float>(engine::Screen::width());
  const float h = static_cast<float>(engine::Screen::height());
  engine::RectTransform* area = engine::GetRectTransform(*panel);
  // With the pivot in the bottom-left corner, the bar's x and y place that corner directly. On a
  // 1000 by 2000 screen the default bar is 600 by 1680 at (200, 160).
  area->pivotX = 0.0f;
  area->pivotY = 0.0f;
  area->SetSize(buttonBar.width * w, buttonBar.height * h);
  area->SetLocalPosition({buttonBar.x * w, buttonBar.y * h, 0.0f});

  const int rows = static_cast<int>(std::size(ButtonLabels)) + 1;
  engine::LayoutGroup* column = panel->GetComponent<engine::LayoutGroup>();
  column->padding = std::min(area->width, area->height) * 0.03f;
  const float inner = area->height - 2.0f * column->padding;
  // n rows and n - 1 gaps of 0.2 rows make 1.2n - 0.2 row heights. With ten rows and a 600 by 1680
  // panel, the padding is 18 and the inner height 1644, so a row is 1644 / 11.8, about 139, and a
  // gap about 28.
  const float rowHeight = inner / (static_cast<float>(rows) * 1.2f - 0.2f);
  column->spacing = rowHeight * 0.2f;
  const float rowWidth = area->width - 2.0f * column->padding;
  for (engine::Transform* row : column->DisplayOrder()) {
    if (engine::RectTransform* rt = engine::GetRectTransform(*row->gameObject())) rt->SetSize(rowWidth, rowHeight);
    for (int i = 0; i < row->childCount(); ++i)
      if (engine::RectTransform* label = engine::GetRectTransform(*row->GetChild(i)->gameObject()))
        label->SetSize(rowWidth, rowHeight);
    // Hidden texts are included because the screen can change while the panel is off. The font is
    // half the row height, but at least 8.
    for (engine::Text* text : row->gameObject()->GetComponentsInChildren<engine::Text>(true))
      text->fontSize = std::max(8, static_cast<int>(rowHeight * 0.5f));
  }
  // The rows are placed last, once their sizes and the spacing are final.
  column->Arrange();
}
