// The frame calls Update and LateUpdate only on the live components whose classes override
// them, in lifecycle order, including components that come back to life during a frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/engine_test.h"
#include "platform/engine/frame_loop_probe.h"

namespace engine::testing {
namespace {

using FrameLoopProbe = detail::FrameLoopProbe;

// Classes with and without the per-frame calls, and classes that get them from a base.
class Labelled : public Behaviour {
 public:
  Strings* log = nullptr;
  std::string label;
  void Note(const char* what) const {
    if (log != nullptr) log->push_back(label + ":" + what);
  }
};
class UpdateOnly : public Labelled {
 protected:
  void Update() override { Note("Update"); }
};
class LateOnly : public Labelled {
 protected:
  void LateUpdate() override { Note("LateUpdate"); }
};
class Both : public Labelled {
 protected:
  void Update() override { Note("Update"); }
  void LateUpdate() override { Note("LateUpdate"); }
};
class Neither : public Labelled {};
class FromUpdateOnly : public UpdateOnly {};  // inherits UpdateOnly's override
class OverridesLater : public Neither {
 protected:
  void LateUpdate() override { Note("LateUpdate"); }
};

using PerFrameCallsTest = EngineTest;

template <class T>
T* Make(Strings& log, const char* label) {
  auto* c = GameObject::Create(label)->AddComponent<T>();
  c->log = &log;
  c->label = label;
  return c;
}

std::vector<std::string> Labels(const std::vector<Component*>& components) {
  std::vector<std::string> out;
  for (Component* c : components) out.push_back(static_cast<Labelled*>(c)->label);
  return out;
}

TEST_F(PerFrameCallsTest, OnlyOverridesAreCalledAndTheListsHoldExactlyTheirComponents) {
  Make<Neither>(log, "n1");
  Make<UpdateOnly>(log, "u");
  Make<LateOnly>(log, "l");
  Make<FromUpdateOnly>(log, "fu");
  Make<Both>(log, "b");
  Make<OverridesLater>(log, "ol");
  Make<Neither>(log, "n2");
  for (int frame = 0; frame < 3; ++frame) {
    log.clear();
    Tick();
    EXPECT_EQ(log, (Strings{"u:Update", "fu:Update", "b:Update", "l:LateUpdate", "b:LateUpdate", "ol:LateUpdate"}))
        << "frame " << frame;
  }
  EXPECT_EQ(Labels(FrameLoopProbe::Updating()), (Strings{"u", "fu", "b"}));
  EXPECT_EQ(Labels(FrameLoopProbe::LateUpdating()), (Strings{"l", "b", "ol"}));
  // A class learnt to have no Update is not listed for new components of it either.
  Make<Neither>(log, "n3");
  Make<UpdateOnly>(log, "u2");
  Tick();
  EXPECT_EQ(Labels(FrameLoopProbe::Updating()), (Strings{"u", "fu", "b", "u2"}));
  EXPECT_EQ(Labels(FrameLoopProbe::LateUpdating()), (Strings{"l", "b", "ol"}));
}

// Switches another component on or off from its Update.
class Switcher : public Labelled {
 public:
  Behaviour* target = nullptr;
  bool enable = true;
  bool once = true;

 protected:
  void Update() override {
    Note("Update");
    if (target != nullptr && once) {
      once = false;
      target->SetEnabled(enable);
    }
  }
};

// Enabled again during a frame's updates, a component keeps its place in lifecycle order:
// called this frame when its place is still ahead, from the next frame when it is behind.
TEST_F(PerFrameCallsTest, AComponentEnabledDuringAFrameKeepsItsPlace) {
  auto* before = Make<Both>(log, "before");
  auto* switcher = Make<Switcher>(log, "s");
  auto* after = Make<Both>(log, "after");
  Tick();  // everything started
  before->SetEnabled(false);
  after->SetEnabled(false);
  Tick();
  EXPECT_TRUE(FrameLoopProbe::Updating().size() == 1u);

  switcher->target = after;
  switcher->once = true;
  log.clear();
  Tick();
  EXPECT_EQ(log, (Strings{"s:Update", "after:Update", "after:LateUpdate"}));

  switcher->target = before;
  switcher->once = true;
  log.clear();
  Tick();
  EXPECT_EQ(log, (Strings{"s:Update", "after:Update", "before:LateUpdate", "after:LateUpdate"}));
  log.clear();
  Tick();
  EXPECT_EQ(log, (Strings{"before:Update", "s:Update", "after:Update", "before:LateUpdate", "after:LateUpdate"}));

  // Switched off during the frame: not called once its turn comes.
  switcher->target = after;
  switcher->enable = false;
  switcher->once = true;
  log.clear();
  Tick();
  EXPECT_EQ(log, (Strings{"before:Update", "s:Update", "before:LateUpdate"}));
  EXPECT_EQ(Labels(FrameLoopProbe::Updating()), (Strings{"before", "s"}));
}

// Destroys another component at once from its Update.
class Destroyer : public Labelled {
 public:
  Component* victim = nullptr;

 protected:
  void Update() override {
    Note("Update");
    if (victim != nullptr) DestroyImmediate(std::exchange(victim, nullptr)->gameObject());
  }
};

TEST_F(PerFrameCallsTest, AComponentDestroyedDuringTheWalkIsNeverCalled) {
  auto* destroyer = Make<Destroyer>(log, "d");
  for (int i = 0; i < 3; ++i) Make<Both>(log, "x");
  auto* victim = Make<Both>(log, "victim");
  Tick();
  destroyer->victim = victim;
  log.clear();
  Tick();
  EXPECT_EQ(std::count(log.begin(), log.end(), "victim:Update"), 0);
  EXPECT_EQ(std::count(log.begin(), log.end(), "victim:LateUpdate"), 0);
  EXPECT_EQ(std::count(log.begin(), log.end(), "x:LateUpdate"), 3);
  EXPECT_EQ(FrameLoopProbe::Updating().size(), 4u);
  EXPECT_TRUE(reported.empty());
}

}  // namespace
}  // namespace engine::testing
