/*
 * Tests the logger on instances of its own rather than through the facade. A line is checked
 * against the severity filter of a configuration, then against the category entry that best fits
 * the caller's qualified name, and its text is built once for every output that accepts it. Tests
 * add, remove or combine configurations and then compare what reached the recording outputs
 * OutputA and OutputB or the engine log. The recording stores are static and shared between
 * loggers, so a test that uses several loggers has to clear them in between. The closing test
 * covers the message formatting without a logger.
 */
#include "framework/logging/logger.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "logging_test_support.h"

using namespace logging_test;
using Pellago::FilteredLogger::kAllSeverityBits;
using Pellago::FilteredLogger::Logger;
using Pellago::FilteredLogger::MessageArgs;

namespace Elsewhere::Tools {
namespace {
// A caller whose class is a template and sits in an unnamed namespace. Its category is still plain
// "Elsewhere.Tools.Cache", which the category tests below rely on.
template <class T, int N>
struct Cache {
  static void Refresh(Logger& logger, Severity severity) { logger.Log("cache", 0, severity); }
};
// A free function in the same namespace as Cache. It has no class name to match, so an entry for
// Cache must leave its lines alone.
void Helper(Logger& logger, Severity severity) { logger.Log("helper", 0, severity); }
}  // namespace
}  // namespace Elsewhere::Tools

namespace {

// With a name alone, the entry lets everything through: every severity bit and any priority from 0
// up. Tests narrow one or both of these.
CategoryConfig Category(std::string name, Severity filter = kAllSeverityBits, std::uint32_t minimumPriority = 0) {
  return CategoryConfig{std::move(name), filter, minimumPriority, false};
}

using LoggerTest = LoggingFixture;

// ---------------------------------------------------------------------------------------
// The built-in configuration
// ---------------------------------------------------------------------------------------

TEST_F(LoggerTest, BuiltInConfigurationSendsEverySeverityAndPriorityToTheEngineLog) {
  auto logger = MakeLogger();
  // The lowest value, one in between and the largest possible one. With three severities per
  // priority this makes nine entries.
  const std::array<std::uint32_t, 3> priorities = {0, 7, std::numeric_limits<std::uint32_t>::max()};
  for (std::uint32_t priority : priorities) {
    logger->Log("info", priority, Severity::Info);
    logger->Log("warning", priority, Severity::Warning);
    logger->Log("error", priority, Severity::Error);
  }
  std::vector<engine::LogEntry> entries = engineLog_.Entries();
  ASSERT_EQ(entries.size(), 9u);
  // Walks the entries in groups of three, one group per priority, each in the order info, warning,
  // error.
  for (std::size_t i = 0; i < entries.size(); i += 3) {
    EXPECT_EQ(entries[i].type, engine::LogType::Log);
    EXPECT_EQ(entries[i].text, "info");
    EXPECT_EQ(entries[i + 1].type, engine::LogType::Warning);
    EXPECT_EQ(entries[i + 2].type, engine::LogType::Error);
  }
  EXPECT_EQ(logger->DefaultOutputConfiguration(), nullptr) << "empty until a configuration is added or removed";
  EXPECT_TRUE(logger->AutogenerateCategories()) << "no loaders at all";
}

// Four calls leave two entries. A combined value such as Info | Error and the value None
// correspond to no single engine log type, so nothing is written for them rather than one entry
// per bit.
TEST_F(LoggerTest, EngineOutputWritesOneEntryWithOrWithoutContextAndNothingForOtherSeverities) {
  auto logger = MakeLogger();
  int anchor = 0;
  logger->Log("with context", 0, Severity::Warning, FakeObject(anchor));
  logger->Log("empty context", 0, Severity::Error, nullptr);
  logger->Log("combined", 0, Severity::Info | Severity::Error);
  logger->Log("none", 0, Severity::None);
  std::vector<engine::LogEntry> entries = engineLog_.Entries();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].text, "with context");
  EXPECT_EQ(entries[0].context, FakeObject(anchor));
  EXPECT_EQ(entries[1].text, "empty context");
  EXPECT_EQ(entries[1].type, engine::LogType::Error);
  EXPECT_EQ(entries[1].context, nullptr);
}

TEST_F(LoggerTest, ConsoleOutputWritesOneLinePerLineToStandardOutput) {
  auto logger = MakeLogger();
  // Loading this configuration also switches the engine output off, which the last check relies
  // on.
  logger->AddConfig(MakeConfig(std::string(Pellago::FilteredLogger::kConsoleOutputTypeName)));
  int anchor = 0;
  ::testing::internal::CaptureStdout();
  logger->Log("first", 0, Severity::Info);
  logger->Log("second", 3, Severity::Error, FakeObject(anchor));
  // Severity::All is a combination too, so the console output writes nothing for it, just like the
  // engine output.
  logger->Log("dropped", 0, Severity::All);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "first\nsecond\n");
  EXPECT_TRUE(engineLog_.Entries().empty()) << "the console configuration disabled the built-in one";
}

// ---------------------------------------------------------------------------------------
// Adding and removing configurations
// ---------------------------------------------------------------------------------------

TEST_F(LoggerTest, ReleaseFilterDropsInfoAndReplacesTheEngineOutput) {
  // The configuration filters and disables the built-in one at the same time. The dropped info
  // line therefore does not fall back to the engine log; it is gone.
  auto logger = MakeLogger();
  auto release = MakeConfig(OutputA::TypeName(), std::nullopt, Severity::Warning | Severity::Error);
  logger->AddConfig(release);
  logger->Log("info", 0, Severity::Info);
  logger->Log("warning", 0, Severity::Warning);
  logger->Log("error", 0, Severity::Error);
  EXPECT_EQ(OutputA::Store().Texts(), (std::vector<std::string>{"warning", "error"}));
  EXPECT_TRUE(engineLog_.Entries().empty());
  EXPECT_EQ(logger->DefaultOutputConfiguration()->config, release);
  // One entry, not two: the built-in configuration leaves the list while it is disabled.
  EXPECT_EQ(logger->OutputConfigurations().size(), 1u);
}

// "one" is logged while the engine output is off and reaches both recording outputs. After the
// removal, "two" reaches OutputB and the engine log. The additional configuration does not disable
// the built-in one, so it cannot keep it away.
TEST_F(LoggerTest, RemovingTheOnlyDisablingConfigurationBringsTheBuiltInOneBack) {
  auto logger = MakeLogger();
  auto disabling = MakeConfig(OutputA::TypeName());
  auto additional = MakeConfig(OutputB::TypeName(), std::nullopt, kAllSeverityBits, /*disableBuiltIn=*/false);
  logger->AddConfig(disabling);
  logger->AddConfig(additional);
  logger->Log("one", 0, Severity::Info);

  logger->RemoveConfig(*disabling);
  logger->Log("two", 0, Severity::Info);

  EXPECT_EQ(OutputA::Store().Texts(), (std::vector<std::string>{"one"}));
  EXPECT_EQ(OutputB::Store().Texts(), (std::vector<std::string>{"one", "two"}));
  EXPECT_EQ(engineLog_.Texts(), (std::vector<std::string>{"two"}));
  // With no disabling configuration left, the default falls back to the built-in entry. It is not
  // null, as it would be on a logger whose configurations were never touched.
  EXPECT_EQ(logger->DefaultOutputConfiguration(), logger->BuiltInOutputConfiguration());
  auto list = logger->OutputConfigurations();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0]->config, additional);
  EXPECT_EQ(list[1], logger->BuiltInOutputConfiguration()) << "appended again at the end";

  // Removing what is not loaded changes nothing.
  logger->RemoveConfig(*disabling);
  EXPECT_EQ(logger->OutputConfigurations(), list);
}

// The default moves on to the next disabling configuration in load order. The built-in one returns
// when the last of them is removed, not at the first removal.
TEST_F(LoggerTest, BuiltInStaysOffWhileAnotherDisablingConfigurationRemains) {
  auto logger = MakeLogger();
  auto first = MakeConfig(OutputA::TypeName());
  auto second = MakeConfig(OutputB::TypeName());
  logger->AddConfig(first);
  logger->AddConfig(second);
  EXPECT_EQ(logger->DefaultOutputConfiguration()->config, first);
  logger->RemoveConfig(first);
  EXPECT_EQ(logger->DefaultOutputConfiguration()->config, second);
  logger->Log("line", 0, Severity::Info);
  EXPECT_TRUE(engineLog_.Entries().empty());
}

TEST_F(LoggerTest, AddingALoadedConfigurationWarnsAndChangesNothing) {
  auto logger = MakeLogger();
  // Leaving the built-in output on gives the warning two destinations, OutputA and the engine log,
  // and both are checked below.
  auto config = MakeConfig(OutputA::TypeName(), std::nullopt, kAllSeverityBits, /*disableBuiltIn=*/false);
  logger->AddConfig(config);
  auto before = logger->OutputConfigurations();
  logger->AddConfig(config);
  // Compares the entries themselves and not just their number, so a reordered or replaced entry
  // would be noticed as well.
  EXPECT_EQ(logger->OutputConfigurations(), before);
  // The warning goes out through the outputs as they were.
  EXPECT_EQ(OutputA::Store().Texts(), (std::vector<std::string>{"You are trying to load already loaded config."}));
  ASSERT_EQ(engineLog_.Entries().size(), 1u);
  EXPECT_EQ(engineLog_.Entries()[0].type, engine::LogType::Warning);
}

// The output object is shared between configurations of one kind, but the filtering is not: each
// configuration decides for itself and writes for itself. One error line therefore appears twice
// in OutputA's store.
TEST_F(LoggerTest, OutputsOfOneKindAreSharedAndAnUnknownKindWritesNothing) {
  auto logger = MakeLogger();
  logger->AddConfig(MakeConfig(OutputA::TypeName()));
  logger->AddConfig(MakeConfig(OutputA::TypeName(), std::nullopt, Severity::Error));
  logger->AddConfig(MakeConfig("LoggingTests.NoSuchOutput"));
  auto list = logger->OutputConfigurations();
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0]->output, list[1]->output);
  // An unknown kind still gets an entry in the list, only without an output. Code that walks the
  // list has to expect a null output.
  EXPECT_EQ(list[2]->output, nullptr);

  logger->Log("error", 0, Severity::Error);
  EXPECT_EQ(OutputA::Store().Texts(), (std::vector<std::string>{"error", "error"})) << "once per accepting configuration";
}

TEST_F(LoggerTest, BuiltInOutputKindsWorkWithoutRegistration) {
  // Declared before the logger, so the registry is already empty when the logger sets up its
  // built-in configuration, and it outlives the logger at the end of the test.
  base::ScopedTypeRegistry empty;
  auto logger = MakeLogger();
  logger->Log("unregistered", 0, Severity::Info);
  EXPECT_EQ(engineLog_.Texts(), (std::vector<std::string>{"unregistered"}));
}

// ---------------------------------------------------------------------------------------
// Category filters
// ---------------------------------------------------------------------------------------

TEST_F(LoggerTest, DeepestMatchingCategoryDecides) {
  auto logger = MakeLogger();
  // The shallower entry comes first: sorting must put the deeper one before it.
  logger->AddConfig(MakeConfig(OutputA::TypeName(), std::vector{Category("Pellago", Severity::Error),
                                                                Category("Pellago.CrossPromo", kAllSeverityBits, 0)}));
  // The first caller matches both entries, and the deeper one lets info through. The second caller
  // matches "Pellago" alone, so its info line is dropped and its error line passes: three calls,
  // two lines.
  Pellago::CrossPromo::CrossPromoTestCaller::Initialize(*logger, Severity::Info);
  Pellago::Privacy::ConsentTestCaller::Initialize(*logger, Severity::Info);
  Pellago::Privacy::ConsentTestCaller::Initialize(*logger, Severity::Error);
  EXPECT_EQ(OutputA::Store().Texts(), (std::vector<std::string>{"cross-promo", "consent"}));
  EXPECT_EQ(OutputA::Store().Lines()[1].severity, Severity::Error);
}

// Severity and priority both have to pass, and the minimum is inclusive: with a minimum of 5,
// priority 4 is dropped and 5 is written. A high priority does not make up for a wrong severity,
// as the info line with priority 100 shows.
TEST_F(LoggerTest, CategoryFiltersCombineSeverityAndMinimumPriority) {
  struct Case {
    Severity categoryFilter;
    std::uint32_t minimumPriority;
    Severity severity;
    std::uint32_t priority;
    bool written;
  };
  const Case cases[] = {
      {kAllSeverityBits, 5, Severity::Info, 4, false},
      {kAllSeverityBits, 5, Severity::Info, 5, true},
      {kAllSeverityBits, 5, Severity::Warning, std::numeric_limits<std::uint32_t>::max(), true},
      {kAllSeverityBits, std::numeric_limits<std::uint32_t>::max(), Severity::Error,
       std::numeric_limits<std::uint32_t>::max() - 1, false},
      {Severity::Warning | Severity::Error, 0, Severity::Info, 100, false},
      {Severity::Warning | Severity::Error, 0, Severity::Warning, 0, true},
      {Severity::None, 0, Severity::Error, 0, false},
  };
  for (const Case& c : cases) {
    // The store is shared by the loggers of successive cases, so without this the count would
    // include lines from earlier cases.
    OutputA::Store().Clear();
    auto logger = MakeLogger();
    logger->AddConfig(MakeConfig(OutputA::TypeName(),
                                 std::vector{Category("Pellago.CrossPromo.CrossPromoTestCaller", c.categoryFilter,
                                                      c.minimumPriority)}));
    Pellago::CrossPromo::CrossPromoTestCaller::Initialize(*logger, c.severity, c.priority);
    EXPECT_EQ(OutputA::Store().Count(), c.written ? 1u : 0u)
        << "filter " << static_cast<int>(c.categoryFilter) << " minimum " << c.minimumPriority << " severity "
        << static_cast<int>(c.severity) << " priority " << c.priority;
    // CanDisplay has to reach the same verdict as the actual log call, since callers use it to
    // decide whether to log at all.
    EXPECT_EQ(Pellago::CrossPromo::CrossPromoTestCaller::CanDisplay(*logger, c.severity, c.priority), c.written);
  }
}

// The category entry accepts everything, so the warning can fail only at the configuration's own
// severity filter, which admits errors. One of the two lines remains.
TEST_F(LoggerTest, TypeFilterRejectsBeforeCategories) {
  auto logger = MakeLogger();
  logger->AddConfig(MakeConfig(OutputA::TypeName(), std::vector{Category("Pellago")}, Severity::Error));
  Pellago::CrossPromo::CrossPromoTestCaller::Initialize(*logger, Severity::Warning);
  Pellago::CrossPromo::CrossPromoTestCaller::Initialize(*logger, Severity::Error);
  EXPECT_EQ(OutputA::Store().Count(), 1u);
}

// An entry applies to a caller it names or encloses, not to one above it.
// "Elsewhere.Tools.Cache.Other" is deeper than Cache and so does not match it, and a caller
// without a match passes. The consent line confirms that the filters are active, as "Pellago"
// still blocks it.
TEST_F(LoggerTest, CallersThatNoCategoryNamesPass) {
  auto logger = MakeLogger();
  logger->AddConfig(MakeConfig(OutputA::TypeName(), std::vector{Category("Pellago", Severity::None),
                                                                Category("Elsewhere.Tools.Cache.Other", Severity::None)}));
  Elsewhere::Tools::Cache<int, 3>::Refresh(*logger, Severity::Info);
  Elsewhere::Tools::Helper(*logger, Severity::Info);
  Pellago::Privacy::ConsentTestCaller::Initialize(*logger, Severity::Error);
  EXPECT_EQ(OutputA::Store().Texts(), (std::vector<std::string>{"cache", "helper"}));
}

TEST_F(LoggerTest, GenericClassCategoryHasNoTemplateArguments) {
  auto logger = MakeLogger();
  logger->AddConfig(MakeConfig(OutputA::TypeName(), std::vector{Category("Elsewhere.Tools.Cache", Severity::None)}));
  // The template argument is itself a template with angle brackets of its own, so cutting the name
  // at the wrong bracket would leave a category that no longer matches.
  Elsewhere::Tools::Cache<std::vector<int>, 1>::Refresh(*logger, Severity::Error);
  Elsewhere::Tools::Helper(*logger, Severity::Error);
  EXPECT_EQ(OutputA::Store().Texts(), (std::vector<std::string>{"helper"}));
}

// The same caller logs the same severity three times, with only the setting changing in between. A
// verdict remembered from an earlier call would show up as a wrong count after either change.
TEST_F(LoggerTest, WithoutAutogeneratedCategoriesCategoryFiltersAreIgnored) {
  auto logger = MakeLogger();
  logger->AddConfig(MakeConfig(OutputA::TypeName(), std::vector{Category("Pellago", Severity::None)}));
  Pellago::Privacy::ConsentTestCaller::Initialize(*logger, Severity::Info);
  EXPECT_EQ(OutputA::Store().Count(), 0u);
  logger->SetAutogenerateCategories(false);
  Pellago::Privacy::ConsentTestCaller::Initialize(*logger, Severity::Info);
  EXPECT_EQ(OutputA::Store().Count(), 1u);
  logger->SetAutogenerateCategories(true);
  Pellago::Privacy::ConsentTestCaller::Initialize(*logger, Severity::Info);
  EXPECT_EQ(OutputA::Store().Count(), 1u) << "the cached verdict follows the change";
}

TEST_F(LoggerTest, DuplicateCategoriesWarnOnceAndTheFirstEntryWins) {
  auto logger = MakeLogger();
  // Six entries with three distinct names. After sorting, the three "Pellago.CrossPromo" entries
  // and "Pellago.Privacy" precede the two "Pellago" ones, and entries of equal depth keep their
  // given order. That order decides which duplicate survives. The built-in output stays on so that
  // the warning can be read from the engine log.
  auto config = MakeConfig(OutputA::TypeName(),
                           std::vector{Category("Pellago.CrossPromo", Severity::None), Category("Pellago"),
                                       Category("Pellago.CrossPromo", kAllSeverityBits), Category("Pellago", Severity::None),
                                       Category("Pellago.Privacy"), Category("Pellago.CrossPromo")},
                           kAllSeverityBits, /*disableBuiltIn=*/false);
  logger->AddConfig(config);

  // Deepest first: the two-segment names come before "Pellago"; duplicates in the order
  // of their first occurrence there.
  std::vector<std::string> warnings = engineLog_.Texts();
  // One warning covers the whole configuration, and a name appears in it once even when it occurs
  // three times.
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0],
            "Output config 'logging_test.TestConfig' contains duplicate categories:\n"
            "Pellago.CrossPromo\n"
            "Pellago\n"
            "First found category will be used and duplicates will be removed. Remove duplicates from config to get "
            "rid of this warning.");

  const auto& sorted = logger->OutputConfigurations().back()->sortedCategories;
  ASSERT_EQ(sorted.size(), 3u);
  // The surviving entry is the first one given, with filter None. The later entries of that name
  // accept everything and would let the error line below through.
  EXPECT_EQ(sorted[0], Category("Pellago.CrossPromo", Severity::None));
  EXPECT_EQ(sorted[1], Category("Pellago.Privacy"));
  EXPECT_EQ(sorted[2], Category("Pellago"));

  Pellago::CrossPromo::CrossPromoTestCaller::Initialize(*logger, Severity::Error);
  EXPECT_EQ(OutputA::Store().Count(), 0u) << "the first Pellago.CrossPromo entry (nothing passes) decides";
}

TEST_F(LoggerTest, DuplicateWarningNamesARegisteredConfigurationByItsFullName) {
  // Has to happen before AddConfig, which writes the warning straight away. Without a registration
  // the warning shows the C++ type name instead, as in the previous test.
  registry_.Get().Class<TestConfig>("Pellago.Tests.RegisteredConfig", "LoggingTests")
      .Interface<Pellago::FilteredLogger::ILoggerOutputConfig>();
  auto logger = MakeLogger();
  logger->AddConfig(MakeConfig(OutputA::TypeName(), std::vector{Category("A"), Category("A")}, kAllSeverityBits, false));
  ASSERT_EQ(engineLog_.Texts().size(), 1u);
  EXPECT_TRUE(engineLog_.Texts()[0].starts_with("Output config 'Pellago.Tests.RegisteredConfig' contains"));
}

TEST_F(LoggerTest, CanDisplayLogAsksTheDefaultOrTheNamedConfiguration) {
  auto logger = MakeLogger();
  // Nothing has been added or removed yet, so there is no default to ask, and the answer is yes.
  EXPECT_TRUE(logger->CanDisplayLog(0, Severity::Info)) << "no default configuration yet";
  auto errorsOnly = MakeConfig(OutputA::TypeName(), std::nullopt, Severity::Error);
  auto everything = MakeConfig(OutputB::TypeName(), std::nullopt, kAllSeverityBits, false);
  logger->AddConfig(errorsOnly);
  logger->AddConfig(everything);
  // The second configuration accepts info but does not disable the built-in one, so errorsOnly
  // remains the default and its filter decides.
  EXPECT_FALSE(logger->CanDisplayLog(0, Severity::Info));
  EXPECT_TRUE(logger->CanDisplayLog(0, Severity::Error));
  EXPECT_TRUE(logger->CanDisplayLog(*everything, 0, Severity::Info));
  TestConfig notLoaded;
  EXPECT_TRUE(logger->CanDisplayLog(notLoaded, 0, Severity::Info));
}

// ---------------------------------------------------------------------------------------
// Deferred text
// ---------------------------------------------------------------------------------------

TEST_F(LoggerTest, MessagesAreBuiltOnlyForAcceptingOutputsOncePerOutput) {
  // OutputA takes errors, OutputB takes errors and warnings, and neither takes info. The counters
  // then follow the number of accepting outputs: 0 for info, 1 for a warning, 2 for an error.
  auto logger = MakeLogger();
  logger->AddConfig(MakeConfig(OutputA::TypeName(), std::nullopt, Severity::Error));
  logger->AddConfig(MakeConfig(OutputB::TypeName(), std::nullopt, Severity::Error | Severity::Warning));

  int conversions = 0;
  int builds = 0;
  auto builder = [&] {
    ++builds;
    return std::string("built");
  };
  Counted counted{&conversions};

  logger->Log(builder, 0, Severity::Info);
  logger->Log(counted, 0, Severity::Info);
  logger->LogFormat(MessageArgs::Of("{0}", counted), 0, Severity::Info);
  EXPECT_EQ(builds, 0);
  EXPECT_EQ(conversions, 0);

  logger->Log(builder, 0, Severity::Warning);
  logger->LogFormat(MessageArgs::Of("{0}", counted), 0, Severity::Warning);
  EXPECT_EQ(builds, 1);
  EXPECT_EQ(conversions, 1);

  logger->Log(builder, 0, Severity::Error);
  logger->Log(counted, 0, Severity::Error);
  // One build for the warning plus two for the error, because the text is built separately for
  // each output. A builder with side effects therefore runs more than once per log call.
  EXPECT_EQ(builds, 3);
  EXPECT_EQ(conversions, 3);
  EXPECT_EQ(OutputB::Store().Texts(), (std::vector<std::string>{"built", "counted", "built", "counted"}));
}

TEST(MessageArgsTest, FillsTheFormatWithTheSelectedArguments) {
  const int one = 1;
  const std::string two = "two";
  const double three = 3.5;
  const std::array<base::FormatArg, 2> parameters = {base::FormatArg(two), base::FormatArg(one)};
  // Without arguments the text is not parsed at all, so even the doubled braces stay as they are.
  EXPECT_EQ(MessageArgs::Of("{0} {{x}}").GetMessage(), "{0} {{x}}") << "no arguments: the format unchanged";
  EXPECT_EQ(MessageArgs::Of("<{0}>", one).GetMessage(), "<1>");
  EXPECT_EQ(MessageArgs::Of("{1}-{0}", one, two).GetMessage(), "two-1");
  EXPECT_EQ(MessageArgs::Of("{0},{1},{2}", one, two, three).GetMessage(), "1,two,3.5");
  // The span decides the numbering: it holds "two" first and 1 second, so {0} is "two".
  EXPECT_EQ(MessageArgs::Of("{0}{1}", std::span<const base::FormatArg>(parameters)).GetMessage(), "two1");
  MessageArgs other = MessageArgs::Of("{0}", one);
  // A count that fits none of the supported argument forms returns the raw format and does not
  // throw. The last check is different: there the count is valid but {1} has no argument, and
  // formatting fails.
  other.argsCount = 5;
  EXPECT_EQ(other.GetMessage(), "{0}");
  EXPECT_THROW(MessageArgs::Of("{1}", one).GetMessage(), base::FormatException);
}

}  // namespace
