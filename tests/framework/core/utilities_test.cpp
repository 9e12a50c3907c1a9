// CryptographyUtility, Performance, FontUtility and GoogleSheetsCache.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "framework/core/cryptography_utility.h"
#include "framework/core/exceptions.h"
#include "framework/core/font_utility.h"
#include "framework/core/google_sheets_cache.h"
#include "framework/core/performance.h"
#include "support/log_recorder.h"

namespace {

using Pellago::Utility::CryptographyUtility;
using Pellago::Utility::FontUtility;
using Pellago::Utility::Performance;

// Each row goes through both MD5 overloads, text and byte vector, which must give the same
// lowercase hex string. The non-ASCII rows also depend on the literals being compiled as UTF-8.
TEST(CryptographyUtilityTest, Rfc1321Vectors) {
  struct Case {
    // A C string ends at its first NUL, so text with an embedded one cannot be a row. It is tested
    // after the loop with a string_view of explicit length 3.
    const char* in;
    const char* digest;
  };
  const Case cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
      // Non-ASCII text digests its UTF-8 bytes.
      {"\u00E9", "66ddcd97cfdeabb2f6fb8a999b4bc76f"},
      {"Привет, мир", "464899b4b50fc966ad2753ca039e7378"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CryptographyUtility::MD5(c.in), c.digest) << c.in;
    std::string text(c.in);
    // The copy runs from begin to end of the string, so the terminator is left out and the first
    // row becomes an empty vector.
    std::vector<std::uint8_t> bytes(text.begin(), text.end());
    EXPECT_EQ(CryptographyUtility::MD5(bytes), c.digest) << c.in;
  }
  // Embedded NULs are part of the text.
  EXPECT_NE(CryptographyUtility::MD5(std::string_view("a\0b", 3)), CryptographyUtility::MD5("a"));
}

class PerformanceTest : public ::testing::Test {
 protected:
  // The clock is the member now_, so a test moves time by adding to it. One second is 10'000'000
  // units.
  PerformanceTest() {
    Performance::SetTimeSource([this] { return now_; });
  }
  // The installed lambda captures this, so it has to be removed before the fixture is gone.
  ~PerformanceTest() override { Performance::SetTimeSource(nullptr); }

  std::int64_t now_ = 1'000'000'000;
  engine::testing::LogRecorder log_;
};

TEST_F(PerformanceTest, MeasuresFromTheFirstStart) {
  Performance::StartExecution("load");
  now_ += 10'000'000;  // 1 s
  Performance::StartExecution("load");
  EXPECT_EQ(log_.Count("The key load already is measured. ignoring"), 1u);
  // The refused second start left the first start time alone: 10'000'000 + 15'000'000 units make
  // 2.5 s. A restart would have given 1.5 s.
  now_ += 15'000'000;  // 1.5 s more
  Performance::EndExecution("load");
  // The frame count is a hair below 2.5 * 60 = 150, and the text pins all its printed digits, so a
  // change in the frame length or in rounding shows here.
  EXPECT_EQ(log_.Count("Execution of load ended. Measured time: 2.5. Approx: 149.99999217689077 60FPS frames"), 1u)
      << (log_.Entries().empty() ? "" : log_.Entries().back().text);
  EXPECT_EQ(Performance::RegisteredExecutions().count("load"), 0u);

  // Ending removed the key, so a second end is treated just like an end for a key that was never
  // started.
  Performance::EndExecution("load");
  EXPECT_EQ(log_.Count("The key load already not being currently measured. ignoring"), 1u);
  Performance::EndExecution("never");
  EXPECT_EQ(log_.Count("The key never already not being currently measured. ignoring"), 1u);
  for (const auto& line : log_.Entries()) EXPECT_EQ(line.type, engine::LogType::Log) << line.text;

  // Keys are independent, and a key can be measured again once ended.
  Performance::StartExecution("a");
  // "a" runs through both steps, 5'000'000 units or 0.5 s, while "load" starts after the first
  // step and gets 0.25 s.
  now_ += 2'500'000;
  Performance::StartExecution("load");
  now_ += 2'500'000;
  Performance::EndExecution("a");
  Performance::EndExecution("load");
  EXPECT_EQ(log_.Count("Execution of a ended. Measured time: 0.5. Approx: 29.999998435378156 60FPS frames"), 1u);
  EXPECT_EQ(log_.Count("Execution of load ended. Measured time: 0.25. Approx: 14.999999217689078 60FPS frames"), 1u);
}

class FontUtilityTest : public ::testing::Test {
 protected:
  // The default font is static state. Without this reset the next test would start with ascii_
  // still set.
  ~FontUtilityTest() override { FontUtility::SetDefaultFont(nullptr); }

  // Printable ASCII only.
  std::shared_ptr<const engine::Font> ascii_ =
      std::make_shared<const engine::Font>("Ascii", std::vector<engine::Font::Range>{{0x20, 0x7E}});
  engine::testing::LogRecorder log_;
};

TEST_F(FontUtilityTest, DefaultFontIsTheBuiltInOneUnlessSet) {
  auto builtIn = engine::Font::GetBuiltinFont("Arial.ttf");
  ASSERT_NE(builtIn, nullptr);
  EXPECT_EQ(engine::Font::GetBuiltinFont("Missing.ttf"), nullptr);
  EXPECT_EQ(FontUtility::DefaultFont(), builtIn);
  FontUtility::SetDefaultFont(ascii_);
  EXPECT_EQ(FontUtility::DefaultFont(), ascii_);
  FontUtility::SetDefaultFont(nullptr);
  EXPECT_EQ(FontUtility::DefaultFont(), builtIn);
}

TEST_F(FontUtilityTest, SomeCharactersNeedNoGlyph) {
  const engine::Font empty("Empty", {});
  for (char16_t c : {u'\t', u'\n', u'\r', u'\u007F', u'\u00A0', u'\u2019'}) {
    EXPECT_TRUE(FontUtility::FontHasCharacter(&empty, c)) << static_cast<int>(c);
    // These characters are accepted before the font is looked at, so even a null font passes. The
    // last check below shows that any other character with a null font throws.
    EXPECT_TRUE(FontUtility::FontHasCharacter(nullptr, c));
  }
  EXPECT_FALSE(FontUtility::FontHasCharacter(&empty, u' '));
  // The exemption is a fixed list, not a rule for whole groups: vertical tab is a control
  // character but needs a glyph, and so does U+2018 although U+2019 does not.
  EXPECT_FALSE(FontUtility::FontHasCharacter(&empty, u'\v'));
  EXPECT_TRUE(FontUtility::FontHasCharacter(ascii_.get(), u'~'));
  EXPECT_FALSE(FontUtility::FontHasCharacter(ascii_.get(), u'\u2018'));
  EXPECT_THROW(FontUtility::FontHasCharacter(nullptr, u'a'), Pellago::ArgumentNullException);
}

TEST_F(FontUtilityTest, ValidateTextFallsBackOnTheFirstMissingCharacter) {
  // U+2019 lies outside the font's range 0x20 to 0x7E, but it is exempt, so the given font comes
  // back and nothing is logged.
  EXPECT_EQ(FontUtility::ValidateText(ascii_, "plain text\twith\u2019 tab"), ascii_);
  EXPECT_TRUE(log_.Entries().empty());

  // Both U+00E9 and U+00EF are missing, yet there is one warning, for the first of them, printed
  // with its decimal code 0xE9 = 233.
  EXPECT_EQ(FontUtility::ValidateText(ascii_, "caf\u00E9 na\u00EFve"), FontUtility::DefaultFont());
  auto warnings = log_.Texts(engine::LogType::Warning);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0], "Unsupported character \u00E9 (233) in text \"caf\u00E9 na\u00EFve\"");

  // Characters outside the Basic Multilingual Plane are not checked.
  log_.Clear();
  EXPECT_EQ(FontUtility::ValidateText(ascii_, "smile \U0001F600"), ascii_);
  EXPECT_TRUE(log_.Entries().empty());
}

// Names and guids are parallel lists: the position of the first name equal to preferredSheet
// selects the guid. In the first row "b" is at index 1 but there is only one guid, so the result
// is empty instead of a read past the end.
TEST(GoogleSheetsCacheTest, PreferredSheetGuid) {
  struct Case {
    std::vector<std::string> names;
    std::vector<std::string> guids;
    std::string preferred;
    std::string guid;
  };
  const Case cases[] = {
      {{"a", "b"}, {"1"}, "b", ""},
      {{"a", "b"}, {"1", "2"}, "b", "2"},
      {{"a", "a"}, {"1", "2"}, "a", "1"},
      {{"a", "b"}, {"1", "2"}, "B", ""},  // ordinal
      {{"a"}, {"1"}, "", ""},
      {{}, {"1"}, "a", ""},
      {{"a"}, {}, "a", ""},
  };
  for (const Case& c : cases) {
    Pellago::GoogleSheetsCache cache;
    cache.sheetsNames.assign(c.names.begin(), c.names.end());
    cache.sheetsGuids.assign(c.guids.begin(), c.guids.end());
    cache.preferredSheet = c.preferred;
    EXPECT_EQ(cache.PreferredSheetGuid(), c.guid) << c.preferred;
  }
}

}  // namespace
