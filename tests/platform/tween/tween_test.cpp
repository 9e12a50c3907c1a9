/*
 * Drives tweens and sequences through simulated frames and checks the values they write, the
 * callbacks they fire and the calls they refuse. A tween is built idle from a getter, a setter, an
 * end value and a duration; Play hands it to the runner, and later Tick calls advance it.
 * Sequences place tweens on a timeline of their own and then take over control of them. Expected
 * values assume linear easing unless a test sets another ease.
 */
#include "platform/tween/tween.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/engine/scene_manager.h"
#include "platform/engine/time.h"
#include "support/engine_test.h"

namespace tween {
namespace {

using engine::GameObject;
using engine::Vector3;

// The tweens made here read and write one float in the fixture, so two of them alive in the same
// test drive the same value. GoogleTest builds a new fixture for each test, which brings it back
// to 0.
class TweenTest : public engine::testing::EngineTest {
 protected:
  float value = 0.0f;
  std::shared_ptr<Tweener<float>> ValueTo(float end, float duration) {
    return To([this] { return value; }, [this](float v) { value = v; }, end, duration);
  }
};

TEST_F(TweenTest, AFloatTweenRunsOnScaledTimeFromWhereTheValueIsWhenItBegins) {
  int completions = 0;
  auto t = ValueTo(10.0f, 1.0f);
  t->OnComplete([&] { ++completions; });
  Tick(0.5);
  EXPECT_EQ(value, 0.0f) << "nothing moves before Play";

  value = 2.0f;  // the start value is read when the tween begins, not when it was made
  t->Play();
  // A quarter of the way from 2 to 10 is 2 + 8 * 0.25 = 4; the time ticked before Play doesn't
  // count.
  Tick(0.25);
  EXPECT_NEAR(value, 4.0f, 1e-4f);
  EXPECT_EQ(t->startValue(), 2.0f);
  Tick(0.5);
  EXPECT_NEAR(value, 8.0f, 1e-4f);
  EXPECT_EQ(completions, 0);
  Tick(0.5);  // past the end: lands exactly on it
  EXPECT_EQ(value, 10.0f);
  EXPECT_EQ(completions, 1);
  EXPECT_FALSE(t->IsActive());
  EXPECT_TRUE(t->IsComplete());
  Tick(1.0);
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(PlayingCount(), 0u);
}

TEST_F(TweenTest, ADelayHoldsTheStartAndTheStartValueIsReadAfterIt) {
  auto t = ValueTo(1.0f, 0.2f);
  int starts = 0, updates = 0;
  t->SetDelay(1.5f);
  t->OnStart([&] { ++starts; }).OnUpdate([&] { ++updates; });
  t->Play();
  Tick(1.0);
  EXPECT_EQ(starts, 0);
  EXPECT_EQ(updates, 0);
  value = 0.5f;
  // The 1.0 s and 0.5 s ticks use up the delay exactly, so the tween begins with no run time left
  // over: start and update both fire, yet the value stays at 0.5.
  Tick(0.5);  // delay over: begins at 0.5
  EXPECT_TRUE(t->HasBegun());
  EXPECT_EQ(starts, 1);
  EXPECT_EQ(updates, 1);
  EXPECT_EQ(value, 0.5f);
  Tick(0.1);
  EXPECT_NEAR(value, 0.75f, 1e-4f);
  Tick(0.1);
  EXPECT_EQ(value, 1.0f);
  EXPECT_TRUE(t->IsComplete());
  EXPECT_EQ(starts, 1);
  EXPECT_EQ(updates, 3);
}

TEST_F(TweenTest, TimeScaleZeroFreezesTweensAndPauseHoldsThem) {
  auto t = ValueTo(1.0f, 1.0f);
  t->Play();
  engine::Time::SetTimeScale(0.0f);
  Tick(5.0);
  EXPECT_EQ(value, 0.0f);
  engine::Time::SetTimeScale(1.0f);
  Tick(0.5);
  EXPECT_NEAR(value, 0.5f, 1e-4f);
  t->Pause();
  // Paused time is lost to the tween, so the next 0.3 s continues from 0.5 to 0.8.
  Tick(0.3);
  EXPECT_NEAR(value, 0.5f, 1e-4f);
  t->Play();
  Tick(0.3);
  EXPECT_NEAR(value, 0.8f, 1e-4f);
}

TEST_F(TweenTest, AppendRunsInTurnJoinRunsTogetherAndTheSequenceCompletesAtTheEnd) {
  float a = 0.0f, b = 0.0f, c = 0.0f;
  auto ta = To([&] { return a; }, [&](float v) { a = v; }, 1.0f, 1.0f);
  auto tb = To([&] { return b; }, [&](float v) { b = v; }, 1.0f, 0.5f);
  auto tc = To([&] { return c; }, [&](float v) { c = v; }, 1.0f, 1.0f);
  auto s = Sequence::Create();
  // Append places ta at 0 to 1 s, Join starts tb alongside it at 0, and tc follows at 1 to 2 s.
  // The length is therefore 2 s, not the 2.5 s sum of the parts.
  s->Append(ta).Join(tb).Append(tc);
  EXPECT_FLOAT_EQ(s->Duration(), 2.0f);
  bool done = false;
  s->OnComplete([&] { done = true; });
  s->Play();

  Tick(0.5);
  EXPECT_NEAR(a, 0.5f, 1e-4f);
  EXPECT_EQ(b, 1.0f) << "joined tween of half the length is done";
  EXPECT_EQ(c, 0.0f) << "appended tween waits for the first";
  EXPECT_FALSE(tc->HasBegun());
  Tick(1.0);
  EXPECT_EQ(a, 1.0f);
  EXPECT_NEAR(c, 0.5f, 1e-4f);
  EXPECT_FALSE(done);
  Tick(0.5);
  EXPECT_EQ(c, 1.0f);
  EXPECT_TRUE(done);
}

TEST_F(TweenTest, ASequenceEaseShapesItsTimelineAndItsOvershootCarriesIntoAGroup) {
  auto eased = Sequence::Create();
  eased->SetEase(Ease::InQuad);
  eased->Append(ValueTo(1.0f, 1.0f));
  eased->Play();
  // Half of the sequence's time eased by InQuad is 0.25, which is where the linear tween inside is
  // then placed.
  Tick(0.5);
  EXPECT_NEAR(value, 0.25f, 1e-4f);
  Tick(0.5);

  float x = 0.0f;
  auto group = Sequence::Create();
  group->Join(To([&] { return x; }, [&](float v) { x = v; }, 1.0f, 1.0f));
  auto outer = Sequence::Create();
  outer->SetEase(Ease::OutBack);
  outer->Append(group);
  outer->Play();
  // OutBack gives about 1.088 at the halfway point, beyond the group's end. The group has to pass
  // that on to its tween instead of clamping it to 1.
  Tick(0.5);
  EXPECT_NEAR(x, Evaluate(Ease::OutBack, 0.5f), 1e-4f) << "overshoots like a single OutBack tween";
  EXPECT_GT(x, 1.0f);
  Tick(0.5);
  EXPECT_EQ(x, 1.0f);
}

TEST_F(TweenTest, KillStopsWithoutCompletingAndKillWithCompleteJumpsToTheEnd) {
  int completed = 0, killed = 0;
  auto t = ValueTo(1.0f, 1.0f);
  t->OnComplete([&] { ++completed; }).OnKill([&] { ++killed; });
  t->Play();
  Tick(0.4);
  t->Kill();
  Tick(1.0);
  EXPECT_NEAR(value, 0.4f, 1e-4f);
  EXPECT_EQ(completed, 0);
  EXPECT_EQ(killed, 1);
  EXPECT_FALSE(t->IsActive());
  t->Play();  // ended tweens stay ended
  Tick(1.0);
  EXPECT_NEAR(value, 0.4f, 1e-4f);

  auto u = ValueTo(5.0f, 1.0f);
  u->OnComplete([&] { ++completed; });
  // The earlier kill left the count at 0, so the single completion comes from this call.
  u->Kill(true);  // never played: begins and ends at once
  EXPECT_EQ(value, 5.0f);
  EXPECT_EQ(completed, 1);
}

TEST_F(TweenTest, CallbacksMayKillTheirTweenAndPlayANewOneWhichStartsNextFrame) {
  std::shared_ptr<Tween> first = ValueTo(1.0f, 0.2f);
  std::shared_ptr<Tweener<float>> second;
  first->OnComplete([&] {
    // Replaces the callback while it is running, so the tween must keep the old function alive
    // until it returns; its captures are still used below.
    first->OnComplete({});
    first->Kill();
    first.reset();  // the last reference goes while its callback runs
    second = ValueTo(0.0f, 0.2f);
    second->Play();
  });
  first->Play();
  // The tween needs only 0.2 s of this frame, and the spare 0.1 s must not reach the second tween,
  // which would otherwise have moved below 1.
  Tick(0.3);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(value, 1.0f);
  EXPECT_FALSE(second->HasBegun()) << "a tween played during the runner's pass waits for the next frame";
  Tick(0.1);
  EXPECT_NEAR(value, 0.5f, 1e-4f);
  EXPECT_TRUE(reported.empty());
}

TEST_F(TweenTest, TransformHelpersMoveOneAxisAndStopWhenTheTargetDies) {
  auto* go = GameObject::Create("panel");
  go->transform()->SetLocalPosition({1.0f, 2.0f, 3.0f});
  auto move = MoveLocalY(*go->transform(), 12.0f, 1.0f);
  auto scale = ScaleTo(*go->transform(), {2.0f, 2.0f, 2.0f}, 1.0f);
  move->Play();
  scale->Play();
  // Halfway from y = 2 to 12 is 7, while x and z keep what was set.
  Tick(0.5);
  EXPECT_EQ(go->transform()->localPosition().x, 1.0f);
  EXPECT_NEAR(go->transform()->localPosition().y, 7.0f, 1e-4f);
  EXPECT_EQ(go->transform()->localPosition().z, 3.0f);
  EXPECT_NEAR(go->transform()->localScale().x, 1.5f, 1e-4f);

  int completed = 0;
  move->OnComplete([&] { ++completed; });
  engine::Object::Destroy(go);
  // With the 0.5 s before, this passes the 1 s duration, so a tween that ignored its dead target
  // would have completed here.
  Tick(0.6);
  EXPECT_FALSE(move->IsActive());
  EXPECT_FALSE(scale->IsActive());
  EXPECT_EQ(completed, 0) << "a tween whose target died is killed, not completed";
  EXPECT_TRUE(reported.empty());
}

TEST_F(TweenTest, TweensInASequenceAreDrivenByItOnly) {
  auto inner = ValueTo(1.0f, 1.0f);
  auto s = Sequence::Create();
  s->Append(inner);
  // Once appended, a tween takes its time from the sequence, so controlling it directly is a logic
  // error. The refused calls leave the sequence usable, as it plays below.
  EXPECT_THROW(inner->Play(), std::logic_error);
  EXPECT_THROW(inner->Kill(), std::logic_error);
  EXPECT_THROW(Sequence::Create()->Append(inner), std::logic_error) << "a tween belongs to one sequence";
  EXPECT_THROW(s->Append(s), std::logic_error);
  EXPECT_THROW(s->Append(nullptr), std::logic_error);
  auto played = ValueTo(1.0f, 1.0f);
  played->Play();
  EXPECT_THROW(s->Append(played), std::logic_error);

  s->Play();
  Tick(0.1);
  EXPECT_THROW(s->Append(ValueTo(0.0f, 1.0f)), std::logic_error) << "a begun sequence is fixed";
  EXPECT_THROW(s->SetEase(Ease::InQuad), std::logic_error);
  // Ending the sequence ends its children too, the one way left to stop them.
  s->Kill();
  EXPECT_FALSE(inner->IsActive());
}

TEST_F(TweenTest, PlayingTweensSurviveASceneLoad) {
  engine::SceneManager::RegisterScene("empty", [](engine::Scene&) {});
  auto t = ValueTo(1.0f, 1.0f);
  t->Play();
  Tick(0.5);
  engine::SceneManager::LoadScene("empty");
  // The tween reaches its end only if the half second before the load still counts.
  Tick(0.5);
  EXPECT_EQ(value, 1.0f);
}

}  // namespace
}  // namespace tween

namespace tween {
namespace {

TEST_F(TweenTest, FrameStepsThatAddUpWithRoundingErrorStillEndOnTime) {
  auto t = ValueTo(1.0f, 1.0f);
  t->SetDelay(0.7f);
  bool done = false;
  t->OnComplete([&] { done = true; });
  t->Play();
  // Sixteen frames make 1.6 s, short of the 1.7 s total. Neither 0.1 nor 0.7 is exact in binary,
  // so the summed time may fall a hair below the end on the next frame; without some tolerance the
  // tween could need an eighteenth.
  for (int i = 0; i < 16; ++i) Tick(0.1);
  EXPECT_FALSE(done);
  Tick(0.1);
  EXPECT_TRUE(done) << "0.7 s delay and 1 s run end with the seventeenth 0.1 s frame";
  EXPECT_EQ(value, 1.0f);
}

}  // namespace
}  // namespace tween
