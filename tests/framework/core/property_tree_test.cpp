/*
 * Checks the property tree as built by code: leaves and child trees stored under keys, reached by
 * slash-separated paths, and reporting changes through events. The tests build a small tree,
 * change it through its public calls, then compare keys, values, event counts and log entries.
 * Order matters in many of them: building a tree raises events too, so observers are subscribed,
 * or their counters reset, just before the step being measured. Leaves and children are separate
 * kinds with separate key sets, which is why lookups, duplicates and removals are tested for both.
 */
#include "framework/core/property_tree.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "framework/core/exceptions.h"
#include "support/log_recorder.h"

namespace {

using Pellago::ArgumentException;
using Pellago::PropertyTree;
using Pellago::SmartProperty;

// Gives the keys in the order the tree yields them, so a comparison checks order as well as
// presence.
std::vector<std::string> LeafKeys(const PropertyTree& tree) {
  std::vector<std::string> keys;
  for (const auto& leaf : tree.Properties()) keys.emplace_back(leaf.Key());
  return keys;
}

std::vector<std::string> ChildKeys(const PropertyTree& tree) {
  std::vector<std::string> keys;
  for (const auto& child : tree.PropertyTrees()) keys.emplace_back(child.Key());
  return keys;
}

// a/b/c = "leaf", a/b holds a child "d".
PropertyTree::TreePtr Nested() {
  auto root = PropertyTree::Create();
  // AddPropertyTree returns the new child, so the chain goes down one level per call and `b` is
  // the inner node.
  auto b = root->AddPropertyTree("a")->AddPropertyTree("b");
  b->AddProperty("c", "leaf");
  b->AddPropertyTree("d");
  return root;
}

// SetValue compares before it stores: an equal value returns false and raises neither event, a
// different one returns true and raises each event once.
TEST(SmartPropertyTest, RaisesBothEventsOnlyForADifferentValue) {
  SmartProperty<std::string> property("one");
  std::vector<std::string> changed;
  std::vector<std::pair<std::string, std::string>> changedFrom;
  property.ValueChanged.Subscribe([&](const std::string& v) { changed.push_back(v); });
  property.ValueChangedFrom.Subscribe(
      [&](const std::string& from, const std::string& to) { changedFrom.emplace_back(from, to); });

  EXPECT_FALSE(property.SetValue("one"));
  EXPECT_TRUE(changed.empty());
  EXPECT_TRUE(changedFrom.empty());

  EXPECT_TRUE(property.SetValue("two"));
  EXPECT_EQ(property.Value(), "two");
  EXPECT_EQ(changed, std::vector<std::string>{"two"});
  // Stops the test here if the list is empty, since the next line indexes it.
  ASSERT_EQ(changedFrom.size(), 1u);
  EXPECT_EQ(changedFrom[0], std::make_pair(std::string("one"), std::string("two")));
}

TEST(PropertyTreeTest, PathsWalkChildNodes) {
  engine::testing::LogRecorder log;
  auto root = Nested();

  ASSERT_NE(root->GetProperty("a/b/c"), nullptr);
  EXPECT_EQ(root->GetProperty("a/b/c")->Value(), "leaf");
  EXPECT_EQ(root->GetPropertyValue("a/b/c"), "leaf");
  // One walk over three segments and two shorter walks must end at the same node object, not at
  // equal copies.
  EXPECT_EQ(root->GetPropertyTree("a/b/d"), root->GetPropertyTree("a")->GetPropertyTree("b/d"));
  ASSERT_NE(root->GetPropertyTree("a/b/d"), nullptr);
  EXPECT_TRUE(log.Entries().empty()) << "paths that resolve report nothing";
}

TEST(PropertyTreeTest, UnresolvablePathIsReportedWhereverItBreaks) {
  auto root = Nested();
  struct Case {
    const char* path;
    bool asLeaf;  // GetProperty, else GetPropertyTree
  };
  const Case cases[] = {
      {"a/x/c", true},        // a missing middle segment
      {"a/x/d", false},
      {"a/b/missing", true},  // a missing last segment
      {"a/b/missing", false},
      {"missing", true},      // a one-segment path
      {"a/b/c", false},       // a leaf is not a child node
      {"a/b/d", true},        // and the other way round
      {"a/b/c/e", true},      // walking through a leaf
  };
  for (const Case& c : cases) {
    // A fresh recorder for each case, so the counts below belong to one lookup alone.
    engine::testing::LogRecorder log;
    if (c.asLeaf) {
      EXPECT_EQ(root->GetProperty(c.path), nullptr) << c.path;
    } else {
      EXPECT_EQ(root->GetPropertyTree(c.path), nullptr) << c.path;
    }
    // The message names the whole requested path and not the segment that failed: for a/x/c it
    // says a/x/c, though the walk already breaks at x.
    EXPECT_EQ(log.Count(std::string("Requested path ") + c.path + " cannot be resolved in property tree "), 1u)
        << c.path << (c.asLeaf ? " as a leaf" : " as a node");
    // With the count above, this shows that a failed lookup logs its one message and nothing else.
    EXPECT_EQ(log.Entries().size(), 1u) << c.path;
  }
  engine::testing::LogRecorder log;
  // Reading a value through a broken path gives no value instead of throwing, and it still reports
  // the path just once.
  EXPECT_EQ(root->GetPropertyValue("a/b/missing"), std::nullopt);
  EXPECT_EQ(log.Count("Requested path a/b/missing cannot be resolved in property tree "), 1u);
}

TEST(PropertyTreeTest, DuplicateKeysFailWithTheirMessages) {
  PropertyTree tree;
  tree.AddProperty("k", "1");
  tree.AddPropertyTree("t");
  // FAIL() inside the try catches the case where the add succeeds; without it a missing exception
  // would pass unnoticed.
  try {
    tree.AddProperty("k", "2");
    FAIL() << "no exception";
  } catch (const ArgumentException& e) {
    EXPECT_STREQ(e.what(),
                 "A property with the same key 'k' already exists in the property tree. Consider using "
                 "AddOrUpdateProperty method if you want different behaviour.");
  }
  try {
    tree.AddPropertyTree("t", PropertyTree::Create());
    FAIL() << "no exception";
  } catch (const ArgumentException& e) {
    EXPECT_STREQ(e.what(), "A property tree with the same key 't' already exists in the property tree.");
  }
  // The refused add must leave the earlier value untouched.
  EXPECT_EQ(tree.GetPropertyValue("k"), "1");
  // A leaf and a child node may share a key: they are different kinds.
  EXPECT_NO_THROW(tree.AddProperty("t", "leaf"));
  EXPECT_NO_THROW(tree.AddPropertyTree("k"));
}

TEST(PropertyTreeTest, AddOrUpdateReplacesInPlace) {
  PropertyTree tree;
  auto first = tree.AddProperty("a", "1");
  tree.AddProperty("b", "2");
  std::vector<std::string> seen;
  first->ValueChanged.Subscribe([&](const std::string& v) { seen.push_back(v); });

  EXPECT_EQ(tree.AddOrUpdateProperty("a", "3"), first);  // the same leaf, its observers hear it
  EXPECT_EQ(seen, std::vector<std::string>{"3"});
  // Passing a property object swaps the leaf itself, where passing a text sets the value of the
  // existing one. Either way the key keeps its place.
  tree.AddOrUpdateProperty("b", std::make_shared<SmartProperty<std::string>>("4"));
  // A key that isn't there yet is appended, so "c" comes last.
  tree.AddOrUpdateProperty("c", "5");
  EXPECT_EQ(LeafKeys(tree), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(tree.GetPropertyValue("a"), "3");
  EXPECT_EQ(tree.GetPropertyValue("b"), "4");

  auto replacement = PropertyTree::Create();
  tree.AddPropertyTree("x");
  tree.AddPropertyTree("y");
  tree.AddOrUpdatePropertyTree("x", replacement);
  EXPECT_EQ(ChildKeys(tree), (std::vector<std::string>{"x", "y"}));
  // The tree holds the very node it was given, not a copy of it.
  EXPECT_EQ(tree.GetPropertyTree("x"), replacement);
}

TEST(PropertyTreeTest, KeepsInsertionOrderThroughRemovals) {
  PropertyTree tree;
  // The keys are deliberately unsorted, so a tree that sorted them would fail the order checks
  // below.
  for (const char* key : {"z", "m", "a", "q"}) tree.AddProperty(key, key);
  for (const char* key : {"9", "1", "5"}) tree.AddPropertyTree(key);

  EXPECT_TRUE(tree.RemoveProperty("m"));
  // Removing a key that is already gone is no error; it returns false.
  EXPECT_FALSE(tree.RemoveProperty("m"));
  EXPECT_TRUE(tree.RemovePropertyTree("9"));
  // A key added again goes to the end and doesn't return to its old slot: z, m, a, q becomes z, a,
  // q, m.
  tree.AddProperty("m", "again");

  EXPECT_EQ(LeafKeys(tree), (std::vector<std::string>{"z", "a", "q", "m"}));
  EXPECT_EQ(ChildKeys(tree), (std::vector<std::string>{"1", "5"}));
  // The index follows the moved entries.
  EXPECT_EQ(tree.GetPropertyValue("q"), "q");
  EXPECT_EQ(tree.GetPropertyValue("m"), "again");
  EXPECT_TRUE(tree.ContainsPropertyTreeKey("5"));
  EXPECT_FALSE(tree.ContainsPropertyTreeKey("9"));
}

// Small nodes search their keys directly and large ones through an index; lookups, the
// duplicate checks and removals must agree on both sides of the switch.
TEST(PropertyTreeTest, LargeNodesFindEveryKeyThroughRemovals) {
  for (const int count : {3, 11, 12, 13, 40}) {
    PropertyTree tree;
    for (int i = 0; i < count; ++i) {
      tree.AddProperty("leaf" + std::to_string(i), std::to_string(i));
      tree.AddPropertyTree("child" + std::to_string(i))->AddProperty("n", std::to_string(i));
    }
    // Tries the first leaf and the last child, so the duplicate check is exercised at both ends of
    // the entries.
    EXPECT_THROW(tree.AddProperty("leaf0", "again"), ArgumentException) << count;
    EXPECT_THROW(tree.AddPropertyTree("child" + std::to_string(count - 1)), ArgumentException) << count;

    // Remove every even entry; the odd ones move down and must still be found.
    for (int i = 0; i < count; i += 2) {
      // With a count of 3, entries 0 and 2 go and entry 1 moves from the second slot to the first.
      EXPECT_TRUE(tree.RemoveProperty("leaf" + std::to_string(i)));
      EXPECT_TRUE(tree.RemovePropertyTree("child" + std::to_string(i)));
    }
    for (int i = 0; i < count; ++i) {
      const std::string n = std::to_string(i);
      if (i % 2 == 0) {
        EXPECT_FALSE(tree.ContainsPropertyKey("leaf" + n)) << count << " " << i;
        EXPECT_FALSE(tree.ContainsPropertyTreeKey("child" + n));
      } else {
        EXPECT_EQ(tree.GetPropertyValue("leaf" + n), n) << count << " " << i;
        // Each child stores its own number, so this shows that the key leads to the right child
        // and not just to some child.
        EXPECT_EQ(tree.GetPropertyValue("child" + n + "/n"), n) << count << " " << i;
      }
    }
    // leaf0 was removed above as an even entry, so this call adds it anew at the end.
    tree.AddOrUpdateProperty("leaf0", "back");
    EXPECT_EQ(LeafKeys(tree).back(), "leaf0");
    EXPECT_EQ(tree.GetPropertyValue("leaf0"), "back");
    tree.Clear();
    // leaf1 is odd and survived the removals, so its absence here is the work of Clear.
    EXPECT_FALSE(tree.ContainsPropertyKey("leaf1"));
    // Throws if Clear left the old key behind for the duplicate check to find.
    tree.AddProperty("leaf1", "fresh");
    EXPECT_EQ(tree.GetPropertyValue("leaf1"), "fresh");
  }
}

// A leaf may sit in several trees (or twice in one); each place hears its changes until the
// leaf is taken out of it, and a tree that is gone hears nothing.
TEST(PropertyTreeTest, SharedLeavesTellEveryTreeThatHoldsThem) {
  auto leaf = std::make_shared<SmartProperty<std::string>>("v");
  PropertyTree first;
  int firstChanges = 0, secondChanges = 0;
  first.ObjectChanged.Subscribe([&] { ++firstChanges; });
  first.AddProperty("a", leaf);
  first.AddProperty("b", leaf);
  {
    PropertyTree second;
    second.ObjectChanged.Subscribe([&] { ++secondChanges; });
    second.AddProperty("a", leaf);
    // Adding the leaf raised events of its own, so both counters start again from zero before the
    // change is measured.
    firstChanges = secondChanges = 0;
    leaf->SetValue("w");
    // The leaf sits under "a" and "b", and each place reports the change, so one SetValue gives
    // two events.
    EXPECT_EQ(firstChanges, 2);
    EXPECT_EQ(secondChanges, 1);
  }
  first.RemoveProperty("a");
  firstChanges = 0;
  leaf->SetValue("x");  // `second` is gone; `first` still holds it under "b"
  // One event and not two, since only the place under "a" was given up.
  EXPECT_EQ(firstChanges, 1);
  // Replacing the leaf must detach the old one just as removing it does; the next SetValue on the
  // old leaf shows that.
  first.AddOrUpdateProperty("b", std::make_shared<SmartProperty<std::string>>("y"));
  firstChanges = 0;
  leaf->SetValue("z");
  EXPECT_EQ(firstChanges, 0);
}

TEST(PropertyTreeTest, ObjectChangedFollowsContentUnlessMuted) {
  PropertyTree tree;
  int changes = 0;
  tree.ObjectChanged.Subscribe([&] { ++changes; });

  auto leaf = tree.AddProperty("a", "1");
  tree.AddPropertyTree("t");
  // One event for the added leaf and one for the added child.
  EXPECT_EQ(changes, 2);
  leaf->SetValue("2");  // a leaf's own change counts
  EXPECT_EQ(changes, 3);
  tree.AddOrUpdateProperty("a", "2");  // no change, no event
  EXPECT_EQ(changes, 3);

  {
    // Mutes the tree until the end of this block. Three changes happen inside it, an add, a leaf's
    // new value and a removal, and the count stays at 3 afterwards: they are dropped, not
    // delivered late.
    Pellago::PropertyTreeEventsMute mute(tree);
    tree.AddProperty("b", "x");
    leaf->SetValue("3");
    tree.RemovePropertyTree("t");
  }
  EXPECT_EQ(changes, 3);
  EXPECT_FALSE(tree.EventsMuted());

  // A removed leaf no longer reaches the tree.
  tree.RemoveProperty("a");
  // The removal itself counts as a change.
  EXPECT_EQ(changes, 4);
  leaf->SetValue("4");
  EXPECT_EQ(changes, 4);
}

TEST(PropertyTreeTest, MergeAppliesAPatchWithOneEvent) {
  auto tree = Nested();
  tree->AddProperty("top", "old");
  auto patch = PropertyTree::Create();
  patch->AddProperty("top", "new");
  patch->AddProperty("added", "1");
  // Repeats the path a/b/c of the target, so the merge has to go down into existing children
  // instead of replacing them.
  patch->AddPropertyTree("a")->AddPropertyTree("b")->AddProperty("c", "patched");
  patch->AddPropertyTree("fresh")->AddProperty("x", "y");

  // Counted from here on, after both trees are built, so only the merge adds to them.
  int rootChanges = 0, bChanges = 0;
  tree->ObjectChanged.Subscribe([&] { ++rootChanges; });
  tree->GetPropertyTree("a/b")->ObjectChanged.Subscribe([&] { ++bChanges; });
  tree->Merge(*patch);

  // The root gets a new value, a new leaf and a new child, yet raises a single event for all
  // three.
  EXPECT_EQ(rootChanges, 1);
  EXPECT_EQ(bChanges, 1);
  EXPECT_EQ(tree->GetPropertyValue("top"), "new");
  EXPECT_EQ(tree->GetPropertyValue("added"), "1");
  EXPECT_EQ(tree->GetPropertyValue("a/b/c"), "patched");
  EXPECT_NE(tree->GetPropertyTree("a/b/d"), nullptr);  // nothing removed
  // New children are copies: changing the patch afterwards leaves the tree alone.
  patch->GetPropertyTree("fresh")->AddOrUpdateProperty("x", "changed");
  EXPECT_EQ(tree->GetPropertyValue("fresh/x"), "y");

  // This patch holds only the child "b", which the root lacks, because its own "b" lies below "a".
  tree->Merge(*patch->GetPropertyTree("a"));  // nothing of it applies at the root but "b"
  EXPECT_EQ(rootChanges, 2);                  // "b" was added as a new child of the root
}

TEST(PropertyTreeTest, CloneIsDeepAndKeepsLayout) {
  // The true sets the sequential layout, which the copy has to take over along with the contents.
  auto tree = PropertyTree::Create(true);
  tree->AddProperty("0", "x");
  tree->AddPropertyTree("1")->AddProperty("k", "v");
  auto copy = tree->Clone();

  EXPECT_TRUE(copy->HasSequentialLayout());
  EXPECT_EQ(LeafKeys(*copy), LeafKeys(*tree));
  // Equal keys but different objects: a copy that shared its leaves or children would let a change
  // in one tree show in the other.
  EXPECT_NE(copy->GetProperty("0"), tree->GetProperty("0"));
  EXPECT_NE(copy->GetPropertyTree("1"), tree->GetPropertyTree("1"));
  // Changes a leaf one level down, which would reach the copy if only the top node had been
  // copied.
  tree->GetProperty("1/k")->SetValue("changed");
  EXPECT_EQ(copy->GetPropertyValue("1/k"), "v");

  int changes = 0;
  copy->ObjectChanged.Subscribe([&] { ++changes; });
  copy->GetProperty("0")->SetValue("y");  // the copy observes its own leaves
  EXPECT_EQ(changes, 1);
}

}  // namespace
