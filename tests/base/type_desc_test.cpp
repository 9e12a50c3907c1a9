/*
 * Tests the run-time type descriptions that TypeOf<T>() returns, which let code read and write C++
 * members through untyped pointers. A description carries a kind, a name and a table of operations
 * for that kind, such as scalar, list, dictionary or sharedPtr, and links to the descriptions of
 * its element and key types. The tests take the address of a member of Settings, pass it to one of
 * these operations and then check the member directly. Classes and enumerations are described
 * through the registry, so the fixture registers them in a scoped registry before a test body
 * runs.
 */
#include "base/type_desc.h"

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

#include "base/type_registry.h"

namespace {

using base::TypeDesc;
using base::TypeKind;
using base::TypeOf;
using base::Value;

struct IShape {
  virtual ~IShape() = default;
  virtual double Area() const = 0;
};
// With the default side of 2 the area is 4, which tells a Square from the Circle used later.
struct Square : IShape {
  double Area() const override { return side * side; }
  double side = 2;
};
// The factor 3 keeps areas whole, so they can be compared exactly: radius 2 gives 3 * 2 * 2 = 12.
struct Circle : IShape {
  double Area() const override { return 3 * radius * radius; }
  double radius = 1;
};

struct Entry {
  int count = 0;
  std::string label;
};

// The 16-bit underlying type sets the range of numbers a Mode member accepts, whether or not a
// name exists for them.
enum class Mode : std::int16_t { Off = 0, On = 1, Auto = 2 };

struct Tree {};  // handled by upper layers

// The fixture class: one member of every kind.
struct Settings {
  bool enabled = false;
  char16_t letter = u'a';
  std::int8_t tiny = 0;
  std::uint16_t port = 0;
  std::int64_t big = 0;
  float ratio = 0;
  double weight = 0;
  std::string title;
  Mode mode = Mode::Off;
  base::DateTime when;
  std::vector<int> numbers;
  base::Array<float> samples;
  std::map<std::string, int> limits;
  std::unordered_map<int, Entry> entries;
  std::optional<int> maybe;
  std::shared_ptr<IShape> shape;
  Entry nested;
  std::function<void(int)> onChange;
  Tree tree;
};

}  // namespace

// The specialisation has to be seen before TypeOf<Tree>() is first used, and it can't be written
// inside the unnamed namespace, which is why that namespace is closed here and reopened below.
template <>
struct base::IsOpaqueType<Tree> : std::true_type {};

namespace {

// Gives each test a fresh registry holding the shapes, Entry and Mode, and a Settings object with
// default values. Tree is not registered, so its description has to do without registry data.
class TypeDescTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto& reg = scope_.Get();
    reg.Class<IShape>("Shapes.IShape", "Shapes").AsInterface();
    reg.Class<Square>("Shapes.Square", "Shapes").Interface<IShape>().Field("side", &Square::side);
    reg.Class<Circle>("Shapes.Circle", "Shapes").Interface<IShape>().Field("radius", &Circle::radius);
    reg.Class<Entry>("Entry", "Tests").Field("count", &Entry::count).Field("label", &Entry::label);
    reg.Enum<Mode>("Tests.Mode", {{"Off", 0}, {"On", 1}, {"Auto", 2}});
  }

  // Passes a value to the scalar setter and returns whether it was accepted. The member pointer is
  // untyped, so it must point to an object of exactly the type that desc describes; the compiler
  // can't check this.
  static bool Set(const TypeDesc& desc, void* member, Value value) { return desc.scalar->set(member, value); }

  base::ScopedTypeRegistry scope_;
  Settings s;
};

TEST_F(TypeDescTest, KindsAndNames) {
  struct Case {
    // Held by reference, so the table looks at the descriptions themselves and copies none of
    // them.
    const TypeDesc& desc;
    TypeKind kind;
    std::string name;
  };
  // Composed names are built from the element names: int gives "List<int>" and "int?", float gives
  // "float[]". A shared pointer bears the name of the class it points to, registered types use
  // their registered full name, and Tree falls back to the name from typeid.
  const Case cases[] = {
      {TypeOf<bool>(), TypeKind::Bool, "bool"},
      {TypeOf<char16_t>(), TypeKind::Char, "char"},
      {TypeOf<std::int8_t>(), TypeKind::Int8, "sbyte"},
      {TypeOf<std::uint16_t>(), TypeKind::UInt16, "ushort"},
      {TypeOf<int>(), TypeKind::Int32, "int"},
      {TypeOf<long long>(), TypeKind::Int64, "long"},
      {TypeOf<std::uint64_t>(), TypeKind::UInt64, "ulong"},
      {TypeOf<float>(), TypeKind::Float, "float"},
      {TypeOf<double>(), TypeKind::Double, "double"},
      {TypeOf<std::string>(), TypeKind::String, "string"},
      {TypeOf<Mode>(), TypeKind::Enum, "Tests.Mode"},
      {TypeOf<base::DateTime>(), TypeKind::DateTime, "DateTime"},
      {TypeOf<std::vector<int>>(), TypeKind::List, "List<int>"},
      {TypeOf<base::Array<float>>(), TypeKind::Array, "float[]"},
      {TypeOf<std::map<std::string, int>>(), TypeKind::Dictionary, "Dictionary<string, int>"},
      {TypeOf<std::optional<int>>(), TypeKind::Nullable, "int?"},
      {TypeOf<std::shared_ptr<IShape>>(), TypeKind::SharedPtr, "Shapes.IShape"},
      {TypeOf<Entry>(), TypeKind::Object, "Entry"},
      {TypeOf<std::function<void(int)>>(), TypeKind::Delegate, "Delegate"},
      {TypeOf<Tree>(), TypeKind::Opaque, typeid(Tree).name()},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.desc.kind, c.kind) << c.name;
    EXPECT_EQ(c.desc.Name(), c.name);
  }
  // Two spellings of one type share one description, so descriptions can be compared by address,
  // as the list and dictionary tests do.
  EXPECT_EQ(&TypeOf<int>(), &TypeOf<std::int32_t>());
  // Class() looks through both the list and the shared pointer to reach the class of the pointee.
  EXPECT_EQ(TypeOf<std::vector<std::shared_ptr<IShape>>>().Class(), scope_.Get().FindClass<IShape>());
  EXPECT_TRUE(TypeOf<std::shared_ptr<IShape>>().isAbstract);
  EXPECT_TRUE(TypeOf<std::shared_ptr<IShape>>().isPolymorphic);
  EXPECT_EQ(TypeOf<Entry>().Class()->FullName(), "Entry");
  EXPECT_EQ(TypeOf<Mode>().Enum()->FullName(), "Tests.Mode");
  EXPECT_EQ(TypeOf<Tree>().type, std::type_index(typeid(Tree)));
  EXPECT_TRUE(base::IsScalarKind(TypeKind::Enum));
  EXPECT_FALSE(base::IsScalarKind(TypeKind::List));
  EXPECT_TRUE(base::IsIntegerKind(TypeKind::UInt8));
  EXPECT_FALSE(base::IsIntegerKind(TypeKind::Float));
}

// A setter returns false instead of rounding, wrapping or parsing a value that the member can't
// hold exactly, and a refused value leaves the member as it was. Floating-point members are the
// exception for precision, since they take the nearest value.
TEST_F(TypeDescTest, ScalarsConvertOnlyWhatFits) {
  const auto& i8 = TypeOf<std::int8_t>();
  EXPECT_TRUE(Set(i8, &s.tiny, std::int64_t{-128}));
  EXPECT_EQ(s.tiny, -128);
  // One above the largest signed byte, 127.
  EXPECT_FALSE(Set(i8, &s.tiny, std::int64_t{128}));
  // A double is accepted by an integer member when it is whole and in range, so 2.5 fails here
  // while 3.0 passes below.
  EXPECT_FALSE(Set(i8, &s.tiny, 2.5));
  EXPECT_FALSE(Set(i8, &s.tiny, true));
  EXPECT_FALSE(Set(i8, &s.tiny, std::string("1")));
  EXPECT_EQ(s.tiny, -128);  // unchanged by the failures
  EXPECT_TRUE(Set(i8, &s.tiny, 3.0));
  EXPECT_EQ(s.tiny, 3);

  const auto& u16 = TypeOf<std::uint16_t>();
  EXPECT_TRUE(Set(u16, &s.port, std::uint64_t{65535}));
  EXPECT_FALSE(Set(u16, &s.port, std::int64_t{-1}));
  EXPECT_FALSE(Set(u16, &s.port, 65536.0));
  EXPECT_EQ(s.port, 65535);

  const auto& i64 = TypeOf<std::int64_t>();
  // 2^63 is one more than the largest signed 64-bit value.
  EXPECT_FALSE(Set(i64, &s.big, std::uint64_t{1} << 63));
  // The double is exactly 2^63. The largest int64 has no exact double and rounds up to this same
  // number, so a range check that compares with "<=" after converting the limit would let it
  // through. The negative counterpart, -2^63, is the smallest int64 and must be accepted.
  EXPECT_FALSE(Set(i64, &s.big, 9223372036854775808.0));
  EXPECT_TRUE(Set(i64, &s.big, -9223372036854775808.0));
  EXPECT_EQ(s.big, std::numeric_limits<std::int64_t>::min());
  EXPECT_FALSE(Set(i64, &s.big, std::nan("")));

  const auto& f = TypeOf<float>();
  EXPECT_TRUE(Set(f, &s.ratio, 0.58));
  // The float nearest to 0.58 is not 0.58 itself. The text uses the short form that reads back as
  // the same float, while get() widens the stored float to a double and so shows the difference.
  EXPECT_EQ(f.scalar->toText(&s.ratio), "0.58");
  EXPECT_EQ(std::get<double>(f.scalar->get(&s.ratio)), static_cast<double>(0.58f));
  EXPECT_TRUE(Set(f, &s.ratio, std::int64_t{3}));
  EXPECT_EQ(s.ratio, 3.0f);
  // 1e300 is far above the float limit of about 3.4e38 and is refused rather than turned into
  // infinity. An infinity given as such is kept.
  EXPECT_FALSE(Set(f, &s.ratio, 1e300));
  EXPECT_TRUE(Set(f, &s.ratio, std::numeric_limits<double>::infinity()));

  const auto& b = TypeOf<bool>();
  EXPECT_TRUE(Set(b, &s.enabled, true));
  // Numbers don't stand in for a bool, just as a bool is refused by the integer setter above.
  EXPECT_FALSE(Set(b, &s.enabled, std::int64_t{0}));
  EXPECT_EQ(b.scalar->toText(&s.enabled), "True");

  const auto& c = TypeOf<char16_t>();
  EXPECT_TRUE(Set(c, &s.letter, std::string("\xC3\xA9")));  // é, one UTF-16 unit
  EXPECT_EQ(s.letter, u'\u00e9');
  EXPECT_EQ(c.scalar->toText(&s.letter), "\xC3\xA9");
  // A character is read back as an unsigned number, not as text, and can be written from either
  // form.
  EXPECT_EQ(std::get<std::uint64_t>(c.scalar->get(&s.letter)), 0xE9u);
  EXPECT_TRUE(Set(c, &s.letter, std::uint64_t{0x41}));
  EXPECT_EQ(s.letter, u'A');
  EXPECT_FALSE(Set(c, &s.letter, std::string("ab")));
  EXPECT_FALSE(Set(c, &s.letter, std::string("\xF0\x9F\x98\x80")));  // needs two units
  // One past 0xFFFF, the largest value of a 16-bit unit.
  EXPECT_FALSE(Set(c, &s.letter, std::int64_t{0x10000}));

  const auto& mode = TypeOf<Mode>();
  EXPECT_TRUE(Set(mode, &s.mode, std::string("Auto")));
  EXPECT_EQ(s.mode, Mode::Auto);
  EXPECT_EQ(mode.scalar->toText(&s.mode), "Auto");
  EXPECT_EQ(std::get<std::int64_t>(mode.scalar->get(&s.mode)), 2);
  EXPECT_TRUE(Set(mode, &s.mode, std::int64_t{1}));
  EXPECT_EQ(s.mode, Mode::On);
  EXPECT_TRUE(Set(mode, &s.mode, std::int64_t{7}));  // any value of the underlying type
  // No member has the value 7, so the text is the number.
  EXPECT_EQ(mode.scalar->toText(&s.mode), "7");
  EXPECT_FALSE(Set(mode, &s.mode, std::string("Sideways")));
  // 40000 exceeds 32767, the largest value of the std::int16_t beneath Mode.
  EXPECT_FALSE(Set(mode, &s.mode, std::int64_t{40000}));

  const auto& text = TypeOf<std::string>();
  EXPECT_TRUE(Set(text, &s.title, std::string("hello")));
  EXPECT_FALSE(Set(text, &s.title, std::int64_t{1}));
  EXPECT_EQ(std::get<std::string>(text.scalar->get(&s.title)), "hello");

  const auto& when = TypeOf<base::DateTime>();
  const auto date = *base::DateTime::FromParts(2024, 5, 6, 7, 8, 9);
  EXPECT_TRUE(Set(when, &s.when, date));
  EXPECT_EQ(s.when, date);
  // The parts 2024, 5, 6 come out with the year last and two digits for the others.
  EXPECT_EQ(when.scalar->toText(&s.when), "05/06/2024 07:08:09");

  // Null stores the type's default.
  EXPECT_TRUE(Set(text, &s.title, std::monostate{}));
  EXPECT_EQ(s.title, "");
  // The member still held 7 from the calls above, so Off really comes from the null.
  EXPECT_TRUE(Set(mode, &s.mode, std::monostate{}));
  EXPECT_EQ(s.mode, Mode::Off);
  // The ratio was infinity until now.
  EXPECT_TRUE(Set(f, &s.ratio, std::monostate{}));
  EXPECT_EQ(s.ratio, 0.0f);
}

// List operations work on the address of the whole container and hand out addresses of elements,
// which are then written through the element's own description.
TEST_F(TypeDescTest, ListsAndArrays) {
  const auto& list = TypeOf<std::vector<int>>();
  ASSERT_NE(list.list, nullptr);
  EXPECT_EQ(list.element, &TypeOf<int>());
  // The returned address points into the vector, so it is good only until the next append or
  // resize may move the storage. The second append therefore uses its own result at once.
  void* element = list.list->append(&s.numbers);
  ASSERT_TRUE(list.element->scalar->set(element, std::int64_t{5}));
  list.element->scalar->set(list.list->append(&s.numbers), std::int64_t{6});
  EXPECT_EQ(s.numbers, (std::vector<int>{5, 6}));
  EXPECT_EQ(list.list->size(&s.numbers), 2u);
  // The address is that of the stored element, not of a copy.
  EXPECT_EQ(list.list->constElement(&s.numbers, 1), &s.numbers[1]);
  // Growing from two elements to three keeps 5 and 6 and adds a zero.
  list.list->resize(&s.numbers, 3);
  EXPECT_EQ(s.numbers, (std::vector<int>{5, 6, 0}));
  list.list->clear(&s.numbers);
  EXPECT_TRUE(s.numbers.empty());

  const auto& array = TypeOf<base::Array<float>>();
  EXPECT_TRUE(array.IsListOrArray());
  // Arrays share the list operations. 0.25 has an exact float form, so the comparison below needs
  // no tolerance.
  array.list->resize(&s.samples, 2);
  array.element->scalar->set(array.list->element(&s.samples, 1), 0.25);
  EXPECT_EQ(s.samples, (base::Array<float>{0.0f, 0.25f}));
}

// Keys travel as a Value, because a caller has no typed key, while values are reached by address
// and written through dict.element.
TEST_F(TypeDescTest, Dictionaries) {
  const auto& dict = TypeOf<std::map<std::string, int>>();
  ASSERT_NE(dict.dictionary, nullptr);
  EXPECT_EQ(dict.key, &TypeOf<std::string>());
  // insert() makes a default value under the key and returns its address. "b" goes in before "a"
  // so that the visiting order checked below is the map's sorted order and not the order of
  // insertion.
  dict.element->scalar->set(dict.dictionary->insert(&s.limits, std::string("b")), std::int64_t{2});
  dict.element->scalar->set(dict.dictionary->insert(&s.limits, std::string("a")), std::int64_t{1});
  // Inserting an existing key returns its entry.
  EXPECT_EQ(dict.dictionary->insert(&s.limits, std::string("a")), &s.limits["a"]);
  EXPECT_EQ(dict.dictionary->insert(&s.limits, std::int64_t{1}), nullptr);  // not a string key
  // The repeated "a" and the refused number have added nothing.
  EXPECT_EQ(dict.dictionary->size(&s.limits), 2u);
  std::vector<std::string> seen;
  // The callback receives bare addresses of the key and the value, which get their meaning from
  // dict.key and dict.element.
  dict.dictionary->forEach(&s.limits, [&](const void* key, const void* value) {
    seen.push_back(dict.key->scalar->toText(key) + "=" + dict.element->scalar->toText(value));
  });
  EXPECT_EQ(seen, (std::vector<std::string>{"a=1", "b=2"}));
  EXPECT_EQ(dict.dictionary->find(&s.limits, std::string("b")), &s.limits["b"]);
  // A missing key gives null, where operator[] of the map would have added it.
  EXPECT_EQ(dict.dictionary->find(&s.limits, std::string("z")), nullptr);

  // Values of a registered class are filled through its fields.
  const auto& entries = TypeOf<std::unordered_map<int, Entry>>();
  EXPECT_EQ(entries.element->kind, TypeKind::Object);
  // The address is that of a default Entry in the map. Its class information then leads to the
  // label field, and Address() turns the object address into the member address.
  void* entry = entries.dictionary->insert(&s.entries, std::int64_t{3});
  ASSERT_NE(entry, nullptr);
  const base::ClassInfo* entryClass = entries.element->Class();
  ASSERT_NE(entryClass, nullptr);
  const base::FieldInfo* label = entryClass->FindField("label");
  label->type->scalar->set(label->Address(entry), std::string("three"));
  EXPECT_EQ(s.entries.at(3).label, "three");
  // The key type is int and text is not parsed, so nothing is inserted.
  EXPECT_EQ(entries.dictionary->insert(&s.entries, std::string("x")), nullptr);
  entries.dictionary->clear(&s.entries);
  EXPECT_TRUE(s.entries.empty());
}

// A shared_ptr<IShape> member is handled as an untyped owner together with the class of the object
// it holds, so both reading and writing involve a ClassInfo.
TEST_F(TypeDescTest, SharedPointersKnowTheirDynamicClass) {
  const auto& pointer = TypeOf<std::shared_ptr<IShape>>();
  ASSERT_NE(pointer.sharedPtr, nullptr);
  EXPECT_FALSE(pointer.sharedPtr->get(&s.shape).object);

  const base::ClassInfo* square = scope_.Get().FindClass<Square>();
  // Makes a Square through its registered class and stores it in the member as an IShape.
  ASSERT_TRUE(pointer.CreateShared(&s.shape, *square));
  ASSERT_TRUE(s.shape);
  EXPECT_EQ(s.shape->Area(), 4.0);

  base::SharedObject held = pointer.sharedPtr->get(&s.shape);
  EXPECT_EQ(held.classInfo, square);
  // dynamic_cast<void*> gives the start of the complete object, which is the address that belongs
  // with classInfo; the IShape address need not be the same for other classes.
  EXPECT_EQ(held.object.get(), dynamic_cast<void*>(s.shape.get()));
  // Equal counts show that held shares ownership with the member, so the Square stays alive after
  // the member is replaced below.
  EXPECT_EQ(held.object.use_count(), s.shape.use_count());

  // Replacing it with an instance of another implementation.
  auto circle = std::make_shared<Circle>();
  circle->radius = 2;
  const base::ClassInfo* circleClass = scope_.Get().FindClass<Circle>();
  // The Circle is passed as an untyped pointer, so the class given with it must be its real one:
  // it decides how the pointer is converted to IShape.
  ASSERT_TRUE(pointer.sharedPtr->set(&s.shape, circle, *circleClass));
  EXPECT_EQ(s.shape->Area(), 12.0);
  EXPECT_EQ(pointer.sharedPtr->get(&s.shape).classInfo, circleClass);

  // A class that is not an IShape is refused and leaves the member alone.
  EXPECT_FALSE(pointer.sharedPtr->set(&s.shape, std::make_shared<Entry>(), *scope_.Get().FindClass<Entry>()));
  EXPECT_FALSE(pointer.CreateShared(&s.shape, *scope_.Get().FindClass<IShape>()));  // abstract
  // Still the Circle's 12, so neither refusal touched the member.
  EXPECT_EQ(s.shape->Area(), 12.0);

  pointer.sharedPtr->reset(&s.shape);
  EXPECT_FALSE(s.shape);
}

TEST_F(TypeDescTest, OptionalsAndCallbacks) {
  const auto& optional = TypeOf<std::optional<int>>();
  EXPECT_FALSE(optional.nullable->hasValue(&s.maybe));
  // An empty optional has no value to point at. emplace() creates one first, and its address is
  // then written like that of a plain int.
  EXPECT_EQ(optional.nullable->value(&s.maybe), nullptr);
  void* value = optional.nullable->emplace(&s.maybe);
  optional.element->scalar->set(value, std::int64_t{9});
  EXPECT_EQ(s.maybe, 9);
  EXPECT_EQ(optional.nullable->constValue(&s.maybe), &*s.maybe);
  optional.nullable->reset(&s.maybe);
  EXPECT_FALSE(s.maybe.has_value());

  const auto& callback = TypeOf<std::function<void(int)>>();
  // A callback has no value to convert, so the test looks at whether one is set and clears it.
  EXPECT_FALSE(callback.delegate->isSet(&s.onChange));
  s.onChange = [](int) {};
  EXPECT_TRUE(callback.delegate->isSet(&s.onChange));
  callback.delegate->reset(&s.onChange);
  EXPECT_FALSE(s.onChange);
}

}  // namespace
