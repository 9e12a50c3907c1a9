/*
 * Covers the logging functions of Debug and the outputs they feed: subscribers of
 * logMessageReceived, the log file and standard error. The tests log, then compare what
 * MessageRecorder, LogRecorder or the file took in. These outputs are set through static functions
 * and outlast a single test, so subscriptions are removed, the file is closed and a replaced
 * exception handler is put back. The later tests carry exceptions from posted work and detached
 * tasks to the log, and log from eight threads at once.
 */
#include "platform/engine/debug.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <stdexcept>
#include <thread>

#include "base/task.h"
#include "base/unhandled_exception.h"
#include "support/log_recorder.h"
#include "support/temp_folder.h"

namespace engine {
namespace {

using testing::LogRecorder;
using testing::ReadFile;
using testing::TempFolder;

struct Received {
  std::string text;
  std::string stackTrace;
  LogType type;
};

// Subscribes to logMessageReceived for the life of the object.
class MessageRecorder {
 public:
  MessageRecorder() {
    // The handler holds this, so the object must stay where it is and the destructor must
    // unsubscribe; otherwise a later message would write into a dead vector.
    subscription_ = Debug::logMessageReceived.Subscribe(
        [this](const std::string& text, const std::string& trace, LogType type) {
          received.push_back({text, trace, type});
        });
  }
  ~MessageRecorder() { Debug::logMessageReceived.Unsubscribe(subscription_); }
  std::vector<Received> received;

 private:
  base::Subscription subscription_;
};

class DebugTest : public ::testing::Test {
 protected:
  // Closes the file before the members are destroyed, so that folder is not removed while the log
  // is still open in it.
  void TearDown() override { Debug::SetLogFile({}); }
  LogRecorder log;
  TempFolder folder;
};

TEST_F(DebugTest, EventCarriesTextStackTraceTypeAndContext) {
  MessageRecorder messages;
  int someObject = 0;
  // Serves as an address to compare. The event carries no context, so it is checked through
  // LogRecorder's entries.
  const auto* context = reinterpret_cast<const Object*>(&someObject);

  Debug::Log("hello");
  Debug::LogWarning("careful", context);
  Debug::LogError("broken");
  Debug::LogException(std::invalid_argument("bad argument"), context);
  Debug::LogException(std::make_exception_ptr(std::out_of_range("too far")));
  Debug::LogException(std::make_exception_ptr(42));
  try {
    try {
      throw std::runtime_error("disk");
    } catch (...) {
      // throw_with_nested throws a type derived from std::logic_error that also holds the current
      // runtime_error. The text must still name std::logic_error, and the inner exception goes
      // into the stack trace as Caused by.
      std::throw_with_nested(std::logic_error("save failed"));
    }
  } catch (const std::exception& e) {
    Debug::LogException(e);
  }

  struct Expected {
    std::string text;
    std::string stackTrace;
    LogType type;
    const Object* context;
  };
  const Expected expected[] = {
      {"hello", "", LogType::Log, nullptr},
      {"careful", "", LogType::Warning, context},
      {"broken", "", LogType::Error, nullptr},
      {"std::invalid_argument: bad argument", "", LogType::Exception, context},
      {"std::out_of_range: too far", "", LogType::Exception, nullptr},
      {"unknown exception", "", LogType::Exception, nullptr},
      {"std::logic_error: save failed", "Caused by: std::runtime_error: disk",
       LogType::Exception, nullptr},
  };
  std::vector<LogEntry> entries = log.Entries();
  ASSERT_EQ(messages.received.size(), std::size(expected));
  ASSERT_EQ(entries.size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(expected[i].text);
    EXPECT_EQ(messages.received[i].text, expected[i].text);
    EXPECT_EQ(messages.received[i].stackTrace, expected[i].stackTrace);
    EXPECT_EQ(messages.received[i].type, expected[i].type);
    EXPECT_EQ(entries[i].text, expected[i].text);
    EXPECT_EQ(entries[i].context, expected[i].context);
  }
}

TEST_F(DebugTest, LogTypeOrderAndNames) {
  EXPECT_EQ(static_cast<int>(LogType::Error), 0);
  EXPECT_EQ(static_cast<int>(LogType::Exception), 4);
  EXPECT_EQ(LogTypeName(LogType::Assert), "Assert");
  EXPECT_EQ(LogTypeName(LogType::Log), "Log");
}

TEST_F(DebugTest, HandlerThatLogsIsNotFedItsOwnLines) {
  ASSERT_TRUE(Debug::SetLogFile(folder / "engine.log"));
  int calls = 0;
  base::Subscription s = Debug::logMessageReceived.Subscribe([&](const std::string& text, const std::string&, LogType) {
    ++calls;
    // Logging inside the handler must not raise the event on it again, or the two would call each
    // other without end. The line still reaches the file, after the one that caused it.
    Debug::Log("seen: " + text);
  });
  Debug::Log("first");
  Debug::logMessageReceived.Unsubscribe(s);

  EXPECT_EQ(calls, 1);
  // Read while the file is still open, so both lines must have been written out by the time Log
  // returned.
  EXPECT_EQ(ReadFile(folder / "engine.log"), "[Log] first\n[Log] seen: first\n");
}

TEST_F(DebugTest, FileOutputAppendsFormattedEntriesUntilClosed) {
  std::filesystem::path file = folder / "engine.log";
  testing::WriteFile(file, "from before\n");
  ASSERT_TRUE(Debug::SetLogFile(file));
  EXPECT_EQ(Debug::LogFile(), file);

  Debug::Log("one");
  Debug::LogWarning("two");
  // The message keeps its line break, and the context follows on an indented line of its own.
  Debug::LogUnhandledException("the task started by Loader",
                               std::make_exception_ptr(std::runtime_error("line one\nline two")));
  ASSERT_TRUE(Debug::SetLogFile({}));
  EXPECT_TRUE(Debug::LogFile().empty());
  Debug::LogError("not in the file");

  EXPECT_EQ(ReadFile(file),
            "from before\n"
            "[Log] one\n"
            "[Warning] two\n"
            "[Exception] std::runtime_error: line one\nline two\n"
            "  Unhandled exception in the task started by Loader\n");
}

TEST_F(DebugTest, UnopenableLogFileIsReportedAndLeavesNoFile) {
  EXPECT_FALSE(Debug::SetLogFile(folder.Path()));  // a folder
  EXPECT_TRUE(Debug::LogFile().empty());
  std::vector<LogEntry> errors = log.OfType(LogType::Error);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].text.find("Could not open the log file '" + folder.Path().string() + "'"), std::string::npos);
}

TEST_F(DebugTest, StandardErrorOutputCanBeSwitched) {
  std::filesystem::path captured = folder / "stderr.txt";
  std::FILE* sink = std::fopen(captured.c_str(), "w");
  ASSERT_NE(sink, nullptr);
  // saved keeps the real standard error while its descriptor points at the sink, so that it can be
  // put back once both lines were logged.
  int saved = ::dup(STDERR_FILENO);
  ::dup2(::fileno(sink), STDERR_FILENO);

  Debug::SetStandardErrorEnabled(true);
  Debug::LogError("shown");
  Debug::SetStandardErrorEnabled(false);
  Debug::LogError("hidden");

  ::dup2(saved, STDERR_FILENO);
  ::close(saved);
  std::fclose(sink);
  EXPECT_EQ(ReadFile(captured), "[Error] shown\n");
}

TEST_F(DebugTest, UnhandledExceptionsReachTheLogWithTheirContext) {
  base::UnhandledExceptionHandler previous = Debug::InstallUnhandledExceptionHandler();
  MessageRecorder messages;

  base::ReportUnhandledException("a posted work item", std::make_exception_ptr(std::logic_error("oops")));
  // The co_return is not reached, but it makes the lambda a coroutine: the exception is then kept
  // in the task and reported under the name given to Detach, not thrown at this call.
  []() -> base::Task<> {
    throw std::runtime_error("download failed");
    co_return;
  }()
            .Detach("AssetsService");

  // Put back before the assertions, since a failing ASSERT returns from the test at once.
  base::SetUnhandledExceptionHandler(std::move(previous));
  ASSERT_EQ(messages.received.size(), 2u);
  EXPECT_EQ(messages.received[0].text, "std::logic_error: oops");
  EXPECT_EQ(messages.received[0].stackTrace, "Unhandled exception in a posted work item");
  EXPECT_EQ(messages.received[0].type, LogType::Exception);
  EXPECT_EQ(messages.received[1].text, "std::runtime_error: download failed");
  EXPECT_EQ(messages.received[1].stackTrace, "Unhandled exception in the task started by AssetsService");
}

// Lines from many threads arrive whole, each once, in the file and through the event, and
// the event runs on the thread that logged.
TEST_F(DebugTest, ConcurrentLoggingKeepsLinesWholeAndRaisesOnTheLoggingThread) {
  constexpr int kThreads = 8;
  constexpr int kLines = 200;
  std::filesystem::path file = folder / "engine.log";
  ASSERT_TRUE(Debug::SetLogFile(file));

  std::mutex mutex;
  std::map<std::string, std::thread::id> raisedOn;
  base::Subscription s = Debug::logMessageReceived.Subscribe([&](const std::string& text, const std::string&, LogType) {
    std::lock_guard lock(mutex);
    raisedOn.emplace(text, std::this_thread::get_id());
  });

  std::vector<std::thread> threads;
  std::vector<std::thread::id> ids(kThreads);
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([t, &ids] {
      // ids already has its full size, so each thread writes an element of its own and nothing is
      // reallocated. No thread is joined until all have started, which keeps the ids distinct.
      ids[t] = std::this_thread::get_id();
      for (int i = 0; i < kLines; ++i) Debug::LogWarning("thread " + std::to_string(t) + " line " + std::to_string(i));
    });
  for (std::thread& th : threads) th.join();
  Debug::logMessageReceived.Unsubscribe(s);
  ASSERT_TRUE(Debug::SetLogFile({}));

  ASSERT_EQ(raisedOn.size(), static_cast<std::size_t>(kThreads * kLines));
  std::map<std::string, int> lines;
  std::string content = ReadFile(file);
  for (std::size_t start = 0; start < content.size();) {
    std::size_t end = content.find('\n', start);
    ASSERT_NE(end, std::string::npos);
    ++lines[content.substr(start, end - start)];
    start = end + 1;
  }
  // 8 * 200 = 1600 distinct lines. A torn or mixed line would add a key of its own and change the
  // size, and the counts below catch a line written twice.
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(kThreads * kLines));
  for (int t = 0; t < kThreads; ++t)
    for (int i = 0; i < kLines; ++i) {
      std::string text = "thread " + std::to_string(t) + " line " + std::to_string(i);
      EXPECT_EQ(lines["[Warning] " + text], 1) << text;
      EXPECT_EQ(raisedOn[text], ids[t]) << text;
    }
}

}  // namespace
}  // namespace engine
