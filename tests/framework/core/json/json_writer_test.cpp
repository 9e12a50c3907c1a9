/*
 * Checks the writing side of JSON: escaping and quoting of single texts, compact and indented
 * output of whole trees, and the test for number syntax. Each expectation is an exact string, so a
 * changed member order, an extra space or a different escape fails a test. Trees are built by code
 * or read from text, then passed to GetJsonFromPropertyTree, which is the path that joins the
 * parser, the tree and the writer.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/core/json/json.h"
#include "framework/core/json/json_property.h"
#include "framework/core/json/json_utility.h"
#include "json_test_support.h"

namespace {

using Pellago::Json;
using Pellago::JsonObjectType;
using Pellago::JsonProperty;
using Pellago::PropertyTree;
using Pellago::Utility::JsonUtility;

// Adds nothing to the fixture but a suite name of its own; the base constructor has registered the
// JSON types before a test body runs.
class JsonWriterTest : public json_test::JsonTest {};

// Most rows sit on the edges of an escaped range, pairing its ends with the neighbours that stay
// as they are: U+17B3 is kept, U+17B4 and U+17B5 are escaped, U+17B6 is kept.
TEST_F(JsonWriterTest, EscapeWritesEachUtf16UnitAsListed) {
  struct Case {
    // A std::string and not a C string, because one input starts with a zero byte that would end
    // it.
    std::string in;
    std::string out;
  } cases[] = {
      {"", ""},
      {"plain / text", "plain / text"},
      {"\"\\", "\\\"\\\\"},
      {"\b\t\n\f\r", "\\b\\t\\n\\f\\r"},
      {std::string("\0\x01\x1f", 3), "\\u0000\\u0001\\u001f"},
      {"\x7f", "\\u007f"},
      {"\u0080\u009f\u00a0\u00ad\u00e9", "\\u0080\\u009f\u00a0\\u00ad\u00e9"},
      {"\u05ff\u0600\u0604\u0605\u070f", "\u05ff\\u0600\\u0604\u0605\\u070f"},
      {"\u17b3\u17b4\u17b5\u17b6", "\u17b3\\u17b4\\u17b5\u17b6"},
      {"\u200b\u200c\u200f\u2010", "\u200b\\u200c\\u200f\u2010"},
      {"\u2027\u2028\u202f\u2030", "\u2027\\u2028\\u202f\u2030"},
      {"\u205f\u2060\u206f\u2070", "\u205f\\u2060\\u206f\u2070"},
      {"\ufefe\ufeff\uffef\ufff0\uffff", "\ufefe\\ufeff\uffef\\ufff0\\uffff"},
      // Outside the Basic Multilingual Plane a character is two surrogate units, neither of
      // them escaped, whatever the low bits of the code point.
      {"\U0001FFFF\U0001F600\U000E2028", "\U0001FFFF\U0001F600\U000E2028"},
      // Bytes that are not UTF-8 pass through.
      {"a\xC2", "a\xC2"},
  };
  for (const Case& c : cases) EXPECT_EQ(Json::Escape(c.in), c.out) << c.in;
}

// The inner quote comes out bare, so text that may hold one must go through Escape first to give
// valid JSON.
TEST_F(JsonWriterTest, EnquoteAddsQuotesOnly) {
  EXPECT_EQ(Json::Enquote("a\"b"), "\"a\"b\"");
  EXPECT_EQ(Json::Enquote(""), "\"\"");
}

TEST_F(JsonWriterTest, TreeWriterPutsLeavesBeforeChildTreesAndQuotesOnlyStrings) {
  auto tree = PropertyTree::Create();
  // Added before any leaf yet expected after all of them; among themselves the leaves, like the
  // child trees, keep insertion order.
  auto child = tree->AddPropertyTree("child");
  child->AddProperty("x", std::make_shared<JsonProperty>("1", JsonObjectType::Number));
  tree->AddProperty("plain", "tab\there");
  tree->AddProperty("n", std::make_shared<JsonProperty>("2.5", JsonObjectType::Number));
  tree->AddProperty("b", std::make_shared<JsonProperty>("true", JsonObjectType::Boolean));
  tree->AddProperty("z", std::make_shared<JsonProperty>("null", JsonObjectType::Null));
  // The kind decides on the quotes, not the look of the text: this 7 is quoted while the Number
  // 2.5 is not.
  tree->AddProperty("s", std::make_shared<JsonProperty>("7", JsonObjectType::String));
  tree->AddProperty("key \"q\"", "v");
  // The true asks for the sequential layout, which is written in brackets with the keys "0" and
  // "1" left out.
  auto list = tree->AddPropertyTree("list", true);
  list->AddProperty("0", "a");
  list->AddPropertyTree("1");

  EXPECT_EQ(Json::GetJsonFromPropertyTree(*tree),
            R"({"plain":"tab\there","n":2.5,"b":true,"z":null,"s":"7","key \"q\"":"v","child":{"x":1},"list":["a",{}]})");
  // A null tree pointer is valid input and gives the JSON literal.
  EXPECT_EQ(Json::GetJsonFromPropertyTree(PropertyTree::TreePtr()), "null");
}

TEST_F(JsonWriterTest, ParsedTextIsWrittenBackUnchangedWhenLeavesComeFirst) {
  const std::string text =
      R"({"name":"Ad \"1\"","price":-0.5,"on":false,"none":null,"url":"https://x.test/a?b=1&c=\u2028","tags":["a","b"],"nested":{"list":[1,2,{"deep":[]}]}})";
  auto tree = Json::GetPropertyTreeFromJson(text);
  ASSERT_TRUE(tree);
  EXPECT_EQ(Json::GetJsonFromPropertyTree(*tree), text);
}

TEST_F(JsonWriterTest, DeepTreesAreWrittenWithoutRecursion) {
  // Built by code, a tree may be far deeper than any parsed document.
  constexpr int kDepth = 100000;
  // Keeps a handle to each node, so the next one can be hung below the last.
  std::vector<PropertyTree::TreePtr> nodes;
  nodes.reserve(kDepth);
  nodes.push_back(PropertyTree::Create(true));
  for (int i = 1; i < kDepth; ++i) nodes.push_back(nodes.back()->AddPropertyTree("0", true));
  const std::string text = Json::GetJsonFromPropertyTree(*nodes.front());
  // A sequential node holding one child adds just a pair of brackets, so a depth of 3 would give
  // [[[]]].
  EXPECT_EQ(text, std::string(kDepth, '[') + std::string(kDepth, ']'));
  // Releasing it does not recurse either. The other handles go first (each node is still held
  // by its parent), then the root takes the whole chain apart alone.
  nodes.resize(1);
  nodes.clear();
}

TEST_F(JsonWriterTest, PrettyPrintLaysOutCompactText) {
  // The value of "c" holds a comma, braces, a colon and an escaped quote, none of which may start
  // a new line. It ends in an escaped backslash, so the quote after it does close the string.
  EXPECT_EQ(JsonUtility::PrettyPrintJson(R"({"a":[1,2],"b":{"c":"x,{y}:\"z\\"},"d":{}})"),
            "{\n\t\"a\": [\n\t\t1,\n\t\t2\n\t],\n\t\"b\": {\n\t\t\"c\": \"x,{y}:\\\"z\\\\\"\n\t},\n\t\"d\": {\n\t\t\n\t}\n}");
  auto tree = Json::GetPropertyTreeFromJson(R"({"k":[true]})");
  EXPECT_EQ(Json::GetJsonFromPropertyTree(*tree, true), "{\n\t\"k\": [\n\t\ttrue\n\t]\n}");
}

TEST_F(JsonWriterTest, IsValidJsonNumber) {
  for (const char* yes : {"0", "-0", "12", "-3.25", "1e5", "1E+5", "2.5e-3", "0.0"}) {
    EXPECT_TRUE(JsonUtility::IsValidJsonNumber(yes)) << yes;
  }
  // Covers a leading zero, a point or exponent without digits on the side that needs them, a plus
  // sign, a second point and surrounding space.
  for (const char* no : {"", "-", "01", "1.", ".5", "+1", "1e", "1e+", "0x10", "1.2.3", " 1", "NaN", "Infinity"}) {
    EXPECT_FALSE(JsonUtility::IsValidJsonNumber(no)) << no;
  }
}

}  // namespace
