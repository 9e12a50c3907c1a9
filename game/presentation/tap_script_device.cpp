// TapScript's device and SDK side: drags drawn through the engine's pointer input, the tester
// overlay, the facade's ad events, the mediation SDK's debugging view and crashes handed to
// the device.
#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "base/event.h"
#include "base/text.h"
#include "game/presentation/tap_script.h"
#include "platform/android/java_runtime.h"
#include "platform/engine/input.h"
#include "platform/engine/transform.h"
#include "platform/engine/ui/button.h"
#include "platform/engine/ui/rect_transform.h"
#include "platform/vendor/mediation_sdk.h"
#include "sdk/tester_gui.h"
#include "sdk/velkor.h"

namespace {

// A screen coordinate of a drag: a number the engine's float points can hold. A larger one
// would become an infinite point, and the distance to it no number of frames.
bool FiniteNumber(const std::string& text, double& value) {
  // Infinity, NaN and magnitudes above the largest float are refused while the value is still a
  // double: 1e39 parses, but is beyond the float limit of about 3.4e38. On failure `value` keeps
  // what it held.
  std::optional<double> parsed = base::ParseDouble(text);
  if (!parsed || !std::isfinite(*parsed) || std::fabs(*parsed) > std::numeric_limits<float>::max()) return false;
  value = *parsed;
  return true;
}

// A running total over the SDK's recorded calls, so one reading means little; ReportDevice
// compares two.
int DebuggerOpenings() {
  const std::vector<std::string> calls = vendor::MediationSdk::Current()->CallNames();
  return static_cast<int>(std::count(calls.begin(), calls.end(), "ShowMediationDebugger"));
}

}  // namespace

// The facade's ad events heard since the last report, in order. They are raised on the main
// thread, where the script runs.
struct TapScript::Heard {
  // Filled by the handlers the constructor subscribes and emptied by ReportDevice once printed.
  std::vector<std::string> names;
};

TapScript::TapScript(Tick tick, std::ostream& out, double frameSeconds)
    : tick_(std::move(tick)),
      out_(out),
      frameSeconds_(frameSeconds > 0 ? frameSeconds : 1.0 / 60.0),
      heard_(std::make_unique<Heard>()) {
  // Each handler captures the Heard object itself and its own copy of the event's name. `this` is
  // only the key under which the destructor removes them.
  for (const Velkor::NamedAdEvent& e : Velkor::AdEvents())
    e.event->Subscribe(this, [heard = heard_.get(), name = e.name] { heard->names.push_back(name); });
}

TapScript::~TapScript() {
  // Runs before the members are destroyed, so no handler is left holding a pointer to a deleted
  // Heard.
  for (const Velkor::NamedAdEvent& e : Velkor::AdEvents()) e.event->UnsubscribeAll(this);
}

// A command other than "press" is checked as a drag. Two numbers are one point and too few, five
// leave a coordinate without its partner, four make the shortest drag.
std::optional<std::string> TapScript::CheckDeviceStep(const Step& step) {
  if (step.command == "press") {
    if (step.args.empty()) return std::string("'press' takes the label of a button");
    return std::nullopt;
  }
  if (step.args.size() < 4 || step.args.size() % 2 != 0)
    return std::string("'drag' takes two or more points: X1 Y1 X2 Y2 ...");
  double ignored = 0;
  for (const std::string& arg : step.args)
    if (!FiniteNumber(arg, ignored)) return std::string("'drag' needs numbers");
  return std::nullopt;
}

// Relies on CheckDeviceStep having passed the arguments: there is at least one point to press on,
// and the results of FiniteNumber are not looked at again.
bool TapScript::Drag(const std::vector<std::string>& args) {
  std::vector<engine::Vector2> points;
  for (std::size_t i = 0; i + 1 < args.size(); i += 2) {
    double x = 0, y = 0;
    FiniteNumber(args[i], x);
    FiniteNumber(args[i + 1], y);
    points.emplace_back(static_cast<float>(x), static_cast<float>(y));
  }
  engine::Input::PointerDown(points.front());
  // The press gets a frame of its own before the pointer first moves.
  tick_(frameSeconds_);
  for (std::size_t i = 1; i < points.size(); ++i) {
    // Subtracting in double keeps the difference of two very large float coordinates finite.
    const double dx = static_cast<double>(points[i].x) - points[i - 1].x;
    const double dy = static_cast<double>(points[i].y) - points[i - 1].y;
    const double length = std::sqrt(dx * dx + dy * dy);
    // A stretch of 100 pixels gives 100 / 32 = 3.125, so 4 frames of 25 pixels. Two equal points
    // still take 1 frame, and 25600 pixels would need 800, so it is held to 600 with steps of
    // about 43.
    const int frames = static_cast<int>(std::clamp(std::ceil(length / kDragStep), 1.0, double{kMaxDragFrames}));
    for (int f = 1; f <= frames; ++f) {
      // Each position is worked out from the stretch's start, so rounding does not add up, and t
      // is exactly 1 on the last frame.
      const double t = static_cast<double>(f) / frames;
      engine::Input::PointerMove({static_cast<float>(points[i - 1].x + dx * t), static_cast<float>(points[i - 1].y + dy * t)});
      tick_(frameSeconds_);
    }
  }
  engine::Input::PointerUp();
  return true;
}

TapScript::DeviceState TapScript::TakeDevice() {
  DeviceState s;
  // Without an overlay the text stays empty, which ReportDevice prints as "none".
  if (TesterGUI* overlay = TesterGUI::Instance.Get()) s.overlay = overlay->Hidden ? "hidden" : "shown";
  s.debuggerOpened = DebuggerOpenings();
  s.crashes = android::JavaRuntime::Instance().UncaughtExceptions().size();
  return s;
}

void TapScript::ReportDevice(const DeviceState& before, const DeviceState& after) {
  if (before.overlay != after.overlay)
    out_ << "  tester overlay: " << (before.overlay.empty() ? "none" : before.overlay) << " -> "
         << (after.overlay.empty() ? "none" : after.overlay) << "\n";
  // Events are not part of the snapshots: the list gathers between reports and is cleared here, or
  // the next report would repeat them.
  if (!heard_->names.empty()) {
    out_ << "  ad events:";
    for (std::size_t i = 0; i < heard_->names.size(); ++i) out_ << (i > 0 ? ", " : " ") << heard_->names[i];
    out_ << "\n";
    heard_->names.clear();
  }
  // Several openings within one step still give one line.
  if (after.debuggerOpened > before.debuggerOpened) out_ << "  mediation debugger opened\n";
  const std::vector<std::string> crashes = android::JavaRuntime::Instance().UncaughtExceptions();
  // The earlier count is the index of the first new crash: with 2 before and 3 now, only index 2
  // is printed.
  for (std::size_t i = before.crashes; i < crashes.size(); ++i) out_ << "  crash: " << Printable(crashes[i], 200) << "\n";
}

void TapScript::PrintOverlay() {
  TesterGUI* overlay = TesterGUI::Instance.Get();
  if (overlay == nullptr) return;
  if (overlay->Hidden) {
    out_ << "  tester overlay: hidden\n";
    return;
  }
  out_ << "  tester overlay:";
  const char* separator = " ";
  for (const char* label : TesterGUI::ButtonLabels) {
    engine::Button* button = overlay->ButtonFor(label);
    const engine::RectTransform* rt = button != nullptr ? engine::GetRectTransform(*button->gameObject()) : nullptr;
    // A label without a button or rectangle is passed over.
    if (rt == nullptr) continue;
    const engine::Rect r = rt->rect();
    // The middle is found in the button's own space and then transformed, so the pivot does not
    // matter: x = -80 with width 160 gives 0, x = 0 gives 80.
    const engine::Vector3 centre = button->transform()->TransformPoint({r.x + r.width / 2, r.y + r.height / 2, 0});
    out_ << separator << label << " (at " << base::ToText(std::round(centre.x)) << " " << base::ToText(std::round(centre.y))
         << ")";
    // Changed only after a button is printed, so skipped labels leave no stray comma.
    separator = ", ";
  }
  out_ << "\n";
}
