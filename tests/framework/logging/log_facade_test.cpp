/*
 * Checks the static Log facade from call to stored line: a call is filtered by the loaded
 * configurations and the caller's category, and whatever passes lands in a recording output whose
 * lines the tests compare. The fixture tests share the process's single logger, so configurations
 * they load are taken out again and the category setting is put back. The last test needs a logger
 * that does not exist yet; it registers a loader in a child process and lets the first log call
 * trigger the construction.
 */
#include "framework/logging/log.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "logging_test_support.h"

using namespace logging_test;
using Pellago::Log;

namespace {

// The facade's one logger with a recording configuration in front (switching the engine
// output off), removed again afterwards.
class LogFacadeTest : public LoggingFixture {
 protected:
  // The default member initialisers run before this body, so autogenerateWas_ already holds the
  // setting as it was before the test could change it.
  LogFacadeTest() {
    (void)Log::Logger();
    config_ = MakeConfig(OutputA::TypeName());
    Log::AddConfig(config_);
  }
  // Runs before the base fixture and its engineLog_ are destroyed. The facade's logger outlives
  // the test, so a configuration left behind here would keep filtering and recording lines in the
  // tests that follow.
  ~LogFacadeTest() override {
    Log::RemoveConfig(config_);
    for (const auto& extra : extras_) Log::RemoveConfig(extra);
    Log::SetAutogenerateCategories(autogenerateWas_);
  }
  // Swaps the front configuration. The old one has to go first: the default is the first disabling
  // configuration, so a new one merely added behind it would not answer CanDisplayLog. Updating
  // config_ also keeps the destructor removing the one that is really loaded.
  void Replace(std::shared_ptr<TestConfig> config) {
    Log::RemoveConfig(config_);
    config_ = std::move(config);
    Log::AddConfig(config_);
  }

  std::shared_ptr<TestConfig> config_;
  // Configurations a test loads besides config_. They must be stored here to be removed at the end
  // of the test.
  std::vector<std::shared_ptr<TestConfig>> extras_;
  bool autogenerateWas_ = Log::AutogenerateCategories();
};

// Each family makes 24 calls, eight plain and sixteen formatted, and runs for three severities,
// which gives 72 recorded lines. The table below describes one family and is reused for the other
// two.
TEST_F(LogFacadeTest, EveryOverloadCarriesItsMessagePriorityAndContext) {
  int anchor = 0;
  const engine::Object* context = FakeObject(anchor);
  // FormatArg refers to its value: the values outlive the array.
  const int one = 1;
  const char* const b = "b";
  const std::array<base::FormatArg, 2> args = {base::FormatArg(one), base::FormatArg(b)};
  const std::span<const base::FormatArg> argSpan(args);
  auto builder = [] { return std::string("built"); };

  struct Expected {
    std::string text;
    std::uint32_t priority;
    bool withContext;
  };
  std::vector<Expected> expected;

// The order of these calls is the order of the rows in oneFamily, so a call added or moved here
// needs the same change there. Priority and context stand before the format string, which is what
// tells the leading 5u apart from an argument such as the 1 that follows the format.
#define FAMILY(NAME)                                                          \
  Log::NAME("m");                                                             \
  Log::NAME("m", 5u);                                                         \
  Log::NAME("m", context);                                                    \
  Log::NAME("m", 5u, context);                                                \
  Log::NAME(builder);                                                         \
  Log::NAME(builder, 5u);                                                     \
  Log::NAME(builder, context);                                                \
  Log::NAME(builder, 5u, context);                                            \
  Log::NAME##Format("{0}{1}", argSpan);                                       \
  Log::NAME##Format("{0}", 1);                                                \
  Log::NAME##Format("{0}{1}", 1, "b");                                        \
  Log::NAME##Format("{0}{1}{2}", 1, "b", 2.5);                                \
  Log::NAME##Format(5u, "{0}{1}", argSpan);                                   \
  Log::NAME##Format(5u, "{0}", 1);                                            \
  Log::NAME##Format(5u, "{0}{1}", 1, "b");                                    \
  Log::NAME##Format(5u, "{0}{1}{2}", 1, "b", 2.5);                            \
  Log::NAME##Format(context, "{0}{1}", argSpan);                              \
  Log::NAME##Format(context, "{0}", 1);                                       \
  Log::NAME##Format(context, "{0}{1}", 1, "b");                               \
  Log::NAME##Format(context, "{0}{1}{2}", 1, "b", 2.5);                       \
  Log::NAME##Format(5u, context, "{0}{1}", argSpan);                          \
  Log::NAME##Format(5u, context, "{0}", 1);                                   \
  Log::NAME##Format(5u, context, "{0}{1}", 1, "b");                           \
  Log::NAME##Format(5u, context, "{0}{1}{2}", 1, "b", 2.5);

  FAMILY(Info)
  FAMILY(Warning)
  FAMILY(Error)
#undef FAMILY

  const std::vector<Expected> oneFamily = {
      {"m", 0, false},       {"m", 5, false},       {"m", 0, true},        {"m", 5, true},
      {"built", 0, false},   {"built", 5, false},   {"built", 0, true},    {"built", 5, true},
      {"1b", 0, false},      {"1", 0, false},       {"1b", 0, false},      {"1b2.5", 0, false},
      {"1b", 5, false},      {"1", 5, false},       {"1b", 5, false},      {"1b2.5", 5, false},
      {"1b", 0, true},       {"1", 0, true},        {"1b", 0, true},       {"1b2.5", 0, true},
      {"1b", 5, true},       {"1", 5, true},        {"1b", 5, true},       {"1b2.5", 5, true},
  };
  const std::vector<Line> lines = OutputA::Store().Lines();
  // Must stop the test on a mismatch: with more than 72 lines, the index into severities below
  // would run past its three elements.
  ASSERT_EQ(lines.size(), 3 * oneFamily.size());
  const std::array<Severity, 3> severities = {Severity::Info, Severity::Warning, Severity::Error};
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const Expected& want = oneFamily[i % oneFamily.size()];
    SCOPED_TRACE("line " + std::to_string(i));
    EXPECT_EQ(lines[i].text, want.text);
    EXPECT_EQ(lines[i].priority, want.priority);
    EXPECT_EQ(lines[i].severity, severities[i / oneFamily.size()]);
    EXPECT_EQ(lines[i].withContext, want.withContext);
    EXPECT_EQ(lines[i].context, want.withContext ? context : nullptr);
  }
  EXPECT_TRUE(engineLog_.Entries().empty()) << "the engine output is switched off";
}

// A literal 0 converts both to an unsigned priority and to a null pointer, so the overloads have
// to settle it in favour of the priority. The recorded withContext flag is what separates a null
// context from no context, since the pointer is null in both cases.
TEST_F(LogFacadeTest, ALiteralZeroIsAPriorityAndANullContextStillTakesTheContextPath) {
  Log::Warning("zero", 0);
  Log::Warning("null", nullptr);
  Log::WarningFormat(0, "{0}", 3);
  const std::vector<Line> lines = OutputA::Store().Lines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_FALSE(lines[0].withContext);
  EXPECT_TRUE(lines[1].withContext);
  EXPECT_EQ(lines[1].context, nullptr);
  EXPECT_EQ(lines[2].text, "3");
}

// The callers live in different namespaces, and their qualified names select the category entry.
// The two counters show whether the deferred work ran, which the stored lines alone could not tell
// for a dropped line.
TEST_F(LogFacadeTest, CategoriesComeFromTheCallerAndFilteredLinesAreNeverFormatted) {
  Replace(MakeConfig(OutputA::TypeName(),
                     std::vector<CategoryConfig>{CategoryConfig{"Pellago", Severity::Error},
                                                 CategoryConfig{"Pellago.CrossPromo", Severity::Info}}));
  Log::SetAutogenerateCategories(true);

  int conversions = 0;
  int builds = 0;
  const Counted counted{&conversions};
  auto builder = [&] {
    ++builds;
    return std::string("built");
  };
  Pellago::Privacy::ConsentTestCaller::Initialize(counted);  // "Pellago" only: errors
  Pellago::Privacy::ConsentTestCaller::Build(builder);
  EXPECT_EQ(conversions, 0) << "an argument of a dropped line is never converted";
  EXPECT_EQ(builds, 0) << "a builder of a dropped line never runs";
  EXPECT_EQ(OutputA::Store().Count(), 0u);

  Pellago::CrossPromo::CrossPromoTestCaller::Initialize(counted);  // the deeper entry lets info through
  EXPECT_EQ(conversions, 1);
  EXPECT_EQ(OutputA::Store().Texts(), (std::vector<std::string>{"queue counted"}));
  EXPECT_TRUE(Pellago::CrossPromo::CrossPromoTestCaller::CanDisplay(Severity::Info));

  // Without categories the filters are ignored.
  Log::SetAutogenerateCategories(false);
  Pellago::Privacy::ConsentTestCaller::Initialize(counted);
  // One conversion from the cross-promo line plus one from this line. The same call was dropped
  // above while the "Pellago" entry, which accepts errors only, still applied.
  EXPECT_EQ(conversions, 2);
}

// Two configurations with opposite filters are loaded, so an answer taken from the wrong one shows
// up. infoOnly accepts Info but does not disable the built-in output, and therefore does not
// become the default.
TEST_F(LogFacadeTest, CanDisplayLogAsksTheDefaultOrTheNamedConfiguration) {
  Replace(MakeConfig(OutputA::TypeName(), std::nullopt, Severity::Warning | Severity::Error));
  auto infoOnly = MakeConfig(OutputB::TypeName(), std::nullopt, Severity::Info, /*disableBuiltIn=*/false);
  extras_.push_back(infoOnly);
  Log::AddConfig(infoOnly);

  EXPECT_TRUE(Log::IsCreated());
  EXPECT_FALSE(Log::IsConstructing());
  EXPECT_FALSE(Log::CanDisplayLog(Severity::Info)) << "the default is the first disabling configuration";
  EXPECT_TRUE(Log::CanDisplayLog(7u, Severity::Error));
  EXPECT_TRUE(Log::CanDisplayLog(*infoOnly, Severity::Info));
  EXPECT_FALSE(Log::CanDisplayLog(*infoOnly, 3u, Severity::Warning));
  TestConfig notLoaded;
  EXPECT_TRUE(Log::CanDisplayLog(notLoaded, Severity::Info)) << "an unknown configuration filters nothing";
}

}  // namespace

namespace {

// A loader that logs from inside the facade's construction.
class LoggingLoader : public Pellago::FilteredLogger::ILoggerOutputConfigLoader {
 public:
  // Both flags start at the opposite of what the test expects. If Load is never called, they keep
  // these values and the child process exits with 1.
  static inline bool sawConstructing = false;
  static inline bool sawCreated = true;
  // Called while the logger is being built: it notes the facade's state and then logs, a line that
  // has to vanish without recursing into the construction. Returning null supplies no
  // configuration, so the later line still reaches the engine log.
  std::shared_ptr<Pellago::FilteredLogger::ILoggerOutputConfig> Load() override {
    sawConstructing = Log::IsConstructing();
    sawCreated = Log::IsCreated();
    Log::Info("from inside the construction");
    return nullptr;
  }
  bool AutogenerateCategories() const override { return false; }
};

// The facade's logger is built once per process, so this runs in a process of its own.
TEST(LogFacadeDeathTest, ALineLoggedWhileTheLoggerIsBuiltIsDropped) {
  // The threadsafe style starts the test binary afresh for the child, so the logger does not exist
  // there yet. A plain fork would inherit the one that earlier tests have already built.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The loader has to be registered before the first Log::Info, because that call builds the
  // logger and thereby runs Load. Exit code 0 requires the expected flags, exactly one recorded
  // line and a created logger at the end. The empty pattern accepts whatever is printed to stderr,
  // so the printed values serve for diagnosis.
  EXPECT_EXIT(
      {
        Pellago::FilteredLogger::RegisterLoggingTypes();
        base::TypeRegistry::Instance()
            .Class<LoggingLoader>("LoggingTests.LoggingLoader", "LoggingTests")
            .Interface<Pellago::FilteredLogger::ILoggerOutputConfigLoader>();
        engine::testing::LogRecorder engineLog;
        Log::Info("after the construction");
        const bool dropped = engineLog.Texts() == std::vector<std::string>{"after the construction"};
        std::fprintf(stderr, "constructing %d created %d dropped %d\n", LoggingLoader::sawConstructing,
                     LoggingLoader::sawCreated, dropped);
        std::exit(LoggingLoader::sawConstructing && !LoggingLoader::sawCreated && dropped && Log::IsCreated() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
