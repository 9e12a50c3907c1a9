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
// Taps go through the event system at the centre of the target's rectangle, so a target
// that is hidden, off the page in view or covered is reported and not tapped. After each
// command a few frames run; then every change is written: fighter slots, gender, the tab
// and page in view, a message shown, unlocks, and the hovered tab.
//
// Main thread only, with the game scene loaded.
#pragma once

#include <functional>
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

  // The steps of a script; a malformed line is added to `errors` ("line N: ...") and skipped.
  static std::vector<Step> Parse(std::string_view text, std::vector<std::string>& errors);
  // A tour of the screen: tabs, items and colours, a gender switch and back, a locked item,
  // an unlock.
  static std::string DemoScript();

  TapScript(Tick tick, std::ostream& out, double frameSeconds = 1.0 / 60.0);

  // Runs every step; returns the number of steps that could not be carried out.
  int Run(const std::vector<Step>& steps);

 private:
  struct Snapshot;
  Snapshot Take() const;
  void Report(const Snapshot& before, const Snapshot& after);
  bool Execute(const Step& step);
  void RunFrames(double seconds);

  Tick tick_;
  std::ostream& out_;
  double frameSeconds_;
};
