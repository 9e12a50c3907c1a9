// Log calls from many threads while the configurations change under them.
#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "framework/logging/log.h"
#include "framework/logging/logger.h"
#include "logging_test_support.h"

using namespace logging_test;
using Pellago::FilteredLogger::Logger;
using Pellago::FilteredLogger::MessageArgs;

namespace Pellago::CrossPromo {
namespace {
struct Worker {
  static void Step(Logger& logger, int thread, int i) {
    const std::string who = "t" + std::to_string(thread);
    logger.LogFormat(MessageArgs::Of("{0}:{1}", who, i), 0, Severity::Info);
  }
};
}  // namespace
}  // namespace Pellago::CrossPromo

namespace {

using LoggerThreadTest = LoggingFixture;

TEST_F(LoggerThreadTest, LinesStayWholeAndNoneIsLostWhileConfigurationsChange) {
  auto logger = MakeLogger();
  // Always present and accepting everything: every line must reach it exactly once.
  logger->AddConfig(MakeConfig(OutputB::TypeName(), std::nullopt, Pellago::FilteredLogger::kAllSeverityBits,
                               /*disableBuiltIn=*/true));
  // Added and removed over and over, with category filters that let this caller through
  // only sometimes.
  auto withCategories = MakeConfig(OutputA::TypeName(),
                                   std::vector<CategoryConfig>{CategoryConfig{"Pellago", Severity::Error},
                                                               CategoryConfig{"Pellago.CrossPromo.Worker", Severity::Info}});
  // While categories are on, this drops every line of the workers at OutputA, in contrast to
  // withCategories, which lets their info lines through.
  auto dropping = MakeConfig(OutputA::TypeName(), std::vector<CategoryConfig>{CategoryConfig{"Pellago", Severity::None}});

  constexpr int kThreads = 4;
  constexpr int kLines = 2000;
  std::atomic<bool> stop{false};
  // Counts the four workers and the changer, so logging and reconfiguring begin together.
  std::latch start(kThreads + 1);
  std::thread changer([&] {
    start.arrive_and_wait();
    bool flip = false;
    while (!stop.load()) {
      // Each round adds and removes one configuration, then brings in the other through
      // ReplaceConfig with a null old side and takes it out with a null new side. A round thus
      // ends with neither loaded, which is why one configuration is left at the end.
      logger->AddConfig(flip ? withCategories : dropping);
      logger->SetAutogenerateCategories(!flip);
      logger->RemoveConfig(flip ? *withCategories : *dropping);
      logger->ReplaceConfig(nullptr, flip ? dropping : withCategories, flip);
      logger->ReplaceConfig(flip ? dropping : withCategories, nullptr, true);
      flip = !flip;
    }
  });
  std::vector<std::thread> workers;
  for (int t = 0; t < kThreads; ++t) {
    workers.emplace_back([&, t] {
      start.arrive_and_wait();
      for (int i = 0; i < kLines; ++i) {
        Pellago::CrossPromo::Worker::Step(*logger, t, i);
        (void)logger->CanDisplayLog(0, Severity::Info);
      }
    });
  }
  // The workers finish before the changer is told to stop, so configurations keep changing for as
  // long as lines are logged. Joining the changer as well leaves the stores and the list at rest
  // for the checks.
  for (auto& worker : workers) worker.join();
  stop = true;
  changer.join();

  // Every line reached the stable output once, whole, and in its thread's order.
  std::vector<int> next(kThreads, 0);
  for (const std::string& text : OutputB::Store().Texts()) {
    ASSERT_EQ(text[0], 't') << text;
    const std::size_t colon = text.find(':');
    ASSERT_NE(colon, std::string::npos) << text;
    const int thread = std::stoi(text.substr(1, colon - 1));
    // The number must equal the count of lines already seen from that thread. After "t2:16" the
    // next line of thread 2 has to be "t2:17"; a lost, repeated or overtaken line breaks the
    // sequence.
    ASSERT_EQ(std::stoi(text.substr(colon + 1)), next[thread]) << text;
    ++next[thread];
  }
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(next[t], kLines);
  // The changing output only ever got whole lines.
  for (const std::string& text : OutputA::Store().Texts()) EXPECT_EQ(text[0], 't') << text;
  EXPECT_TRUE(engineLog_.Entries().empty()) << "a disabling configuration was loaded throughout";
  EXPECT_EQ(logger->OutputConfigurations().size(), 1u);
}

// An earlier test in the same process may already have built the logger, and the checks hold in
// that case too. The vector has its full size from the start, so each thread writes its own slot
// and needs no lock.
TEST_F(LoggerThreadTest, TheFacadeIsConstructedOnceUnderConcurrentFirstUse) {
  constexpr int kThreads = 6;
  std::vector<Pellago::FilteredLogger::Logger*> seen(kThreads);
  std::latch start(kThreads);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&, i] {
      start.arrive_and_wait();
      seen[i] = &Pellago::Log::Logger();
      Pellago::Log::CanDisplayLog(Severity::Info);
    });
  }
  for (auto& thread : threads) thread.join();
  for (auto* logger : seen) EXPECT_EQ(logger, seen[0]);
  EXPECT_TRUE(Pellago::Log::IsCreated());
}

}  // namespace
