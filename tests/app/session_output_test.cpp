// The session's step lines and progress line, and how engine log lines become steps.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "session_console.h"
#include "session_timeline.h"
#include "platform/engine/debug.h"

namespace app {
namespace {

TEST(SessionTimelineTest, LogLinesThatTellAStepAreClassifiedAndTheRestLeftOut) {
  struct Case {
    std::string line;
    bool warning;
    bool error;
    LogLineStep expected;
  };
  // A "Why no ad" line is split into what was asked for and the rule that stopped it; without
  // those parts it is no step. Warnings and errors gain a prefix, except the "[tavik]" line, which
  // keeps its own words. An unrecognised warning still becomes a step, in the "log" lane, while an
  // ordinary line of no known form is dropped. Of a text with several lines only the first is
  // kept.
  const Case cases[] = {
      {"Why no ad: interstitial 'fight_end': pacing interval (TavikInterstitialInterval = 60)", false, false,
       {true, "ads", "interstitial 'fight_end': nothing shown", "pacing interval (TavikInterstitialInterval = 60)"}},
      {"Why no ad: banner: a full-screen advert is on screen; it comes back after it", false, false,
       {true, "ads", "banner: nothing shown", "a full-screen advert is on screen; it comes back after it"}},
      {"[tavik] Could not fetch data from server on attempt 1 of 3. Http return code: 0. Waiting 3 seconds to retry.",
       true, false,
       {true, "queue server",
        "[tavik] Could not fetch data from server on attempt 1 of 3. Http return code: 0. Waiting 3 seconds to retry.",
        ""}},
      {"Querying http://127.0.0.1:4000/api/queue on attempt 2 of 3", false, false,
       {true, "queue server", "Querying http://127.0.0.1:4000/api/queue on attempt 2 of 3", ""}},
      {"[CP] Interstitial shown\nstack line", false, false, {true, "cross-promotion", "[CP] Interstitial shown", ""}},
      {"Consent view type 'X' not found.", false, true, {true, "privacy", "error: Consent view type 'X' not found.", ""}},
      {"AppLovin: load failed", true, false, {true, "mediation", "warning: AppLovin: load failed", ""}},
      {"something odd", true, false, {true, "log", "warning: something odd", ""}},
      {"Interstitial Ad not ready yet- time since last watch too short", false, false,
       {true, "ads", "interstitial: nothing shown", "time since last watch too short"}},
      {"Will initialize service synchronously: X", false, false, {false, "", "", ""}},
      {"Why no ad without its parts", false, false, {false, "", "", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const LogLineStep step = ClassifyLogLine(c.line, c.warning, c.error);
    EXPECT_EQ(step.isStep, c.expected.isStep);
    EXPECT_EQ(step.lane, c.expected.lane);
    EXPECT_EQ(step.text, c.expected.text);
    EXPECT_EQ(step.rule, c.expected.rule);
  }
}

TEST(SessionTimelineTest, TheReferenceServersRequestsThatTellAStep) {
  // The request line reads as method, path, status and body size. The size is told for the queue
  // request only, and a creative's download or an unreadable line gives no step.
  EXPECT_EQ(QueueServerStep("POST /api/queue 200 5708"), "queue request answered: status 200, 5708 bytes");
  EXPECT_EQ(QueueServerStep("POST /api/event 200 17"), "impression event received: status 200");
  EXPECT_EQ(QueueServerStep("GET /click/com.ostrevan.kartrush 302 0"),
            "click tracker for com.ostrevan.kartrush: status 302 to the store");
  EXPECT_EQ(QueueServerStep("GET /ping 204 0"), "connectivity probe answered: status 204");
  EXPECT_EQ(QueueServerStep("GET /creatives/kartrush.mp4 200 6144"), std::nullopt);
  EXPECT_EQ(QueueServerStep("garbage"), std::nullopt);
}

TEST(SessionTimelineThreadTest, LinesFromOtherThreadsWaitForTheMainThreadAndKeepGameTimeOrder) {
  // The workers' hundred warnings would otherwise flood the test's own output; the last line of
  // the test turns standard error on again.
  engine::Debug::SetStandardErrorEnabled(false);
  double now = 1.0;
  SessionTimeline timeline;
  // The clock reads the local variable by reference, so assigning to now moves game time.
  timeline.clock = [&] { return now; };
  std::vector<std::string> printed;
  timeline.onStep = [&](const SessionStep& step) { printed.push_back(step.text); };
  // Following has to start before the workers do, or their lines would not reach the timeline.
  timeline.FollowEngineLog();

  std::vector<std::thread> workers;
  for (int i = 0; i < 4; ++i)
    workers.emplace_back([i] {
      for (int n = 0; n < 25; ++n) engine::Debug::LogWarning("[tavik] worker " + std::to_string(i));
    });
  // With all workers joined, their 4 x 25 = 100 lines are waiting before the main thread logs
  // anything, which makes the counts below exact.
  for (std::thread& w : workers) w.join();
  EXPECT_TRUE(timeline.Steps().empty()) << "nothing is added off the main thread";

  now = 2.5;
  engine::Debug::Log("[CP] on the main thread");  // lines that waited go first
  // The 100 lines that waited and the main thread's own make 101. This is an ASSERT because the
  // loop below indexes into the steps.
  ASSERT_EQ(timeline.Steps().size(), 101u);
  for (std::size_t i = 0; i < 100; ++i) {
    // The workers logged while the clock stood at 1.0, yet their steps carry 2.5: a line that
    // waited is stamped when the main thread takes it in, so times never run backwards in the
    // list.
    EXPECT_EQ(timeline.Steps()[i].time, 2.5);
    EXPECT_EQ(timeline.Steps()[i].lane, "queue server");
  }
  EXPECT_EQ(timeline.Steps().back().text, "[CP] on the main thread");
  EXPECT_EQ(printed.size(), 101u);

  now = 3;
  timeline.Add(lanes::Game, "fight 1 won");
  timeline.Drain();  // nothing waits
  EXPECT_EQ(timeline.Steps().size(), 102u);
  // The queue server's steps came first and the game's last, so the lanes follow an order of their
  // own and not that of arrival.
  EXPECT_EQ(timeline.Lanes(), (std::vector<std::string>{"game", "cross-promotion", "queue server"}));
  engine::Debug::SetStandardErrorEnabled(true);
}

// What a console wrote, through a real FILE.
class ConsoleCapture {
 public:
  // The temporary file has no name to clean up and is removed when it is closed.
  ConsoleCapture() : file_(std::tmpfile()) {}
  ~ConsoleCapture() { std::fclose(file_); }
  std::FILE* file() { return file_; }
  // Flushing and rewinding are both needed before the read: the first pushes out what is still
  // buffered, the second moves from the end of the writing back to the start.
  std::string Text() {
    std::fflush(file_);
    std::rewind(file_);
    std::string text;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, file_)) text.append(buffer, n);
    return text;
  }

 private:
  std::FILE* file_;
};

TEST(SessionConsoleTest, StepLinesShowTimeLaneTextAndRuleWithOutsideTextEscaped) {
  EXPECT_EQ(StepLine({12.5, "ads", "interstitial 'fight_end': shown by mediation", ""}),
            "    12.50 s  ads              interstitial 'fight_end': shown by mediation");
  EXPECT_EQ(StepLine({1830.004, "ads", "banner: nothing shown", "pacing interval"}),
            "  1830.00 s  ads              banner: nothing shown\n"
            "                             why: pacing interval");
  // The escape byte comes out as the four visible characters \x1B, so text from outside cannot
  // clear the screen or move the cursor.
  EXPECT_EQ(StepLine({0, "queue server", "got \x1b[2Jboom", ""}), "     0.00 s  queue server     got \\x1B[2Jboom");
}

TEST(SessionConsoleTest, OnATerminalProgressUpdatesInPlaceUnderTheSteps) {
  ConsoleCapture out;
  {
    // The inner block ends the console's life before the file is read, so anything it writes on
    // destruction is part of the compared text.
    SessionConsole console(out.file(), /*terminal=*/true);
    console.Progress("1 of 2 files", false);
    console.Progress("1 of 2 files", false);  // unchanged: not drawn again
    // A step has to wipe the progress line with a carriage return and an erase-to-end sequence,
    // take its place, and draw the progress again on the line below.
    console.Step({1, "assets", "downloaded a", ""});
    console.Progress("2 of 2 files", true);
    // Ends the progress line with a line break; without it the summary would be appended to the
    // progress text.
    console.EndProgress();
    console.Print("summary");
  }
  EXPECT_EQ(out.Text(),
            "  creatives: 1 of 2 files"
            "\r\x1b[K     1.00 s  assets           downloaded a\n  creatives: 1 of 2 files"
            "\r\x1b[K  creatives: 2 of 2 files\n"
            "summary\n");
}

TEST(SessionConsoleTest, ElsewhereOnlyMilestonesPrintAndEachOnALineOfItsOwn) {
  ConsoleCapture out;
  {
    SessionConsole console(out.file(), /*terminal=*/false);
    // The second argument marks a milestone. This call passes false, so nothing of it appears in
    // the output, though on a terminal it would be drawn.
    console.Progress("0 of 2 files, 10 bytes", false);
    console.Progress("1 of 2 files, 2.0 KiB", true);
    console.Step({1, "assets", "downloaded a", ""});
    console.Progress("2 of 2 files, 4.0 KiB", true);
  }
  EXPECT_EQ(out.Text(),
            "  creatives: 1 of 2 files, 2.0 KiB\n"
            "     1.00 s  assets           downloaded a\n"
            "  creatives: 2 of 2 files, 4.0 KiB\n");
}

TEST(SessionConsoleTest, DownloadProgressReadsAsFilesBytesAndRate) {
  // The values are files done, files in all, bytes and seconds. With zero seconds no rate is
  // given, which also avoids a division by zero.
  EXPECT_EQ(DownloadProgressText({0, 3, 0, 0}), "0 of 3 files, 0 bytes");
  // One file and one byte take the singular, and a time as short as 0.0005 s gives no rate, while
  // 0.004 s below does.
  EXPECT_EQ(DownloadProgressText({1, 1, 1, 0.0005}), "1 of 1 file, 1 byte");
  // 6144 bytes in 0.004 s are 1,536,000 bytes a second, or 1.46 MiB, rounded to 1.5.
  EXPECT_EQ(DownloadProgressText({1, 2, 6144, 0.004}), "1 of 2 files, 6.0 KiB, 1.5 MiB/s");
  // 1258291 bytes are 1.2 MiB; half of that each second is 629145.5 bytes, or 614.4 KiB, so size
  // and rate choose their units separately.
  EXPECT_EQ(DownloadProgressText({2, 8, 1258291, 2.0}), "2 of 8 files, 1.2 MiB, 614.4 KiB/s");
  EXPECT_EQ(ByteSize(1023), "1023 bytes");
  EXPECT_EQ(ByteSize(1024), "1.0 KiB");
}

}  // namespace
}  // namespace app
