/*
 * Checks how Config turns parts of a JSON tree into typed objects and keeps the two in step. A
 * read by key gives a shared object that the cache holds weakly, absent or failing data gives a
 * default object, and GetConfigNode takes the key from the type. Update merges a patch into the
 * tree and into the objects still held. The fixture registers the node types first, and a test
 * then parses its own JSON and reads from it.
 */
#include "framework/core/config/config.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "../services/services_test_support.h"
#include "framework/core/config/config_node.h"
#include "framework/core/json/json.h"

namespace config_test {
namespace {

using Pellago::Config;
using Pellago::PropertyTree;

struct Inner {
  int level = 0;
  std::string label = "unset";
};

class TestNode : public Pellago::ConfigNode {
 public:
  // Tells a cache hit from a new read. Being static it outlives a single test, so the fixture sets
  // it back to zero.
  static inline int constructed = 0;
  TestNode() { ++constructed; }
  int count = 1;
  std::string name = "default";
  Inner inner;
  std::string Key() const override { return "testNode"; }
};

class KeyedNode : public Pellago::ConfigNode {
 public:
  // Differs from what Key() returns. The document has data at keyed/node and none at ignored, so
  // using the wrong key would give the default 0 instead of 4.
  static constexpr std::string_view ConfigKey = "keyed/node";
  int value = 0;
  std::string Key() const override { return "ignored"; }
};

class OtherNode : public Pellago::ConfigNode {
 public:
  int value = 5;
  std::string Key() const override { return "other"; }
};

class BrokenNode : public Pellago::ConfigNode {
 public:
  std::string Key() const override { return "broken"; }
  void OnDeserialization(const void*) override { throw std::runtime_error("bad node"); }
};

// Has no ConfigKey, no Key() and no key attribute, so GetConfigNode cannot tell where to look: it
// logs that and returns null.
struct KeylessSettings {
  int value = 0;
};

class TestJsonNode : public Pellago::JsonConfigNode {
 public:
  int value = 0;
};

class TestSerializedNode : public Pellago::SerializedConfigNode {
 public:
  std::string Key() const override { return "serialized"; }
};

class ConfigTest : public services_test::ServicesTest {
 protected:
  ConfigTest() {
    TestNode::constructed = 0;
    Register<Inner>("Tests.Inner").Field("level", &Inner::level).Field("label", &Inner::label);
    Register<TestNode>("Tests.TestNode")
        .Base<Pellago::ConfigNode>()
        .Field("count", &TestNode::count)
        .Field("name", &TestNode::name)
        .Field("inner", &TestNode::inner);
    Register<KeyedNode>("Tests.KeyedNode").Base<Pellago::ConfigNode>().Field("value", &KeyedNode::value);
    Register<OtherNode>("Tests.OtherNode").Base<Pellago::ConfigNode>().Field("value", &OtherNode::value);
    Register<BrokenNode>("Tests.BrokenNode").Base<Pellago::ConfigNode>();
    Register<KeylessSettings>("Tests.KeylessSettings").Field("value", &KeylessSettings::value);
    Register<TestJsonNode>("Tests.TestJsonNode").Base<Pellago::JsonConfigNode>().Field("value", &TestJsonNode::value);
    Register<TestSerializedNode>("Tests.TestSerializedNode").Base<Pellago::SerializedConfigNode>();
  }

  // Builds a Config straight from text, without ConfigTools, files or stored patches. In the keys
  // passed to it a slash steps into a nested object, so a/b reaches the one with count 9.
  static std::shared_ptr<Config> Parse(std::string_view json) {
    return std::make_shared<Config>(Pellago::Json::GetPropertyTreeFromJson(json));
  }
};

TEST_F(ConfigTest, ReadersOfAKeyShareOneObjectWhileItLives) {
  auto config = Parse(R"({"testNode": {"count": 3, "name": "x", "inner": {"level": 2}}, "a": {"b": {"count": 9}}})");
  std::shared_ptr<TestNode> first = config->GetDeserializedPropertyTree<TestNode>("testNode");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->count, 3);
  EXPECT_EQ(first->name, "x");
  EXPECT_EQ(first->inner.level, 2);
  EXPECT_EQ(first->inner.label, "unset") << "fields without a key keep their defaults";
  EXPECT_EQ(config->GetDeserializedPropertyTree<TestNode>("testNode"), first);
  EXPECT_EQ(config->GetDeserializedContainer<TestNode>("testNode"), first);
  EXPECT_EQ(TestNode::constructed, 1);

  // first is the last strong reference, as the pointers returned inside the checks above are
  // already gone. Dropping it lets the cache entry expire, so the next read constructs a second
  // object.
  first.reset();
  std::shared_ptr<TestNode> again = config->GetDeserializedPropertyTree<TestNode>("testNode");
  EXPECT_EQ(TestNode::constructed, 2) << "the cache holds weak references only";

  std::shared_ptr<TestNode> nested = config->GetDeserializedPropertyTree<TestNode>("a/b");
  ASSERT_NE(nested, nullptr);
  EXPECT_EQ(nested->count, 9);
}

TEST_F(ConfigTest, ACachedObjectOfAnotherTypeIsReportedAndReadAnew) {
  auto config = Parse(R"({"testNode": {"count": 3, "value": 8}})");
  // held has to stay alive: with the weak entry expired there would be no object of another type
  // to report. The JSON carries both count and value, so either type finds a member of its own.
  std::shared_ptr<TestNode> held = config->GetDeserializedPropertyTree<TestNode>("testNode");
  std::shared_ptr<OtherNode> other = config->GetDeserializedPropertyTree<OtherNode>("testNode");
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(other->value, 8);
  EXPECT_EQ(log.Count("Requested property tree as type 'Tests.OtherNode' is incompatible with instance cache (type "
                      "'Tests.TestNode'). This error might be caused because an incorrect type or property tree key "
                      "was selected for getting a deserialized property tree from Config."),
            1u);
  // The new object took the cache's place; a base type fits it.
  auto asBase = config->GetDeserializedPropertyTree<Pellago::ConfigNode>("testNode");
  EXPECT_EQ(asBase.get(), static_cast<Pellago::ConfigNode*>(other.get()));
  // No longer in the cache but still owned here, the first object keeps the values it was read
  // with.
  EXPECT_EQ(held->count, 3);
}

TEST_F(ConfigTest, AnAbsentKeyGivesADefaultObjectWithAnInfoLine) {
  auto config = Parse(R"({"present": {}})");
  std::shared_ptr<TestNode> node = config->GetDeserializedPropertyTree<TestNode>("missing/deeper");
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->count, 1);
  EXPECT_EQ(log.Count("Could not find property tree data under missing/deeper. Defaulting values!"), 1u);
  EXPECT_TRUE(log.Texts(engine::LogType::Error).empty()) << "not an error";
  EXPECT_TRUE(log.Texts(engine::LogType::Warning).empty()) << "not even a warning";
  EXPECT_EQ(config->GetDeserializedPropertyTree<TestNode>("missing/deeper"), node) << "remembered by key";
  // Reading a missing key does not add it to the tree; what is remembered is the object made for
  // it.
  EXPECT_FALSE(config->ContainsPropertyTreeKey("missing"));
  EXPECT_TRUE(config->ContainsPropertyTreeKey("present"));
}

TEST_F(ConfigTest, AReadThatFailsFallsBackToDefaults) {
  auto config = Parse(R"({"broken": {"useThisConfig": true}})");
  std::shared_ptr<BrokenNode> node = config->GetDeserializedPropertyTree<BrokenNode>("broken");
  ASSERT_NE(node, nullptr);
  // The document sets useThisConfig to true, so false proves that the object whose read threw was
  // dropped for a new one.
  EXPECT_FALSE(node->useThisConfig) << "a default object, not the half-read one";
  EXPECT_EQ(log.Count("Error while deserializing config for key broken:\nstd::runtime_error\nbad node\n. Defaulting "
                      "values"),
            1u);
  // After the failure is logged, the read ends like one of an absent key, so this line appears too
  // although the tree does contain broken.
  EXPECT_EQ(log.Count("Could not find property tree data under broken. Defaulting values!"), 1u);
}

TEST_F(ConfigTest, ConfigNodesAreFoundByTheirOwnKey) {
  auto config = Parse(R"({"keyed": {"node": {"value": 4}}, "testNode": {"count": 6}})");
  std::shared_ptr<KeyedNode> keyed = config->GetConfigNode<KeyedNode>();
  ASSERT_NE(keyed, nullptr);
  EXPECT_EQ(keyed->value, 4) << "the static ConfigKey wins over Key()";
  std::shared_ptr<TestNode> byKey = config->GetConfigNode<TestNode>();
  ASSERT_NE(byKey, nullptr);
  EXPECT_EQ(byKey->count, 6);
  EXPECT_EQ(config->GetConfigNode<KeylessSettings>(), nullptr);
  EXPECT_EQ(log.Count("Unable to retrieve config node key for config node of type 'Tests.KeylessSettings'. Please "
                      "provide config node explicitly for this type."),
            1u);
}

TEST_F(ConfigTest, UpdateMergesIntoTheTreeAndIntoLiveObjects) {
  auto config = Parse(R"({"testNode": {"count": 3, "name": "x", "inner": {"level": 2, "label": "keep"}}})");
  std::shared_ptr<TestNode> node = config->GetDeserializedPropertyTree<TestNode>("testNode");
  int updates = 0;
  node->UpdatedExternally.Subscribe([&] { ++updates; });
  int patched = 0;
  // ObjectPatched is raised by the Config and passes the patched object along, unlike the node's
  // own UpdatedExternally. The handler compares addresses to count this node alone.
  config->ObjectPatched.Subscribe([&](base::ObjectRef object) {
    if (object.object == node.get()) ++patched;
  });
  {
    // An object nobody holds any more is left alone.
    config->GetDeserializedPropertyTree<OtherNode>("other");
  }

  auto patch = Pellago::Json::GetPropertyTreeFromJson(
      R"({"testNode": {"count": 4, "inner": {"level": 7}}, "added": {"value": 1}})");
  // The merge works member by member, also inside nested objects: count goes from 3 to 4 and
  // inner.level from 2 to 7, while name and inner.label stay. The tree hands values out as text,
  // hence the "4" below.
  config->Update(*patch);
  EXPECT_EQ(node->count, 4);
  EXPECT_EQ(node->name, "x") << "fields the patch does not name keep their values";
  EXPECT_EQ(node->inner.level, 7);
  EXPECT_EQ(node->inner.label, "keep");
  EXPECT_EQ(updates, 1);
  EXPECT_EQ(patched, 1);
  EXPECT_EQ(config->GetPropertyTree()->GetPropertyValue("testNode/count"), "4");
  EXPECT_EQ(config->GetPropertyTree()->GetPropertyValue("testNode/name"), "x");
  EXPECT_TRUE(config->ContainsPropertyTreeKey("added"));
  EXPECT_EQ(config->GetDeserializedPropertyTree<TestNode>("testNode"), node) << "still the same object";

  // A patch that does not touch the node leaves it and its followers alone.
  config->Update(*Pellago::Json::GetPropertyTreeFromJson(R"({"added": {"value": 2}})"));
  EXPECT_EQ(updates, 1);
}

TEST_F(ConfigTest, AJsonNodeIsKeyedByItsModuleQualifiedTypeName) {
  TestJsonNode node;
  // TestJsonNode has no Key() of its own, so the inherited one supplies the registered type name,
  // a comma and the module. Dots do not split a key as slashes do, so the whole text is one member
  // name in the document.
  EXPECT_EQ(node.Key(), "Tests.TestJsonNode, Tests");
  auto config = Parse(R"({"Tests.TestJsonNode, Tests": {"value": 12}})");
  std::shared_ptr<TestJsonNode> read = config->GetConfigNode<TestJsonNode>();
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->value, 12);
}

TEST_F(ConfigTest, ASerializedNodeKeepsItsFreeFormDataAsText) {
  // The data is a JSON text inside a JSON string, hence the escaped quotes. Reading the node
  // parses it into genericData, a tree of its own in which b/c is a path.
  auto config = Parse(R"({"serialized": {"serializedGenericData": "{\"a\":\"1\",\"b\":{\"c\":\"2\"}}"}})");
  std::shared_ptr<TestSerializedNode> node = config->GetConfigNode<TestSerializedNode>();
  ASSERT_NE(node, nullptr);
  ASSERT_NE(node->genericData, nullptr);
  EXPECT_EQ(node->genericData->GetPropertyValue("a"), "1");
  EXPECT_EQ(node->genericData->GetPropertyValue("b/c"), "2");

  node->genericData->AddOrUpdateProperty("a", "3");
  node->isDirty = true;
  // Writes the edited tree back into serializedGenericData and clears the flag; parsing that text
  // again gives the new value 3.
  node->OnWillSerialize();
  EXPECT_FALSE(node->isDirty);
  EXPECT_EQ(Pellago::Json::GetPropertyTreeFromJson(node->serializedGenericData)->GetPropertyValue("a"), "3");
}

TEST_F(ConfigTest, AServiceReportsItsMissingNodeInOneForm) {
  Pellago::ConfigNode::LogNotSetUp("consent", "ConsentService");
  // Comparing the whole list also shows that a single error is written, with the node's key first
  // and the service second.
  EXPECT_EQ(log.Texts(engine::LogType::Error),
            std::vector<std::string>{"'consent' is not set up. This is required for ConsentService to work."});
}

}  // namespace
}  // namespace config_test
