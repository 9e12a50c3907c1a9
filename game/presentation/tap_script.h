// TapScript: drives the shipped customization screen from a script of taps, as a player
// would, and reports what each tap changed. The host program runs it (--taps FILE, or the
// built-in demo); tests run it against the shipped scene.
//
// A script is one command per line; blank lines and lines starting with '#' are skipped:
//   tab NAME        tap the tab NAME (its object "<NAME>Tab")
//   tap ITEM        tap the button of the item named ITEM on the page in view
//   gender GENDER   tap the Female or Male button
//   hover NAME      move the pointer onto the tab NAME; "hover -" moves it off the screen
//   at X Y          tap the screen point (X, Y)
//   wait SECONDS    let game time pass
//   unlock ITEM     unlock the item through the rewards manager, as a level prize would
//   slider NAME V   set the physique slider NAME ("Strong", "Fat") to V, as a drag would
//   screen          print the page in view: its lists' buttons in display order, each with
//                   what it shows (hidden, selected, locked, padlock), and the sliders' values
//   message OBJECT METHOD  send the message METHOD to the object OBJECT, as the game's flow
//                   does (a crowd's "Cheering", say); the object must handle it
//   shot NAME       write the current frame as a picture named NAME (letters, digits, '-',
//                   '_' and '.'), through the shot handler the host gives (SetShotHandler)
//   drag X1 Y1 X2 Y2 ...  one touch through the screen points (X1, Y1), (X2, Y2), ... in
//                   order, as a finger draws it (engine::Input): down at the first point, then
//                   moving towards each next one by at most kDragStep pixels a frame, up at the
//                   last. This is how the tester overlay's corner gesture is drawn.
//   press LABEL     tap the button labelled LABEL (the rest of the line, "press Show Video")
// Taps go through the event system at the centre of the target's rectangle. What cannot be
// tapped is reported and not tapped, each case with its own message: a name the catalogue
// does not know, an item without a button, a button on another page than the one in view, a
// button its panel hides (and why), a target covered by another. A refused unlock says why.
// After each command a few frames run; then every change is written: fighter slots, gender,
// the tab and page in view, a message shown, unlocks, slider values and the hovered tab, and
// on the SDK's side the tester overlay shown or hidden, the facade's ad events heard since
// the last report, the mediation SDK's debugging view opened and a crash handed to the
// device's uncaught-exception handler. `screen` also lists the tester overlay: hidden, or
// its buttons with the points that tap them.
//
// Script text is input: lines longer than kMaxLineLength are refused, and text from the
// script is echoed with control characters escaped and cut to a readable length.
//
// Main thread only, with the game scene loaded.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

class TapScript {
 public:
  struct Step {
    int line = 0;
    std::string command;
    std::vector<std::string> args;
  };

  // Runs one frame of `seconds` game time.
  using Tick = std::function<void(double seconds)>;
  // Writes the current frame as the picture `name`; returns where (a path to print), or
  // nothing with the reason in `error`.
  using ShotHandler = std::function<std::optional<std::string>(const std::string& name, std::string& error)>;

  static constexpr std::size_t kMaxLineLength = 1024;
  // A drag's largest step between two frames, in pixels, and the most frames one of its
  // stretches takes (a longer stretch takes longer steps).
  static constexpr float kDragStep = 32.0f;
  static constexpr int kMaxDragFrames = 600;

  // The steps of a script; a malformed line is added to `errors` ("line N: ...") and skipped.
  static std::vector<Step> Parse(std::string_view text, std::vector<std::string>& errors);
  // A tour of the screen: tabs, items and colours, tattoos, the physique sliders, a gender
  // switch and back, a locked item, an unlock, and the crowd cheering; pictures before the
  // tour, after it and of the cheer.
  static std::string DemoScript();

  TapScript(Tick tick, std::ostream& out, double frameSeconds = 1.0 / 60.0);
  ~TapScript();
  TapScript(const TapScript&) = delete;
  TapScript& operator=(const TapScript&) = delete;

  // Without a handler, `shot` commands are reported as not carried out.
  void SetShotHandler(ShotHandler handler) { shot_ = std::move(handler); }

  // `text` as it may be echoed: control characters as \xNN, at most `limit` bytes of it
  // (whole characters) followed by "..." when cut.
  static std::string Printable(std::string_view text, std::size_t limit = 48);

  // Runs every step; returns the number of steps that could not be carried out.
  int Run(const std::vector<Step>& steps);

 private:
  struct Snapshot;
  Snapshot Take() const;
  void Report(const Snapshot& before, const Snapshot& after);
  bool Execute(const Step& step);
  bool TapItem(const std::string& name);
  bool Unlock(const std::string& name);
  bool SetSlider(const std::string& name, double value);
  void PrintScreen();
  void RunFrames(double seconds);
  bool Press(const std::string& label);

  // The device and the SDK (tap_script_device.cpp).
  struct Heard;
  struct DeviceState {
    std::string overlay;  // "", "hidden" or "shown"
    int debuggerOpened = 0;
    std::size_t crashes = 0;
  };
  // Why a drag or press line is malformed; nothing when it is fine.
  static std::optional<std::string> CheckDeviceStep(const Step& step);
  bool Drag(const std::vector<std::string>& args);
  static DeviceState TakeDevice();
  void ReportDevice(const DeviceState& before, const DeviceState& after);
  void PrintOverlay();

  Tick tick_;
  ShotHandler shot_;
  std::ostream& out_;
  double frameSeconds_;
  std::unique_ptr<Heard> heard_;
};
