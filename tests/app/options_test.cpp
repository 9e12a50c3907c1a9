/*
 * Checks how command-line words become typed values and how bad ones are refused. Each test works
 * on a fresh Parsed, whose members the parser fills through pointers; ParserFor declares one
 * option of each kind over them, and Parse runs a list of words through a new parser. The outcome
 * shows in three ways: true with the values filled in, false once help is asked for, or an
 * OptionError whose message is compared in full.
 */
#include "options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace app {
namespace {

// The initial values are the defaults: an option that is not given leaves its member alone, so
// "--check" by itself still leaves fill at 1 and consent at "granted".
struct Parsed {
  std::string content = "default";
  long long frames = 180;
  bool quiet = false;
  double fill = 1;
  std::string consent = "granted";
  bool check = false;
  std::string checkFile;
};

// The parser receives pointers into p, so p must outlive every parse made with the returned
// object.
OptionParser ParserFor(Parsed& p) {
  OptionParser parser("arena", "test");
  parser.Text("content", "DIR", "content", &p.content)
      .Integer("frames", "N", "frames", 0, 1000, &p.frames)
      .Flag("quiet", "quiet", &p.quiet)
      .Number("fill", "RATE", "fill", 0, 1, &p.fill)
      .Choice("consent", "ANSWER", "consent", {"granted", "denied", "ask-later"}, &p.consent)
      .OptionalText("check", "FILE", "check", &p.check, &p.checkFile);
  return parser;
}

bool Parse(Parsed& p, std::vector<const char*> args) {
  // The lists in the tests begin with the first option, so the program name goes in front, where
  // argv holds it.
  args.insert(args.begin(), "arena");
  OptionParser parser = ParserFor(p);
  return parser.Parse(static_cast<int>(args.size()), args.data());
}

TEST(OptionParserTest, ValuesMayFollowOrBeJoinedWithAnEqualsSign) {
  Parsed p;
  EXPECT_TRUE(Parse(p, {"--content", "here", "--frames=12", "--quiet"}));
  EXPECT_EQ(p.content, "here");
  EXPECT_EQ(p.frames, 12);
  EXPECT_TRUE(p.quiet);
}

TEST(OptionParserTest, HelpStopsParsingAndListsEveryOption) {
  Parsed p;
  // "--frames x" would be refused for its value, so a false return without an exception shows that
  // nothing after --help was read.
  EXPECT_FALSE(Parse(p, {"--help", "--frames", "x"}));
  std::string help = ParserFor(p).Help();
  for (const char* name : {"--content DIR", "--frames N", "--quiet", "--check [FILE]", "--help"})
    EXPECT_NE(help.find(name), std::string::npos) << name;
}

TEST(OptionParserTest, BadCommandLinesAreRefusedWithAClearMessage) {
  struct Case {
    std::vector<const char*> args;
    std::string message;
  };
  // A whole number too large for 64 bits gets the range message, not the "whole number" one. "-1"
  // is likewise refused for its range, which shows that a word with a single dash is taken as the
  // value of "--frames".
  const Case cases[] = {
      {{"--frmes", "3"}, "unknown option '--frmes' (see --help)"},
      {{"frames"}, "unexpected argument 'frames' (see --help)"},
      {{"--frames"}, "option '--frames' needs a value"},
      {{"--frames", "3x"}, "option '--frames' expects a whole number, not '3x'"},
      {{"--frames", "-1"}, "option '--frames' must lie between 0 and 1000"},
      {{"--frames", "99999999999999999999"}, "option '--frames' must lie between 0 and 1000"},
      {{"--frames", "-99999999999999999999"}, "option '--frames' must lie between 0 and 1000"},
      {{"--frames", "1e3"}, "option '--frames' expects a whole number, not '1e3'"},
      {{"--content", ""}, "option '--content' needs a value, not an empty text"},
      {{"--content="}, "option '--content' needs a value, not an empty text"},
      {{"--quiet=yes"}, "option '--quiet' takes no value"},
      {{"--fill", "1.5"}, "option '--fill' must lie between 0 and 1"},
      {{"--fill", ".5"}, "option '--fill' expects a number such as 0.5, not '.5'"},
      {{"--fill", "0.5e0"}, "option '--fill' expects a number such as 0.5, not '0.5e0'"},
      {{"--fill", "nan"}, "option '--fill' expects a number such as 0.5, not 'nan'"},
      {{"--fill", "-0"}, "option '--fill' expects a number such as 0.5, not '-0'"},
      {{"--fill", "1."}, "option '--fill' expects a number such as 0.5, not '1.'"},
      {{"--consent", "yes"}, "option '--consent' expects granted, denied or ask-later, not 'yes'"},
      {{"--consent", "Granted"}, "option '--consent' expects granted, denied or ask-later, not 'Granted'"},
      {{"--check="}, "option '--check' needs a value, not an empty text"},
  };
  for (const Case& c : cases) {
    Parsed p;
    try {
      Parse(p, c.args);
      // Reached when Parse returns at all, whether true or false, since only an exception counts
      // as a refusal.
      ADD_FAILURE() << "accepted: " << c.message;
    } catch (const OptionError& error) {
      EXPECT_EQ(error.what(), c.message);
    }
  }
}

TEST(OptionParserTest, NumbersChoicesAndOptionalValuesAreReadAsWritten) {
  struct Case {
    std::vector<const char*> args;
    double fill;
    std::string consent;
    bool check;
    std::string checkFile;
    bool quiet;
  };
  // A bare "--check" sets the flag and leaves the file empty, and a following "--quiet" is read as
  // the next option. A value that starts with a dash is given in the joined form, as in
  // "--check=-odd.json".
  const Case cases[] = {
      {{"--fill", "0.25", "--consent", "ask-later"}, 0.25, "ask-later", false, "", false},
      {{"--fill=0", "--consent=denied"}, 0, "denied", false, "", false},
      {{"--check"}, 1, "granted", true, "", false},
      {{"--check", "--quiet"}, 1, "granted", true, "", true},
      {{"--check", "my.json", "--quiet"}, 1, "granted", true, "my.json", true},
      {{"--check=-odd.json"}, 1, "granted", true, "-odd.json", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front());
    Parsed p;
    EXPECT_TRUE(Parse(p, c.args));
    // Exact comparison of doubles works here because 0, 0.25 and 1 have exact binary forms.
    EXPECT_EQ(p.fill, c.fill);
    EXPECT_EQ(p.consent, c.consent);
    EXPECT_EQ(p.check, c.check);
    EXPECT_EQ(p.checkFile, c.checkFile);
    EXPECT_EQ(p.quiet, c.quiet);
  }
}

}  // namespace
}  // namespace app
