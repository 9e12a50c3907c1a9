// The property-list reader: both forms as another writer produces them, bad input, and the
// limits that keep libplist away from input it cannot take.
#include "platform/plist/property_list.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/engine/engine.h"

namespace {

using plist::Value;

// Built from a path fixed at compile time, so the tests find their data whatever the working
// directory is.
const std::filesystem::path kData = std::filesystem::path(ARENA_SOURCE_DIR) / "tests" / "data" / "plist";

std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& file) {
  // A file that cannot be opened gives an empty vector, not an error; the failure then shows up
  // when the bytes are parsed.
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The bytes are a temporary that lives until Parse has returned, so the resulting Value must own
// its strings and data and not point into the input.
Value ParseFile(const std::string& name) { return plist::Parse(std::span<const std::uint8_t>(ReadBytes(kData / name))); }

// A binary list from an object table: objects are their encoded bytes, references are
// `refSize` bytes, offsets two.
std::vector<std::uint8_t> BinaryList(const std::vector<std::vector<std::uint8_t>>& objects, std::uint8_t refSize = 1) {
  // The signature takes 8 bytes, so the first object lies at offset 8. Offsets are noted while the
  // objects are appended, because the table that lists them comes after the objects.
  std::vector<std::uint8_t> out = {'b', 'p', 'l', 'i', 's', 't', '0', '0'};
  std::vector<std::size_t> offsets;
  for (const auto& object : objects) {
    offsets.push_back(out.size());
    out.insert(out.end(), object.begin(), object.end());
  }
  const std::uint64_t table = out.size();
  for (std::size_t offset : offsets) {
    // High byte first, as the format requires. Two bytes reach offset 65535, which bounds the
    // total size of the objects: NestedBinary(20000) puts its last object at 8 + 20000 * 3 = 60008
    // and still fits.
    out.push_back(static_cast<std::uint8_t>(offset >> 8));
    out.push_back(static_cast<std::uint8_t>(offset));
  }
  auto put64 = [&](std::uint64_t v) {
    for (int shift = 56; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
  };
  // The file ends in a trailer of 32 bytes: six zeros, two one-byte sizes and three eight-byte
  // numbers. A reader starts from this end, so tests damage a list by changing bytes counted from
  // the back.
  for (int i = 0; i < 6; ++i) out.push_back(0);
  out.push_back(2);  // offset size
  out.push_back(refSize);
  put64(objects.size());
  put64(0);  // the top object
  put64(table);
  return out;
}

// An array of fewer than 15 one-byte references.
std::vector<std::uint8_t> Array(std::vector<std::uint8_t> refs) {
  // The high half of the marker means array and the low half is the count, so Array({1}) gives A1
  // 01. A low half of 15 means that the count follows separately, hence the limit of 14
  // references.
  refs.insert(refs.begin(), static_cast<std::uint8_t>(0xA0 | refs.size()));
  return refs;
}

// `levels` arrays inside one another; the innermost holds the string "x".
std::vector<std::uint8_t> NestedBinary(int levels) {
  std::vector<std::vector<std::uint8_t>> objects;
  // Object i - 1 is an array whose one reference is object i. With two levels, object 0 holds 1, 1
  // holds 2, and 2 is the string. The references take two bytes because tests go far beyond 255
  // levels.
  for (int i = 1; i <= levels; ++i) objects.push_back({0xA1, static_cast<std::uint8_t>(i >> 8), static_cast<std::uint8_t>(i)});
  objects.push_back({0x51, 'x'});
  return BinaryList(objects, 2);
}

std::string NestedXml(int levels) {
  std::string text = R"(<?xml version="1.0" encoding="UTF-8"?><plist version="1.0">)";
  for (int i = 0; i < levels; ++i) text += "<array>";
  text += "<string>x</string>";
  for (int i = 0; i < levels; ++i) text += "</array>";
  return text + "</plist>";
}

// Names the span type, so that a vector selects the byte form of Parse and not the text form. The
// span does not own the bytes; a temporary vector is fine as long as it is used within the same
// statement.
std::span<const std::uint8_t> Bytes(const std::vector<std::uint8_t>& bytes) { return bytes; }

TEST(PropertyListTest, XmlAndBinaryFilesOfAnotherWriterReadTheSame) {
  const Value xml = ParseFile("sample_xml.plist");
  const Value binary = ParseFile("sample_binary.plist");
  EXPECT_EQ(plist::DetectFormat(Bytes(ReadBytes(kData / "sample_xml.plist"))), plist::Format::Xml);
  EXPECT_EQ(plist::DetectFormat(Bytes(ReadBytes(kData / "sample_binary.plist"))), plist::Format::Binary);
  EXPECT_EQ(xml, binary);

  // Equality alone would also hold if both forms were misread in the same way, so each is checked
  // against the expected values too.
  for (const Value* root : {&xml, &binary}) {
    ASSERT_TRUE(root->IsDictionary());
    EXPECT_EQ(root->AsDictionary().front().first, "text");  // file order
    EXPECT_EQ(root->Find("text")->AsString(), "Arena");
    EXPECT_EQ(root->Find("unicode")->AsString(), "Z\u00fcrich \u2013 \u65e5\u672c \U0001F94A");
    EXPECT_EQ(root->Find("empty")->AsString(), "");
    EXPECT_EQ(root->Find("escaped")->AsString(), "<a & b>");
    EXPECT_EQ(root->Find("integer")->AsInteger(), 42);
    EXPECT_EQ(root->Find("negative")->AsInteger(), -7);
    // A double has 53 bits of precision and cannot hold this number exactly, so the check fails if
    // integers pass through a floating-point value on the way.
    EXPECT_EQ(root->Find("large")->AsInteger(), (std::int64_t{1} << 62) + 5);
    EXPECT_EQ(root->Find("real")->AsReal(), 2.5);
    // A real without a fraction stays a real: the type comes from the file, not from how the
    // number looks. In the same way the text "TRUE" further down stays a string.
    EXPECT_EQ(root->Find("whole real")->type(), Value::Type::Real);
    EXPECT_EQ(root->Find("small real")->AsReal(), 0.1);
    EXPECT_TRUE(root->Find("true")->AsBoolean());
    EXPECT_FALSE(root->Find("false")->AsBoolean());
    EXPECT_EQ(root->Find("flag as text")->AsString(), "TRUE");
    // 2024-03-01 12:30:15 UTC is 730989015 s after 2001-01-01.
    EXPECT_EQ(root->Find("date")->AsDate(), (plist::Date{730989015, 0}));
    EXPECT_EQ(root->Find("data")->AsData(), (Value::Data{0, 17, 34, 51, 68, 85, 102, 119, 136, 153, 170, 187, 204, 221, 238, 255}));
    const Value::Array& list = root->Find("list")->AsArray();
    ASSERT_EQ(list.size(), 5u);
    EXPECT_EQ(list[1].AsString(), "two");
    EXPECT_EQ(list[3].AsArray()[1].Find("deep")->AsString(), "yes");
    EXPECT_TRUE(list[4].AsDictionary().empty());
    EXPECT_EQ(root->Find("nested")->Find("level1")->Find("level2")->Find("level3")->AsArray()[2].AsInteger(), 2);
    // A missing key gives a null pointer and not an exception, so the chained lookups above rely
    // on their keys being in the samples.
    EXPECT_EQ(root->Find("missing"), nullptr);
  }
}

TEST(PropertyListTest, ShippedConfigurationReadsTheSameInItsBinaryForm) {
  const Value shipped = plist::Parse(std::span<const std::uint8_t>(
      ReadBytes(std::filesystem::path(ARENA_CONTENT_DIR) / "Android" / "AndroidConfiguration.plist")));
  // The binary file in the test data is a converted copy of the shipped configuration. Whoever
  // changes one has to update the other, or this comparison fails.
  EXPECT_EQ(shipped, ParseFile("configuration_binary.plist"));
  ASSERT_TRUE(shipped.IsDictionary());
  EXPECT_NE(shipped.Find("AppsFlyer_devKey"), nullptr);
}

TEST(PropertyListTest, ARepeatedKeyKeepsItsLastValue) {
  const Value root = plist::Parse(std::string_view(
      R"(<?xml version="1.0"?><plist version="1.0"><dict><key>a</key><string>1</string>)"
      R"(<key>b</key><string>2</string><key>a</key><string>3</string></dict></plist>)"));
  // The second "a" replaces the value of the first and adds no entry, so three pairs leave two
  // keys.
  ASSERT_EQ(root.AsDictionary().size(), 2u);
  EXPECT_EQ(root.Find("a")->AsString(), "3");
}

TEST(PropertyListTest, BadInputIsOneErrorNeverACrash) {
  std::vector<std::uint8_t> truncated = ReadBytes(kData / "sample_binary.plist");
  truncated.resize(truncated.size() / 2);
  std::vector<std::uint8_t> badTrailer = ReadBytes(kData / "sample_binary.plist");
  badTrailer[badTrailer.size() - 26] = 0;  // reference size 0
  std::vector<std::uint8_t> outsideTable = NestedBinary(1);
  // With one level the table starts at 8 + 3 + 2 = 13, and this is the low byte of that number.
  // 0xF0 moves it to 240 in a list of 49 bytes.
  outsideTable.back() = 0xF0;  // offset table past the end
  // A reader that follows references without remembering where it is would never come to an end on
  // this one.
  std::vector<std::uint8_t> cycle = BinaryList({Array({1}), Array({0})});  // 0 holds 1 holds 0
  std::vector<std::uint8_t> danglingRef = BinaryList({Array({7})});
  // 0xAF announces an array whose count follows, and 0x13 an integer of eight bytes, here all
  // ones. Multiplying such a count by the reference size overflows, so it has to be compared with
  // the input's length first.
  std::vector<std::uint8_t> badLength = BinaryList({{0xAF, 0x13, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}});
  std::string xmlSample(reinterpret_cast<const char*>(ReadBytes(kData / "sample_xml.plist").data()),
                        ReadBytes(kData / "sample_xml.plist").size());
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
  };
  auto text = [](std::string_view t) { return std::vector<std::uint8_t>(t.begin(), t.end()); };
  const std::vector<Case> cases = {
      {"empty", {}},
      {"plain text", text("appId = com.ostrevan.arena")},
      {"json", text(R"({"appId": "com.ostrevan.arena"})")},
      {"unterminated xml", text(xmlSample.substr(0, xmlSample.size() / 2))},
      {"unclosed comment", text(R"(<?xml version="1.0"?><plist><!-- <dict>)")},
      {"truncated binary", truncated},
      {"binary signature only", text("bplist00")},
      {"damaged trailer", badTrailer},
      {"offset table outside", outsideTable},
      {"reference cycle", cycle},
      {"dangling reference", danglingRef},
      {"container length past the end", badLength},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Another exception type would not be caught here and would fail the test, so callers can rely
    // on catching PropertyListError for bad input.
    try {
      plist::Parse(Bytes(c.bytes));
      ADD_FAILURE() << "parsed";
    } catch (const plist::PropertyListError& error) {
      EXPECT_NE(std::string(error.what()), "");
    }
  }
}

TEST(PropertyListTest, NestingIsLimitedInBothFormsBeforeTheParserRecurses) {
  // The limit is inclusive and counts containers: 8 arrays pass and 9 do not, and the string
  // inside the innermost array adds no level.
  const plist::ReadLimits limits{.maxDepth = 8};
  EXPECT_EQ(plist::Parse(std::string_view(NestedXml(8)), limits).AsArray().size(), 1u);
  EXPECT_EQ(plist::Parse(Bytes(NestedBinary(8)), limits).AsArray().size(), 1u);
  EXPECT_THROW(plist::Parse(std::string_view(NestedXml(9)), limits), plist::PropertyListError);
  EXPECT_THROW(plist::Parse(Bytes(NestedBinary(9)), limits), plist::PropertyListError);
  // Far past what the parser's recursion survives; the default limit refuses it at once.
  EXPECT_THROW(plist::Parse(std::string_view(NestedXml(150000))), plist::PropertyListError);
  EXPECT_THROW(plist::Parse(Bytes(NestedBinary(20000))), plist::PropertyListError);
  // The default depth limit must let at least 512 levels through, while the two lists above exceed
  // it by far.
  EXPECT_NO_THROW(plist::Parse(Bytes(NestedBinary(512))));
}

TEST(PropertyListTest, SharedObjectsThatWouldExpandPastTheLimitAreRefused) {
  // Each array holds the next one twice: 40 levels in a few hundred bytes would expand to
  // 2^41 values.
  auto doubling = [](int levels) {
    std::vector<std::vector<std::uint8_t>> objects;
    for (int i = 1; i <= levels; ++i) objects.push_back(Array({static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i)}));
    // The marker 0x08 is the boolean false, the single leaf that all the paths end in.
    objects.push_back({0x08});
    return BinaryList(objects);
  };
  try {
    plist::Parse(Bytes(doubling(40)));
    ADD_FAILURE() << "parsed";
  } catch (const plist::PropertyListError& error) {
    // The message has to speak of values, which tells this refusal from one for depth or for
    // damaged input.
    EXPECT_NE(std::string(error.what()).find("values"), std::string::npos) << error.what();
  }
  // A little sharing within the limit is read, as copies.
  const Value root = plist::Parse(Bytes(doubling(4)));
  // Four steps along mixed branches reach the shared leaf, so second references are filled in just
  // like first ones.
  EXPECT_FALSE(root.AsArray()[1].AsArray()[0].AsArray()[1].AsArray()[0].AsBoolean());
  // Four levels expand to 1 + 2 + 4 + 8 + 16 = 31 values, though the list stores 5 objects. The
  // limit is inclusive and counts the expanded values: 30 refuses, 31 accepts.
  EXPECT_THROW(plist::Parse(Bytes(doubling(4)), plist::ReadLimits{.maxValues = 30}), plist::PropertyListError);
  EXPECT_NO_THROW(plist::Parse(Bytes(doubling(4)), plist::ReadLimits{.maxValues = 31}));
}

// LoadResource takes no folder and no engine, so an Engine with a temporary content folder has to
// exist while these tests run.
class PropertyListResourceTest : public ::testing::Test {
 protected:
  PropertyListResourceTest() {
    std::string pattern = (std::filesystem::temp_directory_path() / "arena-plist-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    root = pattern;
    // The folders are made before the engine is created, so its content folder is there from the
    // start.
    std::filesystem::create_directories(root / "Android");
    engine = std::make_unique<engine::Engine>(engine::EngineSettings{.contentFolder = root.string()});
  }
  ~PropertyListResourceTest() override {
    // The engine goes first, so that its content folder is not removed while it is still running.
    engine.reset();
    std::filesystem::remove_all(root);
  }
  std::filesystem::path root;
  std::unique_ptr<engine::Engine> engine;
};

TEST_F(PropertyListResourceTest, LoadsByResourcePathAndRefusesMissingOrOversizedFiles) {
  std::filesystem::copy_file(kData / "configuration_binary.plist", root / "Android" / "AndroidConfiguration.plist");
  // The resource path leaves out the ".plist" ending, which the loader adds itself.
  const Value config = plist::LoadResource("Android/AndroidConfiguration");
  EXPECT_EQ(config.Find("appId")->AsString(), "com.ostrevan.arena");

  EXPECT_THROW(plist::LoadResource("Android/Missing"), plist::PropertyListError);
  try {
    // The same file was read a few lines earlier, so its size is the one thing that can be refused
    // now. The message check makes sure that the limit was named as the reason.
    plist::LoadResource("Android/AndroidConfiguration", plist::ReadLimits{.maxBytes = 64});
    ADD_FAILURE() << "read";
  } catch (const plist::PropertyListError& error) {
    EXPECT_NE(std::string(error.what()).find("larger than 64 bytes"), std::string::npos) << error.what();
  }
}

}  // namespace
