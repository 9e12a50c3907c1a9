/*
 * Steps UI elements through their show and hide animations with Tick, reading alpha, scale,
 * position and state between frames. A canvas and an element factory form the base fixture; the
 * message-box fixture derives from it, so its displayer hangs under the same canvas. The factory
 * leaves the newest element's canvas group in `group`, and the alpha checks of the animator tests
 * read that shared pointer. The last part covers a component that switches its own object off
 * after a wait. The expected in-between values assume linear animations, and most tests rely on a
 * default of 0.2 s for show and hide.
 */
#include <gtest/gtest.h>

#include "game/presentation/disable_after_time.h"
#include "game/presentation/info_displayer.h"
#include "game/presentation/info_message.h"
#include "game/presentation/ui_animator.h"
#include "platform/engine/ui/canvas_group.h"
#include "platform/engine/ui/graphic.h"
#include "platform/engine/ui/rect_transform.h"
#include "support/engine_test.h"

namespace {

using engine::CanvasGroup;
using engine::GameObject;
using engine::Vector3;

class UIAnimatorTest : public engine::testing::EngineTest {
 protected:
  UIAnimatorTest() {
    canvas = GameObject::Create("Canvas");
    canvas->AddComponent<engine::RectTransform>()->SetSize(800, 600);
    // Turns local positions into world ones by adding (400, 300): an element at local (100, 50)
    // sits at world (500, 350). The off-screen test's numbers depend on this offset.
    canvas->transform()->SetPosition({400, 300, 0});
  }

  // An element under the canvas whose animator is configured by `setup` before it wakes.
  template <class F>
  UIAnimator* Element(F&& setup, Vector3 localPosition = {0, 0, 0}) {
    auto* go = GameObject::Create("element", canvas->transform());
    // Inactive while it is being put together, because the animator reads its settings when it
    // wakes. Configured on an active object, it would wake with the defaults before `setup` had
    // run.
    go->SetActive(false);
    go->transform()->SetLocalPosition(localPosition);
    go->AddComponent<engine::RectTransform>()->SetSize(200, 100);
    group = go->AddComponent<CanvasGroup>();
    // Deliberately not 1, so the tests can tell a fade back to the authored alpha from a fade to
    // full opacity.
    group->alpha = 0.8f;
    auto* animator = go->AddComponent<UIAnimator>();
    animator->canvasGroup = group;
    setup(*animator);
    go->SetActive(true);
    return animator;
  }

  GameObject* canvas = nullptr;
  // Belongs to the element made last; a second call of Element redirects it, and destroying that
  // element leaves it dangling.
  CanvasGroup* group = nullptr;
};

TEST_F(UIAnimatorTest, WithoutAVisibleTimeTheElementStaysShownUntilHidden) {
  auto* a = Element([](UIAnimator& a) {
    a.showAnimations = {AnimationType::Fade, AnimationType::Scale};
    a.hideAnimations = {AnimationType::Fade, AnimationType::Scale};
    a.hiddenLocalPosition = {0, -50, 0};
    a.displayLocalPosition = {0, 20, 0};
  });
  EXPECT_EQ(a->state(), UIAnimator::State::Hidden);
  EXPECT_EQ(a->transform()->localPosition(), (Vector3{0, -50, 0})) << "wakes at its hidden position";
  // The authored alpha is remembered on waking. It is the target of later fades, since the group's
  // own alpha is driven down to 0.
  EXPECT_FLOAT_EQ(a->canvasGroupAlpha, 0.8f);

  a->Show();
  EXPECT_EQ(group->alpha, 0.0f) << "the fade starts from transparent";
  EXPECT_EQ(a->transform()->localScale(), Vector3::zero());
  Tick(0.1);
  // Half of the 0.2 s has passed, so the alpha is half of 0.8.
  EXPECT_NEAR(group->alpha, 0.4f, 1e-4f);
  EXPECT_EQ(a->state(), UIAnimator::State::Showing);
  Tick(0.1);
  EXPECT_FLOAT_EQ(group->alpha, 0.8f);
  EXPECT_EQ(a->transform()->localScale(), Vector3::one());
  EXPECT_EQ(a->state(), UIAnimator::State::Shown);
  EXPECT_EQ(a->sequence, nullptr);
  // Five more seconds of frames: with no visible time set, nothing may start a hide by itself.
  for (int i = 0; i < 50; ++i) Tick(0.1);
  EXPECT_FLOAT_EQ(group->alpha, 0.8f);

  a->Hide();
  EXPECT_EQ(a->state(), UIAnimator::State::Hiding);
  Tick(0.2);
  EXPECT_EQ(a->state(), UIAnimator::State::Hidden);
  EXPECT_EQ(group->alpha, 0.0f) << "rests invisible";
  // The scale animation shrinks the element, yet at rest only the alpha keeps it unseen. That is
  // why Show has to set the scale to zero again before growing it.
  EXPECT_EQ(a->transform()->localScale(), Vector3::one()) << "at full scale";
  EXPECT_EQ(a->transform()->localPosition(), (Vector3{0, -50, 0}));
}

TEST_F(UIAnimatorTest, AVisibleTimeHidesTheElementThatLongAfterItIsFullyShown) {
  auto* a = Element([](UIAnimator& a) {
    a.visibleTime = 1.5f;
    a.showAnimations = {AnimationType::Fade};
    a.hideAnimations = {AnimationType::Fade};
  });
  a->Show();
  Tick(0.1);
  EXPECT_LT(group->alpha, 0.8f);
  Tick(0.1);
  EXPECT_FLOAT_EQ(group->alpha, 0.8f) << "fully shown after 0.2 s";
  // These frames add up to exactly the visible time of 1.5 s, so the hide starts in the last of
  // them. Rounding of the summed steps may already have moved the alpha a little, hence the
  // tolerance in the next check.
  for (int i = 0; i < 15; ++i) Tick(0.1);
  EXPECT_NEAR(group->alpha, 0.8f, 1e-4f) << "still (all but) fully shown 1.5 s later, as the hide begins";
  EXPECT_EQ(a->state(), UIAnimator::State::Hiding);
  Tick(0.1);
  EXPECT_NEAR(group->alpha, 0.4f, 1e-4f);
  Tick(0.1);
  EXPECT_EQ(group->alpha, 0.0f) << "fully hidden 1.7 s after it was fully shown";
  EXPECT_EQ(a->state(), UIAnimator::State::Hidden);
}

TEST_F(UIAnimatorTest, EveryHideAnimationTakesTheHideTime) {
  // Half-way after half the hide time, done after all of it, whatever the show time is.
  struct Case {
    AnimationType type;
    const char* label;
  };
  for (const Case& c : {Case{AnimationType::Fade, "fade"}, Case{AnimationType::Scale, "scale"},
                        Case{AnimationType::SlideVertical, "vertical"}, Case{AnimationType::SlideHorizontal, "horizontal"}}) {
    auto* a = Element([&](UIAnimator& a) {
      // The two times differ on purpose: a hide that ran on the show time would be over at the
      // 0.25 s check instead of half-way.
      a.showAnimationTime = 0.2f;
      a.hideAnimationTime = 0.5f;
      a.showAnimations = a.hideAnimations = {c.type};
      // Mirrored around the display position below, so a slide from 100 to -100 passes 0 at its
      // half-way point, on either axis.
      a.hiddenLocalPosition = {-100, -100, 0};
      a.displayLocalPosition = {100, 100, 0};
    });
    a->Show();
    Tick(0.2);
    // Stops the test here if the show did not finish, since the half-way values below only hold
    // for a hide that starts from the fully shown look.
    ASSERT_EQ(a->state(), UIAnimator::State::Shown) << c.label;
    a->Hide();
    Tick(0.25);
    auto* t = a->transform();
    switch (c.type) {
      case AnimationType::Fade: EXPECT_NEAR(group->alpha, 0.4f, 1e-4f) << c.label; break;
      case AnimationType::Scale: EXPECT_NEAR(t->localScale().x, 0.5f, 1e-4f) << c.label; break;
      case AnimationType::SlideVertical: EXPECT_NEAR(t->localPosition().y, 0.0f, 1e-3f) << c.label; break;
      default: EXPECT_NEAR(t->localPosition().x, 0.0f, 1e-3f) << c.label; break;
    }
    EXPECT_EQ(a->state(), UIAnimator::State::Hiding) << c.label;
    Tick(0.25);
    EXPECT_EQ(a->state(), UIAnimator::State::Hidden) << c.label;
    // Holds for the slides and the scale too: whichever animation ran, a hidden element ends with
    // alpha 0.
    EXPECT_EQ(group->alpha, 0.0f) << c.label;
    // Clears the canvas for the next case. `group` points to a destroyed component from here until
    // Element sets it again.
    engine::Object::DestroyImmediate(a->gameObject());
  }
}

TEST_F(UIAnimatorTest, OffScreenHidingPutsTheElementPastTheLeftEdgeAndTheShowSlidesItBack) {
  auto* a = Element(
      [](UIAnimator& a) {
        a.hideOutOfScreen = true;
        a.displayAtGameObjectsPosition = true;
        a.showAnimations = {AnimationType::SlideHorizontal};
        a.hideAnimations = {AnimationType::SlideHorizontal};
      },
      {100, 50, 0});
  // Shown at world (500, 350); hidden at world x = -width, same y.
  EXPECT_EQ(a->transform()->position(), (Vector3{-200, 350, 0}));
  // World x -200 less the canvas's 400 gives local -600. The animator works this out itself; the
  // test never sets a hidden position.
  EXPECT_EQ(a->hiddenLocalPosition, (Vector3{-600, 50, 0}));
  a->Show();
  Tick(0.1);
  // Half-way between -200 and 500: -200 + 700 / 2 = 150.
  EXPECT_NEAR(a->transform()->position().x, 150.0f, 1e-3f);
  Tick(0.1);
  EXPECT_EQ(a->transform()->localPosition(), (Vector3{100, 50, 0}));
  a->Hide();
  Tick(0.2);
  EXPECT_EQ(a->transform()->position(), (Vector3{-200, 350, 0}));
}

TEST_F(UIAnimatorTest, ShowRestartsFromHiddenAndHideStartsFromTheCurrentLook) {
  auto* a = Element([](UIAnimator& a) {
    a.showAnimations = {AnimationType::Fade};
    a.hideAnimations = {AnimationType::Fade};
  });
  a->Show();
  Tick(0.1);
  a->Hide();  // from half shown
  EXPECT_NEAR(group->alpha, 0.4f, 1e-4f);
  Tick(0.1);
  // The hide began at 0.4, not at 0.8, and half of its time has passed: 0.4 / 2 = 0.2. A hide that
  // first jumped to the full alpha would read 0.4 here.
  EXPECT_NEAR(group->alpha, 0.2f, 1e-4f);
  a->Show();  // from half hidden: starts over from transparent
  EXPECT_EQ(group->alpha, 0.0f);
  Tick(0.2);
  EXPECT_FLOAT_EQ(group->alpha, 0.8f);
  EXPECT_EQ(a->state(), UIAnimator::State::Shown);
}

TEST_F(UIAnimatorTest, DestroyingTheElementStopsItsAnimation) {
  auto* a = Element([](UIAnimator& a) { a.showAnimations = {AnimationType::Scale}; });
  a->Show();
  Tick(0.1);
  // A shared reference of the test's own, so the sequence can still be asked for its state after
  // the animator that held it is gone.
  std::shared_ptr<tween::Sequence> running = a->sequence;
  engine::Object::Destroy(a->gameObject());
  Tick(0.2);
  EXPECT_FALSE(running->IsActive());
  // Nothing may have been reported while frames ran on after the element's destruction.
  EXPECT_TRUE(reported.empty());
}

// ---------------------------------------------------------------------------------------

class InfoDisplayerTest : public UIAnimatorTest {
 protected:
  InfoDisplayerTest() {
    // The message box template: a faded, self-hiding box with a background and a text.
    auto* box = GameObject::CreateTemplate("InfoMessage");
    box->AddComponent<engine::RectTransform>()->SetSize(300, 80);
    auto* boxGroup = box->AddComponent<CanvasGroup>();
    auto* background = GameObject::Create("Background", box->transform());
    background->AddComponent<engine::Image>();
    auto* text = GameObject::Create("Text", box->transform());
    text->AddComponent<engine::Text>();
    auto* animator = box->AddComponent<UIAnimator>();
    animator->canvasGroup = boxGroup;
    animator->visibleTime = 1.5f;
    animator->showAnimations = {AnimationType::Fade};
    animator->hideAnimations = {AnimationType::Fade};
    // The references below point at the template's own children. Instantiating has to redirect
    // them to the clone's children, or each message would change the template instead of the
    // visible box.
    message = box->AddComponent<InfoMessage>();
    message->background = background->GetComponent<engine::Image>();
    message->infoField = text->GetComponent<engine::Text>();
    message->uiAnimator = animator;

    auto* holder = GameObject::Create("InfoDisplayer", canvas->transform());
    // Inactive until the prefab and texts are in place, for the same reason as in Element: waking
    // must find them set.
    holder->SetActive(false);
    displayer = holder->AddComponent<InfoDisplayer>();
    displayer->prefab = message;
    // Two entries share LevelReward to pin down that a lookup takes the first match; Prize has no
    // entry, which the tests use for the case without a text.
    displayer->infoTexts = {{UnlockType::LevelReward, "Reach the next level to unlock"},
                            {UnlockType::InApp, "Available in the shop"},
                            {UnlockType::LevelReward, "never shown: the first entry wins"}};
    holder->SetActive(true);
  }
  static ItemPtr Item(UnlockType type) {
    auto item = std::make_shared<ItemSO>();
    item->unlockType = type;
    return item;
  }

  InfoMessage* message = nullptr;
  InfoDisplayer* displayer = nullptr;
};

TEST_F(InfoDisplayerTest, ALockedItemShowsTheMessageOfItsUnlockTypeInOneReusedBox) {
  EXPECT_EQ(InfoDisplayer::Instance(), displayer);
  EXPECT_FALSE(displayer->infoMessage) << "the box is made on first use";

  displayer->ShowMessage(Item(UnlockType::LevelReward), nullptr);
  InfoMessage* box = displayer->infoMessage.Get();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->transform()->parent(), displayer->transform());
  EXPECT_EQ(box->infoField->text, "Reach the next level to unlock");
  EXPECT_TRUE(box->infoField->enabled());
  EXPECT_TRUE(box->background->enabled());
  EXPECT_EQ(box->uiAnimator->state(), UIAnimator::State::Showing);
  EXPECT_NE(box->infoField.Get(), message->infoField.Get()) << "the clone's references point into the clone";

  // Lets the fade get under way, so the alpha of 0 checked below can only come from a restart.
  Tick(0.1);
  displayer->ShowMessage(Item(UnlockType::Prize), nullptr);
  EXPECT_EQ(displayer->infoMessage.Get(), box);
  EXPECT_EQ(displayer->transform()->childCount(), 1);
  EXPECT_EQ(box->infoField->text, "") << "no entry for the unlock type: the empty text";
  EXPECT_EQ(box->uiAnimator->canvasGroup->alpha, 0.0f) << "every message restarts the animation";
}

TEST_F(InfoDisplayerTest, TheBoxWakesWithItsPartsSwitchedOffAndHidesItselfAfterItsVisibleTime) {
  displayer->ShowMessage(std::string("hello"), nullptr);
  InfoMessage* box = displayer->infoMessage.Get();
  Tick(0.2);
  // The template's group keeps its default alpha, so full display means 1 here, not the 0.8 of
  // Element.
  EXPECT_EQ(box->uiAnimator->canvasGroup->alpha, 1.0f);
  // 1.7 s more: the 1.5 s visible time plus the 0.2 s hide.
  for (int i = 0; i < 17; ++i) Tick(0.1);
  EXPECT_EQ(box->uiAnimator->canvasGroup->alpha, 0.0f);

  // Cloned directly, without the displayer, so no message has switched the parts on. The fixture
  // leaves them enabled on the template, which means the box turns them off itself on waking.
  auto* other = engine::Object::Instantiate(message, canvas->transform());
  EXPECT_FALSE(other->background->enabled());
  EXPECT_FALSE(other->infoField->enabled());
}

TEST_F(InfoDisplayerTest, TheLastDisplayerToWakeIsTheInstance) {
  auto* second = GameObject::Create("second")->AddComponent<InfoDisplayer>();
  EXPECT_EQ(InfoDisplayer::Instance(), second);
  engine::Object::DestroyImmediate(second->gameObject());
  // The displayer of the fixture is still alive, but the instance does not fall back to it once
  // the latest one is destroyed.
  EXPECT_EQ(InfoDisplayer::Instance(), nullptr);
}

// ---------------------------------------------------------------------------------------

using DisableAfterTimeTest = engine::testing::EngineTest;

TEST_F(DisableAfterTimeTest, SwitchesItsObjectOffTheWaitTimeAfterEachSwitchOn) {
  auto* go = GameObject::Create("toast");
  go->SetActive(false);
  auto* d = go->AddComponent<DisableAfterTime>();
  EXPECT_FLOAT_EQ(d->waitTime, 2.0f);
  go->SetActive(true);
  Tick(1.9);
  EXPECT_TRUE(go->activeSelf());
  // 2.1 s in total, just past the default wait of 2 s.
  Tick(0.2);
  EXPECT_FALSE(go->activeSelf());

  go->SetActive(true);
  Tick(1.0);
  go->SetActive(false);  // switched off early by someone else, then on again
  go->SetActive(true);
  // 2.5 s after the first switch-on but only 1.5 s after the second. A timer left over from the
  // first period would have fired by now; the 0.6 s below bring the new one to 2.1 s.
  Tick(1.5);
  EXPECT_TRUE(go->activeSelf()) << "the earlier switch-off does not cut the new period short";
  Tick(0.6);
  EXPECT_FALSE(go->activeSelf());
}

}  // namespace
