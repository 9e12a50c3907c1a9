/*
 * Checks what a Ref reports once its object is gone: it tests false, Get() gives null and a
 * dereference throws, while its id stays readable. An id pairs a slot index with a generation, so
 * the tests free a slot, let a new object take it and compare both halves. The last test builds
 * its own engines one after the other, because two cannot be live together.
 */
#include "platform/engine/ref.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "support/engine_test.h"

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
    // The refs have to be empty before this frame runs, so they cannot depend on a cleanup at the
    // end of it. The check after it shows that running the frame does not bring the object back.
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
  // The object behind the ref is a Part, not a Transform, so the cast gives an empty ref instead
  // of throwing.
  EXPECT_FALSE(RefCast<Transform>(Ref<Component>(a)));

  Object::Destroy(a);
  EXPECT_EQ(first, second) << "identity survives destruction";
  EXPECT_TRUE(first == nullptr) << "liveness does not";
}

TEST_F(RefTest, ASlotReusedByANewObjectDoesNotRevive_OldRefs) {
  auto* a = GameObject::Create("a");
  Ref<GameObject> old = a;
  const ObjectId oldId = old.id();
  Object::DestroyImmediate(a);
  // The freed slot goes to one of the next objects (a game object or its transform).
  std::vector<Ref<Object>> fresh;
  // Each round makes two objects, so any of eight new ids may take the freed slot. The test does
  // not depend on the order in which slots are handed out.
  for (int i = 0; i < 4; ++i) {
    GameObject* go = GameObject::Create("fresh");
    fresh.emplace_back(go);
    fresh.emplace_back(go->transform());
  }
  auto reuser = std::find_if(fresh.begin(), fresh.end(), [&](const Ref<Object>& r) { return r.id().index == oldId.index; });
  ASSERT_NE(reuser, fresh.end()) << "the freed slot was never reused";
  EXPECT_NE(reuser->id().generation, oldId.generation);
  EXPECT_NE(reuser->Get(), nullptr);
  EXPECT_EQ(old.Get(), nullptr);
}

// Sets the generation counter for one test and puts it back.
class GenerationCounter {
 public:
  // SetNextGeneration returns the value it replaces, which the destructor hands back so that later
  // tests do not start near the wrap.
  explicit GenerationCounter(std::uint32_t next) : previous_(detail::SetNextGeneration(next)) {}
  ~GenerationCounter() { detail::SetNextGeneration(previous_); }

 private:
  std::uint32_t previous_;
};

TEST_F(RefTest, GenerationsWrapAroundPastZeroAndStaleRefsStayEmpty) {
  // With 0 skipped, the six generations run max - 2, max - 1, max, 1, 2, 3.
  const std::uint32_t start = std::numeric_limits<std::uint32_t>::max() - 2;
  GenerationCounter counter(start);
  // Three objects with their transforms take six generations: the wrap falls among them.
  std::vector<GameObject*> objects;
  std::vector<Ref<Object>> refs;
  for (int i = 0; i < 3; ++i) {
    objects.push_back(GameObject::Create("o" + std::to_string(i)));
    refs.emplace_back(objects.back());
    refs.emplace_back(objects.back()->transform());
  }
  // The first object's slots are reused after the wrap.
  Object::DestroyImmediate(objects[0]);
  GameObject* reuser = GameObject::Create("reuser");
  refs.emplace_back(reuser);
  refs.emplace_back(reuser->transform());

  std::set<std::uint64_t> ids;
  bool wrapped = false;
  for (std::size_t i = 0; i < refs.size(); ++i) {
    SCOPED_TRACE(i);
    const ObjectId id = refs[i].id();
    EXPECT_FALSE(id.IsNull()) << "generation 0 means no object";
    EXPECT_TRUE(ids.insert(id.Packed()).second) << "two objects share an id";
    // The counter began at start, so a smaller generation can only have been given out after the
    // wrap.
    wrapped = wrapped || id.generation < start;
    // Refs 0 and 1 named the destroyed object; their slots now hold the reuser.
    EXPECT_EQ(refs[i].Get() != nullptr, i >= 2);
  }
  EXPECT_TRUE(wrapped);
  // The new game object and its transform may take the two freed slots in either order.
  EXPECT_TRUE(refs[6].id().index == refs[0].id().index || refs[7].id().index == refs[0].id().index)
      << "the reuser did not take the destroyed object's slot";
  EXPECT_EQ(refs[6].Get(), reuser);
}

TEST(RefAcrossEnginesTest, ARefFromAnEarlierEngineFindsNothingInALaterOne) {
  Ref<GameObject> stale;
  {
    Engine first(EngineSettings{.clock = std::make_shared<ManualClock>()});
    stale = GameObject::Create("old");
  }
  EXPECT_EQ(stale.Get(), nullptr) << "no engine";
  Engine second(EngineSettings{.clock = std::make_shared<ManualClock>()});
  // Fills a slot in the second engine, so that the stale ref has a live object to be told apart
  // from.
  GameObject::Create("new");
  EXPECT_EQ(stale.Get(), nullptr) << "same slot, other generation";
  EXPECT_THROW(Engine(EngineSettings{}), std::logic_error) << "one live engine at a time";
}

}  // namespace
}  // namespace engine::testing
