/*
 * Runs ConfigChecker over JSON texts and compares its findings with the expected place and
 * message. The fixture registers small node types whose fields and attributes give the checker
 * something to enforce. From there the tests look up node types by key, pass one fitting document,
 * go through a table of broken ones, and pin the order and printed form of several findings
 * together. The checker learns about nodes from the type registry, so the registrations must be in
 * place before NodeTypes or Check is called.
 */
#include "framework/core/config/config_checker.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "base/register_types.h"
#include "base/settings_declarations.h"
#include "base/type_registry.h"
#include "framework/core/config/config_node.h"
#include "framework/core/json/register_types.h"
#include "framework/core/register_types.h"
#include "framework/logging/register_types.h"

namespace config_checker_test {
namespace {

using Pellago::ConfigChecker;
using Pellago::ConfigFinding;

enum class Mode { Off = 0, On = 1 };

class ISource {
 public:
  virtual ~ISource() = default;
};
class GoodSource : public ISource {};
// Registered like GoodSource but without the interface, so shop/source refuses it with "is not a
// Tests.ISource" rather than as an unknown name.
class Unrelated {};

struct Entry {
  std::string viewType;
  int weight = 0;
};

class ShopNode : public Pellago::ConfigNode {
 public:
  std::string Key() const override { return "shop"; }
  int slots = 3;
  float price = 0;
  bool open = false;
  Mode mode = Mode::Off;
  std::string source;
  // Required like source, but the default already fills it: leaving fallback out gives no finding,
  // while an explicit null is reported as a missing value.
  std::string fallback = "Tests.GoodSource";
  std::vector<Entry> entries;
  std::vector<std::string> plugins;
  std::map<int, std::string> labels;
  // Appears in JSON as lvl. The 8-bit type sets the accepted range: 255 passes in the fitting
  // document, 256 is reported as outside 0 to 255.
  std::uint8_t level = 0;
};

class InnerNode : public Pellago::ConfigNode {
 public:
  // The slash means nesting: this node is read from member inner of the object group. With
  // "group": 3 there is no object to descend into, so group itself is reported.
  std::string Key() const override { return "group/inner"; }
  int value = 0;
};

class NeededNode : public Pellago::ConfigNode {
 public:
  std::string Key() const override { return "needed"; }
  int value = 0;
};

struct KeyedSettings {
  int x = 0;
};

class ConfigCheckerTest : public ::testing::Test {
 protected:
  // gtest builds a new fixture object per test, so this runs for each of them. The member
  // registry_ is constructed before the body starts, which puts these entries into the scoped
  // registry.
  ConfigCheckerTest() {
    base::RegisterBaseTypes();
    Pellago::FilteredLogger::RegisterLoggingTypes();
    Pellago::RegisterCoreTypes();
    Pellago::RegisterJsonTypes();
    auto& reg = base::TypeRegistry::Instance();
    reg.Enum<Mode>("Tests.Mode", {{"Off", 0}, {"On", 1}}, false, "Tests");
    reg.Class<ISource>("Tests.ISource", "Tests").AsInterface();
    reg.Class<GoodSource>("Tests.GoodSource", "Tests").Interface<ISource>().FormerName("Tests.OldSource");
    reg.Class<Unrelated>("Tests.Unrelated", "Tests");
    // An attribute belongs to what was named just before it: after a Field to that field, here
    // viewType, and before the first Field to the class itself, as for NeededNode and
    // KeyedSettings. Moving a Declare past another Field moves the rule with it.
    reg.Class<Entry>("Tests.Entry", "Tests")
        .Field("viewType", &Entry::viewType)
        .Declare(base::TypeNameFieldAttribute{"Tests.ISource"})
        .Field("weight", &Entry::weight);
    reg.Class<ShopNode>("Tests.ShopNode", "Tests")
        .Base<Pellago::ConfigNode>()
        .Field("slots", &ShopNode::slots)
        .Field("price", &ShopNode::price)
        .Field("open", &ShopNode::open)
        .Field("mode", &ShopNode::mode)
        .Field("source", &ShopNode::source)
        .Declare(base::TypeNameFieldAttribute{"Tests.ISource"})
        .Declare(base::RequiredConfigValueAttribute{})
        .Field("fallback", &ShopNode::fallback)
        .Declare(base::RequiredConfigValueAttribute{})
        .Field("entries", &ShopNode::entries)
        .Field("plugins", &ShopNode::plugins)
        .Declare(base::TypeNameFieldAttribute{""})
        .Field("labels", &ShopNode::labels)
        .Field("level", &ShopNode::level)
        .SerializeToJsonAs("lvl");
    reg.Class<InnerNode>("Tests.InnerNode", "Tests").Base<Pellago::ConfigNode>().Field("value", &InnerNode::value);
    // The node attribute makes the absence of the whole node a finding, and its text goes into the
    // message: "NeededService does not start". ShopNode has no such attribute, so a document may
    // leave shop out.
    reg.Class<NeededNode>("Tests.NeededNode", "Tests")
        .Base<Pellago::ConfigNode>()
        .Declare(base::RequiredConfigNodeAttribute{"NeededService"})
        .Field("value", &NeededNode::value);
    reg.Class<KeyedSettings>("Tests.KeyedSettings", "Tests")
        .Declare(base::ConfigNodeKeyAttribute{"keyed"})
        .Field("x", &KeyedSettings::x);
  }

  base::ScopedTypeRegistry registry_;
};

// What a finding must say: where, and a part of its message.
struct Expected {
  std::size_t line;
  std::size_t column;
  std::string path;
  // Compared as a substring, so an expected text can stop before the lists of keys or nodes that
  // grow with new registrations.
  std::string message;
};

std::string Describe(const std::vector<ConfigFinding>& findings) {
  std::string text;
  for (const ConfigFinding& f : findings) text += "  " + ConfigChecker::Format(f, "doc") + "\n";
  return text;
}

TEST_F(ConfigCheckerTest, NodeTypesAreFoundByTheirKeysWhateverKindOfNodeTheyAre) {
  const auto nodes = ConfigChecker::NodeTypes();
  for (const char* key : {"shop", "group/inner", "needed", "keyed", "diagnostics", "servicesFacade"}) {
    SCOPED_TRACE(key);
    EXPECT_EQ(nodes.count(key), 1u);
  }
  EXPECT_EQ(nodes.at("shop")->FullName(), "Tests.ShopNode");
  EXPECT_EQ(nodes.at("keyed")->FullName(), "Tests.KeyedSettings");
}

TEST_F(ConfigCheckerTest, ADocumentThatFitsItsNodesHasNoFindings) {
  // The unusual values are forms the checker accepts: the text "True" for a boolean, a former type
  // name, null as a list element or a value, and in plugins a class that source would refuse. An
  // empty object is enough for the required node needed.
  const std::string text = R"({
  "shop": {"slots": 4, "price": 2.5, "open": "True", "mode": "On", "source": "Tests.OldSource",
           "entries": [{"viewType": "Tests.GoodSource", "weight": 2}, null], "plugins": ["Tests.Unrelated", ""],
           "labels": {"1": "one"}, "lvl": 255, "useThisConfig": true, "core_InstanceType": "Tests.ShopNode"},
  "group": {"inner": {"value": null}},
  "needed": {},
  "keyed": {"x": -3}
})";
  const auto findings = ConfigChecker::Check(text);
  EXPECT_TRUE(findings.empty()) << Describe(findings);
}

TEST_F(ConfigCheckerTest, EachMistakeIsFoundWithItsLineAndColumn) {
  struct Case {
    std::string text;
    Expected expected;
  };
  // "needed" is there in every document but one, so that each case shows only its own finding.
  const std::string needed = R"("needed": {}, )";
  // The columns follow from the prefix. The opening brace and the 14 characters of needed put the
  // next key at column 16. Opening shop takes 9 more, so its first key is at 25, and the source
  // member with its comma and space takes 30, which puts the key after it at 55. A change to the
  // text of needed shifts these numbers.
  const Case cases[] = {
      {"{" + needed + R"("shop": {"source": "Tests.GoodSource", "slot": 4}})",
       {1, 55, "shop/slot", "unknown key 'slot' for Tests.ShopNode (its keys: slots, price"}},
      {"{" + needed + "\"shops\": {}}", {1, 16, "shops", "no registered node type reads the key 'shops' (nodes: "}},
      {"{" + needed + "\"group\": {\"outer\": {}}}", {1, 26, "group/outer", "no registered node type reads the key"}},
      {"{" + needed + "\"group\": 3}", {1, 16, "group", "no registered node type reads the key 'group'"}},
      {"{" + needed + "\"shop\": {\"source\": \"Tests.GoodSource\",\n  \"slots\": \"four\"}}",
       {2, 3, "shop/slots", "'four' is not a whole number from -2147483648"}},
      {"{" + needed + "\"shop\": {\"source\": \"Tests.GoodSource\", \"slots\": 4.5}}",
       {1, 55, "shop/slots", "'4.5' is not a whole number"}},
      {"{" + needed + "\"shop\": {\"source\": \"Tests.GoodSource\", \"lvl\": 256}}",
       {1, 55, "shop/lvl", "'256' is not a whole number from 0 to 255"}},
      {"{" + needed + "\"shop\": {\"source\": \"Tests.GoodSource\", \"open\": \"yes\"}}",
       {1, 55, "shop/open", "'yes' is not a boolean"}},
      {"{" + needed + "\"shop\": {\"source\": \"Tests.GoodSource\", \"mode\": \"Sometimes\"}}",
       {1, 55, "shop/mode", "'Sometimes' is not a member of Tests.Mode (Off, On)"}},
      {"{" + needed + "\"shop\": {\"source\": \"Tests.GoodSource\", \"price\": {\"amount\": 1}}}",
       {1, 55, "shop/price", "expects a number (float), not an object"}},
      {"{" + needed + "\"shop\": {\"source\": \"Tests.GoodSource\", \"entries\": {\"viewType\": \"\"}}}",
       {1, 55, "shop/entries", "expects a list (List<Tests.Entry>), not an object"}},
      {"{" + needed + "\"shop\": {\"source\": \"Tests.GoodSource\", \"entries\": [3]}}",
       {1, 67, "shop/entries[0]", "expects an object (Tests.Entry), not a number"}},
      {"{" + needed + "\"shop\": {\"source\": \"Tests.GoodSource\", \"labels\": {\"one\": \"1\"}}}",
       {1, 66, "shop/labels/one", "the key 'one' is not a int"}},
      {"{" + needed + "\"shop\": {\"source\": \"Tests.Missing\"}}",
       {1, 25, "shop/source", "unknown type name 'Tests.Missing': no registered class has it"}},
      {"{" + needed + "\"shop\": {\"source\": \"Tests.Unrelated\"}}",
       {1, 25, "shop/source", "'Tests.Unrelated' is not a Tests.ISource"}},
      {"{" + needed + "\"shop\": {\"source\": \"Tests.GoodSource\", \"entries\": [{\"viewType\": \"Tests.Nope\"}]}}",
       {1, 68, "shop/entries[0]/viewType", "unknown type name 'Tests.Nope'"}},
      {"{" + needed + "\"shop\": {\"source\": \"Tests.GoodSource\", \"plugins\": [\"Tests.GoodSource\", \"Gone\"]}}",
       {1, 87, "shop/plugins[1]", "unknown type name 'Gone'"}},
      {"{" + needed + "\"shop\": {\"core_InstanceType\": \"Tests.Unrelated\"}}",
       {1, 25, "shop/core_InstanceType", "'Tests.Unrelated' is not a Tests.ShopNode"}},
      {"{" + needed + "\"shop\": {\"slots\": 1}}",
       {1, 16, "shop/source", "needs a value: Tests.ShopNode does nothing useful without 'source'"}},
      {"{" + needed + "\"shop\": {\"source\": \"\"}}", {1, 25, "shop/source", "needs a value"}},
      {"{" + needed + "\"shop\": {\"source\": \"Tests.GoodSource\", \"fallback\": null}}",
       {1, 55, "shop/fallback", "needs a value"}},
      {"{" + needed + "\"shop\": {\"source\": \"Tests.GoodSource\", \"slots\": fourteen}}",
       {1, 55, "shop/slots", "'fourteen' is no JSON value; quote a text"}},
      {"{" + needed + "\"keyed\": {\"x\": 1, \"x\": 2}}", {1, 34, "x", "the key 'x' is given twice in one object"}},
      {"{\"keyed\": {}}", {1, 1, "", "the node 'needed' (Tests.NeededNode) is missing; NeededService does not start"}},
      {"[1, 2]", {1, 1, "", "must be a JSON object with one member per node, not an array"}},
      {"{" + needed + "\"shop\": {\"source\": \"Tests.GoodSource\",\n \"slots\": 4,,}}", {2, 13, "", "malformed JSON"}},
      // Columns count characters, not bytes: "é" and "€" are one column each.
      {"{" + needed + "\"shop\": {\"source\": \"Tests.GoodSource\", \"entries\": [{\"weight\": 1}], \"é€\": 1}}",
       {1, 83, "shop/é€", "unknown key 'é€'"}},
  };
  // Two documents have a second flaw that must stay unreported: a wrong core_InstanceType hides
  // the missing source, and an array at the top level hides the missing node needed.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto findings = ConfigChecker::Check(c.text);
    // findings[0] needs an element, so a wrong count ends the whole test here and the cases after
    // it are not run.
    ASSERT_EQ(findings.size(), 1u) << Describe(findings);
    const ConfigFinding& f = findings[0];
    EXPECT_EQ(f.line, c.expected.line) << Describe(findings);
    EXPECT_EQ(f.column, c.expected.column) << Describe(findings);
    EXPECT_EQ(f.path, c.expected.path);
    EXPECT_NE(f.message.find(c.expected.message), std::string::npos) << f.message;
  }
}

TEST_F(ConfigCheckerTest, FindingsComeInTextOrderWithMissingNodesLastAndReadLikeCompilerMessages) {
  const std::string text = "{\n  \"zzz\": 1,\n  \"shop\": {\"source\": \"Tests.GoodSource\", \"slots\": true}\n}";
  const auto findings = ConfigChecker::Check(text);
  ASSERT_EQ(findings.size(), 3u) << Describe(findings);
  // rfind from position 0 can match only at the start, so this is a prefix test that leaves the
  // end of the message open.
  EXPECT_EQ(ConfigChecker::Format(findings[0], "config.json").rfind("config.json:2:3: zzz: no registered node type", 0), 0u);
  EXPECT_EQ(ConfigChecker::Format(findings[1], "config.json"),
            "config.json:3:42: shop/slots: 'true' is not a whole number from -2147483648 to 2147483647");
  EXPECT_EQ(ConfigChecker::Format(findings[2], "config.json").rfind("config.json:1:1: the node 'needed'", 0), 0u);
}

}  // namespace
}  // namespace config_checker_test
