/*
 * Tests how UI elements are hit, how pointer events travel, and how layouts, cloned buttons and
 * group alpha behave. The fixture builds an event system and an 800 x 600 canvas, and the tests
 * hang elements below that canvas. A tap goes from a screen point to the topmost element there,
 * then up through its parents to a handler. Pointer tests compare click counts or the order of the
 * entries in the shared log.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/ui/button.h"
#include "platform/engine/ui/canvas_group.h"
#include "platform/engine/ui/event_system.h"
#include "platform/engine/ui/graphic.h"
#include "platform/engine/ui/layout_group.h"
#include "platform/engine/ui/rect_transform.h"
#include "support/engine_test.h"

namespace engine::testing {
namespace {

// Records the pointer events it receives as "<label>:<event>".
class PointerProbe : public Cloneable<PointerProbe, Behaviour>,
                     public IPointerEnterHandler,
                     public IPointerExitHandler,
                     public IPointerClickHandler {
 public:
  PointerProbe(Strings* log = nullptr, std::string label = {}) : log_(log), label_(std::move(label)) {}
  void OnPointerEnter(const PointerEventData&) override { log_->push_back(label_ + ":enter"); }
  void OnPointerExit(const PointerEventData&) override { log_->push_back(label_ + ":exit"); }
  // The label names the object that handles the click and the target the one that was hit. They
  // differ when a click bubbles up, as in "left:click(icon)".
  void OnPointerClick(const PointerEventData& e) override {
    log_->push_back(label_ + ":click(" + (e.target ? e.target->name() : std::string()) + ")");
  }

 private:
  Strings* log_;
  std::string label_;
};

class UiTest : public EngineTest {
 protected:
  UiTest() {
    GameObject::Create("EventSystem")->AddComponent<EventSystem>();
    canvas = Element("Canvas", nullptr, 0, 0, 800, 600);
    // This puts the canvas centre at (400, 300), so a direct child at local (x, y) is centred on
    // screen (400 + x, 300 + y).
    canvas->transform()->SetPosition({400, 300, 0});  // world (0, 0) is the bottom-left corner
  }

  // A UI element with an image, at a local position under `parent`.
  GameObject* Element(std::string name, GameObject* parent, float x, float y, float w, float h) {
    auto* go = parent != nullptr ? GameObject::Create(std::move(name), parent->transform()) : GameObject::Create(std::move(name));
    go->AddComponent<RectTransform>()->SetSize(w, h);
    go->AddComponent<Image>();
    go->transform()->SetLocalPosition({x, y, 0});
    return go;
  }
  EventSystem& events() { return *EventSystem::current(); }

  GameObject* canvas = nullptr;
};

TEST_F(UiTest, ATapClicksTheTopmostInteractableButtonUnderThePoint) {
  // Screen (100, 100) is canvas-local (-300, -200).
  auto* lower = Element("lower", canvas, -300, -200, 100, 50);
  // The lower button spans x 50..150 and this one 70..170, both at y 75..125. So (100, 100) lies
  // in both and (55, 100) only in the lower one.
  auto* upper = Element("upper", canvas, -280, -200, 100, 50);  // later sibling: drawn above
  int lowerClicks = 0, upperClicks = 0;
  lower->AddComponent<Button>()->onClick.AddListener([&] { ++lowerClicks; });
  auto* upperButton = upper->AddComponent<Button>();
  upperButton->onClick.AddListener([&] { ++upperClicks; });

  EXPECT_TRUE(events().Tap({100, 100, 0}));
  EXPECT_EQ(upperClicks, 1);
  EXPECT_EQ(lowerClicks, 0);
  EXPECT_TRUE(events().Tap({55, 100, 0})) << "only the lower one covers x = 55";
  EXPECT_EQ(lowerClicks, 1);
  // This point is above both buttons, so the canvas is hit, but Tap returns false because nothing
  // takes the click.
  EXPECT_FALSE(events().Tap({100, 300, 0})) << "the canvas image has no click handler";

  upperButton->interactable = false;
  events().Tap({100, 100, 0});
  EXPECT_EQ(upperClicks, 1) << "a non-interactable button swallows the tap without clicking";
  EXPECT_EQ(lowerClicks, 1);

  upper->AddComponent<CanvasGroup>()->blocksRaycasts = false;
  events().Tap({100, 100, 0});
  EXPECT_EQ(lowerClicks, 2) << "a group that does not block raycasts lets the tap through";

  auto* group = canvas->AddComponent<CanvasGroup>();
  group->interactable = false;
  events().Tap({100, 100, 0});
  EXPECT_EQ(lowerClicks, 2) << "a non-interactable group disables the buttons below it";

  // Enabled again, so that the failed tap below is due to the hidden button alone.
  group->interactable = true;
  lower->SetActive(false);
  EXPECT_FALSE(events().Tap({55, 100, 0})) << "hidden objects are not hit";
}

TEST_F(UiTest, HitsFollowPivotScaleAndRotationAndAZeroScaleCoversNothing) {
  auto* e = Element("e", canvas, 0, 0, 100, 40);  // centred on screen (400, 300)
  auto* rt = GetRectTransform(*e);
  // The pivot stays at screen x 400 and the rectangle shifts around it, from 350..450 to 400..500.
  // That is why (390, 300), inside before, now hits the canvas.
  rt->pivotX = 0.0f;  // now spans x 400..500
  EXPECT_EQ(rt->rect(), (Rect{0, -20, 100, 40}));
  EXPECT_EQ(events().RaycastTop({450, 300, 0}), e);
  EXPECT_EQ(events().RaycastTop({390, 300, 0}), canvas);
  // Scaling works from the pivot at the left edge: the element now spans x 400..600.
  rt->SetLocalScale({2, 1, 1});
  EXPECT_EQ(events().RaycastTop({590, 300, 0}), e);
  // The doubled width of 200 now runs upwards and the height of 40 lies across x 380..420, so
  // (590, 300) is outside.
  rt->SetLocalRotation(Quaternion::Euler(0, 0, 90));  // now spans y 300..500 above the pivot
  EXPECT_EQ(events().RaycastTop({400, 450, 0}), e);
  EXPECT_EQ(events().RaycastTop({590, 300, 0}), canvas);
  // The point tested next is one unit from the pivot and was covered until now. A zero scale
  // cannot be inverted, so the hit test has to treat it as covering nothing.
  rt->SetLocalScale({0, 0, 0});
  EXPECT_EQ(events().RaycastTop({400, 301, 0}), canvas);

  // A flattened parent (z scale 0, as selected tabs are) still lets its children be hit.
  rt->SetLocalScale({1, 1, 1});
  rt->SetLocalRotation(Quaternion::identity());
  // With z scaled to 0 the full 3D transform has no inverse, although x and y still map one to
  // one. The hit test must therefore not depend on z.
  canvas->transform()->SetLocalScale({1, 1, 0});
  EXPECT_EQ(events().RaycastTop({450, 300, 0}), e);
}

TEST_F(UiTest, EnterAndExitGoUpToTheSharedAncestorAndClicksBubbleToTheFirstHandler) {
  auto* bar = Element("bar", canvas, 0, 0, 400, 100);
  auto* left = Element("left", bar, -100, 0, 100, 100);
  auto* right = Element("right", bar, 100, 0, 100, 100);
  auto* icon = Element("icon", left, 0, 0, 20, 20);
  bar->AddComponent<PointerProbe>(&log, "bar");
  left->AddComponent<PointerProbe>(&log, "left");
  right->AddComponent<PointerProbe>(&log, "right");

  events().Hover(icon);
  // The icon has no probe, so the entries begin with its parent; enter events run from the inside
  // outwards.
  EXPECT_EQ(log, (Strings{"left:enter", "bar:enter"}));
  log.clear();
  // The icon and right share the ancestor bar, so only what lies below bar is left or entered.
  events().Hover(right);
  EXPECT_EQ(log, (Strings{"left:exit", "right:enter"})) << "bar stays hovered";
  log.clear();
  events().Hover(nullptr);
  EXPECT_EQ(log, (Strings{"right:exit", "bar:exit"}));
  log.clear();

  // Click sends the click alone, whereas the Tap further down also moves the hover, which adds the
  // enter entries before the click.
  EXPECT_TRUE(events().Click(icon));
  EXPECT_EQ(log, (Strings{"left:click(icon)"})) << "the icon has no handler: its parent gets the click";
  log.clear();

  // Through coordinates: screen (330, 300) is inside left, beside its icon.
  events().Tap({330, 300, 0});
  EXPECT_EQ(log, (Strings{"left:enter", "bar:enter", "left:click(left)"}));
  log.clear();
  left->GetComponent<PointerProbe>()->SetEnabled(false);
  events().Click(left);
  EXPECT_EQ(log, (Strings{"bar:click(left)"})) << "disabled handlers are passed over";
}

TEST_F(UiTest, ALayoutDisplaysActiveChildrenInSiblingOrder) {
  auto* list = Element("list", canvas, 0, 0, 300, 200);
  auto* layout = list->AddComponent<LayoutGroup>();
  layout->columns = 2;
  layout->spacing = 10;
  layout->padding = 5;
  std::vector<GameObject*> items;
  // All items start at the list's centre, so the positions checked below can only come from the
  // layout.
  for (const char* name : {"a", "b", "c"}) items.push_back(Element(name, list, 0, 0, 40, 30));

  Tick();  // the layout pass runs in LateUpdate
  auto at = [](GameObject* go) { return go->transform()->localPosition(); };
  // Positions are measured from the list's centre, so its top left corner is (-150, 100). Adding
  // the padding of 5 and half of the 40 x 30 item puts the first centre at (-125, 80).
  EXPECT_EQ(at(items[0]), (Vector3{-150 + 5 + 20, 100 - 5 - 15, 0}));
  // The next column starts 50 further on, the item width of 40 plus the spacing of 10. In the same
  // way the next row is 30 + 10 = 40 lower.
  EXPECT_EQ(at(items[1]), (Vector3{-150 + 5 + 50 + 20, 100 - 5 - 15, 0}));
  EXPECT_EQ(at(items[2]), (Vector3{-150 + 5 + 20, 100 - 5 - 40 - 15, 0}));

  // The third item moves to the front and the first is hidden. The hidden one must leave no gap,
  // so the two that remain fill the first row.
  items[2]->transform()->SetSiblingIndex(0);
  items[0]->SetActive(false);
  // Arranges at once, so the new positions can be read without another Tick.
  layout->Arrange();
  std::vector<Transform*> order = layout->DisplayOrder();
  ASSERT_EQ(order.size(), 2u);
  EXPECT_EQ(order[0]->gameObject(), items[2]);
  EXPECT_EQ(order[1]->gameObject(), items[1]);
  EXPECT_EQ(at(items[2]), (Vector3{-150 + 5 + 20, 100 - 5 - 15, 0}));
  EXPECT_EQ(at(items[1]), (Vector3{-150 + 5 + 50 + 20, 100 - 5 - 15, 0}));

  layout->columns = 0;
  layout->axis = LayoutGroup::Axis::Vertical;
  layout->Arrange();
  // With no column count and a vertical axis, the items form a single column. The second one sits
  // one step of 30 + 10 below the first, at y 40.
  EXPECT_EQ(at(items[1]), (Vector3{-150 + 5 + 20, 100 - 5 - 30 - 10 - 15, 0}));
}

TEST_F(UiTest, AButtonMadeFromATemplateUnderAParentStartsWithoutTheTemplatesListeners) {
  auto* prefab = GameObject::CreateTemplate("ItemButton");
  prefab->AddComponent<RectTransform>()->SetSize(40, 40);
  prefab->AddComponent<Image>()->color = Color(1, 0, 0, 1);
  auto* templateButton = prefab->AddComponent<Button>();
  int templateClicks = 0;
  templateButton->onClick.AddListener([&] { ++templateClicks; });
  // A child of the template, there to show that cloning copies the whole tree and not just the
  // root's components.
  auto* text = GameObject::Create("Label", prefab->transform());
  text->AddComponent<Text>()->text = "hello";

  auto* list = Element("list", canvas, 0, 0, 300, 200);
  auto* clone = Object::Instantiate(prefab, list->transform());
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(clone->transform()->parent(), list->transform());
  EXPECT_TRUE(clone->activeInHierarchy());
  EXPECT_EQ(clone->GetComponent<Image>()->color, Color(1, 0, 0, 1));
  EXPECT_EQ(clone->GetComponentInChildren<Text>()->text, "hello");
  auto* button = clone->GetComponent<Button>();
  EXPECT_EQ(button->onClick.GetListenerCount(), 0u);
  // A press succeeds even without listeners; had the template's listener been copied,
  // templateClicks would now be 1.
  EXPECT_TRUE(button->Press());
  EXPECT_EQ(templateClicks, 0);
}

TEST_F(UiTest, GroupAlphaMultipliesDownTheTree) {
  auto* panel = Element("panel", canvas, 0, 0, 100, 100);
  auto* icon = Element("icon", panel, 0, 0, 10, 10);
  auto* image = icon->GetComponent<Image>();
  image->color.a = 0.5f;
  canvas->AddComponent<CanvasGroup>()->alpha = 0.5f;
  panel->AddComponent<CanvasGroup>()->alpha = 0.4f;
  // The image's own 0.5 times the panel's 0.4 times the canvas's 0.5 gives 0.1, compared with a
  // tolerance because the product is rounded.
  EXPECT_FLOAT_EQ(image->EffectiveAlpha(), 0.1f);
}

}  // namespace
}  // namespace engine::testing
