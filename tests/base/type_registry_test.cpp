/*
 * Tests the registry that describes classes, fields and enumerations at run time. Registration
 * chains in SetUp record names, bases, interfaces, constructors and marks, and the tests then look
 * the entries up, cast untyped pointers along the recorded relations, create instances and turn
 * enumeration values into text and back. The fixture's ScopedTypeRegistry takes the place of the
 * current registry for one test, which is how helpers without a registry argument, such as ToText,
 * see these entries. One test uses the global registry instead and empties it again.
 */
#include "base/type_registry.h"

#include <gtest/gtest.h>

#include <any>
#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/text.h"

namespace {

using base::ClassInfo;
using base::FieldAccess;
using base::TypeRegistry;

// A small hierarchy with multiple inheritance, so that casts to the second and third bases
// move the pointer, and an interface that extends another.
struct INamed {
  virtual ~INamed() = default;
  virtual std::string Label() const = 0;
};
struct IVersioned {
  virtual ~IVersioned() = default;
  virtual int Version() const = 0;
};
// Adds a second level: an object that implements IDescribed is reached as an INamed in two steps.
struct IDescribed : INamed {
  virtual std::string Description() const = 0;
};

// Plain C++ could create a Node, but it is registered as abstract, so the refusal to create one
// comes from the registration and not from the language.
struct Node {
  virtual ~Node() = default;
  int baseCount = 1;
  std::string baseName = "base";
};

// With Node as the first base, the interface parts lie at other addresses than the object itself.
// Casts that only relabelled the pointer would fail the tests.
struct PromoNode : Node, IVersioned, IDescribed {
  int Version() const override { return version; }
  std::string Label() const override { return "promo:" + name; }
  std::string Description() const override { return "described"; }
  int version = 3;
  std::string name = "p";
  float _secret = 0.5f;
  std::function<void()> callback;
};

struct OtherNode : Node {
  double weight = 2.0;
};

// Has no virtual functions and two constructors, for the tests of creation with arguments and of
// objects whose class can't be found at run time.
struct Parameterised {
  Parameterised() = default;
  Parameterised(int n, std::string s) : number(n), text(std::move(s)) {}
  int number = 0;
  std::string text;
};

// Declarations are ordinary structs attached to a class or field and looked up by their type; they
// need no common base.
struct ServiceDeclaration {
  std::string key;
};
struct RangeDeclaration {
  int min;
  int max;
};

// Apart from their names, the values are single bits, so a sum can be split again: 22 is 2 + 4 +
// 16.
enum class ConsentType { PrivacyPolicy = 1, Analytics = 2, Profiling = 4, AdvertisingIdentifier = 8, Over16YearsOld = 16 };
enum class ConsentStatus { Unknown = 0, Granted = 1, Denied = 2 };
// High uses the top bit of an unsigned byte, 128. Read as a signed byte it would become -128.
enum class Small : std::uint8_t { None = 0, A = 1, B = 2, High = 0x80 };
// SetUp leaves this one out, so the fixture's tests can see how an unknown type behaves.
enum class Unregistered { X = 5 };

class TypeRegistryTest : public ::testing::Test {
 protected:
  // Fills the scoped registry with seven classes and three enumerations. The order matters, since
  // the tests expect listings to follow it.
  void SetUp() override {
    TypeRegistry& reg = registry();
    reg.Class<INamed>("Pellago.Test.INamed", "Pellago.Core").AsInterface();
    reg.Class<IVersioned>("Pellago.Test.IVersioned", "Pellago.Core").AsInterface();
    reg.Class<IDescribed>("Pellago.Test.IDescribed", "Pellago.Core").AsInterface().Interface<INamed>();
    // Abstract() marks the class without making it an interface.
    reg.Class<Node>("Pellago.Test.Node", "Pellago.Core")
        .Abstract()
        .Field("baseCount", &Node::baseCount)
        .Field("baseName", &Node::baseName);
    // Marks apply to what was named last. Before the first Field() they belong to the class, so
    // ServiceDeclaration goes to PromoNode; after it they belong to the latest field, so
    // RangeDeclaration goes to version and NonSerialized() to callback.
    reg.Class<PromoNode>("Pellago.Test.PromoNode", "Pellago.CrossPromo")
        .Base<Node>()
        .Interface<IVersioned>()
        .Interface<IDescribed>()
        .FormerName("Old.PromoNode")
        .Declare(ServiceDeclaration{"promo"})
        .Field("version", &PromoNode::version)
        .Declare(RangeDeclaration{1, 9})
        .Field("name", &PromoNode::name)
        .SerializeToJsonAsString()
        .Field("_secret", &PromoNode::_secret, FieldAccess::NonPublic)
        .SerializeToJsonAs("secret")
        .SerializeField()
        .Field("callback", &PromoNode::callback)
        .NonSerialized();
    // A name without a dot, to check that the short name and the full name are then the same.
    reg.Class<OtherNode>("OtherNode", "Assembly-CSharp").Base<Node>().Field("weight", &OtherNode::weight);
    // The two-argument constructor is registered in addition to the default one, which stays
    // usable.
    reg.Class<Parameterised>("Pellago.Test.Parameterised", "Pellago.Core").Constructor<int, std::string>();
    reg.Enum<ConsentType>("Pellago.Privacy.ConsentType",
                          {{"PrivacyPolicy", 1}, {"Analytics", 2}, {"Profiling", 4}, {"AdvertisingIdentifier", 8},
                           {"Over16YearsOld", 16}},
                          /*isFlags=*/true, "Pellago.Privacy");
    reg.Enum<ConsentStatus>("Pellago.Privacy.ConsentStatus", {{"Unknown", 0}, {"Granted", 1}, {"Denied", 2}});
    reg.Enum<Small>("Small", {{"None", 0}, {"A", 1}, {"B", 2}, {"High", 0x80}}, true);
  }

  TypeRegistry& registry() { return scope_.Get(); }
  // Looks up a class that must be registered, since the result is a reference. A miss is reported
  // with its name; ASSERT_NE can't be used because it needs a function that returns void.
  const ClassInfo& Info(std::string_view name) {
    const ClassInfo* info = registry().FindClass(name);
    EXPECT_NE(info, nullptr) << name;
    return *info;
  }

  base::ScopedTypeRegistry scope_;
};

TEST_F(TypeRegistryTest, FindsClassesByNameFormerNameAndType) {
  TypeRegistry& reg = registry();
  // While scope_ exists, the current instance is the fixture's registry.
  ASSERT_EQ(&TypeRegistry::Instance(), &reg);
  const ClassInfo* promo = reg.FindClass("Pellago.Test.PromoNode");
  ASSERT_NE(promo, nullptr);
  EXPECT_EQ(promo->Name(), "PromoNode");
  EXPECT_EQ(promo->ModuleName(), "Pellago.CrossPromo");
  EXPECT_EQ(promo->QualifiedName(), "Pellago.Test.PromoNode, Pellago.CrossPromo");
  EXPECT_EQ(promo->FormerName(), "Old.PromoNode");
  EXPECT_EQ(reg.FindClass<PromoNode>(), promo);
  EXPECT_EQ(reg.FindClass(std::type_index(typeid(PromoNode))), promo);
  EXPECT_EQ(reg.FindClassByFormerName("Old.PromoNode"), promo);
  // Old names are kept apart: the plain lookup doesn't know them, and a caller has to ask for them
  // explicitly.
  EXPECT_EQ(reg.FindClass("Old.PromoNode"), nullptr);
  EXPECT_EQ(reg.FindClassIncludingFormerNames("Old.PromoNode"), promo);
  EXPECT_EQ(reg.FindClassIncludingFormerNames("Pellago.Test.PromoNode"), promo);
  EXPECT_EQ(reg.FindClass("OtherNode")->Name(), "OtherNode");
  EXPECT_EQ(reg.FindClass("Pellago.Test.Missing"), nullptr);
  EXPECT_EQ(reg.FindClass<Unregistered>(), nullptr);

  const auto all = reg.AllClasses();
  // Three interfaces, Node, PromoNode, OtherNode and Parameterised, in the order of registration.
  // Enumerations are not counted.
  ASSERT_EQ(all.size(), 7u);
  EXPECT_EQ(all.front()->FullName(), "Pellago.Test.INamed");
  EXPECT_EQ(all.back()->FullName(), "Pellago.Test.Parameterised");

  EXPECT_TRUE(Info("Pellago.Test.INamed").IsInterface());
  // An interface counts as abstract too, but Node shows that the reverse doesn't hold.
  EXPECT_TRUE(Info("Pellago.Test.INamed").IsAbstract());
  EXPECT_TRUE(Info("Pellago.Test.Node").IsAbstract());
  EXPECT_FALSE(Info("Pellago.Test.Node").IsInterface());
  EXPECT_FALSE(promo->IsAbstract());
  EXPECT_TRUE(promo->IsPolymorphic());
  EXPECT_EQ(promo->BaseClass(), &Info("Pellago.Test.Node"));
  // Lists what PromoNode itself registered. INamed is missing because it is reached through
  // IDescribed.
  ASSERT_EQ(promo->Interfaces().size(), 2u);
  EXPECT_EQ(promo->Interfaces()[1]->FullName(), "Pellago.Test.IDescribed");
}

// Both the C++ type and the name must be unique. The first case repeats a type under a new name,
// the second gives a taken name to a new type, and the third repeats an enumeration.
TEST_F(TypeRegistryTest, DuplicateRegistrationsAreRefused) {
  TypeRegistry& reg = registry();
  EXPECT_THROW(reg.Class<PromoNode>("Another.Name", "M"), std::logic_error);
  struct Fresh {};
  EXPECT_THROW(reg.Class<Fresh>("Pellago.Test.PromoNode", "M"), std::logic_error);
  EXPECT_THROW(reg.Enum<ConsentType>("Again", {}), std::logic_error);
  // True tells the caller that this is the first time for the module; the second call returns
  // false instead of throwing.
  EXPECT_TRUE(reg.MarkModuleRegistered("Pellago.Test"));
  EXPECT_FALSE(reg.MarkModuleRegistered("Pellago.Test"));
}

TEST_F(TypeRegistryTest, CastsFollowBasesAndInterfacesTransitively) {
  PromoNode node;
  const ClassInfo& promo = Info("Pellago.Test.PromoNode");
  // A void pointer doesn't say which part of the object it means. CastTo() counts from the address
  // of the object as the class it is called on, so the address of a base part would lead to wrong
  // results here.
  void* object = &node;  // the object as its own class
  EXPECT_EQ(promo.CastTo(object, Info("Pellago.Test.Node")), static_cast<Node*>(&node));
  EXPECT_EQ(promo.CastTo(object, Info("Pellago.Test.IVersioned")), static_cast<IVersioned*>(&node));
  EXPECT_EQ(promo.CastTo(object, Info("Pellago.Test.IDescribed")), static_cast<IDescribed*>(&node));
  // Through IDescribed to INamed: the pointer moves twice.
  void* named = promo.CastTo(object, Info("Pellago.Test.INamed"));
  ASSERT_EQ(named, static_cast<INamed*>(&node));
  // Proves that the pointer really moved; otherwise the call to Label() could go through the wrong
  // part of the object.
  EXPECT_NE(named, object);
  EXPECT_EQ(static_cast<INamed*>(named)->Label(), "promo:p");
  EXPECT_EQ(promo.CastTo(object, promo), object);
  // PromoNode and OtherNode share the base Node, but neither is the other.
  EXPECT_EQ(promo.CastTo(object, Info("OtherNode")), nullptr);
  EXPECT_EQ(promo.CastTo(static_cast<void*>(nullptr), Info("Pellago.Test.Node")), nullptr);

  EXPECT_TRUE(promo.IsAssignableTo(Info("Pellago.Test.INamed")));
  EXPECT_TRUE(promo.IsAssignableTo<IVersioned>());
  EXPECT_FALSE(promo.IsAssignableTo(Info("OtherNode")));
  // Assignability runs from derived to base and not back.
  EXPECT_FALSE(Info("Pellago.Test.Node").IsAssignableTo(promo));
  EXPECT_TRUE(Info("Pellago.Test.IDescribed").IsAssignableTo(Info("Pellago.Test.INamed")));

  // The dynamic class of an object seen through a base pointer.
  IVersioned* seen = &node;
  // Starts from the second base and finds both the class and the start of the whole object, so the
  // result can be passed on to CastTo() of that class.
  const base::ObjectRef ref = registry().DynamicClassOf(seen);
  EXPECT_EQ(ref.classInfo, &promo);
  EXPECT_EQ(ref.object, object);
  // Without virtual functions nothing in the object tells its class, so the static type of the
  // pointer is used.
  Parameterised plain;
  EXPECT_EQ(registry().DynamicClassOf(&plain).classInfo, &Info("Pellago.Test.Parameterised"));
}

TEST_F(TypeRegistryTest, InheritingClassesLeaveOutAbstractOnesUnlessAsked) {
  auto names = [](const std::vector<const ClassInfo*>& infos) {
    std::vector<std::string> out;
    for (const auto* info : infos) out.push_back(info->FullName());
    return out;
  };
  const ClassInfo& node = Info("Pellago.Test.Node");
  // Node itself is not in its own list, and the results keep the order of registration.
  EXPECT_EQ(names(registry().InheritingClasses(node)), (std::vector<std::string>{"Pellago.Test.PromoNode", "OtherNode"}));
  EXPECT_EQ(names(registry().InheritingClasses(Info("Pellago.Test.INamed"))),
            std::vector<std::string>{"Pellago.Test.PromoNode"});
  // The extra argument lets abstract classes in, which adds IDescribed; INamed is still left out
  // as the starting point.
  EXPECT_EQ(names(registry().InheritingClasses(Info("Pellago.Test.INamed"), true)),
            (std::vector<std::string>{"Pellago.Test.IDescribed", "Pellago.Test.PromoNode"}));
}

TEST_F(TypeRegistryTest, FactoriesCreateInstancesOfTheRightClass) {
  const ClassInfo& promo = Info("Pellago.Test.PromoNode");
  EXPECT_TRUE(promo.CanCreate());
  std::shared_ptr<void> object = promo.Create();
  ASSERT_TRUE(object);
  // Create() returns the object as its own class, so this static_cast needs no adjustment.
  EXPECT_EQ(static_cast<PromoNode*>(object.get())->version, 3);

  // Creates a PromoNode and moves the pointer to its IVersioned part. For a class that is not a
  // base, as in the next check, the result is null.
  std::shared_ptr<IVersioned> versioned = registry().CreateAs<IVersioned>(promo);
  ASSERT_TRUE(versioned);
  EXPECT_EQ(versioned->Version(), 3);
  EXPECT_EQ(registry().CreateAs<OtherNode>(promo), nullptr);

  // The overload for shared pointers returns the moved address but shares ownership, so the equal
  // counts refer to one object.
  std::shared_ptr<void> asNamed = promo.CastTo(object, Info("Pellago.Test.INamed"));
  EXPECT_EQ(static_cast<INamed*>(asNamed.get())->Label(), "promo:p");
  EXPECT_EQ(asNamed.use_count(), object.use_count());

  EXPECT_FALSE(Info("Pellago.Test.Node").CanCreate());
  EXPECT_EQ(Info("Pellago.Test.Node").Create(), nullptr);
  EXPECT_EQ(Info("Pellago.Test.INamed").Create(), nullptr);

  const ClassInfo& parameterised = Info("Pellago.Test.Parameterised");
  // Arguments are matched by the exact type held in the std::any, so the text has to be a
  // std::string and not a literal.
  const std::any args[] = {7, std::string("seven")};
  auto made = std::static_pointer_cast<Parameterised>(parameterised.Create(args));
  ASSERT_TRUE(made);
  EXPECT_EQ(made->number, 7);
  EXPECT_EQ(made->text, "seven");
  // 7L is held as a long. Nothing is converted to int, so no constructor matches and the result is
  // null instead of an exception.
  const std::any wrongTypes[] = {7L, std::string("seven")};
  EXPECT_EQ(parameterised.Create(wrongTypes), nullptr);
  const std::any wrongCount[] = {7};
  EXPECT_EQ(parameterised.Create(wrongCount), nullptr);
  // No arguments selects the default constructor.
  EXPECT_TRUE(parameterised.Create(std::span<const std::any>()));
}

// Classes marked as engine objects are not created directly: Create() hands the request to a
// factory set on the registry, and without one it returns null.
TEST_F(TypeRegistryTest, EngineObjectsAreCreatedThroughTheEngineFactory) {
  struct Asset {
    int id = 0;
  };
  TypeRegistry& reg = registry();
  const ClassInfo* asset = nullptr;
  {
    reg.Class<Asset>("Pellago.Test.Asset", "Pellago.Core").EngineObject();
    asset = reg.FindClass<Asset>();
  }
  ASSERT_NE(asset, nullptr);
  EXPECT_TRUE(asset->IsEngineObject());
  EXPECT_FALSE(asset->CanCreate());
  EXPECT_EQ(asset->Create(), nullptr);

  // The engine keeps the instances; callers get non-owning pointers.
  std::vector<std::shared_ptr<void>> owned;
  reg.SetEngineObjectFactory([&](const ClassInfo& info) -> std::shared_ptr<void> {
    // ConstructDirect() builds the instance without asking the factory. Create() would come back
    // to this lambda.
    std::shared_ptr<void> object = info.ConstructDirect();
    // The size is read before the object is added, so the first id is 0 + 100 = 100.
    static_cast<Asset*>(object.get())->id = static_cast<int>(owned.size()) + 100;
    owned.push_back(object);
    // The deleter does nothing, since owned keeps the object alive; the pointer must not be used
    // after owned lets go of it.
    return std::shared_ptr<void>(object.get(), [](void*) {});
  });
  EXPECT_TRUE(asset->CanCreate());
  std::shared_ptr<void> created = asset->Create();
  ASSERT_TRUE(created);
  EXPECT_EQ(static_cast<Asset*>(created.get())->id, 100);
  ASSERT_EQ(owned.size(), 1u);
  // The caller got the engine's own instance, not a second one.
  EXPECT_EQ(owned[0].get(), created.get());
}

TEST_F(TypeRegistryTest, FieldsComeDerivedFirstWithTheirMarks) {
  const ClassInfo& promo = Info("Pellago.Test.PromoNode");
  std::vector<std::string> names;
  for (const auto* field : promo.AllFields()) names.push_back(field->name);
  // The class's own fields come first, in the order of registration, and those of Node follow.
  EXPECT_EQ(names, (std::vector<std::string>{"version", "name", "_secret", "callback", "baseCount", "baseName"}));
  // Fields() stops at the class itself: four here, against six with the base.
  ASSERT_EQ(promo.Fields().size(), 4u);

  const base::FieldInfo* secret = promo.FindField("_secret");
  ASSERT_NE(secret, nullptr);
  EXPECT_EQ(secret->access, FieldAccess::NonPublic);
  EXPECT_EQ(secret->serializeToJsonAs, "secret");
  EXPECT_TRUE(secret->hasSerializeFieldMark);
  EXPECT_FALSE(secret->serializeToJsonAsString);
  EXPECT_EQ(secret->type->kind, base::TypeKind::Float);
  EXPECT_EQ(secret->declaringClass, &promo);

  const base::FieldInfo* name = promo.FindField("name");
  EXPECT_TRUE(name->serializeToJsonAsString);
  // Being written as text and being written under another name are separate marks, so an empty
  // string here means that no other name was given.
  EXPECT_EQ(name->serializeToJsonAs, "");
  const base::FieldInfo* callback = promo.FindField("callback");
  EXPECT_TRUE(callback->isDelegate);
  EXPECT_TRUE(callback->hasNonSerializedMark);
  // The search goes on into the base class, and declaringClass tells where the field was found.
  const base::FieldInfo* baseName = promo.FindField("baseName");
  ASSERT_NE(baseName, nullptr);
  EXPECT_EQ(baseName->declaringClass, &Info("Pellago.Test.Node"));
  EXPECT_EQ(promo.FindField("missing"), nullptr);

  // Accessors reach the members; a base field takes the object as its declaring class.
  PromoNode node;
  void* object = &node;
  *static_cast<std::string*>(promo.FindField("name")->Address(object)) = "renamed";
  EXPECT_EQ(node.name, "renamed");
  EXPECT_EQ(secret->AddressAs<float>(object), &node._secret);
  // The typed accessor compares the type asked for with that of the field and gives null on a
  // mismatch, even where a conversion would exist.
  EXPECT_EQ(secret->AddressAs<double>(object), nullptr);
  // A base field counts from the start of its declaring class, so the object must be cast to Node
  // before Address() is called.
  void* asNode = promo.CastTo(object, Info("Pellago.Test.Node"));
  EXPECT_EQ(baseName->Address(asNode), &node.baseName);
}

TEST_F(TypeRegistryTest, DeclarationsAreFoundByType) {
  const ClassInfo& promo = Info("Pellago.Test.PromoNode");
  ASSERT_NE(promo.GetDeclaration<ServiceDeclaration>(), nullptr);
  EXPECT_EQ(promo.GetDeclaration<ServiceDeclaration>()->key, "promo");
  // The range was declared on a field and doesn't show up on its class.
  EXPECT_EQ(promo.GetDeclaration<RangeDeclaration>(), nullptr);
  const base::FieldInfo* version = promo.FindField("version");
  ASSERT_NE(version->GetDeclaration<RangeDeclaration>(), nullptr);
  EXPECT_EQ(version->GetDeclaration<RangeDeclaration>()->max, 9);
  EXPECT_TRUE(version->declarations.Has(typeid(RangeDeclaration)));
  EXPECT_FALSE(promo.FindField("name")->HasDeclaration<RangeDeclaration>());
}

TEST_F(TypeRegistryTest, EnumerationNamesAndFlagText) {
  using base::ToText;
  EXPECT_EQ(ToText(ConsentType::Analytics), "Analytics");
  EXPECT_EQ(ToText(static_cast<ConsentType>(2 | 4 | 16)), "Analytics, Profiling, Over16YearsOld");
  // ConsentType has no member for zero, so the number is printed; Small has one and prints "None"
  // below.
  EXPECT_EQ(ToText(static_cast<ConsentType>(0)), "0");
  // 2 has a name but 32 has not. The whole value is then printed as a number, 2 + 32 = 34, so that
  // no bit gets lost in a partial list.
  EXPECT_EQ(ToText(static_cast<ConsentType>(2 | 32)), "34");  // a bit without a member
  EXPECT_EQ(ToText(ConsentStatus::Denied), "Denied");
  EXPECT_EQ(ToText(ConsentStatus::Unknown), "Unknown");
  // 3 would split into 1 and 2, but names are only combined for enumerations registered as flags.
  EXPECT_EQ(ToText(static_cast<ConsentStatus>(3)), "3");  // not a flags enumeration
  EXPECT_EQ(ToText(Unregistered::X), "5");
  EXPECT_EQ(ToText(Small::None), "None");
  // 0x83 is 0x80 + 2 + 1, which gives all three names, starting with the lowest value.
  EXPECT_EQ(ToText(static_cast<Small>(0x83)), "A, B, High");
  // D prints the number, and X pads to the width of the underlying type: eight digits for int, two
  // for the byte under Small.
  EXPECT_EQ(base::Format("{0}|{0:D}|{0:X}|{1:x}", static_cast<ConsentType>(6), Small::High),
            "Analytics, Profiling|6|00000006|80");

  const base::EnumInfo* consent = registry().FindEnum<ConsentType>();
  ASSERT_NE(consent, nullptr);
  EXPECT_EQ(registry().FindEnum("Pellago.Privacy.ConsentType"), consent);
  EXPECT_EQ(registry().FindEnum(std::type_index(typeid(ConsentType))), consent);
  EXPECT_EQ(consent->Name(), "ConsentType");
  EXPECT_EQ(consent->ModuleName(), "Pellago.Privacy");
  EXPECT_TRUE(consent->IsFlags());
  ASSERT_EQ(consent->Members().size(), 5u);
  EXPECT_EQ(consent->Members()[3].name, "AdvertisingIdentifier");
  EXPECT_EQ(*consent->NameOf(8), "AdvertisingIdentifier");
  // NameOf() matches single members and doesn't combine, so 3 has no name.
  EXPECT_EQ(consent->NameOf(3), nullptr);

  EXPECT_EQ(consent->TryParse("Profiling"), 4);
  // Spaces around the names are ignored and the values are combined: 2 | 4 = 6.
  EXPECT_EQ(consent->TryParse(" Analytics , Profiling "), 6);
  EXPECT_EQ(consent->TryParse("6"), 6);
  EXPECT_EQ(consent->TryParse("profiling"), std::nullopt);
  EXPECT_EQ(consent->TryParse("profiling", /*ignoreCase=*/true), 4);
  EXPECT_EQ(consent->TryParse("Bogus"), std::nullopt);
  EXPECT_EQ(consent->TryParse(""), std::nullopt);
  // The comma leaves an empty name behind it, and one bad part makes the whole text fail.
  EXPECT_EQ(consent->TryParse("Analytics,"), std::nullopt);
  EXPECT_EQ(consent->TryParse("99999999999"), std::nullopt);  // beyond int
  // One above 255, the largest value of the underlying byte. Parsed numbers must fit that type
  // even when no member has the value.
  EXPECT_EQ(registry().FindEnum<Small>()->TryParse("256"), std::nullopt);
  EXPECT_EQ(registry().FindEnum<Small>()->TryParse("High"), 0x80);
  EXPECT_EQ(consent->FindByName("OVER16YEARSOLD", true)->value, 16);
}

TEST_F(TypeRegistryTest, ScopedRegistriesNestAndRestore) {
  TypeRegistry* scoped = &TypeRegistry::Instance();
  {
    base::ScopedTypeRegistry inner;
    EXPECT_NE(&TypeRegistry::Instance(), scoped);
    // The inner registry starts empty and doesn't fall back to the outer one.
    EXPECT_EQ(TypeRegistry::Instance().FindClass<PromoNode>(), nullptr);
  }
  // The destructor of inner has put the previous registry back with its contents intact.
  EXPECT_EQ(&TypeRegistry::Instance(), scoped);
  EXPECT_NE(TypeRegistry::Instance().FindClass<PromoNode>(), nullptr);
}

// Uses TEST without the fixture, so Instance() is the global registry, which outlives this test.
TEST(GlobalTypeRegistryTest, ResetForTestsEmptiesIt) {
  TypeRegistry& global = TypeRegistry::Instance();
  if (!global.AllClasses().empty() || !global.AllEnums().empty()) {
    GTEST_SKIP() << "the test main registered types; resetting would take them from later tests";
  }
  // Local types can't already be registered elsewhere, so the duplicate check doesn't interfere.
  struct Temporary {};
  global.Class<Temporary>("Pellago.Test.Temporary", "Pellago.Core");
  global.Enum<Unregistered>("Pellago.Test.Unregistered", {{"X", 5}});
  EXPECT_TRUE(global.MarkModuleRegistered("Pellago.Test"));
  EXPECT_EQ(base::ToText(Unregistered::X), "X");
  TypeRegistry::ResetForTests();
  // The reference taken before the reset is still used: the registry is emptied in place and not
  // replaced.
  EXPECT_EQ(global.FindClass("Pellago.Test.Temporary"), nullptr);
  EXPECT_EQ(global.FindEnum<Unregistered>(), nullptr);
  EXPECT_EQ(base::ToText(Unregistered::X), "5");
  // Returns true again, so the reset has also forgotten the marked modules. That call sets the
  // mark anew, and the second reset removes it for later tests.
  EXPECT_TRUE(global.MarkModuleRegistered("Pellago.Test"));
  TypeRegistry::ResetForTests();
}

// Registration ends in SetUp before the threads start, so only lookups, casts and text conversion
// run at the same time.
TEST_F(TypeRegistryTest, LookupsAreSafeFromManyThreads) {
  std::atomic<int> found{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 200; ++i) {
        const ClassInfo* info = registry().FindClass("Pellago.Test.PromoNode");
        if (info != nullptr && info->IsAssignableTo(*registry().FindClass("Pellago.Test.INamed")) &&
            base::ToText(static_cast<ConsentType>(6)) == "Analytics, Profiling") {
          // Relaxed order is enough for a plain count, because join() makes all additions visible
          // before the total is read.
          found.fetch_add(1, std::memory_order_relaxed);
        }
      }
    });
  }
  for (auto& thread : threads) thread.join();
  // 4 threads times 200 rounds; a single failed lookup or wrong text would make it less.
  EXPECT_EQ(found.load(), 800);
}

}  // namespace
