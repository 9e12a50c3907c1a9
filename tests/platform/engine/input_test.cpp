/*
 * Drives the static Input between frames and checks what a component reads in the following
 * Update. PointerReader turns touch and mouse state into one text line per Update and appends it
 * to the log, so every Tick adds one line to compare. The last test builds its own engines,
 * because Input's state is static and must not carry over from one engine to the next.
 */
#include "platform/engine/input.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

#include "support/engine_test.h"

namespace engine::testing {
namespace {

// What a component reads in its Update: "touch <phase> x,y" or "no touch", then the mouse
// button's down/held/up flags.
class PointerReader : public Cloneable<PointerReader, Behaviour> {
 public:
  // Not owned, and must be set before the first Update, which writes through it unchecked.
  Strings* log = nullptr;

 protected:
  void Update() override {
    std::string line = "no touch";
    if (Input::touchCount() > 0) {
      const Touch t = Input::GetTouch(0);
      // Indexed by the numeric phase, so the order must match the phase enum's values.
      static const char* const kPhases[] = {"Began", "Moved", "Stationary", "Ended", "Canceled"};
      line = std::string("touch ") + kPhases[static_cast<int>(t.phase)] + " " + std::to_string(static_cast<int>(t.position.x)) +
             "," + std::to_string(static_cast<int>(t.position.y));
    }
    line += std::string(" mouse ") + (Input::GetMouseButtonDown(0) ? "D" : "-") + (Input::GetMouseButton(0) ? "H" : "-") +
            (Input::GetMouseButtonUp(0) ? "U" : "-");
    log->push_back(line);
  }
};

class InputTest : public EngineTest {
 protected:
  InputTest() {
    GameObject::Create("reader")->AddComponent<PointerReader>()->log = &log;
    // Runs the reader's first frame so that the log, once cleared, holds only the frames a test
    // drives.
    Tick();
    log.clear();
  }
};

TEST_F(InputTest, EachChangeIsSeenByTheNextFrameAndHeldPointersReadStationary) {
  struct Step {
    std::function<void()> drive;  // between frames
    const char* seen;             // in the next frame's Update
  };
  // The steps share one pointer state, so their order matters: a second PointerDown while held
  // reads as Moved, not Began.
  const Step steps[] = {
      {[] { Input::PointerDown({10, 20}); }, "touch Began 10,20 mouse DH-"},
      {[] {}, "touch Stationary 10,20 mouse -H-"},
      {[] { Input::PointerMove({30, 40}); }, "touch Moved 30,40 mouse -H-"},
      {[] { Input::PointerMove({30, 40}); }, "touch Stationary 30,40 mouse -H-"},
      {[] { Input::PointerDown({50, 60}); }, "touch Moved 50,60 mouse -H-"},
      {[] { Input::PointerUp(); }, "touch Ended 50,60 mouse --U"},
      {[] {}, "no touch mouse ---"},
      {[] { Input::PointerUp(); }, "no touch mouse ---"},
      {[] { Input::PointerMove({70, 80}); }, "no touch mouse ---"},
      // A device batches what happened between two frames.
      {[] {
         // Began outranks the later move, yet the position is the newest, 3,4.
         Input::PointerDown({1, 2});
         Input::PointerMove({3, 4});
       },
       "touch Began 3,4 mouse DH-"},
      {[] {
         Input::PointerMove({5, 6});
         Input::PointerUp();
       },
       "touch Ended 5,6 mouse --U"},
  };
  for (const Step& step : steps) {
    step.drive();
    Tick();
  }
  Strings expected;
  for (const Step& step : steps) expected.push_back(step.seen);
  EXPECT_EQ(log, expected);
  // The mouse position outlives the release: 5 comes from the last move.
  EXPECT_EQ(Input::mousePosition().x, 5.0f);
}

TEST_F(InputTest, WithoutATouchScreenThePointerIsOnlyTheMouse) {
  Input::SetTouchSupported(false);
  Input::PointerDown({10, 20});
  Tick();
  EXPECT_EQ(log, (Strings{"no touch mouse DH-"}));
  EXPECT_THROW(Input::GetTouch(0), std::out_of_range);
  EXPECT_FALSE(Input::GetMouseButton(1));
}

TEST(InputEngineTest, AnEngineGoingDownLeavesThePointerUpForTheNext) {
  {
    Engine first(EngineSettings{.clock = std::make_shared<ManualClock>()});
    // Leaves both the pressed button and the touch setting changed when the block destroys the
    // engine.
    Input::SetTouchSupported(false);
    Input::PointerDown({10, 20});
    first.Tick(0.1);
    EXPECT_TRUE(Input::GetMouseButton(0));
  }
  Engine second(EngineSettings{.clock = std::make_shared<ManualClock>()});
  EXPECT_FALSE(Input::GetMouseButton(0));
  EXPECT_TRUE(Input::touchSupported());
  EXPECT_EQ(Input::touchCount(), 0);
}

}  // namespace
}  // namespace engine::testing
