/*
 * Checks how registered C++ objects become JSON and come back. The fixture registers the sample
 * types with their fields and marks; the tests then write objects to text or trees, read them
 * again, and compare the text, the fields and the recorded error lines. Most of the rules concern
 * input that does not fit: a bad member is logged and skipped, while a bad document as a whole
 * raises InvalidJsonFormatException. Further tests cover encoded type names, custom serialization,
 * reading into existing objects, the field cache and nesting depth. Static construction counters
 * show when a refused class was never made.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/date_time.h"
#include "framework/core/exceptions.h"
#include "framework/core/json/custom_json_serialization.h"
#include "framework/core/json/deserialization_callback.h"
#include "framework/core/json/invalid_json_format_exception.h"
#include "framework/core/json/json.h"
#include "framework/core/json/json_payload.h"
#include "framework/core/json/json_property.h"
#include "framework/core/json/json_utility.h"
#include "json_test_support.h"

namespace {

using Pellago::Json;
using Pellago::PropertyTree;

// Written as its number unless the field asks for text. Its names are matched with their exact
// case when read.
enum class Color { Red = 0, Green = 1, Blue = 2 };
// Values combine as bits: 3 has no name of its own and stands for A and B together, written "A,
// B".
enum class Flags { None = 0, A = 1, B = 2 };

// The default of 7 shows up in the expected texts wherever a test leaves the base part alone.
struct Base {
  virtual ~Base() = default;
  int baseValue = 7;
};

struct Item : Base {
  int count = 0;
  std::string name;
  std::vector<int> items;
};

// Each field stands for one kind of value or one serialization mark. Several defaults are neither
// zero nor empty, so that a field left untouched can be told from one that was set to null: ratio
// stays 0.5 in the first case and becomes 0 in the second.
struct Settings {
  bool enabled = false;
  Color color = Color::Red;
  Flags flags = Flags::None;
  int internalName = 0;  // written as "ext"
  int quoted = 0;        // written as a string
  Color quotedColor = Color::Green;
  char16_t letter = u'a';
  double ratio = 0.5;
  base::DateTime when;
  std::optional<int> maybe;
  std::string text = "default";
  // Starts as a real object, so a null in the document has to clear it and a missing key has to
  // keep it.
  std::shared_ptr<Item> child = std::make_shared<Item>();
  std::map<std::string, int> scores;
  std::unordered_map<int, std::string> byId;
  std::map<Color, int> byColor;
  base::Array<float> fixed;
  std::vector<std::vector<int>> grid;
  std::shared_ptr<PropertyTree> raw;
  // Left out of the written text altogether, without a null and without an error line.
  std::function<void()> callback;
  int hidden = 1;     // DontSerializeToJson
  int transient = 2;  // the runtime's not-serialised mark
  int secret = 3;     // non-public, no mark
  int kept = 4;       // non-public with SerializeToJson
};

// Abstract, so the reader cannot make one by itself: a value declared as IShape needs the document
// to name its class.
struct IShape {
  virtual ~IShape() = default;
  virtual double Area() const = 0;
};
struct Circle : IShape {
  double radius = 1;
  // The factor 3 keeps areas exact, so the tests can compare them with ==: radius 2 gives 12.
  double Area() const override { return 3 * radius * radius; }
};
struct Square : IShape {
  double side = 1;
  double Area() const override { return side * side; }
};
struct Drawing {
  std::shared_ptr<IShape> main;
  std::vector<std::shared_ptr<IShape>> shapes;
};

// Counts its constructions, to show what a read makes.
struct Counted : IShape {
  Counted() { ++made; }
  double Area() const override { return 0; }
  // Static, so the count carries over between tests; a test that relies on it has to set it to
  // zero first.
  static inline int made = 0;
};

struct Tagged {  // the class declares that its type is written with it
  int value = 0;
  virtual ~Tagged() = default;
};
// Declares its member as the concrete class, so a type name in the text can come only from the
// mark on Tagged.
struct TaggedHolder {
  std::shared_ptr<Tagged> tagged;
};

// Replaces the field-by-field form with a single "xy" property, so x = 4 and y = -1 become "4;-1".
struct Point : Pellago::ICustomJsonSerialization {
  int x = 0;
  int y = 0;
  PropertyTree::TreePtr Serialize() const override {
    auto tree = PropertyTree::Create();
    tree->AddProperty("xy", std::to_string(x) + ";" + std::to_string(y));
    return tree;
  }
  void Deserialize(const PropertyTree::TreePtr& tree) override {
    // A tree without "xy" reads as the origin.
    const std::string text = tree->GetPropertyValue("xy").value_or("0;0");
    x = std::stoi(text.substr(0, text.find(';')));
    // Splits at the first semicolon: in "4;-1" it is at index 1, so x comes from "4" and y from
    // the text starting at index 2.
    y = std::stoi(text.substr(text.find(';') + 1));
  }
};
struct Path {
  std::vector<Point> points;
};

// Each node's total needs the total of the next one, so the result is right only if inner objects
// get their callback first. For the values 1, 2 and 3 the totals from the tail up are 3, 5 and 6.
struct Node : Pellago::IDeserializationCallback {
  int value = 0;
  std::shared_ptr<Node> next;
  int total = -1;  // worked out after reading
  // Not registered as a field, so a document cannot touch it; it shows how often the callback ran.
  int callbacks = 0;
  void OnDeserialization(const void*) override {
    ++callbacks;
    total = value + (next ? next->total : 0);
  }
};

// A registered class whose construction is noted: outside text must not make it where it
// cannot stand.
struct Tripwire {
  static inline int made = 0;
  Tripwire() { ++made; }
  int value = 0;
};

class JsonObjectTest : public json_test::JsonTest {
 protected:
  // A mark in these chains applies to the field named just before it, so moving a line moves the
  // mark to another field. Inserting a field between "internalName" and its alias, for instance,
  // would give "ext" to the new one.
  JsonObjectTest() {
    auto& r = Registry();
    r.Class<Tripwire>("Tests.Tripwire", "Tests").Field("value", &Tripwire::value);
    // The counter outlives the fixture, so it starts again from zero for each test.
    Tripwire::made = 0;
    r.Enum<Color>("Tests.Color", {{"Red", 0}, {"Green", 1}, {"Blue", 2}});
    // The last argument marks a flags enumeration, which lets "A, B" be written and read. Color
    // lacks it, so "Red, Green" is refused for a Color.
    r.Enum<Flags>("Tests.Flags", {{"None", 0}, {"A", 1}, {"B", 2}}, true);
    r.Class<Base>("Tests.Base", "Tests").Field("baseValue", &Base::baseValue);
    // Naming the base class here is what brings baseValue into the text, after the class's own
    // fields.
    r.Class<Item>("Tests.Item", "Tests")
        .Base<Base>()
        .Field("count", &Item::count)
        .Field("name", &Item::name)
        .Field("items", &Item::items);
    r.Class<Settings>("Tests.Settings", "Tests")
        .Field("enabled", &Settings::enabled)
        .Field("color", &Settings::color)
        .Field("flags", &Settings::flags)
        .SerializeToJsonAsString()
        .Field("internalName", &Settings::internalName)
        .SerializeToJsonAs("ext")
        .Field("quoted", &Settings::quoted)
        .SerializeToJsonAsString()
        .Field("quotedColor", &Settings::quotedColor)
        .SerializeToJsonAsString()
        .Field("letter", &Settings::letter)
        .Field("ratio", &Settings::ratio)
        .Field("when", &Settings::when)
        .Field("maybe", &Settings::maybe)
        .Field("text", &Settings::text)
        .Field("child", &Settings::child)
        .Field("scores", &Settings::scores)
        .Field("byId", &Settings::byId)
        .Field("byColor", &Settings::byColor)
        .Field("fixed", &Settings::fixed)
        .Field("grid", &Settings::grid)
        .Field("raw", &Settings::raw)
        .Field("callback", &Settings::callback)
        .Field("hidden", &Settings::hidden)
        .DontSerializeToJson()
        .Field("transient", &Settings::transient)
        .NonSerialized()
        .Field("secret", &Settings::secret, base::FieldAccess::NonPublic)
        .Field("kept", &Settings::kept, base::FieldAccess::NonPublic)
        .SerializeToJson();
    r.Class<IShape>("Tests.IShape", "Tests").AsInterface();
    // The registered interface is what lets a Circle stand where an IShape is declared; the reader
    // goes by this entry and not by the C++ base class.
    r.Class<Circle>("Tests.Circle", "Tests").Interface<IShape>().Field("radius", &Circle::radius);
    // The former name is accepted when reading, while writing uses the current one.
    r.Class<Square>("Tests.Square", "Tests").Interface<IShape>().FormerName("Tests.OldSquare").Field("side", &Square::side);
    r.Class<Counted>("Tests.Counted", "Tests");  // an IShape in C++, not registered as one
    r.Class<Drawing>("Tests.Drawing", "Tests").Field("main", &Drawing::main).Field("shapes", &Drawing::shapes);
    r.Class<Tagged>("Tests.Tagged", "Tests").EncodeInstanceTypeToJson().Field("value", &Tagged::value);
    r.Class<TaggedHolder>("Tests.TaggedHolder", "Tests").Field("tagged", &TaggedHolder::tagged);
    // Registers no fields: the interface sends both directions through the Serialize and
    // Deserialize methods of Point.
    r.Class<Point>("Tests.Point", "Tests").Interface<Pellago::ICustomJsonSerialization>();
    r.Class<Path>("Tests.Path", "Tests").Field("points", &Path::points);
    // "total" is registered but marked, so the text holds just "value" and "next", and the result
    // is worked out again after each read.
    r.Class<Node>("Tests.Node", "Tests")
        .Interface<Pellago::IDeserializationCallback>()
        .Field("value", &Node::value)
        .Field("next", &Node::next)
        .Field("total", &Node::total)
        .DontSerializeToJson();
  }
};

TEST_F(JsonObjectTest, FieldsAreWrittenInOrderDerivedBeforeBase) {
  Item item;
  item.count = 3;
  item.name = "say \"hi\"";
  EXPECT_EQ(Json::SerializeToString(item), R"({"count":3,"name":"say \"hi\"","items":[],"baseValue":7})");
  // Through a base reference the object is still written as its own class.
  const Base& base = item;
  EXPECT_EQ(Json::SerializeToString(base), R"({"count":3,"name":"say \"hi\"","items":[],"baseValue":7})");
  // The indented form uses tabs, and an empty list still spans three lines, the middle one holding
  // nothing but its indentation.
  EXPECT_EQ(Json::SerializeToString(item, true),
            "{\n\t\"count\": 3,\n\t\"name\": \"say \\\"hi\\\"\",\n\t\"items\": [\n\t\t\n\t],\n\t\"baseValue\": 7\n}");
}

// Fills in nearly every field and compares the whole text, so a change in field order, number form
// or escaping shows up here.
TEST_F(JsonObjectTest, EveryKindOfFieldIsWrittenByItsDeclarations) {
  Settings s;
  s.enabled = true;
  s.color = Color::Blue;
  // 3 is A and B together, so the expected text is the list "A, B" and not a number.
  s.flags = static_cast<Flags>(3);
  s.internalName = 5;
  s.quoted = 6;
  // A character is written as its code, so 'A' appears as 65.
  s.letter = u'A';
  s.ratio = 0.58;
  s.when = *base::DateTime::FromParts(2024, 2, 29, 13, 5, 9);
  s.child->name = "c";
  // Listed with "b" first, but std::map keeps its keys sorted, so "a" comes first in the text.
  s.scores = {{"b", 2}, {"a", 1}};
  s.byId = {{10, "ten"}};
  s.fixed = {1.5f};
  s.grid = {{1, 2}, {}};
  s.raw = Json::GetPropertyTreeFromJson(R"({"k":[1]})");
  s.callback = [] {};
  // hidden, transient, secret and callback are absent, each for its own reason, while kept appears
  // although it is not public. byColor is null because an enumeration cannot be a key, and that
  // accounts for the single error line checked next.
  EXPECT_EQ(Json::SerializeToString(s),
            R"({"enabled":true,"color":2,"flags":"A, B","ext":5,"quoted":"6","quotedColor":"Green","letter":65,)"
            R"("ratio":0.58,"when":"2024-02-29T13:05:09","maybe":null,"text":"default",)"
            R"("child":{"count":0,"name":"c","items":[],"baseValue":7},"scores":{"a":1,"b":2},"byId":{"10":"ten"},)"
            R"("byColor":null,"fixed":[1.5],"grid":[[1,2],[]],"raw":{"k":[1]},"kept":4})");
  ASSERT_EQ(Errors().size(), 1u);
  EXPECT_EQ(Errors()[0], "Type Tests.Color can't be used as a key in serialized dictionary!");
}

// Writing never fails: a value the writer cannot handle is logged and written as null, so the
// document around it stays valid JSON.
TEST_F(JsonObjectTest, UnsupportedValuesAreLoggedAndWrittenAsNull) {
  struct Unregistered {
    int x = 0;
  };
  // The unregistered member comes first, so the "n" after it shows that writing goes on past a
  // value it cannot handle.
  struct Holder {
    Unregistered unknown;
    int n = 1;
  };
  Registry().Class<Holder>("Tests.Holder", "Tests").Field("unknown", &Holder::unknown).Field("n", &Holder::n);
  const std::string text = Json::SerializeToString(Holder{});
  EXPECT_EQ(text, R"({"unknown":null,"n":1})");
  EXPECT_TRUE(Json::GetPropertyTreeFromJson(text));
  ASSERT_EQ(Errors().size(), 1u);
  EXPECT_TRUE(Errors()[0].starts_with("Unable to parse object ")) << Errors()[0];
  EXPECT_TRUE(Errors()[0].ends_with(" with key unknown")) << Errors()[0];
}

TEST_F(JsonObjectTest, ReadingSetsFieldsByNameOrAliasAndKeepsDefaultsForMissingKeys) {
  // Mixes the accepted forms on purpose: a boolean as text in capitals, one enumeration by name
  // and another by number, and a number in quotes. It also has unknown keys at the top and inside
  // "child", which must be skipped in silence.
  auto s = Json::DeserializeFromString<Settings>(
      R"({"enabled":"TRUE","color":"Blue","flags":"A, B","ext":5,"quoted":"6","quotedColor":1,"letter":"Z",)"
      R"("ratio":2.5e-1,"when":"2024-02-29T13:05:09","maybe":9,"child":{"count":4,"baseValue":1,"unknown":{"x":1}},)"
      R"("scores":{"x":1,"y":2},"byId":{"7":"seven"},"fixed":[1,2.5],"grid":[[1],[2,3]],"raw":{"q":"w"},)"
      R"("hidden":100,"secret":100,"kept":40,"other":1})");
  ASSERT_TRUE(s);
  EXPECT_TRUE(s->enabled);
  EXPECT_EQ(s->color, Color::Blue);
  EXPECT_EQ(s->flags, static_cast<Flags>(3));
  EXPECT_EQ(s->internalName, 5);
  EXPECT_EQ(s->quoted, 6);
  EXPECT_EQ(s->quotedColor, Color::Green);
  EXPECT_EQ(s->letter, u'Z');
  EXPECT_EQ(s->ratio, 0.25);
  EXPECT_EQ(s->when, *base::DateTime::FromParts(2024, 2, 29, 13, 5, 9));
  EXPECT_EQ(s->maybe, 9);
  EXPECT_EQ(s->text, "default");
  ASSERT_TRUE(s->child);
  EXPECT_EQ(s->child->count, 4);
  EXPECT_EQ(s->child->baseValue, 1);
  EXPECT_EQ(s->scores, (std::map<std::string, int>{{"x", 1}, {"y", 2}}));
  EXPECT_EQ(s->byId.at(7), "seven");
  EXPECT_EQ(s->fixed, (base::Array<float>{1.0f, 2.5f}));
  EXPECT_EQ(s->grid, (std::vector<std::vector<int>>{{1}, {2, 3}}));
  ASSERT_TRUE(s->raw);
  EXPECT_EQ(s->raw->GetPropertyValue("q"), "w");
  // The document does give values for hidden and secret. Fields that are not written are not read
  // either, so both keep their defaults, while the marked field kept takes its 40.
  EXPECT_EQ(s->hidden, 1);
  EXPECT_EQ(s->secret, 3);
  EXPECT_EQ(s->kept, 40);
  // The text after << is evaluated only when the check fails, so front() is never called on an
  // empty list here.
  EXPECT_TRUE(Errors().empty()) << Errors().front();

  // The field's own name is accepted as well as its alias.
  auto byName = Json::DeserializeFromString<Settings>(R"({"internalName": 8})");
  // This name is also what error messages use, even when the document used the alias.
  EXPECT_EQ(byName->internalName, 8);
}

TEST_F(JsonObjectTest, WrittenObjectsReadBackEqual) {
  Settings s;
  s.enabled = true;
  s.color = Color::Green;
  s.internalName = -12;
  s.letter = u'\u00e9';
  s.ratio = 1e-7;
  s.text = "null";  // a string, not the JSON null
  // Zero is a value and not an absence: an optional that came back empty would fail the comparison
  // below.
  s.maybe = 0;
  // The quotes are part of the key, so keys need the same escaping as values.
  s.scores = {{"\"quoted\" key", 3}};
  s.child->items = {1, 2, 3};
  auto back = Json::DeserializeFromString<Settings>(Json::SerializeToString(s));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->enabled, true);
  EXPECT_EQ(back->color, Color::Green);
  EXPECT_EQ(back->internalName, -12);
  EXPECT_EQ(back->letter, u'\u00e9');
  EXPECT_EQ(back->ratio, 1e-7);
  EXPECT_EQ(back->text, "null");
  EXPECT_EQ(back->maybe, 0);
  EXPECT_EQ(back->scores, s.scores);
  EXPECT_EQ(back->child->items, (std::vector<int>{1, 2, 3}));
}

// A character reads back as itself whatever its code: in a field, in a list and as a
// dictionary key. The codes 0 to 9 are the ones whose decimal form is a digit, which the
// reader takes as that digit character.
TEST_F(JsonObjectTest, EveryCharacterReadsBackAsItself) {
  // Takes both ends of the digit-like codes, a line feed, real digits, a letter outside ASCII,
  // half of a surrogate pair and the highest 16-bit code. Code 5 cannot be written as a bare 5,
  // for example, because that reads as the character '5', whose code is 53.
  for (const char16_t c : {u'\0', u'\x01', u'\x09', u'\x0a', u'0', u'9', u'A', u'\u00e9', u'\xD800', u'\uFFFF'}) {
    // Traces the code and not the character, since several of these cannot be printed.
    SCOPED_TRACE(static_cast<int>(c));
    Settings s;
    s.letter = c;
    const std::string text = Json::SerializeToString(s);
    auto back = Json::DeserializeFromString<Settings>(text);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->letter, c) << text;
    const std::vector<char16_t> list{c, u'x'};
    EXPECT_EQ(*Json::DeserializeFromString<std::vector<char16_t>>(Json::SerializeToString(list)), list);
    // The second key differs from every tested character, so the map always holds two entries and
    // a lost or merged key is noticed.
    const std::map<char16_t, int> keyed{{c, 1}, {u'z', 2}};
    EXPECT_EQ((*Json::DeserializeFromString<std::map<char16_t, int>>(Json::SerializeToString(keyed))), keyed);
  }
  // Files written before still read: a bare one-digit code is that digit.
  EXPECT_EQ(Json::DeserializeFromString<Settings>(R"({"letter":5})")->letter, u'5');
}

// JSON null, or the text "null", sets a field empty; only a text field keeps a quoted "null".
// NaN and the infinities have no JSON number form: they are written as strings so that the
// document stays readable, and they read back into the number.
TEST_F(JsonObjectTest, NonFiniteNumbersAreWrittenAsStringsAndReadBack) {
  Settings s;
  s.ratio = std::numeric_limits<double>::quiet_NaN();
  const std::string text = Json::SerializeToString(s);
  EXPECT_NE(text.find(R"("ratio":"NaN")"), std::string::npos) << text;
  log_.Clear();  // the Color-keyed dictionary's line; reading must add none
  ASSERT_TRUE(Json::GetPropertyTreeFromJson(text));
  EXPECT_TRUE(Errors().empty()) << Errors().front();
  auto back = Json::DeserializeFromString<Settings>(text);
  ASSERT_TRUE(back);
  // NaN is not equal to itself, so an equality check would fail even after a correct read.
  EXPECT_TRUE(std::isnan(back->ratio));

  const std::vector<float> values{std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(), 1.5f};
  const std::string list = Json::SerializeToString(values);
  // Only the infinities turn into strings; the ordinary number beside them stays a number in the
  // same list.
  EXPECT_EQ(list, R"(["Infinity","-Infinity",1.5])");
  EXPECT_EQ(*Json::DeserializeFromString<std::vector<float>>(list), values);
  EXPECT_TRUE(Errors().empty()) << Errors().front();
}

TEST_F(JsonObjectTest, NullSetsFieldsEmpty) {
  // Runs the same document twice, once with the JSON word and once with the word in quotes.
  for (const char* null : {"null", "\"null\""}) {
    std::string text = R"({"child":N,"text":N,"ratio":N,"letter":N,"kept":N,"maybe":N,"scores":N,"raw":N})";
    // Replaces each capital N in turn. The loop ends because neither the keys nor the inserted
    // text contain another one.
    for (std::size_t at = text.find('N'); at != std::string::npos; at = text.find('N')) text.replace(at, 1, null);
    auto s = Json::DeserializeFromString<Settings>(text);
    ASSERT_TRUE(s) << text;
    EXPECT_FALSE(s->child) << text;
    // The one difference between the two runs: a quoted "null" is real content for a text field,
    // while the bare word empties it.
    EXPECT_EQ(s->text, null[0] == '"' ? "null" : "") << text;
    // The default is 0.5, so 0 shows that null really reset the field and did not just skip it.
    EXPECT_EQ(s->ratio, 0.0) << text;
    EXPECT_EQ(s->letter, u'\0') << text;
    EXPECT_EQ(s->kept, 0) << text;
    EXPECT_FALSE(s->maybe.has_value()) << text;
  }
  // A leaf set by code holds text only, so "null" there always means null.
  auto tree = PropertyTree::Create();
  tree->AddProperty("text", "null");
  tree->AddProperty("child", "null");
  auto s = Json::DeserializeFromPropertyTree<Settings>(tree);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->text, "");
  EXPECT_FALSE(s->child);
  EXPECT_TRUE(Errors().empty()) << Errors().front();
}

TEST_F(JsonObjectTest, UnparsableValuesAreLoggedAndLeaveTheField) {
  // Each document has one bad value and must give exactly one line. Enumeration names are
  // case-sensitive, 99999999999 is too large for an int, the alias "ext" is reported under the
  // field's own name, and a list element is named by its index.
  struct Case {
    const char* json;
    const char* line;
  } cases[] = {
      {R"({"color":"Purple"})", "Can't parse and match type for field: color with value 'Purple'"},
      {R"({"color":"blue"})", "Can't parse and match type for field: color with value 'blue'"},
      {R"({"enabled":"yes"})", "Can't parse and match type for field: enabled with value 'yes'"},
      {R"({"ext":1.5})", "Can't parse and match type for field: internalName with value '1.5'"},
      {R"({"ext":99999999999})", "Can't parse and match type for field: internalName with value '99999999999'"},
      {R"({"letter":"ab"})", "Can't parse and match type for field: letter with value 'ab'"},
      {R"({"when":"tomorrow"})", "Can't parse and match type for field: when with value 'tomorrow'"},
      {R"({"child":"x"})", "Can't parse and match type for field: child with value 'x'"},
      {R"({"child":{"items":[1,"two"]}})", "Can't parse and match type for field: array[1] with value 'two'"},
  };
  for (const Case& c : cases) {
    log_.Clear();
    auto s = Json::DeserializeFromString<Settings>(c.json);
    // The object is still returned: a bad member costs that member and not the document.
    ASSERT_TRUE(s) << c.json;
    EXPECT_EQ(s->color, Color::Red);
    EXPECT_EQ(s->internalName, 0);
    ASSERT_EQ(Errors().size(), 1u) << c.json;
    EXPECT_EQ(Errors()[0], c.line);
  }
}

TEST_F(JsonObjectTest, TryParseValueType) {
  using Pellago::JsonDeserializer;
  const base::TypeDesc& boolean = base::TypeOf<bool>();
  const base::TypeDesc& color = base::TypeOf<Color>();
  // An expected nullopt means that the text is refused. Results come in widened form, so an int is
  // held as std::int64_t and a std::uint8_t as std::uint64_t, but the range of the declared type
  // still applies: 255 passes and 256 does not.
  struct Case {
    const base::TypeDesc* type;
    const char* text;
    // The float case expects 0.58f widened to double, which is not the same number as 0.58, so the
    // value has to be rounded to float first.
    std::optional<base::Value> expected;
  } cases[] = {
      {&base::TypeOf<std::string>(), " as is ", base::Value(std::string(" as is "))},
      {&boolean, "TRUE", base::Value(true)},
      {&boolean, "fAlSe", base::Value(false)},
      {&boolean, "1", std::nullopt},
      {&boolean, "", std::nullopt},
      {&base::TypeOf<int>(), "-12", base::Value(std::int64_t{-12})},
      {&base::TypeOf<int>(), "1.5", std::nullopt},
      {&base::TypeOf<std::uint8_t>(), "255", base::Value(std::uint64_t{255})},
      {&base::TypeOf<std::uint8_t>(), "256", std::nullopt},
      {&base::TypeOf<std::int64_t>(), "-9223372036854775808", base::Value(std::numeric_limits<std::int64_t>::min())},
      {&base::TypeOf<float>(), "0.58", base::Value(static_cast<double>(0.58f))},
      {&base::TypeOf<double>(), "-2.5e3", base::Value(-2500.0)},
      {&base::TypeOf<char16_t>(), "5", base::Value(std::string("5"))},
      {&base::TypeOf<char16_t>(), "\u00e9", base::Value(std::string("\u00e9"))},
      {&base::TypeOf<char16_t>(), "\U0001F600", std::nullopt},  // two UTF-16 units
      {&base::TypeOf<char16_t>(), "65", base::Value(std::uint64_t{65})},
      {&base::TypeOf<char16_t>(), "-1", std::nullopt},
      {&color, "2", base::Value(std::int64_t{2})},
      {&color, "Green", base::Value(std::int64_t{1})},
      {&color, "green", std::nullopt},
      {&color, "Red, Green", std::nullopt},  // not a flags enumeration
      {&base::TypeOf<Flags>(), "A, B", base::Value(std::int64_t{3})},
      {&base::TypeOf<base::DateTime>(), "2024-02-29T13:05:09",
       base::Value(*base::DateTime::FromParts(2024, 2, 29, 13, 5, 9))},
      {&base::TypeOf<base::DateTime>(), "2024-02-30T00:00:00", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(JsonDeserializer::TryParseValueType(*c.type, c.text), c.expected) << c.text;
  }
  // Without a field name, refusals stay silent: the table above contains many, and none may have
  // logged anything.
  EXPECT_TRUE(Errors().empty());

  // Named for a field, a failure is logged with the field and the text.
  EXPECT_FALSE(JsonDeserializer::TryParseValueType(color, "Purple", "tint"));
  EXPECT_TRUE(JsonDeserializer::TryParseValueType(color, "Blue", "tint"));
  EXPECT_EQ(Errors(), (std::vector<std::string>{"Can't parse and match type for field: tint with value 'Purple'"}));
}

// One read works out each class's fields once, however many objects of it the tree holds.
TEST_F(JsonObjectTest, OneReadKeepsTheFieldsOfEveryClassItMeets) {
  // This document reaches two registered classes, Settings at the top and Item in "child"; the
  // nested list adds none.
  auto tree = Json::GetPropertyTreeFromJson(R"({"child":{"count":1},"grid":[[1]]})");
  Pellago::DeserializationArgs args;
  base::SharedObject first = Pellago::JsonDeserializer::DeserializeFromPropertyTree(Registry().FindClass<Settings>(), tree, args);
  ASSERT_TRUE(first.object);
  EXPECT_EQ(args.fieldCache.size(), 2u);
  ASSERT_TRUE(args.fieldCache.contains(Registry().FindClass<Item>()));
  const Pellago::DeserializationArgs::ClassFields& itemFields = args.fieldCache.at(Registry().FindClass<Item>());
  // count, name and items plus the inherited baseValue make four, so base fields are kept in the
  // entry of the derived class.
  EXPECT_EQ(itemFields.fields.size(), 4u);
  EXPECT_EQ(itemFields.byName.at("baseValue")->name, "baseValue");
  // The alias leads to the field entry, whose name remains the C++ one. A field that is not
  // serialized gives nullptr, as the next check shows.
  EXPECT_EQ(Pellago::JsonDeserializer::GetFieldForKey(*Registry().FindClass<Settings>(), "ext", args)->name, "internalName");
  EXPECT_EQ(Pellago::JsonDeserializer::GetFieldForKey(*Registry().FindClass<Settings>(), "hidden", args), nullptr);

  const auto* cached = &itemFields;
  // Passes the same args again, because the cache lives in them and a new DeserializationArgs
  // would start empty.
  Pellago::JsonDeserializer::DeserializeFromPropertyTree(Registry().FindClass<Settings>(), tree, args);
  EXPECT_EQ(args.fieldCache.size(), 2u);
  // The same address means that the entry was reused and not built a second time.
  EXPECT_EQ(&args.fieldCache.at(Registry().FindClass<Item>()), cached);
}

TEST_F(JsonObjectTest, InstanceTypeIsEncodedForAbstractDeclarationsAndUsedWhenReading) {
  Drawing drawing;
  auto circle = std::make_shared<Circle>();
  circle->radius = 2;
  drawing.main = circle;
  // An empty pointer in the list must come out as null and keep its place, so that the indexes
  // still match after reading.
  drawing.shapes = {std::make_shared<Square>(), nullptr};
  const std::string text = Json::SerializeToString(drawing);
  EXPECT_EQ(text, R"({"main":{"core_InstanceType":"Tests.Circle, Tests","radius":2},)"
                  R"("shapes":[{"core_InstanceType":"Tests.Square, Tests","side":1},null]})");

  auto back = Json::DeserializeFromString<Drawing>(text);
  ASSERT_TRUE(back);
  ASSERT_TRUE(back->main);
  // 3 * 2 * 2 gives 12, which needs both the right class and the radius from the text; a default
  // Circle would give 3.
  EXPECT_EQ(back->main->Area(), 12);
  ASSERT_EQ(back->shapes.size(), 2u);
  EXPECT_TRUE(dynamic_cast<Square*>(back->shapes[0].get()));
  EXPECT_FALSE(back->shapes[1]);

  // Former names are accepted, and version parts are ignored.
  auto renamed = Json::DeserializeFromString<Drawing>(
      R"({"main":{"core_InstanceType":"Tests.OldSquare, Tests, Version=1.0.0.0, Culture=neutral, PublicKeyToken=null","side":3}})");
  ASSERT_TRUE(renamed && renamed->main);
  // Side 3 gives 9 for a Square, while a Circle of radius 3 would give 27, so the number also
  // proves which class was made.
  EXPECT_EQ(renamed->main->Area(), 9);

  // A class that asks for it has its type written even where the declaration is concrete.
  TaggedHolder holder;
  holder.tagged = std::make_shared<Tagged>();
  EXPECT_EQ(Json::SerializeToString(holder), R"({"tagged":{"core_InstanceType":"Tests.Tagged, Tests","value":0}})");

  // The type named by the tree replaces the requested one.
  auto shape = Json::DeserializeFromString<IShape>(R"({"core_InstanceType":"Tests.Circle, Tests","radius":1})");
  ASSERT_TRUE(shape);
  EXPECT_EQ(shape->Area(), 3);
}

// The encoded type is outside input: a class that cannot stand where the value is declared
// is never made (its constructor may do anything), and the place stays empty with one line.
TEST_F(JsonObjectTest, AnEncodedTypeThatDoesNotFitIsNeverMade) {
  // Tries the unsuitable class as a single member and as a list element, once with its module name
  // and once without.
  auto drawing = Json::DeserializeFromString<Drawing>(
      R"({"main":{"core_InstanceType":"Tests.Tripwire, Tests","value":1},"shapes":[{"core_InstanceType":"Tests.Tripwire"}]})");
  ASSERT_TRUE(drawing);
  EXPECT_FALSE(drawing->main);
  // The refused element still takes up its position as an empty pointer.
  ASSERT_EQ(drawing->shapes.size(), 1u);
  EXPECT_FALSE(drawing->shapes[0]);
  EXPECT_EQ(Tripwire::made, 0);
  // One line for the member and one for the list element.
  ASSERT_EQ(Errors().size(), 2u);
  EXPECT_NE(Errors()[0].find("Tests.Tripwire"), std::string::npos) << Errors()[0];

  // At the top, too: asked for an item, the text cannot make another class; it is a bad document.
  EXPECT_THROW(Json::DeserializeFromString(Registry().FindClass<Item>(), R"({"core_InstanceType":"Tests.Tripwire"})"),
               Pellago::InvalidJsonFormatException);
  EXPECT_THROW(Json::DeserializeFromString<Item>(R"({"core_InstanceType":"Tests.Tripwire"})"),
               Pellago::InvalidJsonFormatException);
  // Checked again after the two top-level attempts: neither may have run the constructor before
  // refusing.
  EXPECT_EQ(Tripwire::made, 0);

  // A name that could name no class (generic arguments without their modules, which a lookup
  // from code reports as a programming error) is a bad document, not a programming error.
  EXPECT_THROW(Json::DeserializeFromString<Drawing>(R"({"main":{"core_InstanceType":"Tests.Box`1[Tests.Circle]"}})"),
               Pellago::InvalidJsonFormatException);

  // A class that fits is still made, as the encoded type says.
  auto derived = Json::DeserializeFromString<Base>(R"({"core_InstanceType":"Tests.Item, Tests","count":2})");
  ASSERT_TRUE(derived);
  ASSERT_TRUE(dynamic_cast<Item*>(derived.get()));
  EXPECT_EQ(static_cast<Item*>(derived.get())->count, 2);
}

// A document names the class to read; the class must fit where it is read before anything
// is made of it. Server answers pass through this reader.
TEST_F(JsonObjectTest, AnEncodedTypeMustFitWhereItIsRead) {
  // The count is static, and a Counted made by an earlier test would otherwise spoil the check for
  // zero.
  Counted::made = 0;
  const std::string mismatch = "The encoded type Tests.Counted is not a Tests.IShape";
  try {
    Json::DeserializeFromString<IShape>(R"({"core_InstanceType":"Tests.Counted, Tests"})");
    FAIL() << "no exception";
  } catch (const Pellago::InvalidJsonFormatException& e) {
    EXPECT_EQ(std::string(e.what()), mismatch);
  }
  // At the top the mismatch is both logged and thrown, with the same text.
  EXPECT_EQ(Errors(), std::vector<std::string>{mismatch});
  EXPECT_EQ(Counted::made, 0);
  // Circle is a properly registered class here, but it is no Drawing, so fitting depends on where
  // the value is read.
  EXPECT_THROW(Json::DeserializeFromString<Drawing>(R"({"core_InstanceType":"Tests.Circle, Tests"})"),
               Pellago::InvalidJsonFormatException);

  // Below the top, the member is skipped like any other that does not parse.
  log_.Clear();
  auto drawing = Json::DeserializeFromString<Drawing>(
      R"({"main":{"core_InstanceType":"Tests.Counted, Tests"},"shapes":[{"core_InstanceType":"Tests.Counted, Tests"},)"
      R"({"core_InstanceType":"Tests.Circle, Tests","radius":2}]})");
  ASSERT_TRUE(drawing);
  EXPECT_FALSE(drawing->main);
  // Skipping the first element must not shift the second: the list keeps two places, and the
  // Circle stays at index 1.
  ASSERT_EQ(drawing->shapes.size(), 2u);
  EXPECT_FALSE(drawing->shapes[0]);
  ASSERT_TRUE(drawing->shapes[1]);
  EXPECT_EQ(drawing->shapes[1]->Area(), 12);
  EXPECT_EQ(Counted::made, 0);
  // A type that does not fit is reported under the name of the list field, without an element
  // index, and the type name is shown without its module.
  EXPECT_EQ(Errors(), (std::vector<std::string>{"Can't parse and match type for field: main with value 'Tests.Counted'",
                                                "Can't parse and match type for field: shapes with value 'Tests.Counted'"}));
}

// Whatever a document names as its type, a bad one fails only as a bad document.
TEST_F(JsonObjectTest, ABadEncodedTypeNameIsABadDocument) {
  // Longer than the 4096 characters that a type name may have.
  const std::string tooLong(5000, 'A');
  const std::string cases[] = {
      R"({"core_InstanceType":"x`["})",
      R"({"core_InstanceType":"G`1[Tests.Circle]"})",
      std::string(R"({"core_InstanceType":"Tests.Circle)") + "\u0000" + R"(, Tests"})",
      R"({"core_InstanceType":")" + tooLong + R"("})",
      R"({"main":{"core_InstanceType":"x`["}})",
  };
  for (const std::string& text : cases) {
    // Shows just the start of the text, since one of the documents is thousands of characters
    // long.
    SCOPED_TRACE(text.substr(0, 60));
    try {
      // Two outcomes are accepted, an object or InvalidJsonFormatException. The order of the
      // handlers matters, because the std::exception one would also take the allowed exception if
      // it came first.
      auto drawing = Json::DeserializeFromString<Drawing>(text);
      // A name that is merely unknown reads the requested class.
      EXPECT_TRUE(drawing);
    } catch (const Pellago::InvalidJsonFormatException&) {
    } catch (const std::exception& e) {
      // Reports the type that got out and lets the loop go on to the remaining documents.
      ADD_FAILURE() << "escaped: " << typeid(e).name() << ": " << e.what();
    }
  }
  try {
    Json::DeserializeFromString<Drawing>(R"({"core_InstanceType":")" + tooLong + R"("})");
    FAIL() << "no exception";
  } catch (const Pellago::InvalidJsonFormatException& e) {
    // The message gives the length and the limit, not the name itself, so a huge name does not end
    // up in the log.
    EXPECT_EQ(std::string(e.what()), "The encoded type name is 5000 characters long; more than 4096 are refused");
  }
}

TEST_F(JsonObjectTest, CustomSerializationAndTheAfterReadingCallback) {
  Path path;
  // The first point keeps its defaults and must still be written, as "0;0".
  path.points.resize(2);
  path.points[1].x = 4;
  path.points[1].y = -1;
  const std::string text = Json::SerializeToString(path);
  EXPECT_EQ(text, R"({"points":[{"xy":"0;0"},{"xy":"4;-1"}]})");
  auto back = Json::DeserializeFromString<Path>(text);
  ASSERT_TRUE(back);
  ASSERT_EQ(back->points.size(), 2u);
  EXPECT_EQ(back->points[1].x, 4);
  EXPECT_EQ(back->points[1].y, -1);

  auto node = Json::DeserializeFromString<Node>(R"({"value":1,"next":{"value":2,"next":{"value":3}}})");
  ASSERT_TRUE(node);
  EXPECT_EQ(node->total, 6);  // inner objects are complete before the outer one hears of it
  // The callback must run once for each object, the outer one and the nested ones alike.
  EXPECT_EQ(node->callbacks, 1);
  EXPECT_EQ(node->next->callbacks, 1);
}

// A patch read into an object in use sets only the fields it names.
TEST_F(JsonObjectTest, ReadingIntoAnExistingObjectKeepsWhatTheTreeDoesNotName) {
  Item item;
  item.count = 5;
  item.name = "kept";
  Pellago::DeserializationArgs args;
  // The ObjectRef is built from a plain pointer to the local item, so the fields are set in place
  // and no new object is made. The given class has to be the real class of that object.
  Pellago::JsonDeserializer::DeserializeInto(base::ObjectRef{&item, Registry().FindClass<Item>()},
                                             Json::GetPropertyTreeFromJson(R"({"baseValue":9,"items":[4]})"), args);
  EXPECT_EQ(item.count, 5);
  EXPECT_EQ(item.name, "kept");
  EXPECT_EQ(item.baseValue, 9);
  // The document's list becomes the content of the field.
  EXPECT_EQ(item.items, (std::vector<int>{4}));

  auto node = std::make_shared<Node>();
  node->next = std::make_shared<Node>();
  // Set by hand because the patch does not mention "next", so no read will work it out. The
  // callback of the outer node then adds 1 and 2.
  node->next->total = 2;
  Pellago::JsonDeserializer::DeserializeInto(base::ObjectRef{node.get(), Registry().FindClass<Node>()},
                                             Json::GetPropertyTreeFromJson(R"({"value":1})"), args);
  EXPECT_EQ(node->total, 3);  // the callback runs for a patch too
  EXPECT_EQ(node->callbacks, 1);
}

TEST_F(JsonObjectTest, EmptyTextGivesADefaultObject) {
  auto tree = Json::GetPropertyTreeFromJson("");
  ASSERT_TRUE(tree);
  auto s = Json::DeserializeFromPropertyTree<Settings>(tree);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->text, "default");
  EXPECT_EQ(s->color, Color::Red);
  // Still the object from the member's initializer: no key asked for null, so nothing cleared it.
  EXPECT_TRUE(s->child);
}

TEST_F(JsonObjectTest, UntypedFormsAndTheirFailures) {
  const base::ClassInfo* item = Registry().FindClass<Item>();
  // The class is chosen at run time here, so the result carries its ClassInfo along with the
  // pointer.
  base::SharedObject object = Json::DeserializeFromString(item, R"({"count":2})");
  ASSERT_TRUE(object.object);
  EXPECT_EQ(object.classInfo, item);
  // The cast is valid because classInfo was just checked to be the one for Item.
  EXPECT_EQ(static_cast<Item*>(object.object.get())->count, 2);
  EXPECT_EQ(Json::SerializeToString(base::ObjectRef{object.object.get(), item}), R"({"count":2,"name":"","items":[],"baseValue":7})");

  // An array at the top still yields an object, whereas the bare number on the next line yields
  // none and logs one line.
  EXPECT_FALSE(Json::DeserializeFromString(item, "[1] ").object == nullptr);
  EXPECT_FALSE(Json::DeserializeFromString(item, "17").object);
  ASSERT_EQ(Errors().size(), 1u);
  EXPECT_EQ(Errors()[0], "Can't deserialize as object");

  try {
    // A null argument is a mistake in the calling code, so it is reported as ArgumentNullException
    // and not as a bad document.
    Json::DeserializeFromPropertyTree(item, nullptr);
    FAIL();
  } catch (const Pellago::ArgumentNullException& e) {
    EXPECT_EQ(e.Message(), "Property tree cannot be null");
  }
  try {
    Json::DeserializeFromPropertyTree(nullptr, PropertyTree::Create());
    FAIL();
  } catch (const Pellago::ArgumentNullException& e) {
    EXPECT_EQ(e.Message(), "Type cannot be null when deserializing object");
  }
  // With the switch off the same mistake is logged, and the call returns an empty object, so
  // callers have to check the result.
  Pellago::Exceptions::SetThrowExceptions(false);
  log_.Clear();
  EXPECT_FALSE(Json::DeserializeFromPropertyTree(item, nullptr).object);
  // Turned back on before the ASSERT below, which could otherwise end the test with the global
  // switch still off.
  Pellago::Exceptions::SetThrowExceptions(true);
  ASSERT_EQ(Errors().size(), 1u);
  EXPECT_NE(Errors()[0].find("Property tree cannot be null"), std::string::npos);
}

TEST_F(JsonObjectTest, ContainerFormsAreTheTreeForms) {
  Item item;
  item.count = 1;
  auto tree = Json::SerializeToContainer(item);
  ASSERT_TRUE(tree);
  // The tree keeps plain properties ahead of nested trees, so "items" moves behind "baseValue",
  // unlike in the text written straight from the object.
  EXPECT_EQ(Json::GetJsonFromContainer(tree), R"({"count":1,"name":"","baseValue":7,"items":[]})");
  EXPECT_EQ(Json::DeserializeFromContainer<Item>(tree)->count, 1);
  EXPECT_EQ(Json::SerializeToPropertyTree(std::vector<int>{1, 2})->PropertyCount(), 2u);
  // A bare number has neither properties nor children, so there is no tree for it and the result
  // is null.
  EXPECT_FALSE(Json::SerializeToPropertyTree(5));
}

TEST_F(JsonObjectTest, DeepObjectsAndCyclesDoNotExhaustTheStack) {
  // A chain far deeper than the limit is written down to the limit, then null, with one line.
  constexpr int kLength = 100000;
  auto head = std::make_shared<Node>();
  // Follows the end with a plain pointer, so the chain is built in a loop and not by recursion.
  Node* tail = head.get();
  for (int i = 1; i < kLength; ++i) {
    tail->next = std::make_shared<Node>();
    tail = tail->next.get();
  }
  const std::string text = Json::SerializeToString(*head);
  // Each written level costs the 19 characters of the pattern, and the level after the last one
  // becomes the four letters of null. With the 512 levels named in the message, that is 512 * 19 +
  // 4 = 9732.
  EXPECT_EQ(text.size(), Json::MaxNestingDepth * std::string(R"({"value":0,"next":})").size() + 4);
  ASSERT_EQ(Errors().size(), 1u);
  EXPECT_NE(Errors()[0].find("nested deeper than 512 levels"), std::string::npos) << Errors()[0];
  while (head) head = std::move(head->next);  // released without recursion

  // A cycle stops the same way.
  auto loop = std::make_shared<Node>();
  loop->next = loop;
  EXPECT_FALSE(Json::SerializeToString(*loop).empty());
  // Breaks the cycle, since a shared_ptr that points to its own object would never be released.
  loop->next.reset();

  // Text that deep is refused before any object is made; so is a deeper tree built by code.
  std::string deep;
  for (int i = 0; i < kLength; ++i) deep += R"({"next":)";
  deep += "null" + std::string(kLength, '}');
  EXPECT_THROW(Json::DeserializeFromString<Node>(deep), Pellago::InvalidJsonFormatException);
  // Builds the chain by code, which skips the text reader and its depth check, so the object
  // reader has to apply the limit itself.
  std::vector<PropertyTree::TreePtr> nodes{PropertyTree::Create()};
  for (int i = 1; i < kLength; ++i) nodes.push_back(nodes.back()->AddPropertyTree("next"));
  EXPECT_THROW(Json::DeserializeFromPropertyTree<Node>(nodes.front()), Pellago::InvalidJsonFormatException);
}

// Documents at the nesting limit are read and written, and a tree built far deeper is
// released, on a thread with a 1 MB stack (what Android gives worker threads); each level of
// the object reader takes well under a kilobyte of it in an optimised build. Sanitizer builds
// make every frame several times larger, so they get more.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr std::size_t kWorkerStackBytes = 4 * 1024 * 1024;
#else
constexpr std::size_t kWorkerStackBytes = 1024 * 1024;
#endif

TEST_F(JsonObjectTest, DeepDocumentsFitASmallThreadStack) {
  // One level below the limit, so the document has to pass and still uses nearly all the depth
  // that is allowed.
  const int depth = Json::MaxNestingDepth - 1;
  std::string text;
  // Spelled exactly as the writer spells a Node, which lets the test compare the written text with
  // this one character by character.
  for (int i = 0; i < depth; ++i) text += R"({"value":1,"next":)";
  text += "null" + std::string(depth, '}');
  std::string written;
  std::shared_ptr<Node> node;
  // The work runs on the small stack, while its results go into outer variables and are checked on
  // the test's own thread.
  json_test::RunOnSmallStack(kWorkerStackBytes, [&] {
    node = Json::DeserializeFromString<Node>(text);
    if (node) written = Json::SerializeToString(*node);
    std::vector<PropertyTree::TreePtr> nodes{PropertyTree::Create()};
    for (int i = 1; i < 100000; ++i) nodes.push_back(nodes.back()->AddPropertyTree("next"));
    // Drops the separate handles to the inner trees first, so that clear() then releases the whole
    // chain through its root, on the small stack.
    nodes.resize(1);
    nodes.clear();
  });
  ASSERT_TRUE(node);
  // Each node has the value 1, so the total equals the number of nodes and shows that every level
  // got its callback in order.
  EXPECT_EQ(node->total, depth);
  EXPECT_EQ(written, text);
  while (node) node = std::move(node->next);
}

TEST_F(JsonObjectTest, SerializableFieldSelection) {
  struct Ignored {};
  struct Selection {
    // Each field carries a different mix of access and marks, and its name says which. All are
    // plain ints, so the type cannot influence the choice.
    int pub = 0, dont = 0, mark = 0, markOverridden = 0, priv = 0, privField = 0, privJson = 0, privBoth = 0, ignored = 0;
    std::function<void()> callback;
  };
  Registry()
      .Class<Selection>("Tests.Selection", "Tests")
      .Field("pub", &Selection::pub)
      .Field("dont", &Selection::dont)
      .DontSerializeToJson()
      .Field("mark", &Selection::mark)
      .NonSerialized()
      .Field("markOverridden", &Selection::markOverridden)
      .NonSerialized()
      .SerializeToJson()
      .Field("priv", &Selection::priv, base::FieldAccess::NonPublic)
      .Field("privField", &Selection::privField, base::FieldAccess::NonPublic)
      .SerializeField()
      .Field("privJson", &Selection::privJson, base::FieldAccess::NonPublic)
      .SerializeToJson()
      .Field("privBoth", &Selection::privBoth, base::FieldAccess::NonPublic)
      .SerializeField()
      .DontSerializeToJson()
      .Field("ignored", &Selection::ignored)
      .Declare(Ignored{})
      .Field("callback", &Selection::callback);
  // A field is left out when it was declared with an object of one of these types, as "ignored" is
  // with Ignored{}.
  const std::type_index ignore[] = {typeid(Ignored)};
  std::vector<std::string> names;
  for (const base::FieldInfo* f :
       Pellago::Utility::JsonUtility::GetSerializableFields(*Registry().FindClass<Selection>(), ignore)) {
    names.push_back(f->name);
  }
  // Fields come back in registration order. Public ones count unless marked, and others need a
  // mark. SerializeToJson wins over NonSerialized, as in markOverridden, while DontSerializeToJson
  // wins over SerializeField, as in privBoth. The callback has no mark and is dropped for its
  // type.
  EXPECT_EQ(names, (std::vector<std::string>{"pub", "markOverridden", "privField", "privJson"}));
}

TEST_F(JsonObjectTest, PayloadAndHttpContent) {
  Item item;
  auto payload = Pellago::JsonPayload::CreatePostFromObject(item);
  EXPECT_EQ(payload.Payload(), R"({"count":0,"name":"","items":[],"baseValue":7})");
  // The binary form must be the same bytes as the text, with no terminator or marker added.
  EXPECT_EQ(std::string(payload.BinaryData().begin(), payload.BinaryData().end()), payload.Payload());
  EXPECT_EQ(Pellago::JsonPayload::ContentType, "application/json");
  EXPECT_EQ(Pellago::JsonPayload::DefaultMethod, "POST");

  // A plain map serves as the body, so content can be sent without registering a class for it.
  std::map<std::string, std::string> body{{"name", "\u00e9"}};
  Pellago::JsonHttpContent content(body);
  EXPECT_EQ(content.Text(), "{\"name\":\"\u00e9\"}");
  // Both sizes count bytes and not characters: the accented letter takes two in UTF-8.
  EXPECT_EQ(content.Bytes().size(), content.Text().size());
  EXPECT_EQ(content.ContentTypeHeader(), "application/json; charset=utf-8");
}

}  // namespace
