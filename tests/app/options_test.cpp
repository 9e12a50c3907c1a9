#include "options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace app {
namespace {

struct Parsed {
  std::string content = "default";
  long long frames = 180;
  bool quiet = false;
};

OptionParser ParserFor(Parsed& p) {
  OptionParser parser("arena", "test");
  parser.Text("content", "DIR", "content", &p.content)
      .Integer("frames", "N", "frames", 0, 1000, &p.frames)
      .Flag("quiet", "quiet", &p.quiet);
  return parser;
}

bool Parse(Parsed& p, std::vector<const char*> args) {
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
  EXPECT_FALSE(Parse(p, {"--help", "--frames", "x"}));
  std::string help = ParserFor(p).Help();
  for (const char* name : {"--content DIR", "--frames N", "--quiet", "--help"})
    EXPECT_NE(help.find(name), std::string::npos) << name;
}

TEST(OptionParserTest, BadCommandLinesAreRefusedWithAClearMessage) {
  struct Case {
    std::vector<const char*> args;
    std::string message;
  };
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
  };
  for (const Case& c : cases) {
    Parsed p;
    try {
      Parse(p, c.args);
      ADD_FAILURE() << "accepted: " << c.message;
    } catch (const OptionError& error) {
      EXPECT_EQ(error.what(), c.message);
    }
  }
}

}  // namespace
}  // namespace app
