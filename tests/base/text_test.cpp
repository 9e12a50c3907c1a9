/*
 * Checks the text functions mostly through pairs of input and exact expected output: values to
 * text, composite formats, number specifiers, parsing, UTF conversion and ASCII helpers. ToText
 * gives the plain form of a value, Format places such forms in a pattern, and its items accept the
 * specifiers that FormatNumber takes. The parse functions read back the plain forms. A bad format
 * throws FormatException, whereas text that cannot be parsed gives an empty optional.
 */
#include "base/text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using base::Format;
using base::FormatException;
using base::FormatNumber;
using base::ToText;

struct Point {
  int x = 0;
  int y = 0;
  // This member is what ToText and Format use to print a type of the caller's own.
  std::string ToString() const { return "(" + ToText(x) + ", " + ToText(y) + ")"; }
};

// Floating-point values print the shortest digits that read back to the same value in their own
// precision, so 1.0f / 3.0f gives 0.33333334. Exponents begin at 1E+15 for double but already at
// 1E+07 for float, and on the small side at 1E-05; they have at least two digits.
TEST(TextFormsTest, ScalarsReadLikeTheRuntime) {
  struct Case {
    std::string actual;
    std::string expected;
  };
  // The 8-bit integers print as numbers, not as characters. Character types become UTF-8, and a
  // lone surrogate, which has no UTF-8 form, becomes U+FFFD.
  const std::vector<Case> cases = {
      {ToText(true), "True"},
      {ToText(false), "False"},
      {ToText(0), "0"},
      {ToText(std::numeric_limits<std::int32_t>::min()), "-2147483648"},
      {ToText(std::numeric_limits<std::int32_t>::max()), "2147483647"},
      {ToText(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808"},
      {ToText(std::numeric_limits<std::uint64_t>::max()), "18446744073709551615"},
      {ToText(std::int8_t{-128}), "-128"},
      {ToText(std::uint8_t{255}), "255"},
      {ToText(static_cast<unsigned short>(65535)), "65535"},
      {ToText(0.58f), "0.58"},
      {ToText(1.0), "1"},
      {ToText(123.456), "123.456"},
      {ToText(0.1 + 0.2), "0.30000000000000004"},
      {ToText(1.0f / 3.0f), "0.33333334"},
      {ToText(-1.5), "-1.5"},
      {ToText(0.0), "0"},
      {ToText(-0.0), "-0"},
      {ToText(1e14), "100000000000000"},
      {ToText(1e15), "1E+15"},
      {ToText(1.5e17), "1.5E+17"},
      {ToText(0.0001), "0.0001"},
      {ToText(1e-5), "1E-05"},
      {ToText(1.5e-7), "1.5E-07"},
      {ToText(std::numeric_limits<double>::max()), "1.7976931348623157E+308"},
      {ToText(std::numeric_limits<double>::denorm_min()), "5E-324"},
      {ToText(1234567.0f), "1234567"},
      {ToText(1e7f), "1E+07"},
      {ToText(std::numeric_limits<float>::max()), "3.4028235E+38"},
      {ToText(std::nan("")), "NaN"},
      {ToText(std::numeric_limits<double>::infinity()), "Infinity"},
      {ToText(-std::numeric_limits<float>::infinity()), "-Infinity"},
      {ToText('a'), "a"},
      {ToText(u'\u00e9'), "\xC3\xA9"},
      {ToText(u'\xD800'), "\xEF\xBF\xBD"},
      {ToText(U'\U0001F600'), "\xF0\x9F\x98\x80"},
  };
  // The inputs are already converted to text, so the row index is what identifies a failing case.
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(cases[i].actual, cases[i].expected) << "case " << i;
  }
}

TEST(TextFormsTest, AbsentObjectsReadEmptyAndPresentOnesReadTheirValue) {
  const char* nullText = nullptr;
  int* nullInt = nullptr;
  int five = 5;
  std::optional<double> none;
  std::shared_ptr<Point> noPoint;
  EXPECT_EQ(ToText(nullText), "");
  EXPECT_EQ(ToText(nullInt), "");
  // A pointer prints the value it points to, not its address.
  EXPECT_EQ(ToText(&five), "5");
  EXPECT_EQ(ToText(none), "");
  EXPECT_EQ(ToText(std::optional<double>(0.5)), "0.5");
  EXPECT_EQ(ToText(noPoint), "");
  EXPECT_EQ(ToText(std::make_shared<Point>(Point{1, 2})), "(1, 2)");
  EXPECT_EQ(ToText(Point{3, -4}), "(3, -4)");
  EXPECT_EQ(ToText(std::u16string_view(u"caf\u00e9")), "caf\xC3\xA9");
}

TEST(CompositeFormatTest, IndexesEscapesAndAlignment) {
  EXPECT_EQ(Format("{1} {0} {1}", "a", "b"), "b a b");
  EXPECT_EQ(Format("no items"), "no items");
  // A doubled brace is a literal one, so the first 0 is plain text and only the last item uses the
  // argument.
  EXPECT_EQ(Format("{{0}} is {0}", 7), "{0} is 7");
  // Read from the left as an escaped brace, the item {0} and another escaped brace.
  EXPECT_EQ(Format("{{{0}}}", 5), "{5}");
  // A positive width pads on the left and a negative one on the right: "42" in a width of 5 gets
  // three spaces.
  EXPECT_EQ(Format("[{0,5}]", 42), "[   42]");
  EXPECT_EQ(Format("[{0,-5}]", 42), "[42   ]");
  // The width is a minimum; longer text is not cut.
  EXPECT_EQ(Format("[{0,3}]", 12345), "[12345]");
  // Spaces are allowed after the index and around the width. 2.25 is an exact tie that F1 rounds
  // to even, 2.2, and one space then fills the width of 4.
  EXPECT_EQ(Format("[{0 , -4 :F1}]", 2.25), "[2.2 ]");
  EXPECT_EQ(Format("{0} {1} {2} {3}", true, 0.58f, std::string("s"), Point{1, 2}), "True 0.58 s (1, 2)");
  const char* absent = nullptr;
  EXPECT_EQ(Format("<{0}>", absent), "<>");
}

TEST(CompositeFormatTest, SpecifiersReachTheNumberFormats) {
  // The same argument can be used under several specifiers. P multiplies by 100 and keeps two
  // decimals by default, so 0.125 becomes 12.50 %.
  EXPECT_EQ(Format("{0:F2}|{0:N0}|{1:D3}|{1:X}|{1:x4}|{2:P}", 1234.567, 255, 0.125),
            "1234.57|1,235|255|FF|00ff|12.50 %");
  // A 0 forces a digit, while # leaves out a zero that is not needed, so 0.5 loses its leading
  // zero under #.##.
  EXPECT_EQ(Format("{0:0.00}|{0:#.##}|{1:#.##}", 3.14159, 0.5), "3.14|3.14|.5");
  // The specifier is applied first and the width afterwards: "3.14" gets four spaces to reach 8.
  EXPECT_EQ(Format("{0,8:F2}", 3.14159), "    3.14");
}

TEST(CompositeFormatTest, MalformedFormatsThrow) {
  // Only one argument is passed below, so {1} is well formed but out of range. The other entries
  // break the syntax: unpaired braces, or an index or width that is missing or not a number.
  const std::vector<std::string> bad = {"{",   "}",      "a { b", "a } b", "{0",     "{a}",  "{ 0}",  "{-1}",
                                        "{0,}", "{0,x}", "{0:{}", "{1}",   "{0}{1}", "{0 x}", "{0,5"};
  for (const auto& format : bad) {
    // Caught by hand so that the message can be checked as well as the type.
    try {
      Format(format, 1);
      ADD_FAILURE() << "no exception for \"" << format << "\"";
    } catch (const FormatException& e) {
      EXPECT_STREQ(e.what(), "Input string was not in a correct format.") << format;
    }
  }
}

TEST(CompositeFormatTest, ArgumentsConvertOnlyWhenUsed) {
  struct Counting {
    // A pointer, because ToString is const and still has to count.
    int* calls;
    std::string ToString() const {
      ++*calls;
      return "c";
    }
  };
  int calls = 0;
  Counting counting{&calls};
  base::FormatArg arg(counting);
  EXPECT_EQ(calls, 0);
  // Each use converts the argument afresh, so two items make two calls.
  EXPECT_EQ(Format("{0}{0}", counting), "cc");
  EXPECT_EQ(calls, 2);
  // An argument that no item uses is not an error, and it is not converted.
  EXPECT_EQ(Format("none", counting), "none");
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(arg.ToString(), "c");
}

TEST(NumberFormatTest, FloatingPointSpecifiers) {
  struct Case {
    double value;
    const char* specifier;
    const char* expected;
  };
  // In custom patterns, each comma after the last integer digit place divides by 1000: 1234567
  // under "#,##0,K" becomes 1234.567 and prints 1,235K. Semicolons separate the positive, negative
  // and zero sections. The zero section is chosen after rounding, so 0.001 under "0.0;(0.0);zero"
  // prints zero, and an empty negative section falls back to the first one with a minus sign.
  // Literals keep their place among the digits, which fill the pattern from the right.
  const Case cases[] = {
      {1234.5678, "F2", "1234.57"},
      {1234.5678, "F", "1234.57"},
      {1234.5678, "F0", "1235"},
      {0.125, "F2", "0.12"},  // an exact tie rounds to even
      {0.375, "F2", "0.38"},
      {2.675, "F2", "2.67"},  // 2.675 is 2.67499999... in binary
      {-0.5, "F0", "-0"},
      {1234.5678, "N2", "1,234.57"},
      {1234567.891, "N0", "1,234,568"},
      {-1234.5, "N1", "-1,234.5"},
      {999.999, "N2", "1,000.00"},
      {0.1234, "P", "12.34 %"},
      {0.5, "P0", "50 %"},
      {-0.125, "P1", "-12.5 %"},
      {1234.5678, "E", "1.234568E+003"},
      {1234.5678, "e2", "1.23e+003"},
      {0.0, "E", "0.000000E+000"},
      {1e-10, "E1", "1.0E-010"},
      {1234.5678, "G", "1234.5678"},
      {1234.5678, "G3", "1.23E+03"},
      {0.0001234, "G2", "0.00012"},
      {0.00001234, "G2", "1.2E-05"},
      {1e20, "g", "1e+20"},
      {0.1, "R", "0.1"},
      {1234.5, "C", "\xC2\xA4" "1,234.50"},
      {-1234.5, "C0", "(\xC2\xA4" "1,234)"},
      {std::nan(""), "F2", "NaN"},
      {-std::numeric_limits<double>::infinity(), "0.00", "-Infinity"},
      // Custom patterns.
      {1234.5678, "0.00", "1234.57"},
      {0.5, "#.##", ".5"},
      {1.0, "#.##", "1"},
      {1.0, "0.0#", "1.0"},
      {0.0, "#", ""},
      {0.0, "0", "0"},
      {5.0, "00", "05"},
      {1234567.891, "#,##0.00", "1,234,567.89"},
      {1234567.0, "#,,", "1"},
      {1234567.0, "#,##0,K", "1,235K"},
      {0.256, "0%", "26%"},
      {0.25, "0.0\xE2\x80\xB0", "250.0\xE2\x80\xB0"},
      {1234.5, "0.###E+0", "1.235E+3"},
      {0.00012, "0.0e0", "1.2e-4"},
      {1234.5, "00.00E+00", "12.35E+02"},
      {2.675, "0.00", "2.68"},  // custom patterns round the 15-digit value half away from zero
      {-0.001, "0.00", "0.00"},  // rounds to zero: no sign
      {-5.0, "0;(0)", "(5)"},
      {5.0, "0;(0)", "5"},
      {0.0, "0;(0);zero", "zero"},
      {0.001, "0.0;(0.0);zero", "zero"},
      {-5.0, "0;;zero", "-5"},
      {123.0, "'#'0", "#123"},
      {123.0, "\\#0", "#123"},
      {1234567.0, "###-##-##", "123-45-67"},
      {42.0, "Value: 0", "Value: 42"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatNumber(c.value, c.specifier), c.expected) << c.value << " with \"" << c.specifier << "\"";
  }
  EXPECT_EQ(FormatNumber(0.58f, "F2"), "0.58");
  EXPECT_EQ(FormatNumber(0.1f, "0.000000000"), "0.100000000");  // float custom patterns use 7 digits
  // A float has to be formatted in its own precision; widened to double, 0.1f would read
  // 0.10000000149011612.
  EXPECT_EQ(FormatNumber(0.1f, "G"), "0.1");
  EXPECT_EQ(FormatNumber(16777216.0f, "R"), "1.6777216E+07");
}

TEST(NumberFormatTest, IntegerSpecifiers) {
  EXPECT_EQ(FormatNumber(42, "D5"), "00042");
  // The precision counts digits only, and the sign comes on top.
  EXPECT_EQ(FormatNumber(-42, "D5"), "-00042");
  // The smallest int has no positive counterpart, so its digits cannot be had by negating it as an
  // int.
  EXPECT_EQ(FormatNumber(std::numeric_limits<int>::min(), "D"), "-2147483648");
  EXPECT_EQ(FormatNumber(255, "X"), "FF");
  EXPECT_EQ(FormatNumber(255, "x4"), "00ff");
  // Negative values print as two's complement in the width of the argument's type: 8 digits for
  // int, 4 for short and 16 for a 64-bit integer.
  EXPECT_EQ(FormatNumber(-1, "X"), "FFFFFFFF");
  EXPECT_EQ(FormatNumber(static_cast<short>(-1), "X"), "FFFF");
  EXPECT_EQ(FormatNumber(std::int64_t{-1}, "X"), "FFFFFFFFFFFFFFFF");
  EXPECT_EQ(FormatNumber(1234, "N0"), "1,234");
  EXPECT_EQ(FormatNumber(1234, "F1"), "1234.0");
  EXPECT_EQ(FormatNumber(1234, "G"), "1234");
  // The exponent 4 is not below the precision 3, so G changes to the exponent form, with two
  // exponent digits where E writes three.
  EXPECT_EQ(FormatNumber(12345, "G3"), "1.23E+04");
  EXPECT_EQ(FormatNumber(12345, "E2"), "1.23E+004");
  EXPECT_EQ(FormatNumber(125, "E1"), "1.3E+002");  // integers round half away from zero
  EXPECT_EQ(FormatNumber(5, "P0"), "500 %");
  // This value has more digits than a double can hold exactly, so integers must not pass through
  // floating point on the way to text.
  EXPECT_EQ(FormatNumber(std::numeric_limits<std::uint64_t>::max(), "N0"), "18,446,744,073,709,551,615");
  EXPECT_EQ(FormatNumber(1234567, "#,##0"), "1,234,567");
  EXPECT_EQ(FormatNumber(7, "000"), "007");
  EXPECT_EQ(FormatNumber(-7, "0.0"), "-7.0");
}

TEST(NumberFormatTest, InvalidSpecifiersThrow) {
  // D and X accept integers only, and R floating-point values only; Z and Q are no specifier for
  // either.
  EXPECT_THROW(FormatNumber(1.5, "D"), FormatException);
  EXPECT_THROW(FormatNumber(1.5, "X2"), FormatException);
  EXPECT_THROW(FormatNumber(1.5, "Z"), FormatException);
  EXPECT_THROW(FormatNumber(5, "R"), FormatException);
  EXPECT_THROW(FormatNumber(5, "Q2"), FormatException);
  // A letter followed by something other than digits is a custom pattern, not an error.
  EXPECT_EQ(FormatNumber(5, "Q2x"), "Q2x");
}

TEST(ParseTest, Integers) {
  EXPECT_EQ(base::ParseInt32(" 42 "), 42);
  // Surrounding white space, one leading sign and leading zeros are accepted.
  EXPECT_EQ(base::ParseInt32("\t\n+7\r"), 7);
  EXPECT_EQ(base::ParseInt32("-0"), 0);
  EXPECT_EQ(base::ParseInt32("007"), 7);
  EXPECT_EQ(base::ParseInt32("2147483647"), 2147483647);
  EXPECT_EQ(base::ParseInt32("-2147483648"), std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ(base::ParseInt64("-9223372036854775808"), std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(base::ParseUInt64("18446744073709551615"), std::numeric_limits<std::uint64_t>::max());
  // An unsigned type accepts a minus sign as long as the value is zero; "-1" is refused below.
  EXPECT_EQ(base::ParseUInt32("-0"), 0u);
  EXPECT_EQ(base::ParseInt8("-128"), -128);
  EXPECT_EQ(base::ParseUInt16("65535"), 65535);
  // Includes the first value past each end of the range, and one too long even for 64 bits, so
  // overflow must be noticed while digits are read. Unlike ParseDouble, the integer parser takes
  // no thousands separators.
  const std::vector<std::string> bad32 = {"",    "  ",  "2147483648", "-2147483649", "4 2", "0x10", "1.0",
                                          "1e3", "+-1", "1,000",      "--1",         "abc", "99999999999999999999"};
  for (const auto& text : bad32) EXPECT_EQ(base::ParseInt32(text), std::nullopt) << "\"" << text << "\"";
  EXPECT_EQ(base::ParseUInt32("-1"), std::nullopt);
  EXPECT_EQ(base::ParseUInt32("4294967296"), std::nullopt);
  EXPECT_EQ(base::ParseUInt64("18446744073709551616"), std::nullopt);
  EXPECT_EQ(base::ParseInt8("128"), std::nullopt);
  // Parsed as a number although the type is a character type.
  EXPECT_EQ(base::ParseNumber<unsigned char>("255"), 255);
}

TEST(ParseTest, FloatingPoint) {
  struct Case {
    const char* text;
    double expected;
  };
  // A value too small for a double becomes zero, and a zero mantissa stays zero whatever its
  // exponent. In "0.001e-9223372036854775807", moving the decimal point by three would take the
  // exponent below the 64-bit minimum, so that adjustment must not overflow.
  const Case good[] = {{"1.5", 1.5},     {" -2.5e3 ", -2500},  {"1E+05", 1e5},    {".5", 0.5},
                       {"5.", 5},        {"+0.25", 0.25},      {"1,000.5", 1000.5}, {"1e-400", 0},
                       {"0e999999999999999999999", 0},         {"123.456", 123.456},
                       // Exponents at the ends of the 64-bit range: tiny is zero.
                       {"1e-9223372036854775807", 0},          {"0.001e-9223372036854775807", 0},
                       {"1.7976931348623157E+308", std::numeric_limits<double>::max()}};
  for (const auto& c : good) EXPECT_EQ(base::ParseDouble(c.text), c.expected) << c.text;
  // Zero and negative zero compare equal, so the kept sign needs a check of its own.
  EXPECT_TRUE(std::signbit(*base::ParseDouble("-1e-400")));
  EXPECT_TRUE(std::isnan(*base::ParseDouble("NaN")));
  EXPECT_EQ(base::ParseDouble("Infinity"), std::numeric_limits<double>::infinity());
  EXPECT_EQ(base::ParseDouble(" -infinity"), -std::numeric_limits<double>::infinity());
  // Too large a value is a failure rather than infinity, with either sign. A comma may not come
  // first, and the special names must be written out, so "inf" is refused.
  const char* bad[] = {"",    ".",   "1e",  "e5",     "1e+",  "abc",  "1.5f", "0x1p3", "1..5",
                       ",5",  "1e400", "-1e999999999999999999999", "inf", "- 1", "1 .5",
                       "1e9223372036854775807", "12e9223372036854775806", "-1e00009223372036854775807"};
  for (const char* text : bad) EXPECT_EQ(base::ParseDouble(text), std::nullopt) << "\"" << text << "\"";

  EXPECT_EQ(base::ParseFloat("0.58"), 0.58f);
  EXPECT_EQ(base::ParseFloat("3.4028235e38"), std::numeric_limits<float>::max());
  // Fits a double but exceeds the largest float, so the range checked is that of the target type.
  EXPECT_EQ(base::ParseFloat("3.5e38"), std::nullopt);
  // Round trip of the text forms.
  for (double v : {0.1, 1e15, 1e-5, 123.456, -0.0, 5e-324}) {
    // The shortest text must still carry enough digits to give back the same double, down to the
    // smallest one, 5e-324.
    EXPECT_EQ(base::ParseDouble(ToText(v)), v) << ToText(v);
  }
}

TEST(ParseTest, Booleans) {
  EXPECT_EQ(base::ParseBool("true"), true);
  EXPECT_EQ(base::ParseBool(" TRUE "), true);
  // The result is an optional, so a parsed false differs from the empty result of a failure.
  EXPECT_EQ(base::ParseBool("False"), false);
  EXPECT_EQ(base::ParseBool("yes"), std::nullopt);
  EXPECT_EQ(base::ParseBool("1"), std::nullopt);
  EXPECT_EQ(base::ParseBool(""), std::nullopt);
}

TEST(UtfTest, RoundTripsIncludingCharactersOutsideTheBasicPlane) {
  const std::string text = "h\xC3\xA9llo \xF0\x9F\x98\x80 \xE2\x82\xAC";  // "héllo 😀 €"
  const std::u16string wide = base::Utf8ToUtf16(text);
  EXPECT_EQ(wide, u"h\u00e9llo \U0001F600 \u20ac");
  EXPECT_EQ(wide.size(), 10u);  // the emoji takes two UTF-16 units
  // 0x1F600 - 0x10000 = 0xF600. Its upper ten bits, 0x3D, are added to 0xD800 and its lower ten,
  // 0x200, to 0xDC00.
  EXPECT_EQ(wide[6], 0xD83D);
  EXPECT_EQ(wide[7], 0xDE00);
  EXPECT_EQ(base::Utf16ToUtf8(wide), text);
}

TEST(UtfTest, IllFormedInputBecomesReplacementCharacters) {
  const std::u16string r = u"\uFFFD";
  EXPECT_EQ(base::Utf8ToUtf16("\xC3"), r);
  // The literal is split because a is a hex digit and would otherwise be read as part of the
  // escape.
  EXPECT_EQ(base::Utf8ToUtf16("\xE2\x82" "a"), r + u"a");             // truncated: one for the prefix
  // A0 may not follow ED, so ED is replaced alone, and the two bytes after it are stray and
  // replaced one by one. The next two inputs also get one replacement per byte.
  EXPECT_EQ(base::Utf8ToUtf16("\xED\xA0\x80"), r + r + r);            // an encoded surrogate
  EXPECT_EQ(base::Utf8ToUtf16("\xC0\xAF"), r + r);                    // overlong
  EXPECT_EQ(base::Utf8ToUtf16("\xF4\x90\x80\x80"), r + r + r + r);    // past U+10FFFF
  EXPECT_EQ(base::Utf8ToUtf16("a\x80" "b"), u"a" + r + u"b");         // stray continuation byte
  EXPECT_EQ(base::Utf16ToUtf8(u"\xD800x"), "\xEF\xBF\xBDx");          // lone high surrogate
  EXPECT_EQ(base::Utf16ToUtf8(u"x\xDC00"), "x\xEF\xBF\xBD");          // lone low surrogate
  EXPECT_EQ(base::Utf16ToUtf8(u"\xDC00\xD800"), "\xEF\xBF\xBD\xEF\xBF\xBD");  // reversed pair
}

TEST(StringHelpersTest, IgnoreCaseFoldsAsciiLettersOnly) {
  EXPECT_TRUE(base::EqualsIgnoreCase("Hello", "hELLO"));
  EXPECT_FALSE(base::EqualsIgnoreCase("Hello", "Hell"));
  // Letters outside ASCII are compared as they stand, so the two cases of an accented letter
  // differ.
  EXPECT_FALSE(base::EqualsIgnoreCase("\xC3\xA9", "\xC3\x89"));  // é / É
  EXPECT_EQ(base::CompareIgnoreCase("abc", "ABC"), 0);
  EXPECT_LT(base::CompareIgnoreCase("apple", "Banana"), 0);
  EXPECT_GT(base::CompareIgnoreCase("Banana", "apple"), 0);
  EXPECT_LT(base::CompareIgnoreCase("a", "_"), 0);  // by upper case: 'A' < '_'
  // When one text is a prefix of the other apart from case, the shorter sorts first.
  EXPECT_LT(base::CompareIgnoreCase("ab", "ABC"), 0);
  EXPECT_TRUE(base::StartsWithIgnoreCase("Pellago.Core", "pellago."));
  EXPECT_TRUE(base::EndsWithIgnoreCase("file.PNG", ".png"));
  // The two bytes of the accented capital pass through unchanged while the ASCII letters after
  // them are lowered.
  EXPECT_EQ(base::ToLowerAscii("\xC3\x80" "BC"), "\xC3\x80" "bc");
  EXPECT_EQ(base::ToUpperAscii("abc-1"), "ABC-1");
}

TEST(StringHelpersTest, TrimRemovesAsciiAndUnicodeSpaces) {
  EXPECT_EQ(base::Trim("  x y \t\r\n"), "x y");
  // A no-break space of two bytes and an ideographic space of three: trimming has to recognise and
  // remove whole characters, not single bytes.
  EXPECT_EQ(base::Trim("\xC2\xA0x\xE3\x80\x80"), "x");
  EXPECT_EQ(base::TrimStart("  x "), "x ");
  // The trailing bytes are U+2028, the line separator, and the leading spaces stay because only
  // the end is trimmed.
  EXPECT_EQ(base::TrimEnd("  x\xE2\x80\xA8"), "  x");
  EXPECT_EQ(base::Trim(" \t "), "");
  EXPECT_EQ(base::Trim("\xC3\xA9"), "\xC3\xA9");  // a letter is not white space
}

}  // namespace
