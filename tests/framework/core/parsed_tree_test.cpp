// Trees read from JSON text keep their contents compactly (one store per document, leaves as
// texts, index keys as numbers); these tests hold them to the same behaviour as trees built
// by code.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/core/exceptions.h"
#include "framework/core/json/invalid_json_format_exception.h"
#include "framework/core/json/json.h"
#include "framework/core/json/json_property.h"
#include "framework/core/property_tree.h"
#include "json/json_test_support.h"

namespace {

using Pellago::InvalidJsonFormatException;
using Pellago::Json;
using Pellago::JsonObjectType;
using Pellago::PropertyTree;

PropertyTree::TreePtr Parse(std::string_view text) {
  PropertyTree::TreePtr tree = Json::GetPropertyTreeFromJson(text);
  EXPECT_TRUE(tree) << text;
  return tree ? tree : PropertyTree::Create();
}

std::string Text(const PropertyTree& tree) { return Json::GetJsonFromPropertyTree(tree); }

using json_test::ParseError;

TEST(ParsedTreeTest, ALeafBecomesOneObjectOnRequestAndItsChangesReachTheTree) {
  auto tree = Parse(R"({"a": "x", "n": 5})");
  int changes = 0;
  tree->ObjectChanged.Subscribe([&] { ++changes; });

  auto first = tree->GetProperty("a");
  ASSERT_TRUE(first);
  EXPECT_EQ(tree->GetProperty("a"), first);
  EXPECT_EQ(tree->Properties()[0].Property(), first);
  const auto* number = dynamic_cast<const Pellago::JsonProperty*>(tree->GetProperty("n").get());
  ASSERT_NE(number, nullptr);
  EXPECT_EQ(number->ObjectType(), JsonObjectType::Number);

  first->SetValue("y");
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(tree->GetPropertyValue("a"), "y");
  EXPECT_EQ(tree->Properties()[0].Value(), "y");
  EXPECT_EQ(Text(*tree), R"({"a":"y","n":5})");
  // A leaf taken out of the tree lives on and no longer reaches it.
  EXPECT_TRUE(tree->RemoveProperty("a"));
  EXPECT_EQ(changes, 2);
  first->SetValue("z");
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(first->Value(), "z");
}

TEST(ParsedTreeTest, AChildKeepsItsDocumentAliveAfterTheRootIsGone) {
  PropertyTree::TreePtr child;
  PropertyTree::PropertyPtr leaf;
  {
    auto root = Parse(R"({"keep": {"deep": {"v": "a long text that is kept outside its entry"}}, "other": [1, 2]})");
    child = root->GetPropertyTree("keep");
    leaf = root->GetProperty("keep/deep/v");
  }
  ASSERT_TRUE(child);
  EXPECT_EQ(child->GetPropertyValue("deep/v"), "a long text that is kept outside its entry");
  EXPECT_EQ(Text(*child), R"({"deep":{"v":"a long text that is kept outside its entry"}})");
  EXPECT_EQ(leaf->Value(), "a long text that is kept outside its entry");
}

// The same changes made to a parsed tree and to a tree built by code give the same text.
TEST(ParsedTreeTest, ChangesToAParsedTreeMatchChangesToABuiltOne) {
  const std::string text = R"({"a":"1","b":"2","c":"3","x":{"k":"v"},"y":{},"z":{}})";
  auto built = [] {
    auto tree = PropertyTree::Create();
    for (const char* key : {"a", "b", "c"}) tree->AddProperty(key, std::to_string(key[0] - 'a' + 1));
    tree->AddPropertyTree("x")->AddProperty("k", "v");
    tree->AddPropertyTree("y");
    tree->AddPropertyTree("z");
    return tree;
  };
  struct Change {
    const char* name;
    void (*apply)(PropertyTree&);
  } changes[] = {
      {"add a leaf", [](PropertyTree& t) { t.AddProperty("d", "4"); }},
      {"update a leaf", [](PropertyTree& t) { t.AddOrUpdateProperty("b", "two"); }},
      {"remove the middle leaf", [](PropertyTree& t) { t.RemoveProperty("b"); }},
      {"remove, then add again",
       [](PropertyTree& t) {
         t.RemoveProperty("a");
         t.AddProperty("a", "again");
       }},
      {"add a child", [](PropertyTree& t) { t.AddPropertyTree("w")->AddProperty("q", "r"); }},
      {"remove a child", [](PropertyTree& t) { t.RemovePropertyTree("y"); }},
      {"replace a child", [](PropertyTree& t) { t.AddOrUpdatePropertyTree("x", PropertyTree::Create(true)); }},
      {"change a grandchild", [](PropertyTree& t) { t.GetPropertyTree("x")->AddOrUpdateProperty("k", "w"); }},
      {"clear", [](PropertyTree& t) { t.Clear(); }},
  };
  for (const Change& change : changes) {
    auto parsed = Parse(text);
    auto expected = built();
    ASSERT_EQ(Text(*parsed), Text(*expected));
    change.apply(*parsed);
    change.apply(*expected);
    EXPECT_EQ(Text(*parsed), Text(*expected)) << change.name;
    EXPECT_EQ(parsed->PropertyCount(), expected->PropertyCount()) << change.name;
  }
}

// Keys that are element indices are kept as numbers; every other key keeps its exact text.
TEST(ParsedTreeTest, NumericKeysAreFoundByTheirExactText) {
  const std::string text = R"({"0":"a","7":"b","07":"c","-1":"d","":"e","4294967295":"f","4294967296":"g","x7":"h"})";
  auto tree = Parse(text);
  const std::pair<const char*, const char*> found[] = {{"0", "a"},          {"7", "b"},          {"07", "c"},
                                                        {"-1", "d"},        {"", "e"},           {"4294967295", "f"},
                                                        {"4294967296", "g"}, {"x7", "h"}};
  for (const auto& [key, value] : found) EXPECT_EQ(tree->GetPropertyValue(key), value) << key;
  for (const char* missing : {"007", "00", "8", "+7", "7 ", "4294967297"})
    EXPECT_FALSE(tree->ContainsPropertyKey(missing)) << missing;
  EXPECT_EQ(Text(*tree), text);
  EXPECT_EQ(tree->Properties()[0].Index(), 0u);
  EXPECT_EQ(tree->Properties()[2].Index(), std::nullopt);
}

// Texts of up to seven bytes are kept inside their entry, longer ones beside it.
TEST(ParsedTreeTest, TextsOfEveryLengthReadBackExactly) {
  for (const std::size_t length : {0u, 1u, 6u, 7u, 8u, 9u, 127u, 128u, 300u, 20000u}) {
    std::string value;
    for (std::size_t i = 0; i < length; ++i) value += static_cast<char>('a' + i % 26);
    const std::string text = "{\"s\":\"" + value + "\",\"e\":\"\\t" + value + "\",\"n\":" + std::to_string(length) + "}";
    auto tree = Parse(text);
    EXPECT_EQ(tree->GetPropertyValue("s"), value) << length;
    EXPECT_EQ(tree->GetPropertyValue("e"), "\t" + value) << length;
    EXPECT_EQ(tree->Properties()[2].ObjectType(), JsonObjectType::Number) << length;
    EXPECT_EQ(Text(*tree), "{\"s\":\"" + value + "\",\"e\":\"\\t" + value + "\",\"n\":" + std::to_string(length) + "}");
  }
}

TEST(ParsedTreeTest, LargeObjectsAndArraysFindEveryKeyAndRefuseRepeats) {
  std::string object = "{", array = "[";
  for (int i = 0; i < 1000; ++i) {
    if (i != 0) object += ',', array += ',';
    // Text keys and numeric keys, leaves and children.
    object += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",\"" + std::to_string(i) + "\":{}";
    array += i % 3 == 0 ? std::string("{}") : std::to_string(i);
  }
  auto tree = Parse(object + "}");
  for (int i = 0; i < 1000; i += 37) {
    EXPECT_EQ(tree->GetPropertyValue("k" + std::to_string(i)), std::to_string(i));
    EXPECT_TRUE(tree->ContainsPropertyTreeKey(std::to_string(i)));
    EXPECT_FALSE(tree->ContainsPropertyKey(std::to_string(i)));
  }
  EXPECT_FALSE(tree->ContainsPropertyKey("k1000"));
  auto elements = Parse(array + "]");
  for (int i = 0; i < 1000; ++i) {
    const std::string key = std::to_string(i);
    EXPECT_EQ(i % 3 == 0, elements->ContainsPropertyTreeKey(key)) << i;
    EXPECT_EQ(i % 3 != 0, elements->ContainsPropertyKey(key)) << i;
  }
  EXPECT_FALSE(elements->ContainsPropertyKey("1000"));
  EXPECT_FALSE(elements->ContainsPropertyKey("01"));

  // A repeat far into a large object, of either kind.
  EXPECT_EQ(ParseError(object + ",\"k500\":1}"),
            "A property with the same key 'k500' already exists in the property tree. Consider using AddOrUpdateProperty "
            "method if you want different behaviour.");
  EXPECT_EQ(ParseError(object + ",\"500\":1}"), "A property tree with the same key '500' already exists in the property tree.");
}

// The records of an array share their member names; a record that repeats a name where its
// sibling had another is still refused, and one that names the same members in another
// order is not.
TEST(ParsedTreeTest, RecordsSharingTheirNamesAreStillCheckedForRepeats) {
  EXPECT_EQ(ParseError(R"([{"a":1,"b":2},{"a":1,"a":2}])"),
            "A property with the same key 'a' already exists in the property tree. Consider using AddOrUpdateProperty "
            "method if you want different behaviour.");
  EXPECT_EQ(ParseError(R"([{"a":1,"b":2},{"a":1,"b":2,"a":3}])"),
            "A property with the same key 'a' already exists in the property tree. Consider using AddOrUpdateProperty "
            "method if you want different behaviour.");
  auto tree = Parse(R"([{"a":1,"b":2},{"b":3,"a":4},{"a":5,"b":6,"c":7}])");
  EXPECT_EQ(tree->GetPropertyValue("1/a"), "4");
  EXPECT_EQ(tree->GetPropertyValue("2/c"), "7");
  EXPECT_EQ(Text(*tree), R"([{"a":1,"b":2},{"b":3,"a":4},{"a":5,"b":6,"c":7}])");
}

TEST(ParsedTreeTest, ACloneIsIndependentAndKeepsKindsAndLayout) {
  auto tree = Parse(R"({"s":"text","n":-2.5,"b":true,"z":null,"list":[1,{"k":"v"},"x"]})");
  tree->GetProperty("s")->SetValue("changed before");
  auto copy = tree->Clone();
  EXPECT_EQ(Text(*copy), Text(*tree));
  EXPECT_TRUE(copy->GetPropertyTree("list")->HasSequentialLayout());
  tree->GetProperty("list/1/k")->SetValue("changed after");
  tree->RemoveProperty("n");
  EXPECT_EQ(Text(*copy), R"({"s":"changed before","n":-2.5,"b":true,"z":null,"list":[1,"x",{"k":"v"}]})");

  // A tree built by code may hold a leaf and a child under one key; its copy does too.
  auto built = PropertyTree::Create();
  built->AddProperty("k", "leaf");
  built->AddPropertyTree("k")->AddProperty("inner", "1");
  EXPECT_EQ(Text(*built->Clone()), Text(*built));
}

TEST(ParsedTreeTest, MergedLeavesKeepTheirJsonKinds) {
  auto tree = Parse(R"({"keep":1,"node":{"old":"x"}})");
  tree->Merge(*Parse(R"({"n":5,"t":true,"s":"5","node":{"old":"y","new":null}})"));
  EXPECT_EQ(Text(*tree), R"({"keep":1,"n":5,"t":true,"s":"5","node":{"old":"y","new":null}})");
}

// A subtree added elsewhere in its own document is shared by both places, and the document
// is freed with its last holder (the leak check of the sanitizer build watches this).
TEST(ParsedTreeTest, ASubtreeAddedToItsOwnDocumentIsSharedWithoutACycle) {
  auto tree = Parse(R"({"a":{"v":"1"}})");
  tree->AddPropertyTree("b", tree->GetPropertyTree("a"));
  tree->GetProperty("b/v")->SetValue("2");
  EXPECT_EQ(tree->GetPropertyValue("a/v"), "2");
  EXPECT_EQ(tree->GetPropertyTree("a"), tree->GetPropertyTree("b"));
  std::weak_ptr<PropertyTree> watch = tree;
  tree.reset();
  EXPECT_TRUE(watch.expired());
}

}  // namespace
