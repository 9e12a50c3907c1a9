/*
 * Feeds JSON text to the parser and checks the property tree, the log or the exception that
 * results. Accepted text comes back as a tree, whose scalars the tests read through Leaf and which
 * some tests write out again to compare the text. Rejected text goes through ParseError, whose
 * returned string is compared with the full message, so rewording a parser message breaks these
 * tests. Values that are tolerated but improper show up in Errors().
 */
#include <gtest/gtest.h>

#include <string>

#include "framework/core/json/invalid_json_format_exception.h"
#include "framework/core/json/json.h"
#include "framework/core/json/json_parser.h"
#include "framework/core/json/json_property.h"
#include "json_test_support.h"

namespace {

using Pellago::InvalidJsonFormatException;
using Pellago::Json;
using Pellago::JsonObjectType;
using Pellago::JsonProperty;
using Pellago::PropertyTree;

// Adds nothing to the base fixture but a suite name; the tests inherit Errors() through it. They
// compare its size with exact counts, so the log has to be empty when a test starts.
class JsonParserTest : public json_test::JsonTest {};

using json_test::ParseError;

// Looks up a scalar by path and downcasts it to JsonProperty. A missing or differently typed
// property yields the static empty one, so a failed lookup is reported without dereferencing null.
// The reference outlives the local pointer, so use it only while the tree still holds the
// property.
const JsonProperty& Leaf(const PropertyTree& tree, std::string_view path) {
  auto property = tree.GetProperty(path);
  // EXPECT rather than ASSERT, because gtest's ASSERT macros need a function returning void.
  EXPECT_TRUE(property) << path;
  static const JsonProperty none;
  const auto* json = dynamic_cast<const JsonProperty*>(property.get());
  return json != nullptr ? *json : none;
}

TEST_F(JsonParserTest, ObjectMembersBecomeTypedLeavesAndChildTreesInTextOrder) {
  auto tree = Json::GetPropertyTreeFromJson(
      R"( { "s" : "x\"y", "n": -1.5e3, "t": true, "f": false, "z": null, "o": {"k": 1}, "a": [10, "b"], "e": {} } )");
  ASSERT_TRUE(tree);
  EXPECT_FALSE(tree->HasSequentialLayout());
  // Scalars and containers are counted apart: of the eight members, s, n, t, f and z are
  // properties, while o, a and e are child trees.
  ASSERT_EQ(tree->PropertyCount(), 5u);
  const char* keys[] = {"s", "n", "t", "f", "z"};
  for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(tree->Properties()[i].Key(), keys[i]);
  EXPECT_EQ(Leaf(*tree, "s").Value(), "x\"y");
  EXPECT_EQ(Leaf(*tree, "s").ObjectType(), JsonObjectType::String);
  EXPECT_TRUE(Leaf(*tree, "s").EnquoteValue());
  // A number keeps the spelling it had in the text; it is not normalised to -1500.
  EXPECT_EQ(Leaf(*tree, "n").Value(), "-1.5e3");
  EXPECT_EQ(Leaf(*tree, "n").ObjectType(), JsonObjectType::Number);
  EXPECT_FALSE(Leaf(*tree, "n").EnquoteValue());
  EXPECT_EQ(Leaf(*tree, "t").ObjectType(), JsonObjectType::Boolean);
  EXPECT_EQ(Leaf(*tree, "f").Value(), "false");
  EXPECT_EQ(Leaf(*tree, "z").ObjectType(), JsonObjectType::Null);

  ASSERT_EQ(tree->PropertyTreeCount(), 3u);
  EXPECT_EQ(tree->PropertyTrees()[0].Key(), "o");
  EXPECT_EQ(tree->PropertyTrees()[1].Key(), "a");
  EXPECT_EQ(tree->PropertyTrees()[2].Key(), "e");
  // A slash in the path steps into a child tree, so "o/k" is key k inside o.
  EXPECT_EQ(Leaf(*tree, "o/k").Value(), "1");
  auto array = tree->GetPropertyTree("a");
  ASSERT_TRUE(array);
  EXPECT_TRUE(array->HasSequentialLayout());
  EXPECT_EQ(Leaf(*array, "0").Value(), "10");
  EXPECT_EQ(Leaf(*array, "1").Value(), "b");
  EXPECT_TRUE(tree->GetPropertyTree("e")->IsEmpty());
  EXPECT_TRUE(Errors().empty());
}

// One index runs over scalars and containers alike: 1 gets key 0, {"a":2} key 1, 3 key 2 and [4]
// key 3. The writer emits scalars before child trees, so a mixed array does not keep its order on
// a round trip: 3 moves from second to third place in the source to second in the output.
TEST_F(JsonParserTest, ArrayElementsAreKeyedByIndexAcrossKindsAndWrittenScalarsFirst) {
  auto tree = Json::GetPropertyTreeFromJson(R"([1, {"a": 2}, 3, [4]])");
  ASSERT_TRUE(tree);
  EXPECT_TRUE(tree->HasSequentialLayout());
  EXPECT_EQ(Leaf(*tree, "0").Value(), "1");
  EXPECT_EQ(Leaf(*tree, "2").Value(), "3");
  EXPECT_TRUE(tree->GetPropertyTree("1"));
  EXPECT_TRUE(tree->GetPropertyTree("3"));
  EXPECT_EQ(Json::GetJsonFromPropertyTree(*tree), R"([1,3,{"a":2},[4]])");
}

TEST_F(JsonParserTest, EmptyTextIsAnEmptyObjectAndAScalarDocumentIsNoTree) {
  // The third text is a lone UTF-8 byte order mark, which counts as no content, just like
  // whitespace.
  for (const char* text : {"", "  \n\t ", "\xEF\xBB\xBF"}) {
    auto tree = Json::GetPropertyTreeFromJson(text);
    ASSERT_TRUE(tree) << text;
    EXPECT_TRUE(tree->IsEmpty());
    EXPECT_FALSE(tree->HasSequentialLayout());
  }
  // A bare scalar gives a null result rather than an exception, so callers have to test the
  // pointer before using it.
  EXPECT_FALSE(Json::GetPropertyTreeFromJson("42"));
  EXPECT_FALSE(Json::GetPropertyTreeFromJson(R"("text")"));
}

TEST_F(JsonParserTest, EscapesAreResolvedByUtf16Unit) {
  // The raw literal leaves the backslashes for the parser to resolve. The pair d83d, de00 combines
  // to 0x10000 + 0x3D * 0x400 + 0x200 = 0x1F600, while d800 with no low half after it becomes
  // U+FFFD and the x behind it is kept.
  auto tree = Json::GetPropertyTreeFromJson(
      R"({"e": "\" \\ \/ \b \f \n \r \t", "u": "\u00e9\u00E9\u2028", "pair": "\ud83d\ude00", "lone": "\ud800x", "plain": "é😀"})");
  ASSERT_TRUE(tree);
  EXPECT_EQ(Leaf(*tree, "e").Value(), "\" \\ / \b \f \n \r \t");
  EXPECT_EQ(Leaf(*tree, "u").Value(), "\u00e9\u00e9\u2028");
  EXPECT_EQ(Leaf(*tree, "pair").Value(), "\U0001F600");
  EXPECT_EQ(Leaf(*tree, "lone").Value(), "\uFFFDx");
  EXPECT_EQ(Leaf(*tree, "plain").Value(), "é😀");
}

TEST_F(JsonParserTest, InvalidEscapesFail) {
  EXPECT_EQ(ParseError(R"({"a": "x\qy"})"), "The incoming character 'q' (113) is not a valid escaped character!");
  // The number in parentheses is the decimal code point, not a byte: C3 A9 decodes to 3 * 64 + 41
  // = 233.
  EXPECT_EQ(ParseError("{\"a\": \"x\\\xC3\xA9\"}"), "The incoming character '\xC3\xA9' (233) is not a valid escaped character!");
  EXPECT_EQ(ParseError(R"({"a": "\u12g4"})"), "The incoming unicode sequence '0x12g4' can not be parsed to an integer!");
  // The text stops after two hex digits, and the message quotes just those two.
  EXPECT_EQ(ParseError(R"({"a": "\u12)"), "The incoming unicode sequence '0x12' can not be parsed to an integer!");
}

// After a backslash the message names one character: a whole UTF-8 character, or for a byte
// that starts none, the replacement character a decoder reads there.
TEST_F(JsonParserTest, AnInvalidEscapeNamesOneCharacter) {
  // In these literals a hex escape swallows every hex digit that follows, so the space after bytes
  // such as \x80 has to stay: without it, the c of "continuation" would join the escape.
  struct Case {
    std::string after;  // what follows the backslash
    std::string character;
    int code;
  } cases[] = {
      {"\xF0\x9F\x98\x80 tail", "\U0001F600", 128512},
      {"\xFF rest of the document", "\uFFFD", 65533},
      {"\x80 continuation", "\uFFFD", 65533},
      {"\xC3( not a continuation", "\uFFFD", 65533},
      {"\xE2\x82 cut short", "\uFFFD", 65533},
      {"\xED\xA0\x80 a surrogate", "\uFFFD", 65533},
      {"\xC0\xAF an overlong slash", "\uFFFD", 65533},
      {"\xF4\x90\x80\x80 past U+10FFFF", "\uFFFD", 65533},
      {"\xE2\x82", "\uFFFD", 65533},  // the text ends inside the character
  };
  for (const Case& c : cases) {
    // Exact equality also proves that nothing after the bad character leaks into the message: for
    // C3 followed by "(", it holds one replacement character and no parenthesis.
    EXPECT_EQ(ParseError("{\"a\": \"x\\" + c.after + "\"}"),
              "The incoming character '" + c.character + "' (" + std::to_string(c.code) +
                  ") is not a valid escaped character!")
        << c.after;
  }
}

// An unquoted value that is no number, true, false or null does not stop the parse. It is stored
// as a String and logs one error, so tru, 01 (leading zero) and True (wrong case) make three.
TEST_F(JsonParserTest, ImproperUnquotedValueIsKeptAsTextAndLogged) {
  auto tree = Json::GetPropertyTreeFromJson(R"({"a": tru , "b": 01, "c": True})");
  ASSERT_TRUE(tree);
  EXPECT_EQ(Leaf(*tree, "a").Value(), "tru");
  EXPECT_EQ(Leaf(*tree, "a").ObjectType(), JsonObjectType::String);
  EXPECT_EQ(Leaf(*tree, "b").Value(), "01");
  ASSERT_EQ(Errors().size(), 3u);
  EXPECT_EQ(Errors()[0],
            "The value tru is not a proper unescaped value in JSON. This will throw exceptions in future updates");
  EXPECT_EQ(Errors()[2],
            "The value True is not a proper unescaped value in JSON. This will throw exceptions in future updates");
  // Kept as a string, it is written back quoted, so the output is valid JSON.
  EXPECT_EQ(Json::GetJsonFromPropertyTree(*tree), R"({"a":"tru","b":"01","c":"True"})");
}

// Positions count from zero: in {"a":1,:2} the stray colon is at 7. When the text ends too early,
// the position equals its length, as with 6 for the six characters of {"a":1.
TEST_F(JsonParserTest, StructuralErrorsNamePositionAndExcerpt) {
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {R"({"a":1,:2})", R"(JSON error at '7' '{"a":1,:2}': Read a ':' character, but there is no key before it.)"},
      {R"(["a":1])", R"(JSON error at '4' '["a":1]': Read a ':' character, but there is no key before it.)"},
      {R"({"a":1}})",
       R"(JSON error at '7' '{"a":1}}': Read a '}' character, but because currently not parsing neither key, nor value, this is not allowed.)"},
      {R"({"a" "b"})",
       R"(JSON error at '5' '{"a" "b"}': Read a '"' character, but because currently not parsing neither key, nor value, this is not allowed.)"},
      {R"([1,])",
       R"(JSON error at '3' '[1,]': Read a ']' character, but because currently not parsing neither key, nor value, this is not allowed.)"},
      {R"({"a":1])",
       R"(JSON error at '6' '{"a":1]': Read a ']' character, but because currently not parsing neither key, nor value, this is not allowed.)"},
      {R"({"a":tr"ue"})",
       R"(JSON error at '7' '{"a":tr"ue"}': Read a '"' character, but currently parsing unenquoted value, this is not allowed!)"},
      {R"({"a":1)", R"(JSON error at '6' '{"a":1': The text ends before every object and array in it is closed.)"},
      {R"({"a":"1)", R"(JSON error at '7' '{"a":"1': The text ends inside a quoted string.)"},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseError(c.text), c.message) << c.text;
}

// Positions and excerpts count UTF-16 units: U+00E9 is one (two bytes), U+1F600 two (four
// bytes). A character cut by the excerpt's edge is left out rather than split.
TEST_F(JsonParserTest, ErrorPositionsCountUtf16Units) {
  // The brace is at 0, the quote at 1, U+00E9 at 2 and U+1F600 at 3 and 4, which puts the stray
  // colon at 11. The excerpt starts ten units earlier, at 1, so the opening brace is missing from
  // it.
  EXPECT_EQ(ParseError("{\"\u00e9\U0001F600\": 1, : 2}"),
            "JSON error at '11' '\"\u00e9\U0001F600\": 1, : 2}': Read a ':' character, but there is no key before it.");
  // Here the colon is at 14, so the excerpt would start at 4, the second half of U+1F600; it
  // begins with b instead.
  EXPECT_EQ(ParseError("{\"a\U0001F600bcdef\":1,:2}"),
            "JSON error at '14' 'bcdef\":1,:2}': Read a ':' character, but there is no key before it.");
  // A byte that is no UTF-8 counts as one unit.
  EXPECT_EQ(ParseError("{\"\xFF\":1,:2}"), "JSON error at '7' '{\"\xFF\":1,:2}': Read a ':' character, but there is no key before it.");
}

// The text is long enough to be cut at both ends: the colon is at 51, so the excerpt covers 41 to
// 70. It is pure ASCII, so byte offsets from find and substr match the UTF-16 positions in the
// message.
TEST_F(JsonParserTest, ExcerptStartsTenBeforeThePositionAndHoldsThirtyCharacters) {
  const std::string text = R"({"abcdefghijklmnopqrstuvwxyz": 1, "0123456789": 2, : 3, "tail": "ABCDEFGHIJKLMNOPQRSTUVWXYZ"})";
  const std::size_t position = text.find(": 3");
  EXPECT_EQ(ParseError(text), "JSON error at '" + std::to_string(position) + "' '" + text.substr(position - 10, 30) +
                                  "': Read a ':' character, but there is no key before it.");
}

TEST_F(JsonParserTest, RepeatedKeyFailsWithThePropertyTreeMessage) {
  EXPECT_EQ(ParseError(R"({"a": 1, "a": 2})"),
            "A property with the same key 'a' already exists in the property tree. Consider using AddOrUpdateProperty "
            "method if you want different behaviour.");
  EXPECT_EQ(ParseError(R"({"a": {}, "a": []})"), "A property tree with the same key 'a' already exists in the property tree.");
  // A key is one key whatever its values are: the message names what is already there.
  EXPECT_EQ(ParseError(R"({"a": 1, "a": {}})"),
            "A property with the same key 'a' already exists in the property tree. Consider using AddOrUpdateProperty "
            "method if you want different behaviour.");
  EXPECT_EQ(ParseError(R"({"b": [], "x": 2, "b": "text"})"),
            "A property tree with the same key 'b' already exists in the property tree.");
  // The repeat sits in the second array element, where c is first a scalar and then an array, so
  // the message is the one for a property.
  EXPECT_EQ(ParseError(R"([{"c": 1, "d": {}}, {"c": 1, "c": []}])"),
            "A property with the same key 'c' already exists in the property tree. Consider using AddOrUpdateProperty "
            "method if you want different behaviour.");
}

TEST_F(JsonParserTest, NestingIsLimitedAndDeepDocumentsFailCleanly) {
  // The limit counts the outermost container too: exactly this many nested arrays still parse and
  // are written back unchanged, and one more throws.
  const int limit = Json::MaxNestingDepth;
  const std::string atLimit = std::string(limit, '[') + std::string(limit, ']');
  auto tree = Json::GetPropertyTreeFromJson(atLimit);
  ASSERT_TRUE(tree);
  EXPECT_EQ(Json::GetJsonFromPropertyTree(*tree), atLimit);

  const std::string overLimit = std::string(limit + 1, '[') + std::string(limit + 1, ']');
  EXPECT_THROW(Json::GetPropertyTreeFromJson(overLimit), InvalidJsonFormatException);

  // A depth far past the limit has to end in an exception, not in an exhausted call stack.
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  const std::string message = ParseError(deep);
  // The 512 is spelled out here, so changing MaxNestingDepth means changing this text as well.
  EXPECT_NE(message.find("nested deeper than 512 levels"), std::string::npos) << message;
  const std::string deepObjects = [] {
    std::string text;
    for (int i = 0; i < 100000; ++i) text += "{\"a\":";
    return text + "1" + std::string(100000, '}');
  }();
  EXPECT_THROW(Json::GetPropertyTreeFromJson(deepObjects), InvalidJsonFormatException);
}

TEST_F(JsonParserTest, ContainerParsingIsNoLongerSupported) {
  // Caught by hand because the message is checked too, not just the type; FAIL covers the case
  // where nothing is thrown.
  try {
    Json::GetContainerFromJson("{}");
    FAIL() << "no exception";
  } catch (const Pellago::NotSupportedException& e) {
    EXPECT_STREQ(e.what(), "This operation is no longer supported, due to Container being removed");
  }
}

TEST_F(JsonParserTest, ParsesARangeOfTheText) {
  const std::string text = R"(xx{"a":1}yy)";
  // The object fills offsets 2 to 8, so 9 is the end just past its closing brace. It is not a
  // length: nine characters from offset 2 would take in the trailing yy.
  auto tree = Pellago::JsonParser::ParseJsonToPropertyTree(text, 2, 9);
  ASSERT_TRUE(tree);
  EXPECT_EQ(Leaf(*tree, "a").Value(), "1");
}

}  // namespace
