// The host program as a user runs it: the built `arena` binary, started with a command
// line, its exit status and what it printed checked.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "arena_process.h"
#include "tap_file.h"

// Drives a separate process from the outside: RunArena spawns it with its output streams sent to
// files, waits for it, and returns an Outcome whose texts the tests search for expected fragments.
// Exit status carries meaning throughout: 0 is a run that did what was asked, 1 a run or check
// that found something wrong, 2 a request refused before any work. The fixture gives a test its
// own temporary folder, and WithData points the program at a data folder inside it, so two runs in
// one test act as a first and a later session. ReadFlowLine, StepTimes, FilesUnder and PngSize
// turn printed text and written files into values that can be compared. TapFileTest is the
// exception: it calls the script reader directly, without a process.
extern char** environ;

namespace app {
namespace {

namespace fs = std::filesystem;

// Leaves the file complete on disk when it returns: the stream is a temporary, so it is flushed
// and closed at the end of its statement, before a test spawns the program that reads the file. An
// existing file is replaced.
void WriteFile(const fs::path& file, const std::string& text) {
  // Needed for nested paths such as broken/Scenes/Game.json, since an ofstream does not create
  // folders. Folders that already exist are no error.
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

// What one run left behind. A negative status means there was no normal result to read, and both
// texts are then empty.
struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs the host program with `args`, its output in files of `folder`; gives up (and fails)
// after a minute, so a hang is a failure and not a stuck test run.
Outcome RunArena(const TempFolder& folder, const std::vector<std::string>& args) {
  // Both names are the same for every run in a folder, so a later run overwrites these files.
  // Earlier Outcomes stay valid because they hold the text itself, not the paths.
  const fs::path out = folder / "stdout.txt";
  const fs::path err = folder / "stderr.txt";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // O_TRUNC matters when a test runs the program more than once: without it, the tail of a longer
  // earlier output would remain behind a shorter new one and could satisfy a search.
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // Standard input is an empty source, so a read in the child ends at once instead of waiting on
  // the terminal that started the tests.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  std::vector<std::string> all{"--quiet"};
  all.insert(all.end(), args.begin(), args.end());
  const pid_t pid = SpawnArena(all, &actions);
  // The actions have to live until the spawn has used them. After that the child holds its own
  // descriptors, and the list can go before the wait.
  posix_spawn_file_actions_destroy(&actions);
  Outcome outcome;
  // This limit is real time. The --minutes and --frames values in the tests are game time, so a
  // four-minute session still has to finish within these sixty seconds.
  outcome.status = WaitForArena(pid, std::chrono::seconds(60));
  if (outcome.status < 0) return outcome;
  outcome.out = ReadFile(out);
  outcome.err = ReadFile(err);
  return outcome;
}

// GoogleTest builds a new fixture object for each test, so tests share no folder, while runs
// inside one test do share it, stored data included.
class HostProgramTest : public ::testing::Test {
 protected:
  // Takes the list by value, so the caller's arguments stay as they were and can be used for
  // another run. Calling it twice in a test names the same data folder, which is how a later
  // session finds what an earlier one stored.
  std::vector<std::string> WithData(std::vector<std::string> args) {
    args.insert(args.begin(), {"--data", (folder / "data").string()});
    return args;
  }

  TempFolder folder;
};

// One bad input per case, each in a run of its own. A refusal needs all of these: status 2, the
// reason on the error stream, and no sign that anything ran.
TEST_F(HostProgramTest, WhatTheRunCannotDoIsRefusedBeforeItStartsWithTheReason) {
  fs::create_directories(folder / "empty");
  // Serves as the parent of a data folder in one case: no folder can be created below a regular
  // file.
  WriteFile(folder / "plain-file", "not a folder");
  // The text stops inside the array, so the scene file exists but cannot be parsed. That separates
  // this case from the empty folder, where the scene is absent.
  WriteFile(folder / "broken/Scenes/Game.json", "{\"type\": \"Scene\", \"roots\": [");
  // The bad command is on the second line and starts with an escape byte, so the message has to
  // count lines correctly and print the byte as the four visible characters \x1B.
  WriteFile(folder / "control.taps", "tab Hair\n\x1b[2Jboom\n");
  // The line is 5004 characters long, well over the limit of 1024, and also longer than the 4000
  // characters allowed below for the whole error text.
  WriteFile(folder / "long-line.taps", "tap " + std::string(5000, 'x') + "\n");
  WriteFile(folder / "comments.taps", "# nothing but a comment\n\n");
  WriteFile(folder / "drags.taps", "drag 1 2 3\ndrag 1 2 3 four\ndrag 1 2\npress\n");
  // The message is a fragment that must occur in the error text, not the whole of it, and also
  // labels the case when an expectation fails.
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  // In the last case the literal is split as "D\x1b" "E" because a hex escape takes as many hex
  // digits as follow: written in one piece, the E would become part of the escape and not a letter
  // after it.
  const Case cases[] = {
      {{"--taps", (folder / "empty").string()}, "is a folder, not a tap script"},
      {{"--taps", "/dev/zero"}, "is larger than 1 MiB; a tap script is a short text file"},
      {{"--taps", ""}, "option '--taps' needs a value, not an empty text"},
      {{"--taps", (folder / "missing.taps").string()}, "cannot read the tap script"},
      {{"--taps", (folder / "comments.taps").string()}, "has no commands"},
      {{"--taps", (folder / "control.taps").string()}, "line 2: unknown command '\\x1B[2Jboom'"},
      {{"--taps", (folder / "long-line.taps").string()}, "line 1: longer than 1024 characters"},
      {{"--content", (folder / "empty").string()}, "has no game scene (Scenes/Game.json)"},
      {{"--content", (folder / "nowhere").string()}, "the content folder"},
      {{"--content", (folder / "broken").string()}, "the game scene in"},
      {{"--data", (folder / "plain-file" / "data").string()}, "cannot use the data folder"},
      {{"--frames", "99999999999999999999"}, "option '--frames' must lie between 0 and 10000000"},
      {{"--every", "10"}, "--every needs --shots DIR"},
      {{"--no-render", "--shot", (folder / "x.png").string()}, "--no-render draws nothing"},
      {{"--screen", "1280by720"}, "--screen expects WIDTHxHEIGHT"},
      {{"--screen", "0x720"}, "--screen expects WIDTHxHEIGHT"},
      {{"--consent", "maybe"}, "option '--consent' expects granted, denied or ask-later, not 'maybe'"},
      {{"--minutes", "0"}, "option '--minutes' must lie between 0.05 and 600"},
      {{"--fill", "1.5"}, "option '--fill' must lie between 0 and 1"},
      {{"--report", (folder / "empty").string()}, "cannot write the report to"},
      {{"--frames", "10", "--report", (folder / "r.html").string()}, "--report describes a session"},
      {{"--queue-server", "queue.example"}, "--queue-server expects an http or https address, not 'queue.example'"},
      {{"--asset-server", "none"}, "--asset-server expects an http or https address, not 'none'"},
      {{"--taps", (folder / "drags.taps").string()}, "line 1: 'drag' takes two or more points: X1 Y1 X2 Y2 ..."},
      {{"--taps", (folder / "drags.taps").string()}, "line 2: 'drag' needs numbers"},
      {{"--taps", (folder / "drags.taps").string()}, "line 3: 'drag' takes two or more points"},
      {{"--taps", (folder / "drags.taps").string()}, "line 4: 'press' takes the label of a button"},
      {{"--probe", "ftp://127.0.0.1/"}, "--probe expects an http or https address"},
      {{"--country", "DE"}, "--country expects a three-letter country code"},
      {{"--country", "D\x1b" "E"}, "--country expects a three-letter country code"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    std::vector<std::string> args = c.args;
    // A case that brings its own --data keeps it. Adding the usual folder there would mix a usable
    // path into the case that tests an unusable one.
    if (std::find(args.begin(), args.end(), "--data") == args.end()) args = WithData(args);
    const Outcome run = RunArena(folder, args);
    EXPECT_EQ(run.status, 2) << run.out << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    // Checked for every case, though it bites in those that put an escape byte into a script or an
    // option value: quoting the input raw would let it control the terminal.
    EXPECT_EQ(run.err.find('\x1b'), std::string::npos) << "no raw control bytes reach the terminal";
    EXPECT_LT(run.err.size(), 4000u) << "what was read is not echoed whole";
    EXPECT_EQ(run.out.find("ran "), std::string::npos) << "nothing ran";
  }
}

// The PNG's size from its header.
std::pair<int, int> PngSize(const std::string& bytes) {
  // The signature takes 8 bytes, with the letters PNG at 1 to 3, then come 4 bytes of chunk length
  // and 4 of chunk type, so the width starts at 16 and the height at 20, ending at 24. Shorter or
  // other content gives {0, 0}, which fails the comparison with a real size instead of reading
  // past the end.
  if (bytes.size() < 24 || bytes.compare(1, 3, "PNG") != 0) return {0, 0};
  // Reads four bytes, highest first: 00 00 01 40 gives 256 + 64 = 320. The casts are needed where
  // char is signed: the height 180 is the byte B4, which would otherwise widen to a negative
  // number and set all the upper bits.
  const auto at = [&](std::size_t i) {
    return (static_cast<unsigned char>(bytes[i]) << 24) | (static_cast<unsigned char>(bytes[i + 1]) << 16) |
           (static_cast<unsigned char>(bytes[i + 2]) << 8) | static_cast<unsigned char>(bytes[i + 3]);
  };
  return {at(16), at(20)};
}

// Covers the three ways to get a picture in one run: a shot command in the script, --every with
// --shots, and the single --shot at the end.
TEST_F(HostProgramTest, ARunWritesTheShotsItWasAskedForAndTapsWaitForTheFirstFrame) {
  // Five commands, which the closing "5 of 5" counts. The shot names become file names in the
  // shots folder, so "shot long-hair" gives long-hair.png.
  WriteFile(folder / "tour.taps", "shot start\ntab Hair\ntap HairLong\nscreen\nshot long-hair\n");
  const fs::path shots = folder / "shots";
  const Outcome run = RunArena(folder, WithData({"--frames", "0", "--screen", "320x180", "--taps",
                                                 (folder / "tour.taps").string(), "--shots", shots.string(), "--every",
                                                 "2", "--shot", (folder / "last.png").string()}));
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("hairPrefab: HairCrewCut -> HairLong"), std::string::npos)
      << "with --frames 0 the screen is up before the first tap: " << run.out;
  EXPECT_NE(run.out.find("  shot: " + (shots / "long-hair.png").string()), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("  page Hair (tab Hair)"), std::string::npos) << run.out;
  for (const char* name : {"start.png", "long-hair.png", "frame-000002.png"})
    EXPECT_EQ(PngSize(ReadFile(shots / name)), std::make_pair(320, 180)) << name;
  EXPECT_EQ(PngSize(ReadFile(folder / "last.png")), std::make_pair(320, 180));
  // With --every 2, frame 2 is written and frame 1 is not; the file name carries the frame number
  // padded to six digits.
  EXPECT_FALSE(fs::exists(shots / "frame-000001.png")) << "only every second frame";
  EXPECT_NE(run.out.find("taps done: 5 of 5 carried out"), std::string::npos) << run.out;
}

// The status is 1 and not 2: the options are acceptable together, the run takes place, and the
// shot command inside it is what fails.
TEST_F(HostProgramTest, ShotsAskedForWithoutRenderingFailTheRun) {
  WriteFile(folder / "shot.taps", "shot picture\n");
  const Outcome run = RunArena(folder, WithData({"--frames", "1", "--no-render", "--taps", (folder / "shot.taps").string()}));
  EXPECT_EQ(run.status, 1) << run.out << run.err;
  EXPECT_NE(run.out.find("cannot take the shot picture: this run draws no pictures"), std::string::npos) << run.out;
  // No --shots is given in this run, so the place looked at is the shots folder inside the data
  // folder.
  EXPECT_FALSE(fs::exists(folder / "data" / "shots" / "picture.png"));
}

// Three results are told apart by status: 0 for a document that fits, 1 for one with findings, 2
// for one that cannot be read. No data folder is passed, as the check plays nothing.
TEST_F(HostProgramTest, TheConfigCheckPrintsEachFindingWithItsPlaceAndFailsOnAny) {
  // The flag is given as the text "false", not as a JSON boolean, and must still count as fitting.
  WriteFile(folder / "fits.json",
            R"({"diagnostics": {"throwExceptions": "false"},
                "consent": {"consentStatusDataTypeName": "Pellago.Privacy.PreferencesConsentStatusData"},
                "CrossPromo": {"waterfallsSource": "Pellago.CrossPromo.EmptyWaterfallsSource"}})");
  WriteFile(folder / "wrong.json", "{\n"
            "  \"consent\": {\"consentStatusDataTypeName\": \"Pellago.Privacy.PreferencesConsentStatusData\",\n"
            "              \"consentTypeViewConfigurations\": [{\"consentViewTypeName\": \"Pellago.Privacy.NoView\"}]},\n"
            "  \"CrossPromo\": {\"waterfallsSource\": \"Pellago.Privacy.PreferencesConsentStatusData\",\n"
            "                 \"maximumConcurrentDownloads\": \"three\"},\n"
            "  \"servicesFacade\": {\"servicesConfig\": {\"assetsServiceType\": \"Pellago.Privacy.ConsentService\"},\n"
            "                     \"initializeCoreAutomaticaly\": true}\n"
            "}\n");
  const std::string wrong = (folder / "wrong.json").string();
  // The shipped document fits the registered node types.
  const Outcome shipped = RunArena(folder, {"--check-config"});
  EXPECT_EQ(shipped.status, 0) << shipped.out << shipped.err;
  EXPECT_NE(shipped.out.find("Core/config.json: fits the"), std::string::npos) << shipped.out;
  const Outcome fits = RunArena(folder, {"--check-config", (folder / "fits.json").string()});
  EXPECT_EQ(fits.status, 0) << fits.out << fits.err;
  EXPECT_NE(fits.out.find("fits.json: fits the"), std::string::npos) << fits.out;

  // Uses the joined form with an equals sign, where the runs above pass the path as a separate
  // argument, so both spellings are exercised.
  const Outcome run = RunArena(folder, {"--check-config=" + wrong});
  EXPECT_EQ(run.status, 1) << run.out << run.err;
  // Five different mistakes, all expected from one run: an unknown type, a type of the wrong kind
  // in two places, a value that is not a number, and a misspelt key. The check must go on past the
  // first, and its closing count must agree.
  for (const std::string& line : {
           wrong + ":3:50: consent/consentTypeViewConfigurations[0]/consentViewTypeName: unknown type name "
                   "'Pellago.Privacy.NoView'",
           wrong + ":4:18: CrossPromo/waterfallsSource: 'Pellago.Privacy.PreferencesConsentStatusData' is not a "
                   "Pellago.CrossPromo.IWaterfallsSource",
           wrong + ":5:18: CrossPromo/maximumConcurrentDownloads: 'three' is not a whole number",
           wrong + ":6:41: servicesFacade/servicesConfig/assetsServiceType: 'Pellago.Privacy.ConsentService' is not a "
                   "Pellago.Assets.IAssetsService",
           wrong + ":7:22: servicesFacade/initializeCoreAutomaticaly: unknown key 'initializeCoreAutomaticaly'",
           wrong + ": 5 findings",
       })
    EXPECT_NE(run.out.find(line), std::string::npos) << line << "\n" << run.out;

  const Outcome missing = RunArena(folder, {"--check-config", (folder / "none.json").string()});
  EXPECT_EQ(missing.status, 2) << missing.out << missing.err;
  EXPECT_NE(missing.err.find("cannot read the configuration document"), std::string::npos) << missing.err;
}

// The flow line of a run's summary: state, level and fights won.
struct FlowLine {
  std::string state;
  // Stays at -1 when no flow line is found, a value that the comparisons in the tests reject.
  int level = -1;
  int fights = -1;
};

// Turns "flow: state 'Menu', level 1, 1 fights won" into Menu, 1 and 1. The state is filled in
// only if all three parts were read, so an empty state marks a missing or malformed line.
FlowLine ReadFlowLine(const std::string& out) {
  FlowLine flow;
  const std::size_t line = out.find("flow: state '");
  if (line == std::string::npos) return flow;
  char state[32] = {};
  // The width 31 leaves room for the terminating zero in the 32-byte buffer; raise both together
  // if state names grow longer. The set [^'] reads up to the closing quote, so a name with spaces
  // would also be read whole.
  if (std::sscanf(out.c_str() + line, "flow: state '%31[^']', level %d, %d fights won", state, &flow.level,
                  &flow.fights) == 3)
    flow.state = state;
  return flow;
}

// Three runs on one data folder: a short one that should stop in the menu, one on the default
// timings, and one of the same length with remote timings. The difference between the last two is
// what shows that the remote values took effect.
TEST_F(HostProgramTest, TheScenesFlowGraphStartsTheSdkAndPlaysFightsByTheRemoteTimings) {
  const Outcome start = RunArena(folder, WithData({"--frames", "60", "--no-render"}));
  ASSERT_EQ(start.status, 0) << start.out << start.err;
  EXPECT_NE(start.out.find("sdk: Velkor "), std::string::npos) << "the graph's start action started the SDK: " << start.out;
  EXPECT_EQ(ReadFlowLine(start.out).state, "Menu") << start.out;

  // 38 s of game time. Without remote values the flow runs on its defaults (5 s of menu, a
  // 20 s fight, two wins a level): one fight, no level. With one-second menus and two-second
  // fights, a level for every win, and neither interstitials nor prize videos (whose length is
  // the mediation SDK's), at least five fights fit. The remote values arrive on the plugin's
  // thread, before or after the first menu reads them, so the first round may still run on the
  // defaults (then its win counts towards the next level).
  const std::vector<std::string> frames = {"--frames", "2280", "--no-render"};
  const Outcome plain = RunArena(folder, WithData(frames));
  ASSERT_EQ(plain.status, 0) << plain.out << plain.err;
  const FlowLine defaults = ReadFlowLine(plain.out);
  EXPECT_EQ(defaults.fights, 1) << plain.out;
  // Levels count from 1, so one win out of the two needed leaves the level where it began.
  EXPECT_EQ(defaults.level, 1) << "two wins make a level by default";

  WriteFile(folder / "remote.json", R"({"MENU_SECONDS": "1", "FIGHT_SECONDS": "2", "FIGHTS_PER_LEVEL": "1",
                                        "INTERSTITIALS_ACTIVE": "FALSE", "LEVEL_PRIZE_VIDEO_ACTIVE": "FALSE"})");
  std::vector<std::string> args = frames;
  args.insert(args.end(), {"--remote-config", (folder / "remote.json").string()});
  const Outcome remote = RunArena(folder, WithData(args));
  ASSERT_EQ(remote.status, 0) << remote.out << remote.err;
  const FlowLine quick = ReadFlowLine(remote.out);
  EXPECT_GE(quick.fights, 5) << remote.out;
  // Both results are right, depending on when the values arrive. With six wins, all under the
  // remote values, the level is 7. If the first round still ran on the default of two wins a
  // level, its win raises nothing, the other five do, and the level is 6.
  EXPECT_TRUE(quick.level == quick.fights + 1 || quick.level == quick.fights)
      << "a level for every win (but perhaps the first): level " << quick.level << ", " << quick.fights << " fights";
}

// The same script runs twice on one data folder, first with no frames before it and then with 180,
// so it is tried both in a first session right at start-up and in a later one that has settled.
TEST_F(HostProgramTest, ATapScriptUnlocksTheTesterOverlayWithTheCornersAndPressesItsButtons) {
  WriteFile(folder / "remote.json", R"({"TESTER_GUI_ON": "TRUE"})");
  // Around the 1280 x 720 screen from the top-left corner, as the overlay's default sequence
  // asks, then its buttons.
  WriteFile(folder / "overlay.taps",
            "press Show Video\n"
            "drag 100 650 1200 650 1200 50 100 50 100 650\n"
            "screen\n"
            "press Show Video\n"
            "wait 6\n"
            "press CRASH TEST\n"
            "press Applovin Debugger\n"
            "press Exit Tester Mode\n");
  // Taps right after start-up (in the first session, whose SDK start waits longest) wait for
  // the SDK too: the overlay is its own, and the video its mediation provider shows.
  for (const char* frames : {"0", "180"}) {
    SCOPED_TRACE(std::string("--frames ") + frames);
    const Outcome run = RunArena(folder, WithData({"--frames", frames, "--no-render", "--remote-config",
                                                   (folder / "remote.json").string(), "--country", "deu", "--taps",
                                                   (folder / "overlay.taps").string()}));
    // Expected, not an accident: the script presses Show Video once before the overlay is open.
    // That one command fails, which gives status 1 here and "7 of 8" in the last count.
    EXPECT_EQ(run.status, 1) << "the first press found no button: " << run.err;
    const std::string& out = run.out;
    // Cuts out what one command printed, from its echoed "> command" line up to the next line that
    // starts with "> ". For the last command there is no next one, and the huge count makes substr
    // run to the end. An absent command gives an empty text, so the search in it fails.
    auto after = [&](const std::string& command) {
      const std::size_t at = out.find("> " + command + "\n");
      return at == std::string::npos ? std::string() : out.substr(at, out.find("\n> ", at + 1) - at);
    };
    // Searched in the whole output because "press Show Video" occurs twice in the script and the
    // lambda finds the first, failed one. The display event of the second press is looked for in
    // the whole output for the same reason.
    EXPECT_NE(out.find("> press Show Video\n  no button Show Video on the screen"), std::string::npos) << out;
    const std::string drag = after("drag 100 650 1200 650 1200 50 100 50 100 650");
    EXPECT_NE(drag.find("tester overlay: hidden -> shown"), std::string::npos) << out;
    EXPECT_NE(drag.find("mediation debugger opened"), std::string::npos);
    EXPECT_NE(after("screen").find("tester overlay: Show Video (at "), std::string::npos) << out;
    EXPECT_NE(out.find("ad events: VideoDisplayEvent"), std::string::npos) << out;
    // The success event belongs to the wait and not to the press: the video needs game time to
    // play to its end, and the six seconds supply it.
    EXPECT_NE(after("wait 6").find("VideoSuccessEvent"), std::string::npos) << out;
    EXPECT_NE(after("press CRASH TEST").find("crash: main: This is a test crash, ignore."), std::string::npos) << out;
    EXPECT_NE(after("press Applovin Debugger").find("mediation debugger opened"), std::string::npos) << out;
    EXPECT_NE(after("press Exit Tester Mode").find("tester overlay: shown -> hidden"), std::string::npos) << out;
    EXPECT_NE(out.find("taps done: 7 of 8 carried out"), std::string::npos) << out;
    // The three-letter code deu given on the command line comes out as the two-letter region DE,
    // and the overlay ends hidden because the last command left tester mode.
    EXPECT_NE(out.find("sdk device: region DE, tester overlay hidden"), std::string::npos) << out;
  }
}

// Adverts asked for after the frames: each request's source and what the game heard, the
// SDK's answers as chosen on the command line.
TEST_F(HostProgramTest, AdRequestsAreServedAndTheirOutcomesPrinted) {
  // The lines are fragments searched for in both output streams together, since the served
  // requests and the refusals do not have to appear on the same one.
  struct Case {
    std::vector<std::string> args;
    int status;
    std::vector<std::string> lines;
  };
  // The count after "mediation shows" tells which source served a request. VideoDisplay with 1
  // came from mediation; VideoDisplay with 0 means cross-promotion stood in; VideoFail with 0
  // means neither had anything. The last two cases are malformed requests and expect status 2.
  const Case cases[] = {
      {{"--ads", "interstitial:menu, rewarded:shop, banner:25"},
       0,
       {"ads: interstitial 'menu': InterstitialDisplay, InterstitialClose (mediation shows: 1",
        "ads: rewarded 'shop': VideoDisplay, VideoSuccess (mediation shows: 1",
        "ads: banner for 25 s: BannerDisplay (mediation shows: 1"}},
      {{"--ads", "rewarded:shop", "--mediation-reward", "0", "--reward-after-hidden"},
       0,
       {"ads: rewarded 'shop': VideoDisplay, VideoCancel (mediation shows: 1"}},
      // Without fill and without cross-promotion adverts, nothing can be shown.
      {{"--ads", "rewarded:shop,interstitial:menu", "--mediation-fill", "0", "--queue-server", "none"},
       0,
       {"ads: rewarded 'shop': VideoFail (mediation shows: 0", "ads: interstitial 'menu': InterstitialFail (mediation shows: 0"}},
      // Without fill, the cross-promotion adverts from the reference server stand in.
      {{"--ads", "rewarded:shop,interstitial:menu", "--mediation-fill", "0"},
       0,
       {"ads: rewarded 'shop': VideoDisplay, VideoSuccess (mediation shows: 0",
        "ads: interstitial 'menu': InterstitialDisplay, InterstitialClose (mediation shows: 0"}},
      {{"--ads", "popup:now"}, 2, {"arena: --ads: 'popup:now' is not interstitial:PLACEMENT"}},
      {{"--ads", "banner:-3"}, 2, {"arena: --ads: 'banner:-3': a banner runs for 0 to 3600 seconds"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    std::vector<std::string> args = c.args;
    // At 60 frames a second this is 5 seconds of game time before the requests are made.
    args.insert(args.end(), {"--frames", "300", "--no-render"});
    const Outcome outcome = RunArena(folder, WithData(args));
    EXPECT_EQ(outcome.status, c.status) << outcome.err;
    for (const std::string& line : c.lines)
      EXPECT_NE((outcome.out + outcome.err).find(line), std::string::npos) << line << "\n" << outcome.out << outcome.err;
  }
}

// The step lines' game times, in the order printed.
std::vector<double> StepTimes(const std::string& out) {
  // Takes a line only if " s " stands at positions 9 to 11, after a time nine characters wide.
  // Indented "why:" lines and the summary do not have it there and are passed over. The length
  // test must come first, because compare throws when its start lies beyond the end of a short
  // line.
  std::vector<double> times;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    double t = 0;
    char unit = 0;
    if (line.size() > 13 && line.compare(9, 3, " s ") == 0 && std::sscanf(line.c_str(), "%lf %c", &t, &unit) == 2)
      times.push_back(t);
  }
  return times;
}

// The files under a folder of the data folder's persistent data, by name.
std::vector<std::string> FilesUnder(const fs::path& folder) {
  // Returns plain file names in sorted order, without entering subfolders. The sorting is a
  // promise to callers, one of which uses binary_search on the result.
  std::vector<std::string> names;
  std::error_code ec;
  // With the error code passed in, a missing folder gives an empty list and not an exception, so a
  // caller has to test for emptiness itself.
  for (const auto& entry : fs::directory_iterator(folder, ec))
    if (entry.is_regular_file()) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A four-minute first session and then a one-minute session on the same data folder. The second
// run proves nothing without the first, as everything expected of it depends on the stored
// consent, preferences and cache.
TEST_F(HostProgramTest, ASessionPlaysTheFlowWithBothAdvertSourcesAndAWarmStartKeepsWhatTheFirstStored) {
  const fs::path report = folder / "report.html";
  const Outcome cold = RunArena(folder, WithData({"--no-render", "--minutes", "4", "--report", report.string()}));
  ASSERT_EQ(cold.status, 0) << cold.out << cold.err;
  // The runs of spaces are part of the match: the source name is padded to 17 characters before
  // the text. Changing that column's width in the program breaks these fragments even when the
  // events are right.
  for (const char* line : {"game             cold start", "privacy          the consent popup asks the player",
                           "framework        started ", "mediation        mediation started",
                           "queue server     queue request answered: status 200",
                           "game             fight 1 begins", "game             fight 1 won",
                           "ads              interstitial 'fight_end': shown by mediation",
                           "ads              interstitial 'fight_end': shown by cross-promotion",
                           "ads              rewarded 'level_prize': watched to the end: reward granted",
                           "game             level prize claimed", "queue server     impression event received: status 200",
                           "cross-promotion  the click opens the store address market://details?id=",
                           "ads              interstitial: nothing shown\n                             why: time since last watch",
                           "game             the player leaves the game (paused)",
                           "game             the player is back (resumed)", "assets           downloaded ",
                           "session: cold start, consent asked", "queue server (embedded): 1 queue request, ",
                           "store addresses opened: 1", "report: ", "connectivity probe: http://127.0.0.1:"})
    EXPECT_NE(cold.out.find(line), std::string::npos) << line << "\n" << cold.out;
  const std::vector<double> times = StepTimes(cold.out);
  // Guards the lines below: an empty list would pass the sorted check without proving anything,
  // and back() on it is undefined.
  ASSERT_GT(times.size(), 40u) << cold.out;
  EXPECT_TRUE(std::is_sorted(times.begin(), times.end())) << cold.out;
  // Four minutes are 240 seconds, so no step may carry a later game time than the session's end.
  EXPECT_LE(times.back(), 240.0);
  for (const char* key : {"consent_status_PrivacyPolicy", "consent_status_Analytics", "Velkor_LIFETIME_REVENUE",
                          "Velkor_FIRST_SESSION"})
    EXPECT_NE(cold.out.find(key), std::string::npos) << key;
  // The creatives sit in the cache, each with its sidecar.
  const std::vector<std::string> temp = FilesUnder(folder / "data" / "persistent" / "Temp");
  ASSERT_FALSE(temp.empty());
  // Sidecars are skipped and every other file must have one: a file abc.png leads to the stem abc
  // and a lookup of abc.meta. A name without a dot keeps its whole text as the stem.
  for (const std::string& name : temp) {
    if (name.size() > 5 && name.compare(name.size() - 5, 5, ".meta") == 0) continue;
    const std::string stem = name.substr(0, name.rfind('.'));
    EXPECT_TRUE(std::binary_search(temp.begin(), temp.end(), stem + ".meta")) << name << " has no sidecar";
  }
  // The report has to hold its pictures inside the page, as a drawn timeline and as base64 data,
  // besides the sections on cache and preferences.
  const std::string page = ReadFile(report);
  for (const char* section : {"id=\"summary\"", "id=\"timeline\"", "<svg", "id=\"textures\"", "data:image/png;base64,",
                              "id=\"cache\"", "Temp/", "id=\"preferences\"", "consent_status_Analytics"})
    EXPECT_NE(page.find(section), std::string::npos) << section;

  const Outcome warm = RunArena(folder, WithData({"--no-render", "--minutes", "1"}));
  ASSERT_EQ(warm.status, 0) << warm.out << warm.err;
  EXPECT_NE(warm.out.find("game             warm start"), std::string::npos) << warm.out;
  // The popup must stay away because the first session's answer was stored; asking again would
  // mean the consent was lost between the runs.
  EXPECT_EQ(warm.out.find("the consent popup asks"), std::string::npos) << warm.out;
  EXPECT_NE(warm.out.find("session: warm start, consent not asked"), std::string::npos) << warm.out;
  EXPECT_NE(warm.out.find("sdk              Velkor started: later session"), std::string::npos) << warm.out;
  // The first creatives come from the cache: the first session's first download is not made again.
  const std::size_t first = cold.out.find("assets           downloaded ");
  const std::string firstFile = cold.out.substr(first + 27, cold.out.find(' ', first + 27) - first - 27);
  EXPECT_EQ(warm.out.find("downloaded " + firstFile), std::string::npos) << firstFile << "\n" << warm.out;
  // The lifetime revenue goes on from where the first session left it.
  auto lifetime = [](const std::string& out) {
    // Takes the number between the last ", " before " lifetime" and that word, so ", 0.25
    // lifetime" would give 0.25. If something other than a number stands there, stod throws and
    // the test fails.
    const std::size_t at = out.find(" lifetime");
    const std::size_t from = out.rfind(", ", at);
    return std::stod(out.substr(from + 2, at - from - 2));
  };
  // Strictly greater: the short second session must add revenue of its own to the stored sum.
  // Starting again from zero would most likely end below the total of the four-minute session.
  EXPECT_GT(lifetime(warm.out), lifetime(cold.out));
}

// With the question left open, neither advert source may show anything, yet the session itself
// still ends with status 0. The two requests give different reasons, as they are stopped at
// different points.
TEST_F(HostProgramTest, ConsentLeftForLaterHoldsTheAdvertsAndEachRequestSaysWhy) {
  const Outcome run = RunArena(folder, WithData({"--no-render", "--minutes", "1", "--consent", "ask-later"}));
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("provider gate held: the analytics consent is not answered"), std::string::npos) << run.out;
  // The game's show action asks the facade, which has no mediation yet, and says so.
  EXPECT_NE(run.out.find("ads              interstitial: nothing shown\n"
                         "                             why: Velkor.IsInterstitialReady returned false"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("ads              banner: nothing shown\n"
                         "                             why: ad initialisation not started"),
            std::string::npos)
      << run.out;
  // Covers both sources at once, since their lines read "shown by mediation" and "shown by
  // cross-promotion".
  EXPECT_EQ(run.out.find("shown by"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("the player accepts the privacy policy"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("consent: privacy policy unknown, analytics unknown"), std::string::npos) << run.out;
}

// The session must outlive three failed attempts and go on with mediation alone. The logged return
// code 0 stands for no HTTP answer at all, as opposed to a server that answered with an error.
TEST_F(HostProgramTest, AnOutsideQueueServerThatIsDownLeavesTheSessionRunningWithItsRetriesLogged) {
  // A port on this machine that nothing listens on: the connection is refused at once.
  const Outcome run =
      RunArena(folder, WithData({"--no-render", "--minutes", "1", "--queue-server", "http://127.0.0.1:9/"}));
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  for (const char* line : {"Querying http://127.0.0.1:9/api/queue on attempt 1 of 3",
                           "[tavik] Could not fetch data from server on attempt 1 of 3. Http return code: 0. Waiting 3 "
                           "seconds to retry.",
                           "Querying http://127.0.0.1:9/api/queue on attempt 3 of 3",
                           "[tavik] Could not fetch queue data after 3 failed attempts.",
                           "interstitial 'fight_end': shown by mediation", "queue server: outside"})
    EXPECT_NE(run.out.find(line), std::string::npos) << line << "\n" << run.out;
  // The waits between attempts must not disturb the printed order: the game times still have to
  // rise from line to line.
  const std::vector<double> times = StepTimes(run.out);
  EXPECT_TRUE(std::is_sorted(times.begin(), times.end())) << run.out;
  // Without an answered queue there is no cross-promotion advert to show, so a line like this
  // would have to come from somewhere it should not.
  EXPECT_EQ(run.out.find("shown by cross-promotion"), std::string::npos) << run.out;
}

// Full fill together with a display failure of 100 separates two kinds of failure: adverts are
// always ready, and then fail at the moment of showing. The reason printed must therefore be the
// display failure.
TEST_F(HostProgramTest, AnAdvertThatFailsToDisplaySaysSoAndTheProbeAsksTheEmbeddedServer) {
  const Outcome run = RunArena(
      folder, WithData({"--no-render", "--minutes", "1", "--fill", "1", "--mediation-display-fail", "100"}));
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  for (const char* line : {"ads              rewarded 'level_prize': failed\n",
                           "rewarded 'level_prize': nothing shown\n"
                           "                             why: the advert failed to display",
                           // The failure is reported once the network is known to be up, which the
                           // embedded server answers, not an outside host.
                           "queue server     connectivity probe answered: status 204", "1 fail"})
    EXPECT_NE(run.out.find(line), std::string::npos) << line << "\n" << run.out;
  // This would be the reason for an advert that never loaded, which cannot apply at full fill.
  EXPECT_EQ(run.out.find("no advert was ready to show"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("example.com"), std::string::npos) << run.out;
}

TEST_F(HostProgramTest, ASessionTakesTheMediationFillFromEitherOptionAndElsePlaysWithSomeUnfilled) {
  // The header is the fragment of the session line that states the fill, and mediationShows says
  // whether mediation may appear in the run at all.
  struct Case {
    std::vector<std::string> args;
    const char* header;
    bool mediationShows;
  };
  // The first case is the default of 85%. In the last one both options are given and disagree:
  // --fill 1, a share from 0 to 1, decides over --mediation-fill 0, so the header reads 100% and
  // mediation shows adverts.
  const Case cases[] = {
      {{}, "mediation fill 85%", true},
      {{"--mediation-fill", "0"}, "mediation fill 0%", false},
      {{"--fill", "1", "--mediation-fill", "0"}, "mediation fill 100%", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    // A new data folder for each case, so that each is a first session and nothing cached or
    // stored by the case before can change which adverts are shown. The fixture's folder still
    // takes the captured output.
    TempFolder data;
    std::vector<std::string> args{"--data", data.path().string(), "--no-render", "--minutes", "1"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Outcome run = RunArena(folder, args);
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_NE(run.out.find(std::string("session: seed 1, 1 minute of game time, consent granted, ") + c.header),
              std::string::npos)
        << run.out;
    // Compares two truth values, so it checks both directions: adverts from mediation must appear
    // where expected and must be absent at a fill of 0.
    EXPECT_EQ(run.out.find("shown by mediation") != std::string::npos, c.mediationShows) << run.out;
  }
}

// Requests made right after start-up, before the framework has answered and the SDK's waits
// have passed: the host waits for the mediation provider and its first loads, so mediation
// serves them as it would later, and the game hears every outcome.
TEST_F(HostProgramTest, AdRequestsRightAfterStartUpWaitForTheMediationProvider) {
  // All three runs share one data folder, so the first is a first session and the other two are
  // later ones, whose start-up takes a different course. Waiting has to work in both.
  for (int run = 0; run < 3; ++run) {
    SCOPED_TRACE(run == 0 ? "first session" : "later session");
    const Outcome outcome =
        RunArena(folder, WithData({"--ads", "interstitial:menu, rewarded:shop", "--frames", "0", "--no-render"}));
    EXPECT_EQ(outcome.status, 0) << outcome.out << outcome.err;
    for (const char* line : {"ads: interstitial 'menu': InterstitialDisplay, InterstitialClose (mediation shows: 1",
                             "ads: rewarded 'shop': VideoDisplay, VideoSuccess (mediation shows: 1"})
      EXPECT_NE(outcome.out.find(line), std::string::npos) << line << "\n" << outcome.out << outcome.err;
    EXPECT_NE(outcome.out.find("mediation started"), std::string::npos) << outcome.out;
  }
}

// Runs in the test process itself, so the size limit can be taken from the shared constant and
// tried to the exact byte.
TEST(TapFileTest, AScriptIsReadWholeUpToItsLimitAndNothingElseIsTakenForOne) {
  TempFolder folder;
  WriteFile(folder / "ok.taps", "tab Hair\n");
  // One byte over the limit must be refused, while the next file, exactly at the limit, must be
  // read whole. The pair catches a comparison that is off by one in either direction.
  WriteFile(folder / "big.taps", std::string(kMaxTapScriptBytes + 1, '#'));
  WriteFile(folder / "limit.taps", std::string(kMaxTapScriptBytes, '#'));
  std::string text, error;
  ASSERT_TRUE(ReadTapScript(folder / "ok.taps", text, error)) << error;
  EXPECT_EQ(text, "tab Hair\n");
  ASSERT_TRUE(ReadTapScript(folder / "limit.taps", text, error)) << error;
  EXPECT_EQ(text.size(), kMaxTapScriptBytes);
  EXPECT_FALSE(ReadTapScript(folder / "big.taps", text, error));
  EXPECT_NE(error.find("is larger than 1 MiB"), std::string::npos) << error;
  EXPECT_FALSE(ReadTapScript(folder.path(), text, error));
  EXPECT_NE(error.find("is a folder"), std::string::npos) << error;
  // A device that never ends: the reader has to stop by counting what it has read, because waiting
  // for the end of the file would not return.
  EXPECT_FALSE(ReadTapScript("/dev/zero", text, error));
  EXPECT_FALSE(ReadTapScript(folder / "none.taps", text, error));
  EXPECT_NE(error.find("No such file"), std::string::npos) << error;
}

// The host program starts the reference queue server in-process: the shipped configuration
// fills every cross-promotion unit from it.
TEST_F(HostProgramTest, TheShippedConfigurationFillsTheCrossPromotionQueuesFromTheReferenceServer) {
  const Outcome run = RunArena(folder, WithData({"--frames", "30", "--no-render"}));
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("queue server: the reference server at http://127.0.0.1:"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("cross-promotion: embedded square ready, banner ready, interstitial ready, rewarded ready"),
            std::string::npos)
      << run.out;
  // One request is enough for all four units named above, and the event count is 0 because no
  // advert was shown in these 30 frames.
  EXPECT_NE(run.out.find("queue server: 1 queue requests, 0 events"), std::string::npos) << run.out;
}

}  // namespace
}  // namespace app

