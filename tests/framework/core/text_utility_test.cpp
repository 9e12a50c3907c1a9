/*
 * Exercises culture-aware case conversion, sentence and title casing, right-to-left detection and
 * white-space checks on UTF-8 and UTF-16 text. The first tests pin the per-code-point tables;
 * since those map one code point to one, ß also stays as it is in upper-cased strings. The fixture
 * guards two pieces of process-wide state: the current culture, and the switch that decides
 * whether a detected fault is thrown or only reported. Tests that change either one rely on its
 * destructor to put it back, even when an assertion ends them early.
 */
#include "framework/core/text_utility.h"

#include <gtest/gtest.h>

#include <string>

#include "framework/core/exceptions.h"
#include "framework/core/unicode_tables.h"
#include "support/log_recorder.h"

namespace {

using Pellago::Utility::CultureInfo;
using Pellago::Utility::TextCaseFormat;
using Pellago::Utility::TextUtility;
namespace unicode = Pellago::Utility::unicode;

// Every test starts from the invariant culture and puts back what it found.
class TextUtilityTest : public ::testing::Test {
 protected:
  // previous_ is read in the initializer list, before the body switches to the invariant culture;
  // the other way round it would save the wrong one.
  TextUtilityTest() : previous_(CultureInfo::CurrentCulture()) { CultureInfo::SetCurrentCulture(CultureInfo()); }
  ~TextUtilityTest() override {
    CultureInfo::SetCurrentCulture(previous_);
    Pellago::Exceptions::SetThrowExceptions(true);
  }

  const CultureInfo turkish_{"tr-TR"};
  const CultureInfo dutch_{"nl-NL"};

 private:
  CultureInfo previous_;
};

TEST(UnicodeCaseTest, SimpleMappingsAcrossScripts) {
  struct Pair {
    char32_t upper;
    char32_t lower;
  };
  // Pairs that map both ways.
  const Pair pairs[] = {
      {U'A', U'a'},           {U'Z', U'z'},           {U'\u00C0', U'\u00E0'}, {U'\u00DE', U'\u00FE'},
      {U'\u0178', U'\u00FF'}, {U'\u0100', U'\u0101'}, {U'\u017D', U'\u017E'}, {U'\u01C4', U'\u01C6'},
      {U'\u0181', U'\u0253'}, {U'\u1E80', U'\u1E81'}, {U'\u2C62', U'\u026B'}, {U'\uA78B', U'\uA78C'},
      {U'\u0391', U'\u03B1'}, {U'\u03A9', U'\u03C9'}, {U'\u0386', U'\u03AC'}, {U'\u1F08', U'\u1F00'},
      {U'\u0410', U'\u0430'}, {U'\u042F', U'\u044F'}, {U'\u0401', U'\u0451'}, {U'\u0460', U'\u0461'},
      {U'\u04C1', U'\u04C2'}, {U'\u0531', U'\u0561'}, {U'\uFF21', U'\uFF41'}, {U'\U00010400', U'\U00010428'},
  };
  // Checks both directions, then that a letter already in the wanted case maps to itself. The
  // distances vary: A to a is +32, U+1F08 to U+1F00 is -8, and U+10400 lies beyond the 16-bit
  // range.
  for (const Pair& p : pairs) {
    EXPECT_EQ(unicode::SimpleLower(p.upper), p.lower) << std::hex << static_cast<unsigned>(p.upper);
    EXPECT_EQ(unicode::SimpleUpper(p.lower), p.upper) << std::hex << static_cast<unsigned>(p.lower);
    EXPECT_EQ(unicode::SimpleUpper(p.upper), p.upper);
    EXPECT_EQ(unicode::SimpleLower(p.lower), p.lower);
  }
  // One-way and absent mappings.
  EXPECT_EQ(unicode::SimpleUpper(U'\u00DF'), U'\u00DF');  // ß has no single upper-case letter
  EXPECT_EQ(unicode::SimpleLower(U'\u1E9E'), U'\u00DF');
  EXPECT_EQ(unicode::SimpleUpper(U'\u017F'), U'S');       // long s
  // The result is the Greek capital mu, whose own lower case is U+03BC, so the micro sign does not
  // come back.
  EXPECT_EQ(unicode::SimpleUpper(U'\u00B5'), U'\u039C');  // micro sign
  EXPECT_EQ(unicode::SimpleUpper(U'\u03C2'), U'\u03A3');  // final sigma
  EXPECT_EQ(unicode::SimpleLower(U'\u212A'), U'k');       // Kelvin sign
  EXPECT_EQ(unicode::SimpleLower(U'\u0130'), U'i');
  EXPECT_EQ(unicode::SimpleUpper(U'\u0131'), U'I');
  EXPECT_EQ(unicode::SimpleUpper(U'\u01C5'), U'\u01C4');
  EXPECT_EQ(unicode::SimpleLower(U'\u01C5'), U'\u01C6');
  EXPECT_EQ(unicode::SimpleUpper(U'\u1FB3'), U'\u1FBC');  // alpha with ypogegrammeni
  EXPECT_EQ(unicode::SimpleUpper(U'\u1F80'), U'\u1F88');
  // The full upper case of this letter takes several code points, which a one-to-one mapping
  // cannot return, so it stays unchanged.
  EXPECT_EQ(unicode::SimpleUpper(U'\u0390'), U'\u0390');
  // The alternating blocks: the odd member of a pair has no upper-case mapping of its own.
  EXPECT_EQ(unicode::SimpleUpper(U'\u0100'), U'\u0100');
  EXPECT_EQ(unicode::SimpleLower(U'\u0101'), U'\u0101');
  for (char32_t c : {U'1', U'-', U'\u4E2D', U'\u05D0', U'\U0010FFFF'}) {
    EXPECT_EQ(unicode::SimpleUpper(c), c);
    EXPECT_EQ(unicode::SimpleLower(c), c);
  }
}

TEST(UnicodeCaseTest, WordClasses) {
  using unicode::WordClass;
  for (char32_t c : {U'a', U'Z', U'\u00E9', U'\u03B1', U'\u044F', U'\u4E2D', U'\u05D0', U'\u02B0'})
    EXPECT_EQ(unicode::ClassOf(c), WordClass::Letter) << std::hex << static_cast<unsigned>(c);
  // Digits and combining marks belong to a word without being letters. Title casing shows the
  // effect: the 1 in "1st" does not use up the capital, which gives "1St".
  for (char32_t c : {U'0', U'9', U'\u0301', U'\u0660', U'\u00B2'})
    EXPECT_EQ(unicode::ClassOf(c), WordClass::WordPart) << std::hex << static_cast<unsigned>(c);
  // The apostrophe is a separator by class, yet title casing turns "o'neil" into "O'neil", so it
  // has to be treated apart from the hyphen in "Well-Known".
  for (char32_t c : {U' ', U'\t', U'-', U'.', U'\'', U'(', U'$', U'+', U'\u00A0', U'\u2014', U'\u200B'})
    EXPECT_EQ(unicode::ClassOf(c), WordClass::Separator) << std::hex << static_cast<unsigned>(c);
}

TEST_F(TextUtilityTest, SentenceCase) {
  struct Case {
    const char* in;
    const char* out;
  };
  // Outer blanks are dropped and the first character of each sentence is raised. In "a. . b" the
  // blank piece between the dots vanishes while the blank before b stays, giving "A.. B". No blank
  // is added in "one.two". A digit takes the first place of its sentence, so "1ST" ends as "1st",
  // unlike in title case.
  const Case cases[] = {
      {"hello world. this IS fine.", "Hello world. This is fine."},
      {"a. . b", "A.. B"},
      {"a..b", "A..B"},
      {"  abc  ", "Abc"},
      {"", ""},
      {"   ", ""},
      {".", "."},
      {"..", ".."},
      {"one.two", "One.Two"},
      {" x . y .", "X . Y ."},
      {"ÉCOLE. ÇA VA", "École. Ça va"},
      {"ΑΒΓ. δεζ", "Αβγ. Δεζ"},
      {"ПРИВЕТ. мир", "Привет. Мир"},
      {"1ST. 2ND", "1st. 2nd"},
  };
  for (const Case& c : cases) EXPECT_EQ(TextUtility::ToSentenceCase(c.in), c.out) << c.in;
  EXPECT_EQ(TextUtility::ToSentenceCase("x;y", U';'), "X;Y");
  // With another separator the dot is an ordinary character, so z starts no sentence.
  EXPECT_EQ(TextUtility::ToSentenceCase("x;y.z", U';'), "X;Y.z");
  EXPECT_EQ(TextUtility::ToSentenceCase("x。y", U'。'), "X。Y");
  EXPECT_EQ(TextUtility::ToCase("hello world. this IS fine.", TextCaseFormat::SentenceCase),
            "Hello world. This is fine.");
}

TEST_F(TextUtilityTest, UpperAndLowerFollowTheCulture) {
  EXPECT_EQ(TextUtility::ToCase("Straße ÀÉÎ àéî", TextCaseFormat::UpperCase), "STRAßE ÀÉÎ ÀÉÎ");
  // The last sigma also becomes σ and not the final form ς, since letters are mapped without
  // regard to their place in the word.
  EXPECT_EQ(TextUtility::ToCase("ΣΊΣΥΦΟΣ", TextCaseFormat::LowerCase), "σίσυφοσ");
  EXPECT_EQ(TextUtility::ToCase("ёжик", TextCaseFormat::UpperCase), "ЁЖИК");
  EXPECT_EQ(TextUtility::ToCase("iIıİ", TextCaseFormat::UpperCase), "IIIİ");
  EXPECT_EQ(TextUtility::ToCase("iIıİ", TextCaseFormat::LowerCase), "iiıi");

  EXPECT_EQ(TextUtility::ToCase("iIıİ", TextCaseFormat::UpperCase, &turkish_), "İIIİ");
  EXPECT_EQ(TextUtility::ToCase("iIıİ", TextCaseFormat::LowerCase, &turkish_), "iııi");
  // Without a culture the current one applies.
  CultureInfo::SetCurrentCulture(turkish_);
  EXPECT_EQ(TextUtility::ToCase("diyarbakır", TextCaseFormat::UpperCase), "DİYARBAKIR");
  // The current culture is still Turkish here, so "II" shows that an explicit culture wins over
  // it.
  EXPECT_EQ(TextUtility::ToCase("iI", TextCaseFormat::UpperCase, &CultureInfo::InvariantCulture()), "II");
  // Bytes that are not UTF-8 pass through.
  EXPECT_EQ(TextUtility::ToCase("a\xFF" "b", TextCaseFormat::UpperCase), "A\xFF" "B");
}

TEST_F(TextUtilityTest, RawAndUnknownFormats) {
  EXPECT_EQ(TextUtility::ToCase("MiXeD text", TextCaseFormat::Raw), "MiXeD text");
  try {
    TextUtility::ToCase("x", static_cast<TextCaseFormat>(5));
    // FAIL returns from the test and by default does not throw, so the handler below cannot
    // mistake it for the expected exception.
    FAIL() << "no exception";
  } catch (const Pellago::ArgumentOutOfRangeException& e) {
    EXPECT_EQ(e.ParamName(), "format");
    EXPECT_EQ(e.ActualValue(), "5");
    EXPECT_EQ(e.Message(), "Unsupported TextCaseFormat");
  }
  EXPECT_EQ(TextUtility::GetNonWrappedVisualStringFromBdiString("abc", true, TextCaseFormat::UpperCase), "ABC");
  EXPECT_EQ(TextUtility::GetNonWrappedVisualStringFromBdiString("שלום abc", false, TextCaseFormat::TitleCase),
            "שלום Abc");
}

TEST_F(TextUtilityTest, TitleCase) {
  struct Case {
    const char* in;
    const char* out;
  };
  // Words are lowered first, then their first letter gets its title form, which for ǆ is ǅ and not
  // the full capital Ǆ.
  const Case cases[] = {
      {"hello wORLD", "Hello World"},
      {"o'neil and d'arcy", "O'neil And D'arcy"},
      {"1st place", "1St Place"},
      {"well-known (fact)", "Well-Known (Fact)"},
      {"ÉCOLE élève", "École Élève"},
      {"αβγ δΕΖ", "Αβγ Δεζ"},
      {"москва РОССИЯ", "Москва Россия"},
      {"ǆungla", "ǅungla"},
      {"ijsland", "Ijsland"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(TextUtility::ToTitleCase(c.in), c.out) << c.in;

  // Lower-casing follows the given culture, title-casing the current one.
  EXPECT_EQ(TextUtility::ToTitleCase("ISTANBUL", &turkish_), "Istanbul");  // "ıstanbul", invariant title
  CultureInfo::SetCurrentCulture(turkish_);
  EXPECT_EQ(TextUtility::ToTitleCase("istanbul"), "İstanbul");
  CultureInfo::SetCurrentCulture(dutch_);
  EXPECT_EQ(TextUtility::ToTitleCase("IJSLAND ijs"), "IJsland IJs");
  // The argument governs only the lower-casing; the title step still reads the current Dutch
  // culture and raises ij as one letter.
  EXPECT_EQ(TextUtility::ToCase("ijsland", TextCaseFormat::TitleCase, &CultureInfo::InvariantCulture()), "IJsland");
}

// The language part alone selects the rules: script and region do not matter, letter case is
// ignored, and an underscore splits the name as a hyphen does.
TEST(CultureInfoTest, NamesSelectRules) {
  EXPECT_TRUE(CultureInfo("tr").IsTurkic());
  EXPECT_TRUE(CultureInfo("az-Latn-AZ").IsTurkic());
  EXPECT_TRUE(CultureInfo("TR_tr").IsTurkic());
  EXPECT_FALSE(CultureInfo("en-US").IsTurkic());
  EXPECT_TRUE(CultureInfo("nl-BE").IsDutch());
  EXPECT_TRUE(CultureInfo().IsInvariant());
  EXPECT_FALSE(CultureInfo("de").IsInvariant());
}

TEST_F(TextUtilityTest, RightToLeftDetection) {
  EXPECT_FALSE(TextUtility::IsAnyCharacterRightToLeft(""));
  EXPECT_FALSE(TextUtility::IsAnyCharacterRightToLeft("Plain Latin letters"));
  EXPECT_TRUE(TextUtility::IsAnyCharacterRightToLeft("abc \u05D0"));
  EXPECT_TRUE(TextUtility::IsAnyCharacterRightToLeft("\u05D0 abc"));
  EXPECT_TRUE(TextUtility::IsAnyCharacterRightToLeft("x\u0627y"));  // Arabic alef
  EXPECT_FALSE(TextUtility::IsAnyCharacterRightToLeft("\u06DD"));
  EXPECT_TRUE(TextUtility::IsAnyCharacterRightToLeft("\U00010B78"));
  EXPECT_TRUE(TextUtility::IsAnyCharacterRightToLeft(std::u16string(u"ab\xD802\xDF78")));  // U+10B78 as a pair
  EXPECT_FALSE(TextUtility::IsAnyCharacterRightToLeft(std::u16string(u"\xD802\xDF80")));   // U+10B80
  EXPECT_FALSE(TextUtility::IsAnyCharacterRightToLeft(std::u16string()));

  // The table's edges.
  struct Edge {
    char32_t c;
    bool rtl;
  };
  // The entries sit on both sides of range borders. For example, 05BE is a range of one, with 05BD
  // and 05BF both false.
  const Edge edges[] = {{0x05BD, false}, {0x05BE, true},   {0x05BF, false},   {0x05EA, true},   {0x05EB, false},
                        {0x200E, false}, {0x200F, true},   {0x2010, false},   {0xFB1E, false},  {0xFEFC, true},
                        {0xFEFD, false}, {0x10800, true},  {0x10806, false},  {0x10B7F, true},  {0x10B80, false},
                        {0x0670, false}, {0x0671, true},   {0x06D5, true},    {0x06D6, false}};
  for (const Edge& e : edges)
    EXPECT_EQ(TextUtility::IsRightToLeftCodePoint(e.c), e.rtl) << std::hex << static_cast<unsigned>(e.c);

  EXPECT_FALSE(TextUtility::IsCharacterRAndAlCat("", 0));
  // For UTF-8 the index counts bytes: the text is 61 D7 90, so 1 is the start of the letter and 2
  // its second byte.
  EXPECT_TRUE(TextUtility::IsCharacterRAndAlCat("a\u05D0", 1));
  EXPECT_FALSE(TextUtility::IsCharacterRAndAlCat("a\u05D0", 0));
  EXPECT_THROW(TextUtility::IsCharacterRAndAlCat("a\u05D0", 2), Pellago::ArgumentException);  // inside the letter
  EXPECT_THROW(TextUtility::IsCharacterRAndAlCat("a", 1), Pellago::ArgumentOutOfRangeException);
  EXPECT_TRUE(TextUtility::IsCharacterRAndAlCat(std::u16string(u"\xD802\xDF78"), 0));
  EXPECT_THROW(TextUtility::IsCharacterRAndAlCat(std::u16string(u"\xD802\xDF78"), 1), Pellago::ArgumentException);
}

TEST_F(TextUtilityTest, MalformedTextIsReportedThroughThePolicy) {
  // The literal is split because b is a hex digit and would otherwise be read as part of the
  // escape.
  const std::u16string lone = u"a\xD800" u"b";
  try {
    TextUtility::IsAnyCharacterRightToLeft(lone);
    FAIL() << "no exception";
  } catch (const Pellago::Exception& e) {
    // A lone surrogate has no UTF-8 form, so the quoted text shows U+FFFD while the dump keeps the
    // real unit, D800.
    EXPECT_EQ(std::string(e.what()),
              "Exception in Right-To-Left text validation.\nOriginal string:\na\uFFFDb\nHex string dump:\n61 D800 62"
              "\nInner exception:\nFound a lone surrogate at index 1. (Parameter 'text')");
    EXPECT_THROW(std::rethrow_exception(e.InnerException()), Pellago::ArgumentException);
  }

  engine::testing::LogRecorder log;
  Pellago::Exceptions::SetThrowExceptions(false);
  std::string reported;
  // The handler refers to a local string, so it must be unsubscribed before the test returns. The
  // checks in between are non-fatal, so that call is reached even if one fails.
  auto s = Pellago::Exceptions::WouldThrow.Subscribe([&](const std::exception& e) { reported = e.what(); });
  // Malformed UTF-8 is reported the same way, even when a right-to-left letter follows.
  EXPECT_FALSE(TextUtility::IsAnyCharacterRightToLeft("a\xFF\u05D0"));
  // The dump lists decoded code points: the Hebrew letter appears as 5D0 and not as D7 90, and the
  // byte that cannot be decoded appears as its own value, FF.
  EXPECT_EQ(reported,
            "Exception in Right-To-Left text validation.\nOriginal string:\na\xFF\u05D0\nHex string dump:\n61 FF 5D0"
            "\nInner exception:\nInvalid UTF-8 sequence at byte 1. (Parameter 'text')");
  EXPECT_EQ(log.Texts(engine::LogType::Error).size(), 1u);
  // A right-to-left letter before the fault answers first.
  EXPECT_TRUE(TextUtility::IsAnyCharacterRightToLeft(std::u16string(u"\x05D0\xDC00")));
  Pellago::Exceptions::WouldThrow.Unsubscribe(s);
}

TEST(TextUtilityWhiteSpaceTest, UnicodeWhiteSpace) {
  for (char32_t c : {U' ', U'\t', U'\n', U'\v', U'\f', U'\r', U'\u0085', U'\u00A0', U'\u2003', U'\u3000'})
    EXPECT_TRUE(TextUtility::IsWhiteSpace(c));
  // U+200B is not white space here, although the word classes list it as a separator; the two
  // tests are not interchangeable.
  for (char32_t c : {U'a', U'\u200B', U'\uFEFF', U'_'}) EXPECT_FALSE(TextUtility::IsWhiteSpace(c));
}

}  // namespace
