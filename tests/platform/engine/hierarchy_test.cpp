/*
 * Checks the tree of game objects: sibling order, lookups by name, path and type, world placement
 * through parents, and the callbacks that follow activation and destruction. Objects are created
 * under a parent's transform and then moved, switched or destroyed. Where callbacks matter,
 * Recorder components write them to the fixture's log, whose exact order is compared. Destruction
 * works in two steps: the object leaves lookups and child lists at once, while its callbacks wait
 * for the next Tick.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "platform/engine/scene.h"
#include "platform/engine/scene_manager.h"
#include "support/engine_test.h"

namespace engine::testing {
namespace {

using HierarchyTest = EngineTest;

// Reads the children by index, so the result shows sibling order as well as membership.
std::vector<std::string> ChildNames(const Transform* t) {
  std::vector<std::string> names;
  for (int i = 0; i < t->childCount(); ++i) names.push_back(t->GetChild(i)->gameObject()->name());
  return names;
}

// Compares with a tolerance, since rotations by Euler angles leave small rounding errors.
void ExpectNear(Vector3 actual, Vector3 expected) {
  EXPECT_NEAR(actual.x, expected.x, 1e-4f);
  EXPECT_NEAR(actual.y, expected.y, 1e-4f);
  EXPECT_NEAR(actual.z, expected.z, 1e-4f);
}

TEST_F(HierarchyTest, SiblingOrderFollowsTheCalls) {
  auto* panel = GameObject::Create("panel")->transform();
  for (const char* name : {"a", "b", "c", "d"}) GameObject::Create(name, panel);
  EXPECT_EQ(ChildNames(panel), (Strings{"a", "b", "c", "d"}));

  panel->GetChild(3)->SetAsFirstSibling();
  EXPECT_EQ(ChildNames(panel), (Strings{"d", "a", "b", "c"}));
  panel->GetChild(0)->SetAsLastSibling();
  EXPECT_EQ(ChildNames(panel), (Strings{"a", "b", "c", "d"}));
  // The index is the place after the move: "a" leaves the front, the others close up, and it ends
  // at index 2 behind "b" and "c".
  panel->GetChild(0)->SetSiblingIndex(2);
  EXPECT_EQ(ChildNames(panel), (Strings{"b", "c", "a", "d"}));
  panel->GetChild(0)->SetSiblingIndex(99);  // clamped
  EXPECT_EQ(ChildNames(panel), (Strings{"c", "a", "d", "b"}));
  EXPECT_EQ(panel->Find("d")->GetSiblingIndex(), 2);
  // Unlike SetSiblingIndex, GetChild does not clamp: with four children the last valid index is 3.
  EXPECT_THROW(panel->GetChild(4), std::out_of_range);

  // Destroyed children leave the order at once.
  Object::Destroy(panel->Find("a")->gameObject());
  EXPECT_EQ(ChildNames(panel), (Strings{"c", "d", "b"}));

  // Reparenting appends; roots keep an order within the scene too.
  auto* other = GameObject::Create("other")->transform();
  panel->Find("c")->SetParent(other);
  EXPECT_EQ(ChildNames(panel), (Strings{"d", "b"}));
  EXPECT_EQ(ChildNames(other), (Strings{"c"}));
  // "panel" was created first and is root 0, so "other" is root 1.
  EXPECT_EQ(other->GetSiblingIndex(), 1);
  other->SetAsFirstSibling();
  EXPECT_EQ(SceneManager::GetActiveScene().GetRootGameObjects().front(), other->gameObject());
  // "d" is a child of "panel", which would become its own ancestor.
  EXPECT_THROW(panel->SetParent(panel->Find("d")), std::invalid_argument) << "no cycles";
}

TEST_F(HierarchyTest, FindWalksNamesAndPaths) {
  auto* root = GameObject::Create("root")->transform();
  auto* menu = GameObject::Create("menu", root)->transform();
  auto* button = GameObject::Create("button", menu);
  EXPECT_EQ(root->Find("menu/button"), button->transform());
  EXPECT_EQ(root->Find("button"), nullptr) << "names are direct children";
  EXPECT_EQ(root->Find("menu/missing"), nullptr);
  // The static search reaches objects at any depth, unlike Transform::Find, which needs the path.
  EXPECT_EQ(GameObject::Find("button"), button);
  // The button's own flag stays on; it is hidden because its parent is inactive.
  menu->gameObject()->SetActive(false);
  EXPECT_EQ(GameObject::Find("button"), nullptr) << "only active objects";
  EXPECT_EQ(GameObject::Find("nothing"), nullptr);
}

TEST_F(HierarchyTest, WorldPlacementComposesThroughParents) {
  auto* parent = GameObject::Create("parent")->transform();
  parent->SetLocalPosition({10, 0, 0});
  parent->SetLocalRotation(Quaternion::Euler(0, 90, 0));
  parent->SetLocalScale({2, 2, 2});
  auto* child = GameObject::Create("child", parent)->transform();
  child->SetLocalPosition({1, 0, 0});
  // (1,0,0) scaled by 2 then turned 90 degrees about y is (0,0,-2), then moved by 10 in x.
  ExpectNear(child->position(), {10, 0, -2});
  // The child's own scale is 1, so the 2 comes from the parent alone.
  ExpectNear(child->lossyScale(), {2, 2, 2});

  // World to local undoes the parent step by step: minus (10, 0, 0) leaves (0, 4, 0), the turn
  // about y does not touch it, and dividing by the scale of 2 gives (0, 2, 0).
  child->SetPosition({10, 4, 0});
  ExpectNear(child->localPosition(), {0, 2, 0});

  // Keeping the world placement across a reparent, or keeping the local one.
  auto* loose = GameObject::Create("loose")->transform();
  loose->SetLocalPosition({10, 0, -2});
  // By default the world placement is kept, so the local values are recomputed: a scale of 1 under
  // a parent of 2 becomes 0.5.
  loose->SetParent(parent);
  ExpectNear(loose->localPosition(), {1, 0, 0});
  ExpectNear(loose->localScale(), {0.5f, 0.5f, 0.5f});
  ExpectNear(loose->position(), {10, 0, -2});
  // With false the local values stay, and without a parent the local (1, 0, 0) is now the world
  // position.
  loose->SetParent(nullptr, false);
  ExpectNear(loose->position(), {1, 0, 0});
  EXPECT_EQ(loose->gameObject()->scene(), &SceneManager::GetActiveScene());
}

TEST_F(HierarchyTest, ActivationFollowsTheAncestors) {
  auto* root = GameObject::Create("root");
  auto* child = GameObject::Create("child", root->transform());
  child->AddComponent<Recorder>(&log, "child");
  // Both flags are switched off, so turning the child on again changes its own flag but not its
  // state in the hierarchy. The log is cleared to drop the callbacks of this preparation.
  child->SetActive(false);
  root->SetActive(false);
  log.clear();

  child->SetActive(true);
  EXPECT_TRUE(child->activeSelf());
  EXPECT_FALSE(child->activeInHierarchy());
  EXPECT_TRUE(log.empty());
  root->SetActive(true);
  EXPECT_TRUE(child->activeInHierarchy());
  // One OnEnable and no second Awake: the child already woke when the component was added to an
  // active object.
  EXPECT_EQ(log, (Strings{"child:OnEnable"}));

  // Moving under an inactive parent deactivates; moving out reactivates.
  auto* asleep = GameObject::Create("asleep");
  asleep->SetActive(false);
  child->transform()->SetParent(asleep->transform());
  child->transform()->SetParent(nullptr);
  // The child's own flag stayed on throughout; the two moves alone caused the last two callbacks.
  EXPECT_EQ(log, (Strings{"child:OnEnable", "child:OnDisable", "child:OnEnable"}));
}

TEST_F(HierarchyTest, AwakeWaitsForTheFirstActivation) {
  auto* go = GameObject::Create("late");
  go->SetActive(false);
  // Added to an inactive object, so Awake is held back, and disabled before the object is first
  // activated.
  auto* r = go->AddComponent<Recorder>(&log, "r");
  r->SetEnabled(false);
  EXPECT_TRUE(log.empty());
  go->SetActive(true);
  EXPECT_EQ(log, (Strings{"r:Awake"})) << "a disabled behaviour still wakes";
  r->SetEnabled(true);
  go->SetActive(false);
  go->SetActive(true);
  // Awake came once; later activations repeat just the pair of OnDisable and OnEnable.
  EXPECT_EQ(log, (Strings{"r:Awake", "r:OnEnable", "r:OnDisable", "r:OnEnable"}));
}

// Not derived from any engine type, so finding a component through it depends on the object's
// dynamic type.
struct IShape {
  virtual ~IShape() = default;
  virtual int Sides() const = 0;
};
class Square : public Behaviour, public IShape {
 public:
  int Sides() const override { return 4; }
};
class Triangle : public Behaviour, public IShape {
 public:
  int Sides() const override { return 3; }
};

// The tree has a Square on the root, a Triangle on an inactive child and a second Square on an
// active child.
TEST_F(HierarchyTest, ComponentLookupsByTypeAndInterface) {
  auto* root = GameObject::Create("root");
  auto* square = root->AddComponent<Square>();
  auto* hidden = GameObject::Create("hidden", root->transform());
  auto* triangle = hidden->AddComponent<Triangle>();
  hidden->SetActive(false);
  auto* shown = GameObject::Create("shown", root->transform());
  auto* second = shown->AddComponent<Square>();

  EXPECT_EQ(root->GetComponent<IShape>(), square);
  EXPECT_EQ(root->GetComponent<Triangle>(), nullptr);
  EXPECT_EQ(root->GetComponent<Transform>(), root->transform());
  EXPECT_EQ(shown->GetComponentInParent<Square>(), second);
  // The upward search starts at the object itself: "shown" finds its own Square, while "hidden"
  // has none and goes on to the root.
  EXPECT_EQ(hidden->GetComponentInParent<Square>(), square);
  // Inactive objects are skipped unless true is passed.
  EXPECT_EQ(root->GetComponentInChildren<Triangle>(), nullptr);
  EXPECT_EQ(root->GetComponentInChildren<Triangle>(true), triangle);
  // The root's own component counts too: two squares, and three shapes once the inactive Triangle
  // is included.
  EXPECT_EQ(root->GetComponentsInChildren<IShape>().size(), 2u);
  EXPECT_EQ(root->GetComponentsInChildren<IShape>(true).size(), 3u);

  EXPECT_EQ(Object::FindObjectOfType<Triangle>(), nullptr);
  EXPECT_EQ(Object::FindObjectOfType<Triangle>(true), triangle);
  EXPECT_EQ(Object::FindObjectsOfType<Square>(), (std::vector<Square*>{square, second}));
  GameObject::CreateTemplate("template")->AddComponent<Triangle>();
  EXPECT_EQ(Object::FindObjectsOfType<Triangle>(true).size(), 1u) << "templates are not in any scene";

  Object::Destroy(square);
  // No Tick is needed: a destroyed component is gone from lookups straight away.
  EXPECT_EQ(root->GetComponent<IShape>(), nullptr);
  EXPECT_EQ(Object::FindObjectsOfType<Square>(), (std::vector<Square*>{second}));
}

TEST_F(HierarchyTest, DestroyingAnObjectDeliversOnDisableThenOnDestroyToTheWholeTree) {
  auto* root = GameObject::Create("root");
  root->AddComponent<Recorder>(&log, "root");
  auto* child = GameObject::Create("child", root->transform());
  child->AddComponent<Recorder>(&log, "child");
  auto* never = GameObject::Create("never", root->transform());
  // Switched off before the Recorder is added, so that component does not get its Awake.
  never->SetActive(false);
  never->AddComponent<Recorder>(&log, "never");
  log.clear();
  Object::Destroy(root);
  EXPECT_TRUE(log.empty()) << "callbacks wait for the end of the frame";
  Tick();
  // The tree is walked twice, parent before child: OnDisable reaches both objects before the first
  // OnDestroy.
  EXPECT_EQ(log, (Strings{"root:OnDisable", "child:OnDisable", "root:OnDestroy", "child:OnDestroy"}))
      << "a component that never woke gets no OnDestroy";
}

}  // namespace
}  // namespace engine::testing
