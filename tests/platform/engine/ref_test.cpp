#include "platform/engine/ref.h"

#include <gtest/gtest.h>

#include "engine_fixture.h"

namespace engine::testing {
namespace {

class Part : public Behaviour {};

using RefTest = EngineTest;

TEST_F(RefTest, EmptiesAtOnceOnDestroyAndDestroyImmediate) {
  for (bool immediate : {false, true}) {
    SCOPED_TRACE(immediate ? "DestroyImmediate" : "Destroy");
    auto* root = GameObject::Create("root");
    auto* child = GameObject::Create("child", root->transform());
    Ref<GameObject> rootRef = root;
    Ref<Part> part = child->AddComponent<Part>();
    Ref<Transform> childTransform = child->transform();
    ASSERT_TRUE(rootRef && part && childTransform);
    EXPECT_EQ(part.Get(), child->GetComponent<Part>());

    if (immediate)
      Object::DestroyImmediate(root);
    else
      Object::Destroy(rootRef);
    // Children and components of a destroyed object go with it.
    EXPECT_FALSE(rootRef);
    EXPECT_FALSE(part);
    EXPECT_FALSE(childTransform);
    EXPECT_TRUE(part == nullptr);
    EXPECT_THROW(part->enabled(), EmptyRefError);
    Tick();
    EXPECT_FALSE(rootRef);
  }
}

TEST_F(RefTest, NullByDefaultAndComparedByIdentity) {
  Ref<Part> empty;
  EXPECT_FALSE(empty);
  EXPECT_EQ(empty.Get(), nullptr);
  EXPECT_THROW(*empty, EmptyRefError);

  auto* a = GameObject::Create("a")->AddComponent<Part>();
  Ref<Part> first = a;
  Ref<Part> second = first;
  Ref<Behaviour> base = first;  // upcast
  EXPECT_EQ(first, second);
  EXPECT_EQ(base.Get(), a);
  EXPECT_EQ(RefCast<Part>(base).Get(), a);
  EXPECT_FALSE(RefCast<Transform>(Ref<Component>(a)));

  Object::Destroy(a);
  EXPECT_EQ(first, second) << "identity survives destruction";
  EXPECT_TRUE(first == nullptr) << "liveness does not";
}

TEST_F(RefTest, ASlotReusedByANewObjectDoesNotRevive_OldRefs) {
  auto* a = GameObject::Create("a");
  Ref<GameObject> old = a;
  Object::DestroyImmediate(a);
  std::vector<GameObject*> fresh;
  for (int i = 0; i < 4; ++i) fresh.push_back(GameObject::Create("fresh"));
  EXPECT_EQ(old.Get(), nullptr);
}

TEST(RefAcrossEnginesTest, ARefFromAnEarlierEngineFindsNothingInALaterOne) {
  Ref<GameObject> stale;
  {
    Engine first(EngineSettings{.clock = std::make_shared<ManualClock>()});
    stale = GameObject::Create("old");
  }
  EXPECT_EQ(stale.Get(), nullptr) << "no engine";
  Engine second(EngineSettings{.clock = std::make_shared<ManualClock>()});
  GameObject::Create("new");
  EXPECT_EQ(stale.Get(), nullptr) << "same slot, other generation";
  EXPECT_THROW(Engine(EngineSettings{}), std::logic_error) << "one live engine at a time";
}

}  // namespace
}  // namespace engine::testing
