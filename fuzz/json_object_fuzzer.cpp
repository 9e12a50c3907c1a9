// JSON text to typed objects through the type registry (Json::DeserializeFromString).
//
// The first byte picks the class to read: a shape of our own that holds every kind of field
// the reader knows (scalars, enumerations, lists, arrays, dictionaries, optionals, dates,
// raw trees, shared objects behind an abstract base, so that "core_InstanceType" decides
// the class), or any creatable class the framework registers (configuration nodes, the
// cache's sidecar, services). The rest is the text. An encoded type name may name any
// registered class; only one that fits its place may be made, and every class must survive
// being made, filled and dropped.
//
// The reader's only failure is InvalidJsonFormatException. An object it gives is written as
// text that reads back, and reading that text again writes the same text. For our own
// shape, writing what was read logs no error.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/date_time.h"
#include "base/type_registry.h"
#include "framework/adapters/register_types.h"
#include "framework/assets/register_types.h"
#include "framework/core/json/invalid_json_format_exception.h"
#include "framework/core/json/json.h"
#include "framework/crosspromo/register_types.h"
#include "framework/privacy/register_types.h"
#include "framework_types.h"
#include "fuzz_support.h"

namespace {

using Pellago::InvalidJsonFormatException;
using Pellago::Json;

enum class Colour { Red = 0, Green = 1, Blue = 4 };

struct Shape {
  virtual ~Shape() = default;
  int a = 0;
  std::string s;
};

struct Circle : Shape {
  double radius = 0;
  std::vector<std::shared_ptr<Shape>> inside;
};

struct Square : Shape {
  std::int64_t side = 0;
  std::map<std::string, std::shared_ptr<Shape>> named;
};

struct Root {
  int i = 0;
  std::uint8_t u8 = 0;
  std::int64_t i64 = 0;
  float f = 0;
  double d = 0;
  bool b = false;
  char16_t ch = u'a';
  std::string s;
  Colour c = Colour::Red;
  std::vector<int> v;
  std::map<std::string, int> m;
  std::map<int, std::string> mi;
  std::shared_ptr<Shape> shape;
  std::vector<std::shared_ptr<Shape>> shapes;
  base::Array<float> arr;
  std::vector<std::vector<std::string>> grid;
  std::shared_ptr<Pellago::PropertyTree> raw;
  std::optional<int> opt;
  base::DateTime when;
  std::shared_ptr<Root> next;
};

void RegisterShapes() {
  auto& r = base::TypeRegistry::Instance();
  r.Enum<Colour>("Fuzz.Colour", {{"Red", 0}, {"Green", 1}, {"Blue", 4}});
  r.Class<Shape>("Fuzz.Shape", "Fuzz").Abstract().Field("a", &Shape::a).Field("s", &Shape::s);
  r.Class<Circle>("Fuzz.Circle", "Fuzz").Base<Shape>().Field("radius", &Circle::radius).Field("inside", &Circle::inside);
  r.Class<Square>("Fuzz.Square", "Fuzz").Base<Shape>().Field("side", &Square::side).Field("named", &Square::named);
  r.Class<Root>("Fuzz.Root", "Fuzz")
      .Field("i", &Root::i)
      .Field("u8", &Root::u8)
      .Field("i64", &Root::i64)
      .Field("f", &Root::f)
      .Field("d", &Root::d)
      .Field("b", &Root::b)
      .Field("ch", &Root::ch)
      .Field("s", &Root::s)
      .Field("c", &Root::c)
      .Field("v", &Root::v)
      .Field("m", &Root::m)
      .Field("mi", &Root::mi)
      .Field("shape", &Root::shape)
      .Field("shapes", &Root::shapes)
      .Field("arr", &Root::arr)
      .Field("grid", &Root::grid)
      .Field("raw", &Root::raw)
      .Field("opt", &Root::opt)
      .Field("when", &Root::when)
      .Field("next", &Root::next);
}

std::vector<const base::ClassInfo*>& Targets() {
  static std::vector<const base::ClassInfo*> targets;
  return targets;
}

// The object read from `text` as `type`, or nothing; only the documented exception is caught.
base::SharedObject Read(const base::ClassInfo* type, std::string_view text) {
  try {
    return Json::DeserializeFromString(type, text);
  } catch (const InvalidJsonFormatException&) {
    return {};
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::FuzzEngine::Instance();
  fuzz::RegisterFrameworkCoreTypes();
  Pellago::Privacy::RegisterPrivacyTypes();
  Pellago::Assets::RegisterAssetsTypes();
  Pellago::Firebase::RegisterAdapterTypes();
  Pellago::CrossPromo::RegisterCrossPromoTypes();
  RegisterShapes();
  // Our shape first, so that most inputs exercise every field kind; then the framework's
  // creatable classes by name, so that a byte means the same class in every run.
  // A class whose construction throws by design (one that needs a module this application
  // does not have) is a configuration mistake, not something text can cause; it is left out.
  std::vector<const base::ClassInfo*> others;
  for (const base::ClassInfo* info : base::TypeRegistry::Instance().AllClasses()) {
    if (!info->CanCreate() || info->IsEngineObject() || info->ModuleName() == "Fuzz") continue;
    try {
      (void)info->Create();
    } catch (const std::exception&) {
      continue;
    }
    others.push_back(info);
  }
  std::sort(others.begin(), others.end(),
            [](const base::ClassInfo* a, const base::ClassInfo* b) { return a->FullName() < b->FullName(); });
  Targets().push_back(base::TypeRegistry::Instance().FindClass<Root>());
  Targets().insert(Targets().end(), others.begin(), others.end());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // Half the byte values pick our shape.
  const std::size_t pick = data[0] < 128 ? 0 : 1 + (data[0] - 128) % (Targets().size() - 1);
  const base::ClassInfo* type = Targets()[pick];
  const std::string_view text = fuzz::AsText(data + 1, size - 1);

  base::SharedObject object = Read(type, text);
  if (!object.object) return 0;

  const std::size_t errorsBefore = fuzz::FuzzEngine::Instance().Errors();
  const std::string written = Json::SerializeToString(base::ObjectRef{object.object.get(), object.classInfo});
  if (pick == 0)
    FUZZ_CHECK(fuzz::FuzzEngine::Instance().Errors() == errorsBefore, "writing what was read logged an error: " +
               fuzz::FuzzEngine::Instance().LastProblem() + "\nwritten: " + written);
  base::SharedObject again;
  try {
    again = Json::DeserializeFromString(object.classInfo, written);
  } catch (const InvalidJsonFormatException& error) {
    fuzz::Fail(std::string("written object does not read back: ") + error.what() + "\nwritten: " + written);
  }
  FUZZ_CHECK(again.object != nullptr, "written object reads as nothing: " + written);
  const std::string rewritten = Json::SerializeToString(base::ObjectRef{again.object.get(), again.classInfo});
  FUZZ_CHECK(rewritten == written, std::string(object.classInfo->FullName()) + "\nfirst:  " + written + "\nsecond: " + rewritten);
  return 0;
}
