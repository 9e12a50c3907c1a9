/*
 * Checks how ReflectionUtility turns a type name into a class, creates objects from it and answers
 * questions about classes and fields. The strip tests use no fixture: they compare the shortened
 * name with a table, with std::regex and with a very long input. The remaining tests run on a
 * fixture that registers a small class tree with interfaces, an abstract base and a renamed class.
 * Lookup accepts a name with or without version parts, and creation by name accepts former names
 * as well. One test turns throwing off for the whole process, so the fixture's destructor turns it
 * on again.
 */
#include "framework/core/reflection_utility.h"

#include <gtest/gtest.h>

#include <any>
#include <iterator>
#include <map>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "framework/core/exceptions.h"
#include "support/log_recorder.h"
#include "support/small_stack.h"

namespace {

using Pellago::FormerlyKnownAsAttribute;
using Pellago::Utility::ReflectionUtility;

struct IService {
  virtual ~IService() = default;
};
struct IOtherService {
  virtual ~IOtherService() = default;
};
struct ServiceBase : IService {
  int baseField = 1;
};
struct PlainService : ServiceBase {
  PlainService() = default;
  PlainService(std::string n, int c) : name(std::move(n)), count(c) {}
  std::string name;
  int count = 0;
};
// IOtherService is a second polymorphic base beside the one inherited through ServiceBase. In the
// usual object layouts its part does not lie at the start of the object, so a view through
// IOtherService needs a real pointer conversion and not just a reinterpreted address.
struct RenamedService : ServiceBase, IOtherService {};
struct Unrelated {
  std::vector<int> list;
  base::Array<std::string> array;
  std::map<std::string, int> map;
  int scalar = 0;
};

// A registry of its own for every test.
class ReflectionUtilityTest : public ::testing::Test {
 protected:
  // The order of registration matters: GetInheritingTypes is expected to list ServiceBase,
  // PlainService and RenamedService in just this order. A class inserted between them that
  // implements IService changes the expected lists.
  ReflectionUtilityTest() {
    auto& r = scope_.Get();
    r.Class<IService>("Test.IService", "Test").AsInterface();
    r.Class<IOtherService>("Test.IOtherService", "Test").AsInterface();
    // C++ itself could create a ServiceBase. Abstract() is what marks it in the registry, so the
    // default listing leaves it out and CreateInstance throws for it.
    r.Class<ServiceBase>("Test.ServiceBase", "Test").Abstract().Interface<IService>().Field("baseField",
                                                                                          &ServiceBase::baseField);
    r.Class<PlainService>("Test.PlainService", "Test")
        .Base<ServiceBase>()
        .Constructor<std::string, int>()
        .Field("name", &PlainService::name)
        .Field("count", &PlainService::count);
    // The former names come in two ways, one through FormerName and two through repeated
    // attributes. Lookup has to honour both ways, and a second attribute must not replace the
    // first.
    r.Class<RenamedService>("Test.New.RenamedService", "Test")
        .Base<ServiceBase>()
        .Interface<IOtherService>()
        .FormerName("Test.Old.RenamedService")
        .Declare(FormerlyKnownAsAttribute{"Test.Older.RenamedService"})
        .Declare(FormerlyKnownAsAttribute{"Test.Oldest.RenamedService"});
    r.Class<Unrelated>("Test.Unrelated", "Test");
  }
  // The switch is process-wide, so a test that leaves it off would change the outcome of later
  // tests. Restoring it here also covers a test that returns early from a failed ASSERT.
  ~ReflectionUtilityTest() override { Pellago::Exceptions::SetThrowExceptions(true); }

  // As a member it exists before the constructor body registers into it. Tests may add classes of
  // their own through Get(), as ListsInheritingTypes does with IDerived.
  base::ScopedTypeRegistry scope_;
};

TEST(ReflectionStripTest, RemovesVersionCultureAndKeyParts) {
  struct Case {
    const char* in;
    const char* out;
  };
  // In the "en-US" case \w* stops at the hyphen: ", Culture=en" is cut out of "A.B, Culture=en-US"
  // and "A.B-US" remains. "Version=1.0" stays because the pattern asks for four groups of digits
  // with one character between each two.
  const Case cases[] = {
      {"A.B, Asm, Version=1.2.3.4, Culture=neutral, PublicKeyToken=null", "A.B, Asm"},
      {"A.B, Asm, Version=10.0.0.0, Culture=en, PublicKeyToken=b77a5c561934e089", "A.B, Asm"},
      {"A.B, Asm", "A.B, Asm"},
      {"A.B", "A.B"},
      // Inside generic arguments too.
      {"G`1[[A.B, Asm, Version=1.0.0.0, Culture=neutral, PublicKeyToken=null]], Mod", "G`1[[A.B, Asm]], Mod"},
      // Only what the pattern matches: a short version and a non-word culture tail stay.
      {"A.B, Version=1.0", "A.B, Version=1.0"},
      {"A.B, Culture=en-US", "A.B-US"},
      // "." in the version stands for any character.
      {"A.B, Version=1x2x3x4", "A.B"},
  };
  for (const Case& c : cases) EXPECT_EQ(ReflectionUtility::StripAssemblyFullyQualifiedTypeName(c.in), c.out) << c.in;
}

// The stripping follows the pattern ", ((Culture|PublicKeyToken)=\w*)|(, Version=\d+.\d+.\d+.\d+)"
// exactly as a pattern engine applies it; on short names the engine itself is the judge.
TEST(ReflectionStripTest, AgreesWithThePatternEngineOnShortNames) {
  // The alternation splits the whole pattern, so each side carries its own leading ", ". In
  // ECMAScript an unescaped dot matches any character except a line terminator, and the "\n" among
  // the pieces puts that exception to the test.
  const std::regex pattern(R"(, ((Culture|PublicKeyToken)=\w*)|(, Version=\d+.\d+.\d+.\d+))", std::regex::ECMAScript);
  // Names are put together from fragments of the pattern. Random single characters would hardly
  // ever form "PublicKeyToken=" and so would seldom reach the interesting branches.
  const char* const pieces[] = {", ", "Version=", "Culture=", "PublicKeyToken=", "1", "23", ".", "x", "_", "-",
                                "\n", ",", " ", "A.B", "V", "[", "]", "0"};
  // The standard fixes the output of mt19937 for a given seed, so each run tries the same names
  // and a failure can be repeated. Taking the remainder keeps this true, while the standard
  // distributions may differ between libraries.
  std::mt19937 random(20261230u);
  for (int round = 0; round < 4000; ++round) {
    std::string name;
    // Zero to eleven pieces are joined, so the empty name is tried too.
    for (int n = static_cast<int>(random() % 12); n > 0; --n) name += pieces[random() % std::size(pieces)];
    EXPECT_EQ(ReflectionUtility::StripAssemblyFullyQualifiedTypeName(name), std::regex_replace(name, pattern, ""))
        << name;
    // Stops at the first mismatch; otherwise one broken rule could print thousands of failures.
    if (HasFailure()) break;
  }
}

// Names of any length take time and stack in proportion to their length: 100,000 characters
// on a thread with a small stack.
TEST(ReflectionStripTest, LongNamesNeedNoDeepStack) {
  std::string name = "A.B";
  std::string expected = "A.B";
  while (name.size() < 100000) {
    // Each round adds three parts that match and one that does not: ", Version=9" has a single
    // group of digits, so it must survive every time it occurs.
    name += ", Version=1.22.333.4444, Culture=neutral, PublicKeyToken=null, Version=9";
    expected += ", Version=9";
  }
  // Digits alone match the version pattern as well, because its dots may stand for digits. Seven
  // digits are enough, for example "7777777" read as four groups with three separators, so the
  // whole text disappears.
  const std::string digits = ", Version=" + std::string(100000, '7');
  std::string stripped, strippedDigits;
  // A matcher that recursed once for each character would need over 64 KiB even at one byte a
  // frame. The results are kept in outer strings and compared after the thread's work is done.
  engine::testing::RunOnSmallStack(64 * 1024, [&] {
    stripped = ReflectionUtility::StripAssemblyFullyQualifiedTypeName(name);
    strippedDigits = ReflectionUtility::StripAssemblyFullyQualifiedTypeName(digits);
  });
  EXPECT_EQ(stripped, expected);
  EXPECT_EQ(strippedDigits, "");
  EXPECT_EQ(ReflectionUtility::GetTypeIncludingFormerNames(name), nullptr);
}

TEST_F(ReflectionUtilityTest, FindsClassesByFullQualifiedAndFormerNames) {
  const base::ClassInfo* plain = ReflectionUtility::GetType<PlainService>();
  const base::ClassInfo* renamed = ReflectionUtility::GetType<RenamedService>();
  // Stops here on null, because a null `plain` would make the comparisons below pass for lookups
  // that find nothing.
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(ReflectionUtility::GetTypeIncludingFormerNames("Test.PlainService"), plain);
  EXPECT_EQ(ReflectionUtility::GetTypeIncludingFormerNames(
                "Test.PlainService, Version=1.0.0.0, Culture=neutral, PublicKeyToken=null"),
            plain);
  EXPECT_EQ(ReflectionUtility::GetTypeIncludingFormerNames("Test.Old.RenamedService"), renamed);
  EXPECT_EQ(ReflectionUtility::GetTypeIncludingFormerNames("Test.Older.RenamedService"), renamed);
  // Both rules at once: the version part has to go before the rest can be recognised as a former
  // name.
  EXPECT_EQ(ReflectionUtility::GetTypeIncludingFormerNames("Test.Oldest.RenamedService, Version=2.0.0.0"), renamed);
  EXPECT_EQ(ReflectionUtility::GetTypeIncludingFormerNames("Test.Missing"), nullptr);
  EXPECT_EQ(ReflectionUtility::GetTypeIncludingFormerNames(""), nullptr);
}

TEST_F(ReflectionUtilityTest, GenericNamesNeedModuleNames) {
  const std::string bad = "System.Collections.Generic.List`1[Test.PlainService]";
  try {
    // The argument stands in single brackets without a module, which raises the exception. The
    // message must quote the name exactly as it was passed in.
    ReflectionUtility::GetTypeIncludingFormerNames(bad);
    FAIL() << "no exception";
  } catch (const Pellago::ArgumentException& e) {
    EXPECT_EQ(std::string(e.what()), "Invalid type name exception for type '" + bad +
                                         "'. Generic types names are required to have assembly name specified");
  }
  // One argument without a module is enough for true, even if its neighbour has one, as in
  // "G`2[[A, M],B]". A name without an argument list, such as "G`1", gives false.
  for (const char* name : {"G`1[[Test.PlainService]]", "G`2[[A, M],B]", "G`2[[A, M],[B]]"})
    EXPECT_TRUE(ReflectionUtility::IsGenericNameWithoutModules(name)) << name;
  for (const char* name : {"G`1[[Test.PlainService, Test]]", "G`2[[A, M],[B, N]], Mod", "G`1", "Plain.Name"})
    EXPECT_FALSE(ReflectionUtility::IsGenericNameWithoutModules(name)) << name;

  // With the switch off the lookup finds nothing and carries on.
  engine::testing::LogRecorder log;
  Pellago::Exceptions::SetThrowExceptions(false);
  int wouldThrow = 0;
  // With throwing off, the exception goes to the subscribers of WouldThrow and one error line is
  // logged, while the lookup returns null.
  auto s = Pellago::Exceptions::WouldThrow.Subscribe([&](const std::exception&) { ++wouldThrow; });
  EXPECT_EQ(ReflectionUtility::GetTypeIncludingFormerNames(bad), nullptr);
  EXPECT_EQ(wouldThrow, 1);
  EXPECT_EQ(log.Texts(engine::LogType::Error).size(), 1u);
  // The event outlives this test and the handler refers to a local counter, so the handler has to
  // be removed before the function returns.
  Pellago::Exceptions::WouldThrow.Unsubscribe(s);
  // A well-formed generic name is simply unknown.
  EXPECT_EQ(ReflectionUtility::GetTypeIncludingFormerNames("G`1[[Test.PlainService, Test]]"), nullptr);
  EXPECT_EQ(wouldThrow, 1);
}

TEST_F(ReflectionUtilityTest, CreatesInstancesByNameAndClass) {
  auto plain = ReflectionUtility::CreateInstanceAs<PlainService>("Test.PlainService");
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->count, 0);

  // The string is wrapped explicitly. A bare literal would be stored in std::any as const char*,
  // which is not the std::string the registered constructor takes.
  const std::any args[] = {std::string("named"), 7};
  base::SharedObject made = ReflectionUtility::CreateInstance("Test.PlainService", args);
  ASSERT_TRUE(made.object);
  // The static_casts below check nothing at run time; they rest on the object really being of this
  // class.
  EXPECT_EQ(made.classInfo, ReflectionUtility::GetType<PlainService>());
  EXPECT_EQ(static_cast<PlainService*>(made.object.get())->name, "named");
  EXPECT_EQ(static_cast<PlainService*>(made.object.get())->count, 7);

  // By a former name, viewed through an interface.
  auto asInterface = ReflectionUtility::CreateInstanceAs<IOtherService>("Test.Old.RenamedService");
  // dynamic_cast gets back to the full object only if the interface pointer was converted
  // correctly.
  EXPECT_NE(dynamic_cast<RenamedService*>(asInterface.get()), nullptr);
  // Not a T: nothing.
  EXPECT_EQ(ReflectionUtility::CreateInstanceAs<IOtherService>("Test.PlainService"), nullptr);

  // An unknown name gives an empty object. A known class that cannot be created, or arguments that
  // fit no constructor, raise an exception instead.
  EXPECT_FALSE(ReflectionUtility::CreateInstance("Test.Missing").object);
  EXPECT_THROW(ReflectionUtility::CreateInstance("Test.ServiceBase"), Pellago::InvalidOperationException);
  EXPECT_THROW(ReflectionUtility::CreateInstance("Test.IService"), Pellago::InvalidOperationException);
  const std::any wrong[] = {7};
  EXPECT_THROW(ReflectionUtility::CreateInstance("Test.PlainService", wrong), Pellago::InvalidOperationException);
}

TEST_F(ReflectionUtilityTest, ListsInheritingTypes) {
  auto names = [](const std::vector<const base::ClassInfo*>& classes) {
    std::vector<std::string> out;
    for (const auto* c : classes) out.push_back(c->FullName());
    return out;
  };
  using V = std::vector<std::string>;
  // By default the list leaves out abstract classes, interfaces and the type asked about.
  EXPECT_EQ(names(ReflectionUtility::GetInheritingTypes<IService>()), (V{"Test.PlainService", "Test.New.RenamedService"}));
  EXPECT_EQ(names(ReflectionUtility::GetInheritingTypes<IService>(true)),
            (V{"Test.ServiceBase", "Test.PlainService", "Test.New.RenamedService"}));
  // The third flag adds the type itself, and it does so for the abstract ServiceBase even though
  // the first flag is false.
  EXPECT_EQ(names(ReflectionUtility::GetInheritingTypes<ServiceBase>(false, false, true)),
            (V{"Test.ServiceBase", "Test.PlainService", "Test.New.RenamedService"}));
  EXPECT_EQ(names(ReflectionUtility::GetInheritingTypes<IOtherService>()), (V{"Test.New.RenamedService"}));
  EXPECT_TRUE(ReflectionUtility::GetInheritingTypes<Unrelated>().empty());

  // Interfaces that extend an interface are listed only when asked for.
  struct IDerived : IService {};
  // Registered last, so it also comes last in the list that includes interfaces.
  scope_.Get().Class<IDerived>("Test.IDerived", "Test").AsInterface().Interface<IService>();
  EXPECT_EQ(names(ReflectionUtility::GetInheritingTypes<IService>(false, true)),
            (V{"Test.PlainService", "Test.New.RenamedService", "Test.IDerived"}));
  EXPECT_EQ(names(ReflectionUtility::GetInheritingTypes<IService>(true, false)),
            (V{"Test.ServiceBase", "Test.PlainService", "Test.New.RenamedService"}));
}

TEST_F(ReflectionUtilityTest, FieldAndCollectionQueries) {
  std::vector<std::string> fields;
  for (const auto* f : ReflectionUtility::GetAllFieldsForType(*ReflectionUtility::GetType<PlainService>()))
    fields.push_back(f->name);
  // Fields keep their registration order within a class, and the class itself comes before its
  // base.
  EXPECT_EQ(fields, (std::vector<std::string>{"name", "count", "baseField"}));  // derived first

  const base::TypeDesc& list = base::TypeOf<std::vector<int>>();
  const base::TypeDesc& array = base::TypeOf<base::Array<std::string>>();
  const base::TypeDesc& map = base::TypeOf<std::map<std::string, int>>();
  const base::TypeDesc& scalar = base::TypeOf<int>();
  EXPECT_TRUE(ReflectionUtility::IsListOrArray(list));
  EXPECT_TRUE(ReflectionUtility::IsListOrArray(array));
  EXPECT_FALSE(ReflectionUtility::IsListOrArray(map));
  // Descriptors are compared by address, so TypeOf must return the same object for the same type
  // each time.
  EXPECT_EQ(ReflectionUtility::GetArrayTypeElementType(list), &base::TypeOf<int>());
  EXPECT_EQ(ReflectionUtility::GetArrayTypeElementType(array), &base::TypeOf<std::string>());
  EXPECT_EQ(ReflectionUtility::GetArrayTypeElementType(scalar), nullptr);
  EXPECT_TRUE(ReflectionUtility::IsDictionary(map));
  EXPECT_FALSE(ReflectionUtility::IsDictionary(list));
}

}  // namespace
