// Random, truncated and damaged documents through the reader, the tree writer, the pretty
// printer and the object reader and writer. Whatever the text, the only failure is
// InvalidJsonFormatException, and whatever is read is written as text that reads back to the
// same tree. A fixed seed and a small count keep it deterministic and quick.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "base/date_time.h"
#include "framework/core/json/invalid_json_format_exception.h"
#include "framework/core/json/json.h"
#include "framework/core/json/json_utility.h"
#include "json_test_support.h"

namespace {

using Pellago::InvalidJsonFormatException;
using Pellago::Json;

// Reached by name through the scalar "Green", and by number through values such as 1.
enum class FuzzColor { Red = 0, Green = 1 };

struct FuzzChild {
  virtual ~FuzzChild() = default;
  int a = 0;
  std::string s;
};

// Holds one field for each kind of value that the object reader converts. The registered field
// names also appear in the key list of Document, so random objects often hit a real field with a
// value of the wrong kind.
struct FuzzRoot {
  int i = 0;
  std::string s;
  bool b = false;
  FuzzColor c = FuzzColor::Red;
  double d = 0;
  char16_t ch = u'a';
  std::vector<int> v;
  std::map<std::string, int> m;
  std::map<int, std::string> mi;
  std::shared_ptr<FuzzChild> child;
  std::vector<std::shared_ptr<FuzzChild>> kids;
  base::Array<float> arr;
  std::vector<std::vector<std::string>> grid;
  std::shared_ptr<Pellago::PropertyTree> raw;
  std::optional<int> opt;
  base::DateTime when;
  // Lets an object of this class nest in itself, so random depth reaches the recursive path of the
  // object reader and writer.
  std::shared_ptr<FuzzRoot> self;
};

class JsonFuzzTest : public json_test::JsonTest {
 protected:
  JsonFuzzTest() {
    auto& r = Registry();
    r.Enum<FuzzColor>("Fuzz.Color", {{"Red", 0}, {"Green", 1}});
    r.Class<FuzzChild>("Fuzz.Child", "Fuzz").Field("a", &FuzzChild::a).Field("s", &FuzzChild::s);
    r.Class<FuzzRoot>("Fuzz.Root", "Fuzz")
        .Field("i", &FuzzRoot::i)
        .Field("s", &FuzzRoot::s)
        .Field("b", &FuzzRoot::b)
        .Field("c", &FuzzRoot::c)
        .Field("d", &FuzzRoot::d)
        .Field("ch", &FuzzRoot::ch)
        .Field("v", &FuzzRoot::v)
        .Field("m", &FuzzRoot::m)
        .Field("mi", &FuzzRoot::mi)
        .Field("child", &FuzzRoot::child)
        .Field("kids", &FuzzRoot::kids)
        .Field("arr", &FuzzRoot::arr)
        .Field("grid", &FuzzRoot::grid)
        .Field("raw", &FuzzRoot::raw)
        .Field("opt", &FuzzRoot::opt)
        .Field("when", &FuzzRoot::when)
        .Field("self", &FuzzRoot::self);
  }

  // Returns 0 to n - 1; n must be positive. The plain remainder is used on a generator whose
  // sequence the C++ standard fixes, so one seed gives the same documents with each standard
  // library.
  int Next(int n) { return static_cast<int>(random_() % static_cast<unsigned>(n)); }

  std::string Scalar() {
    static const char* const kScalars[] = {
        "1", "-2", "3.5e3", "true", "false", "null", "\"x\"", "\"\\u00e9\"", "\"Green\"", "\"1\"",
        "\"2026-01-02T03:04:05\"", "1e999", "-0", "99999999999999999999", "\"Fuzz.Child, Fuzz\"", "\"\\ud800\"",
        "tru", "\"\"", "\"a\\\"b\\\\\"", "\"\\u0000\\u2028\"", "\"NaN\"", "\"-Infinity\"", "\"\xF0\x9F\x98\x80\""};
    return kScalars[Next(static_cast<int>(std::size(kScalars)))];
  }

  // Names a document may give as its type: registered ones, unknown, malformed and absurd.
  std::string TypeName() {
    // Static, so the two long names are built once and not on every call.
    static const std::string kNames[] = {
        "\"Fuzz.Child, Fuzz\"", "\"Fuzz.Root, Fuzz, Version=1.0.0.0, Culture=neutral, PublicKeyToken=null\"",
        "\"Fuzz.Color\"", "\"x`[\"", "\"Fuzz.Child`1[Fuzz.Root]\"", "\"G`2[[A, M],[B\"", "\"Fuzz.Child\\u0000, Fuzz\"",
        "\", Version=1.2.3.4\"", "\"\"", "\"" + std::string(5000, 'T') + "\"",
        "\"Fuzz.Child, Version=" + std::string(300, '9') + "\""};
    return kNames[Next(static_cast<int>(std::size(kNames)))];
  }

  // Picks a scalar, an object or an array with equal chance and fills a container with up to three
  // members. Beyond depth 5 it always picks a scalar, so at most six containers nest and the
  // recursion ends. Keys are drawn independently, so one object can repeat a key.
  std::string Document(int depth) {
    static const char* const kKeys[] = {"i",   "s",    "b",    "c",   "d",   "ch",   "v",    "m",
                                        "mi",  "child", "kids", "arr", "grid", "raw", "opt",  "when",
                                        "self", "a",    "core_InstanceType", "x"};
    const int kind = depth > 5 ? 0 : Next(3);
    if (kind == 0) return Scalar();
    const int count = Next(4);
    std::string out(1, kind == 1 ? '{' : '[');
    // One object in three starts with a type name. The && skips the draw for arrays, so they use
    // up no random number here.
    const bool typed = kind == 1 && Next(3) == 0;
    if (typed) out += "\"core_InstanceType\":" + TypeName();
    for (int j = 0; j < count; ++j) {
      // The type member, when present, already stands first, so even the first random member then
      // needs a comma.
      if (j > 0 || typed) out += ',';
      if (kind == 1) out += std::string("\"") + kKeys[Next(static_cast<int>(std::size(kKeys)))] + "\":";
      out += Document(depth + 1);
    }
    out += kind == 1 ? '}' : ']';
    return out;
  }

  // Runs the text through the tree path and the object path in separate try blocks, because text
  // that fails one must still be tried on the other. Any exception type other than the one caught
  // leaves this method and fails the test.
  void Exercise(const std::string& text) {
    try {
      if (const auto tree = Json::GetPropertyTreeFromJson(text)) {
        const std::string compact = Json::GetJsonFromPropertyTree(*tree);
        // Compares texts and not trees: once written, a document must come out the same when it is
        // read and written again.
        const auto again = Json::GetPropertyTreeFromJson(compact);
        ASSERT_TRUE(again) << text;
        EXPECT_EQ(Json::GetJsonFromPropertyTree(*again), compact) << text;
        const auto pretty = Json::GetPropertyTreeFromJson(Json::GetJsonFromPropertyTree(*tree, true));
        ASSERT_TRUE(pretty) << text;
        EXPECT_EQ(Json::GetJsonFromPropertyTree(*pretty), compact) << text;
      }
    } catch (const InvalidJsonFormatException&) {
    }
    try {
      if (const auto object = Json::DeserializeFromString<FuzzRoot>(text)) {
        const std::string written = Json::SerializeToString(*object);
        // Drops what reading the random text and writing the object have logged, so that the error
        // check below covers just the reading of the written text.
        log_.Clear();
        EXPECT_TRUE(Json::GetPropertyTreeFromJson(written)) << written;
        EXPECT_TRUE(Errors().empty()) << "written: " << written << "\nread from: " << text;
      }
    } catch (const InvalidJsonFormatException&) {
    }
  }

  // One generator feeds every choice in the test, so adding or removing a single draw changes all
  // the documents after it.
  std::mt19937 random_{20261222u};
};

TEST_F(JsonFuzzTest, AnyTextFailsCleanlyAndWhatIsReadIsWrittenReadably) {
  // Contains single bytes of multi-byte UTF-8 sequences, so damage can also produce invalid
  // encoding. The terminating zero is part of the array, which is why the draws use sizeof minus
  // one.
  static const char kAlphabet[] = "{}[]:,\"\\u0123456789abcdefnulltrue -.eE\t\n\xC3\xA9\xF0\x9F`";
  // Documents that once let another exception out, then random ones.
  const std::string seeds[] = {R"({"core_InstanceType":"x`["})", "{\"core_InstanceType\":\"x\\u0000y\"}",
                               R"({"a":1,"a":{}})", "{\"a\":\"\\\xFF\"}"};
  // Rounds 0 to 3 take the fixed seeds, and the other 156 are random.
  for (int round = 0; round < 160; ++round) {
    std::string document = round < static_cast<int>(std::size(seeds)) ? seeds[round] : Document(0);
    // Wraps a bare scalar in an object. Reading index 0 is valid because neither the seeds nor
    // Document yield empty text.
    if (document[0] != '{' && document[0] != '[') document = "{\"x\":" + document + "}";
    Exercise(document);
    // Tries at most six prefixes, starting with the empty one. A document of 30 bytes has a step
    // of 6 and is cut at 0, 6, 12, 18 and 24.
    for (std::size_t cut = 0; cut < document.size(); cut += 1 + document.size() / 6) Exercise(document.substr(0, cut));
    std::string damaged = document;
    // Overwrites up to three bytes; positions may repeat, and a byte may be replaced by itself.
    for (int j = 0; j < 3; ++j) {
      damaged[static_cast<std::size_t>(Next(static_cast<int>(damaged.size())))] =
          kAlphabet[Next(static_cast<int>(sizeof kAlphabet - 1))];
    }
    Exercise(damaged);
    std::string noise;
    for (int j = Next(40); j > 0; --j) noise += kAlphabet[Next(static_cast<int>(sizeof kAlphabet - 1))];
    Exercise(noise);
    // A failed ASSERT inside Exercise returns from Exercise alone, so the loop has to look for
    // failures itself to stop after the first bad round.
    if (HasFailure()) break;
  }
}

}  // namespace
