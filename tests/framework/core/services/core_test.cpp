/*
 * Drives the Core facade through whole starts and stops with test services and checks the order of
 * events, the log lines and the state left behind. A test usually registers its services, writes a
 * configuration, calls Start and then compares the journal, to which services and Core events add
 * their entries in order. Start gives an empty optional while the start is still waiting, and
 * otherwise its result. Asynchronous test services can hold a start or stop open until the test
 * completes them. Registration must come before Start, because that is when services are found,
 * sorted and created.
 */
#include "framework/core/services/core.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "framework/core/config/config.h"
#include "framework/core/exceptions.h"
#include "framework/core/services/core_initializer.h"
#include "framework/core/services/identifying_services.h"
#include "framework/core/services/input_service.h"
#include "framework/core/services/logger_configurator_service.h"
#include "framework/core/services/topological_sort.h"
#include "framework/core/tolvane_host_service.h"
#include "framework/logging/log.h"
#include "platform/engine/game_object.h"
#include "platform/engine/scene.h"
#include "platform/engine/scene_manager.h"
#include "platform/engine/ui/event_system.h"
#include "services_test_support.h"

namespace services_test {
namespace {

using Pellago::Core;
using Pellago::InitializeAfterServicesAttribute;
using Pellago::RequiredServicesAttribute;

// The entries of `journal` that mention a test service or Core.
Journal Filtered(const Journal& journal) {
  Journal out;
  for (const std::string& entry : journal) {
    // "Tests." may stand anywhere, as in "init Tests.A", but "Core." has to open the entry.
    // Entries of the framework's own services thus drop out, and expected journals stay valid when
    // such services are added.
    if (entry.find("Tests.") != std::string::npos || entry.starts_with("Core.")) out.push_back(entry);
  }
  return out;
}

bool Logged(const engine::testing::LogRecorder& log, const std::string& text) { return log.Count(text) > 0; }

// An identifying interface of the tests with two implementations.
class ITestIdentified : public virtual Pellago::ICoreService {};
class DefaultIdentified : public Pellago::CoreService, public virtual ITestIdentified {
 protected:
  void InitializeService() override { TheJournal().push_back("init Tests.DefaultIdentified"); }
  void DeinitializeService() override {}
};
class OtherIdentified : public Pellago::CoreService, public virtual ITestIdentified {
 protected:
  void InitializeService() override { TheJournal().push_back("init Tests.OtherIdentified"); }
  void DeinitializeService() override {}
};

class IdentifiedTest : public ServicesTest {
 protected:
  // The key attribute gives the configuration path from which the class name is read and the class
  // to use when that name is absent or empty. Both implementations are registered, so the start
  // has to choose one of them.
  void RegisterIdentified() {
    Register<ITestIdentified>("Tests.ITestIdentified")
        .AsInterface()
        .Interface<Pellago::ICoreService>()
        .Declare(Pellago::ServiceIdentifyingTypeAttribute{})
        .Declare(Pellago::ServiceTypeKeyAttribute{"servicesFacade/servicesConfig/testServiceType",
                                                  "Tests.DefaultIdentified"});
    Register<DefaultIdentified>("Tests.DefaultIdentified").Base<Pellago::CoreService>().Interface<ITestIdentified>();
    Register<OtherIdentified>("Tests.OtherIdentified")
        .Base<Pellago::CoreService>()
        .Interface<ITestIdentified>()
        .FormerName("Tests.OldOtherIdentified");
  }
};

// ---------------------------------------------------------------------------------------
// Order, events and the start and stop sequences
// ---------------------------------------------------------------------------------------

TEST_F(ServicesTest, ServicesStartAfterTheirDependenciesAndStopInReverse) {
  // This configuration leaves the automatic start off, so nothing runs before Start is called.
  WriteConfig(ManualConfig());
  // Discovery order A, B, C; A needs B, B comes after C and after an absent type.
  RegisterSync<1>("Tests.A").Declare(RequiredServicesAttribute{"Tests.B"});
  // InitializeAfter only orders services that exist, so the absent type is passed over. The same
  // absent name in RequiredServices would prevent the start.
  RegisterSync<2>("Tests.B").Declare(InitializeAfterServicesAttribute{"Tests.C", "Tests.NotInThisBuild"});
  RegisterAsync<3>("Tests.C");

  std::optional<bool> result = Start();
  ASSERT_EQ(result, true);
  EXPECT_TRUE(Core::IsInitialized());
  // A was found first but waits for B, and B waits for C, which turns the order A, B, C into C, B,
  // A.
  EXPECT_EQ(Filtered(Entries()), (Journal{"Core.WillInitialize", "init Tests.C", "init Tests.B", "init Tests.A",
                                          "Core.InitializationSucceeded"}));
  EXPECT_TRUE(Logged(log, "Will initialize service asynchronously: Tests.C"));
  EXPECT_TRUE(Logged(log, "Will initialize service synchronously: Tests.A"));
  EXPECT_TRUE(Logged(log, "Initialize service of type 'Tests.B'"));
  EXPECT_TRUE(Logged(log, "'Pellago.Core' initialization finished with success."));

  TheJournal().clear();
  bool stopped = false;
  // Tests.C is asynchronous but completes at once, so the whole stop is over when this call
  // returns.
  Core::Deinitialize([&] { stopped = true; });
  EXPECT_TRUE(stopped);
  EXPECT_EQ(Filtered(Entries()), (Journal{"Core.WillDeinitialize", "deinit Tests.A", "deinit Tests.B",
                                          "deinit Tests.C", "Core.Deinitialized"}));
  EXPECT_TRUE(Logged(log, "Deinitializing Core class of type 'Pellago.Core'"));
  EXPECT_TRUE(Logged(log, "Deinitialize service of type 'Tests.A'"));
  EXPECT_FALSE(Core::IsInitialized());
  EXPECT_EQ(Core::Config(), nullptr) << "the configuration is dropped";
  EXPECT_EQ(Core::GetService<SyncService<1>>(), nullptr);
}

TEST_F(ServicesTest, AServiceStartsOnlyAfterTheEarlierOneCompleted) {
  WriteConfig(ManualConfig());
  // This service does not report back by itself; the start hangs until the test calls
  // CompleteStart.
  RegisterAsync<1>("Tests.Slow", /*completeAtOnce=*/false);
  RegisterSync<2>("Tests.Next").Declare(InitializeAfterServicesAttribute::Of<AsyncService<1>>());

  std::optional<bool> result = Start();
  // No value means that the callback has not been called yet, which is different from a start that
  // failed.
  EXPECT_FALSE(result.has_value());
  EXPECT_TRUE(Core::IsInitializing());
  EXPECT_EQ(Filtered(Entries()), (Journal{"Core.WillInitialize", "init Tests.Slow"}));
  ASSERT_NE(AsyncService<1>::last, nullptr);

  // The rest of the start runs inside this call, including Tests.Next and the final Core event.
  AsyncService<1>::last->CompleteStart(true);
  EXPECT_EQ(Filtered(Entries()),
            (Journal{"Core.WillInitialize", "init Tests.Slow", "init Tests.Next", "Core.InitializationSucceeded"}));
  EXPECT_TRUE(Core::IsInitialized());

  // The stop waits for the asynchronous service's Deinitialized before it finishes.
  TheJournal().clear();
  bool stopped = false;
  Core::Deinitialize([&] { stopped = true; });
  // Tests.Next has already stopped, since the stop runs in reverse, and Core now waits for
  // Tests.Slow.
  EXPECT_FALSE(stopped);
  EXPECT_TRUE(Core::IsDeinitializing());
  AsyncService<1>::last->CompleteStop();
  EXPECT_TRUE(stopped);
  EXPECT_FALSE(Core::IsDeinitializing());
  EXPECT_EQ(Filtered(Entries()),
            (Journal{"Core.WillDeinitialize", "deinit Tests.Next", "deinit Tests.Slow", "Core.Deinitialized"}));
}

TEST_F(ServicesTest, AsynchronousServiceEventsComeBetweenCoreEvents) {
  WriteConfig(ManualConfig());
  RegisterAsync<1>("Tests.Async", /*completeAtOnce=*/false);
  // Has to be set before Start, because Start constructs the service and the constructor reads the
  // flag.
  AsyncService<1>::journalEvents = true;  // subscribed in the constructor, before the framework
  Start();
  ASSERT_NE(AsyncService<1>::last, nullptr);
  AsyncService<1>::last->CompleteStart(true);
  // The service's own events enclose its work and are themselves enclosed by Core's events, so a
  // listener to Core's success can count on the service having reported.
  EXPECT_EQ(Filtered(Entries()),
            (Journal{"Core.WillInitialize", "Tests.Async WillInitialize", "init Tests.Async",
                     "Tests.Async InitializationSucceeded", "Core.InitializationSucceeded"}));
  TheJournal().clear();
  Core::Deinitialize();
  AsyncService<1>::last->CompleteStop();
  EXPECT_EQ(Filtered(Entries()), (Journal{"Core.WillDeinitialize", "Tests.Async WillDeinitialize", "deinit Tests.Async",
                                          "Tests.Async Deinitialized", "Core.Deinitialized"}));
}

TEST_F(ServicesTest, WithoutAutomaticStartNothingStartsUntilInitialize) {
  WriteConfig(ManualConfig());
  RegisterSync<1>("Tests.A");
  EXPECT_FALSE(Core::IsInitialized());
  EXPECT_FALSE(Core::IsInitializing());
  // Asking for the state creates no service when the automatic start is off. Even loading the
  // configuration, as the next check does, starts nothing.
  EXPECT_EQ(SyncService<1>::constructed, 0);
  ASSERT_NE(Core::Config(), nullptr) << "the first use loads the configuration";
  EXPECT_EQ(Start(), true);
  EXPECT_EQ(SyncService<1>::constructed, 1);
}

TEST_F(ServicesTest, AutomaticStartRunsOnTheFirstUse) {
  WriteConfig(R"({"servicesFacade": {"initializeCoreAutomatically": true}})");
  RegisterSync<1>("Tests.A");
  // The question itself sets off the start, and since nothing here waits, it already returns the
  // state after it.
  EXPECT_TRUE(Core::IsInitialized());
  EXPECT_EQ(Filtered(Entries()), (Journal{"Core.WillInitialize", "init Tests.A", "Core.InitializationSucceeded"}));
}

TEST_F(ServicesTest, TheEnginesFirstSceneLoadIsTheFirstUse) {
  WriteConfig(R"({"servicesFacade": {"initializeCoreAutomatically": true}})");
  RegisterSync<1>("Tests.A");
  // Installing the hook only registers for the scene load; the empty journal below shows that no
  // start has happened yet.
  Core::InstallStartupHook(*engine);
  EXPECT_TRUE(TheJournal().empty());
  engine::SceneManager::RegisterScene("Game", [](engine::Scene&) {});
  engine::SceneManager::LoadScene("Game");
  EXPECT_EQ(Filtered(Entries()), (Journal{"Core.WillInitialize", "init Tests.A", "Core.InitializationSucceeded"}));
  // A second scene load must not start the framework again, so the entry is still counted once.
  engine::SceneManager::LoadScene("Game");
  EXPECT_EQ(std::count(TheJournal().begin(), TheJournal().end(), "init Tests.A"), 1);
}

TEST_F(ServicesTest, ASecondInitializeWarnsAndNeverCallsItsCallback) {
  WriteConfig(ManualConfig());
  RegisterAsync<1>("Tests.Slow", /*completeAtOnce=*/false);
  Start();
  int secondCalls = 0;
  // A refused start drops its callback: it is called neither now nor when the running start
  // finishes. Code that waits for this callback would wait forever.
  Core::Initialize([&](bool) { ++secondCalls; });
  EXPECT_TRUE(Logged(log,
                     "Core is in process of initialization. Cannot Initialize it again until current initialization "
                     "process fails or until it's deinitialized."));
  EXPECT_EQ(std::count(TheJournal().begin(), TheJournal().end(), "Core.WillInitialize"), 1);
  AsyncService<1>::last->CompleteStart(true);
  EXPECT_EQ(secondCalls, 0);

  // The same refusal after the start is complete, with a message of its own.
  Core::Initialize([&](bool) { ++secondCalls; });
  EXPECT_TRUE(Logged(log, "Core is already initialized. Cannot initialize it again until it's deinitialized."));
  EXPECT_EQ(secondCalls, 0);
}

TEST_F(ServicesTest, StopWhenNotStartedOnlyLogs) {
  WriteConfig(ManualConfig());
  bool called = false;
  // Unlike a refused start, a refused stop does call its callback, so a caller that only waits for
  // the framework to be down can go on.
  Core::Deinitialize([&] { called = true; });
  EXPECT_TRUE(called);
  EXPECT_TRUE(Logged(log, "Cannot start deinitialization process until Core is initialized."));
}

TEST_F(ServicesTest, ASecondStopWhileStoppingLogsAndReturnsAtOnce) {
  WriteConfig(ManualConfig());
  RegisterAsync<1>("Tests.Slow", /*completeAtOnce=*/false);
  Start();
  AsyncService<1>::last->CompleteStart(true);
  // Tests.Slow keeps this stop open, so the two calls that follow arrive in the middle of it.
  Core::Deinitialize();
  bool second = false;
  Core::Initializer().Deinitialize(true, [&] { second = true; });
  EXPECT_TRUE(second);
  bool third = false;
  Core::ShutDown(true, [&] { third = true; });
  EXPECT_TRUE(third);
  EXPECT_TRUE(Core::IsDeinitializing()) << "the first stop is still under way";
  // The refused ShutDown must not leave its mark on the stop under way, which began as a plain
  // Deinitialize.
  EXPECT_FALSE(Core::IsShuttingDown());
  EXPECT_EQ(std::count(TheJournal().begin(), TheJournal().end(), "Core.WillDeinitialize"), 1);
  EXPECT_TRUE(Logged(log,
                     "Core is being deinitialized. Cannot start another deinitialization process until current one is "
                     "finished."));
  AsyncService<1>::last->CompleteStop();
  EXPECT_FALSE(Core::IsInitialized());
  EXPECT_FALSE(Core::IsDeinitializing());
  EXPECT_EQ(std::count(TheJournal().begin(), TheJournal().end(), "Core.Deinitialized"), 1);
}

TEST_F(ServicesTest, AfterAStopTheNextStartCreatesEverythingAnew) {
  WriteConfig(ManualConfig());
  RegisterSync<1>("Tests.A");
  Start();
  // Holding the first instance keeps its memory in use. Without it the second instance could get
  // the same address, and the comparison of the two pointers would mean nothing.
  std::shared_ptr<SyncService<1>> first = Core::GetService<SyncService<1>>();
  Core::Deinitialize();
  // Written between stop and start with a changed value, so the later check can tell a fresh load
  // from a configuration kept in memory.
  WriteConfig(ManualConfig("", R"(, "ignoredInitializationFailureTypes": ["Tests.Reloaded"])"));
  EXPECT_EQ(Start(), true);
  std::shared_ptr<SyncService<1>> second = Core::GetService<SyncService<1>>();
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first, second);
  EXPECT_EQ(SyncService<1>::constructed, 2);
  EXPECT_EQ(Core::Initializer().FacadeConfig()->ignoredInitializationFailureTypes,
            std::vector<std::string>{"Tests.Reloaded"})
      << "the configuration was loaded again";
}

TEST_F(ServicesTest, ShutDownKeepsInstancesUnlessAskedToClearThem) {
  WriteConfig(ManualConfig());
  RegisterSync<1>("Tests.A");
  Start();
  bool shuttingDownDuring = false;
  // The flag is set only while the shutdown runs, so it has to be read from inside an event.
  Core::WillDeinitialize.Subscribe(this, [&] { shuttingDownDuring = Core::IsShuttingDown(); });
  Core::ShutDown(false);
  // The event is static and the handler refers to a local variable, so it must be removed before
  // the test ends.
  Core::WillDeinitialize.UnsubscribeAll(this);
  EXPECT_TRUE(shuttingDownDuring);
  EXPECT_FALSE(Core::IsShuttingDown());
  EXPECT_FALSE(Core::IsInitialized());
  EXPECT_NE(Core::LoggerConfigurator(), nullptr) << "instances stay in their properties";
  EXPECT_EQ(Core::GetService<SyncService<1>>(), nullptr) << "the service list is dropped";

  Start();
  // With true the instances held by Core's properties go as well, which a plain ShutDown(false)
  // leaves in place.
  Core::ShutDown(true);
  EXPECT_EQ(Core::LoggerConfigurator(), nullptr);
  EXPECT_EQ(Core::TolvaneHost(), nullptr);
}

// ---------------------------------------------------------------------------------------
// Dependencies
// ---------------------------------------------------------------------------------------

TEST_F(ServicesTest, AMissingRequiredServicePreventsTheStart) {
  WriteConfig(ManualConfig());
  // Both names are absent, and the message has to list them together in the order declared here,
  // not stop at the first.
  RegisterSync<1>("Tests.Needy").Declare(RequiredServicesAttribute{"Tests.Absent", "Pellago.Assets.IAssetsService"});
  RegisterSync<2>("Tests.Bystander");
  EXPECT_EQ(Start(), false);
  EXPECT_TRUE(Logged(log,
                     "Cannot Initialize Core. Services required by 'Tests.Needy' are not set up correctly."
                     "\nMissing required services: Tests.Absent, Pellago.Assets.IAssetsService"
                     "\nCheck Service Facade Config Node, install missing services or remove redundant "
                     "implementations of services."));
  EXPECT_EQ(Filtered(Entries()), (Journal{"Core.WillInitialize", "Core.InitializationFailed"}));
  // Requirements are checked before anything is constructed, so even the bystander, which needs
  // nothing, is not created.
  EXPECT_EQ(SyncService<1>::constructed, 0) << "no service is created";
  EXPECT_EQ(SyncService<2>::constructed, 0);
  EXPECT_FALSE(Core::IsInitialized());
  EXPECT_TRUE(Logged(log, "'Pellago.Core' initialization finished with failure."));
}

// Carries no identifying attribute, so no choice is made between its implementations and both
// remain candidates.
class ISharedTool : public virtual Pellago::ICoreService {};
// The number only makes distinct classes from one body, so that two implementations can be
// registered.
template <int N>
class SharedTool : public Pellago::CoreService, public virtual ISharedTool {
 protected:
  void InitializeService() override {}
  void DeinitializeService() override {}
};

TEST_F(ServicesTest, AmbiguousRequiredServicesPreventTheStart) {
  WriteConfig(ManualConfig());
  Register<ISharedTool>("Tests.ISharedTool").AsInterface().Interface<Pellago::ICoreService>();
  Register<SharedTool<1>>("Tests.ToolOne").Base<Pellago::CoreService>().Interface<ISharedTool>();
  Register<SharedTool<2>>("Tests.ToolTwo").Base<Pellago::CoreService>().Interface<ISharedTool>();
  // A requirement must be met by exactly one service. Two matches are reported by name, because
  // the framework cannot know which one is meant.
  RegisterSync<1>("Tests.Needy").Declare(RequiredServicesAttribute::Of<ISharedTool>());
  EXPECT_EQ(Start(), false);
  EXPECT_TRUE(Logged(log,
                     "Cannot Initialize Core. Services required by 'Tests.Needy' are not set up correctly."
                     "\nRedundant implementations found of required service types:"
                     "\n'Tests.ISharedTool': 'Tests.ToolOne', 'Tests.ToolTwo'"
                     "\nCheck Service Facade Config Node, install missing services or remove redundant "
                     "implementations of services."));
  EXPECT_EQ(SyncService<1>::constructed, 0);
}

TEST_F(ServicesTest, ServicesThatWaitForEachOtherAbortTheStart) {
  WriteConfig(ManualConfig());
  // Plain ordering is enough for a cycle; neither service requires the other.
  RegisterSync<1>("Tests.Chicken").Declare(InitializeAfterServicesAttribute{"Tests.Egg"});
  RegisterSync<2>("Tests.Egg").Declare(InitializeAfterServicesAttribute{"Tests.Chicken"});
  try {
    Start();
    FAIL() << "the cycle was not reported";
  } catch (const Pellago::InvalidOperationException& error) {
    // Tests.Chicken was registered first, so the sort begins with it and reaches it again by way
    // of Tests.Egg. That makes it the item named in the inner message.
    EXPECT_EQ(std::string(error.what()),
              "Core initialization failed. Cyclic dependency between services found. Details can be found in inner "
              "exception:\n'Cyclic dependency found on item 'Tests.Chicken''");
    // rethrow_exception must not be given a null pointer, so the test stops here if there is no
    // inner exception.
    ASSERT_TRUE(error.InnerException());
    EXPECT_THROW(std::rethrow_exception(error.InnerException()), Pellago::CyclicDependencyException);
  }
  EXPECT_EQ(SyncService<1>::constructed, 0);
  // The exception leaves Start, so the state has to be put back on that way out too. Otherwise
  // each later start would be refused as already under way.
  EXPECT_FALSE(Core::IsInitializing()) << "a later start may try again";
}

// ---------------------------------------------------------------------------------------
// Failure rule
// ---------------------------------------------------------------------------------------

TEST_F(ServicesTest, AFailingServiceWithoutTheFailFlagLetsTheOthersStart) {
  WriteConfig(ManualConfig());
  RegisterAsync<1>("Tests.Flaky", true, /*result=*/false);
  RegisterSync<2>("Tests.After").Declare(InitializeAfterServicesAttribute{"Tests.Flaky"});
  // Without the fail flag the start succeeds as a whole although one service failed, and a service
  // ordered after the failed one still gets its turn.
  EXPECT_EQ(Start(), true);
  EXPECT_EQ(Filtered(Entries()),
            (Journal{"Core.WillInitialize", "init Tests.Flaky", "init Tests.After", "Core.InitializationSucceeded"}));
  EXPECT_FALSE(Core::GetService<AsyncService<1>>()->IsInitialized()) << "the failed service stays stopped";
}

// `ignored` is pasted between the brackets of a JSON array, so a name brings its own quotes and
// the empty text gives an empty array.
struct FailRuleCase {
  const char* ignored;
  bool expectSuccess;
};

class FailFlagTest : public ServicesTest, public ::testing::WithParamInterface<FailRuleCase> {};

TEST_P(FailFlagTest, AFlaggedFailureStopsTheStartUnlessItsClassIsIgnored) {
  WriteConfig(ManualConfig("", std::string(R"(, "ignoredInitializationFailureTypes": [)") + GetParam().ignored + "]"));
  RegisterAsync<1>("Tests.Vital", true, /*result=*/false)
      .Declare(Pellago::ServiceInitializationConfigurationAttribute{true});
  // Ordered after Tests.Vital, so whether it starts shows whether the start went on past the
  // failure.
  RegisterSync<2>("Tests.Later").Declare(InitializeAfterServicesAttribute{"Tests.Vital"});
  EXPECT_EQ(Start(), GetParam().expectSuccess);
  const bool laterStarted = std::count(TheJournal().begin(), TheJournal().end(), "init Tests.Later") == 1;
  EXPECT_EQ(laterStarted, GetParam().expectSuccess);
  EXPECT_EQ(Logged(log, "Core initialization failed. Service that failed to initialize is 'Tests.Vital'"),
            !GetParam().expectSuccess);
  EXPECT_EQ(Core::IsInitialized(), GetParam().expectSuccess);
}

// Ignoring some other class changes nothing; only the failing class's own name in the list turns
// the failure into a success.
INSTANTIATE_TEST_SUITE_P(Cases, FailFlagTest,
                         ::testing::Values(FailRuleCase{"", false}, FailRuleCase{R"("Tests.Other")", false},
                                           FailRuleCase{R"("Tests.Vital")", true}));

class ThrowingService : public Pellago::CoreService {
 protected:
  void InitializeService() override { throw std::runtime_error("no disk"); }
  void DeinitializeService() override {}
};

// An exception from the hook is caught and treated like a reported failure. The service has no
// fail flag, so the start continues and the exception's text ends up in the log.
TEST_F(ServicesTest, AServiceWhoseStartThrowsCountsAsFailed) {
  WriteConfig(ManualConfig());
  Register<ThrowingService>("Tests.Throwing").Base<Pellago::CoreService>();
  RegisterSync<1>("Tests.After").Declare(InitializeAfterServicesAttribute{"Tests.Throwing"});
  EXPECT_EQ(Start(), true);
  EXPECT_TRUE(Logged(log, "Service 'Tests.Throwing' failed while initializing: no disk"));
  EXPECT_EQ(SyncService<1>::constructed, 1);
  EXPECT_FALSE(Core::GetService<ThrowingService>()->IsInitialized());
}

// ---------------------------------------------------------------------------------------
// Identifying interfaces and finding services
// ---------------------------------------------------------------------------------------

TEST_F(IdentifiedTest, TheConfiguredClassOrTheDefaultStandsForTheInterface) {
  RegisterIdentified();
  struct Case {
    const char* configured;
    const char* expected;
  };
  // The empty name falls back to the default class. The third name is a former one, and the fourth
  // has version parts that have to be stripped before the class is found.
  for (const Case& c : {Case{"", "init Tests.DefaultIdentified"}, Case{"Tests.OtherIdentified", "init Tests.OtherIdentified"},
                        Case{"Tests.OldOtherIdentified", "init Tests.OtherIdentified"},
                        Case{"Tests.OtherIdentified, Version=1.0.0.0, Culture=neutral, PublicKeyToken=null",
                             "init Tests.OtherIdentified"}}) {
    SCOPED_TRACE(c.configured);
    WriteConfig(ManualConfig(std::string(R"("testServiceType": ")") + c.configured + "\""));
    TheJournal().clear();
    ASSERT_EQ(Start(), true);
    EXPECT_EQ(std::count(TheJournal().begin(), TheJournal().end(), c.expected), 1);
    const auto& services = Core::Initializer().Services();
    // Both implementations are registered, but only the chosen one may become a service under the
    // interface's name.
    EXPECT_EQ(std::count_if(services.begin(), services.end(),
                            [](const auto& s) { return s->IdentifyingType()->FullName() == "Tests.ITestIdentified"; }),
              1)
        << "one service stands for the interface";
    ASSERT_NE(Core::GetService<ITestIdentified>(), nullptr);
    // Stops within the loop, since a start on a running framework would be refused and the next
    // configuration would never be read.
    Core::Deinitialize();
  }
}

TEST_F(IdentifiedTest, AnUnknownConfiguredClassLeavesTheInterfaceWithoutService) {
  RegisterIdentified();
  WriteConfig(ManualConfig(R"("testServiceType": "Tests.Renamed")"));
  // A wrong name is not fatal: the start succeeds, and the mistake shows only in the log and in
  // the missing service.
  EXPECT_EQ(Start(), true);
  EXPECT_TRUE(Logged(log,
                     "The reflected type Tests.Renamed was not found in Assembly. This might have happened because of "
                     "namespace change. Please verify your 'Services Facade Config'"));
  EXPECT_EQ(Core::GetService<ITestIdentified>(), nullptr);
  EXPECT_FALSE(std::count(TheJournal().begin(), TheJournal().end(), "init Tests.DefaultIdentified"))
      << "the default is not tried";
}

// A configured name of 100,000 characters is as unknown as any other, and the start goes on.
TEST_F(IdentifiedTest, AHugeConfiguredClassNameIsUnknownAndTheStartGoesOn) {
  RegisterIdentified();
  // Begins with a registered class on purpose. The version parts can be stripped, but the ",
  // Part111..." pieces stay, so the name does not shrink to the known class.
  std::string name = "Tests.OtherIdentified";
  while (name.size() < 100000) name += ", Version=1.0.0.0, Culture=neutral, PublicKeyToken=null, Part" + std::string(40, '1');
  WriteConfig(ManualConfig(R"("testServiceType": ")" + name + "\""));
  EXPECT_EQ(Start(), true);
  EXPECT_EQ(Core::GetService<ITestIdentified>(), nullptr);
  // The message quotes the whole configured name, unstripped, and appears once.
  EXPECT_EQ(log.Count("The reflected type " + name +
                      " was not found in Assembly. This might have happened because of namespace change. Please "
                      "verify your 'Services Facade Config'"),
            1u);
}

class IUndeclared : public virtual Pellago::ICoreService {};

TEST_F(ServicesTest, AnIdentifyingInterfaceWithoutKeyIsReported) {
  WriteConfig(ManualConfig());
  // Marked as identifying but without a key, so there is no place in the configuration to read a
  // class name from. The interface is reported and skipped, and the start still succeeds.
  Register<IUndeclared>("Tests.IUndeclared")
      .AsInterface()
      .Interface<Pellago::ICoreService>()
      .Declare(Pellago::ServiceIdentifyingTypeAttribute{});
  EXPECT_EQ(Start(), true);
  EXPECT_TRUE(Logged(log, "Cannot Initialize Service of type Tests.IUndeclared. No 'ServiceTypeKeyAttribute' found on it."));
}

TEST_F(IdentifiedTest, AConfiguredClassOfAnotherInterfaceIsRejected) {
  RegisterIdentified();
  RegisterSync<1>("Tests.Unrelated");
  // Turns throwing off, so the rejected class leads to an error line and the start goes on. The
  // next test uses the same setup with throwing left on.
  WriteConfig(ManualConfig(R"("testServiceType": "Tests.Unrelated")", "", R"(, "diagnostics": {"throwExceptions": "false"})"));
  EXPECT_EQ(Start(), true);
  const std::vector<std::string> errors = log.Texts(engine::LogType::Error);
  EXPECT_TRUE(std::any_of(errors.begin(), errors.end(), [](const std::string& line) {
    // Only the beginning and the end of the line are compared; whatever stands between them is
    // left open.
    return line.starts_with("Exception has not been thrown! ") &&
           line.ends_with("'Tests.Unrelated' is not an implementation of 'Tests.ITestIdentified'. Invalid 'Services "
                          "Facade Config'.");
  }));
  EXPECT_EQ(Core::GetService<ITestIdentified>(), nullptr);
  // Being rejected for the interface does not remove the class from the services found on their
  // own.
  EXPECT_EQ(SyncService<1>::constructed, 1) << "as a service of its own it still runs";
}

// With the failure policy throwing (no "diagnostics" node), the rejected class ends the start
// with the exception; the framework is left stopped, with no half-made service list, so a
// later start runs again instead of being refused as one still under way.
TEST_F(IdentifiedTest, ACreationFailureThatThrowsLeavesTheFrameworkStopped) {
  RegisterIdentified();
  RegisterSync<1>("Tests.Unrelated");
  WriteConfig(ManualConfig(R"("testServiceType": "Tests.Unrelated")"));
  // The second round shows that the first one left nothing behind: it has to fail with the same
  // exception again, not with a refusal.
  for (int attempt = 0; attempt < 2; ++attempt) {
    SCOPED_TRACE(attempt);
    try {
      Start();
      FAIL() << "the rejected class was not reported";
    } catch (const Pellago::InvalidOperationException& error) {
      EXPECT_EQ(std::string(error.what()),
                "'Tests.Unrelated' is not an implementation of 'Tests.ITestIdentified'. Invalid 'Services Facade Config'.");
    }
    EXPECT_FALSE(Core::IsInitializing());
    EXPECT_FALSE(Core::IsInitialized());
    // ICoreService is shared by the services, so a null result means that no service at all
    // remained in the list.
    EXPECT_EQ(Core::GetService<Pellago::ICoreService>(), nullptr);
    EXPECT_EQ(Core::GetService<SyncService<1>>(), nullptr);
  }
  EXPECT_FALSE(Logged(log,
                      "Core is in process of initialization. Cannot Initialize it again until current initialization "
                      "process fails or until it's deinitialized."));
}

TEST_F(IdentifiedTest, GetServiceFindsNothingBeforeTheStartAndBothNamesAfter) {
  RegisterIdentified();
  WriteConfig(ManualConfig());
  EXPECT_EQ(Core::GetService<ITestIdentified>(), nullptr);
  EXPECT_EQ(Core::GetService<DefaultIdentified>(), nullptr);
  Start();
  std::shared_ptr<ITestIdentified> byInterface = Core::GetService<ITestIdentified>();
  std::shared_ptr<DefaultIdentified> byClass = Core::GetService<DefaultIdentified>();
  ASSERT_NE(byInterface, nullptr);
  ASSERT_NE(byClass, nullptr);
  // The two pointers have different static types and may refer to different parts of the object,
  // so the interface pointer is cast back before the comparison.
  EXPECT_EQ(dynamic_cast<DefaultIdentified*>(byInterface.get()), byClass.get());
  // The class is registered but was not chosen, and GetService does not create anything on
  // request.
  EXPECT_EQ(Core::GetService<OtherIdentified>(), nullptr);
  EXPECT_NE(Core::GetService<Pellago::ICoreService>(), nullptr) << "the first service of the kind";
}

// ---------------------------------------------------------------------------------------
// The framework's own services and Core's collaborators
// ---------------------------------------------------------------------------------------

TEST_F(ServicesTest, TheLoggerConfigurationAndTheHostStartAsServices) {
  // The third argument is pasted into the document beside the facade's own node, so it has to
  // begin with a comma.
  WriteConfig(ManualConfig("", "",
                           R"(, "loggerConfig": {"devBuildFilterSettings": {"typeFilter": 6},
                                                  "customCategories": [{"category": "Tests"}]})"));
  ASSERT_EQ(Start(), true);
  auto configurator = Core::LoggerConfigurator();
  ASSERT_NE(configurator, nullptr);
  std::shared_ptr<Pellago::FilteredLoggerConfigurator::LoggerConfiguratorConfigNode> node =
      configurator->LoggerOutputConfig();
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->devBuildFilterSettings.typeFilter, static_cast<Pellago::FilteredLogger::Severity>(6));
  // The service and the static loader must share one node; with two copies, a patch could reach
  // one and miss the other.
  EXPECT_EQ(Pellago::FilteredLoggerConfigurator::LoggerConfiguratorOutputLoader::Node(), node);
  ASSERT_EQ(node->customCategories.size(), 1u);

  auto host = Core::TolvaneHost();
  ASSERT_NE(host, nullptr);
  EXPECT_TRUE(host->IsInitialized());
  EXPECT_NE(engine::GameObject::Find("TolvaneHost"), nullptr);

  const auto& services = Core::Initializer().Services();
  // Gives the index in start order. A name that is not found yields the size of the list and
  // therefore compares as later than any service.
  auto position = [&](std::string_view name) {
    return std::find_if(services.begin(), services.end(),
                        [&](const auto& s) { return s->ServiceType()->FullName() == name; }) -
           services.begin();
  };
  EXPECT_LT(position("Pellago.FilteredLoggerConfigurator.LoggerConfiguratorService"),
            position("Pellago.Vessen.TolvaneHostService"));

  // A patch of the node reaches the logger: the node tells its followers.
  int updates = 0;
  node->UpdatedExternally.Subscribe(this, [&] { ++updates; });
  auto patch = Pellago::PropertyTree::Create();
  // The patch has the same shape as the document but names a single field, so the update has to
  // merge it and not replace the node.
  patch->AddPropertyTree("loggerConfig")->AddPropertyTree("devBuildFilterSettings")->AddProperty("typeFilter", "7");
  Core::Config()->Update(*patch);
  EXPECT_EQ(updates, 1);
  EXPECT_EQ(node->devBuildFilterSettings.typeFilter, static_cast<Pellago::FilteredLogger::Severity>(7));
  ASSERT_EQ(node->customCategories.size(), 1u) << "fields the patch does not name keep their values";

  Core::Deinitialize();
  // The node belongs to the logger and not to the stopped service, so it has to survive the stop,
  // while the host's game object goes away.
  EXPECT_EQ(Pellago::FilteredLoggerConfigurator::LoggerConfiguratorOutputLoader::Node(), node)
      << "the logger keeps filtering by the node after the stop";
  EXPECT_EQ(engine::GameObject::Find("TolvaneHost"), nullptr);
}

// The node filters for the logger's whole life: once the host program has wired the
// framework up, from before the framework starts until after it stops.
TEST_F(ServicesTest, TheLoggerNodeFiltersBeforeTheFrameworkStartsAndAfterItStops) {
  // With this node Info lines are dropped while Warning and Error lines pass, which is how the
  // checks below see whether it is in force.
  WriteConfig(ManualConfig("", "", R"(, "loggerConfig": {"devBuildFilterSettings": {"typeFilter": 6}})"));
  engine::testing::LogRecorder log;
  Pellago::Log::Info("before the wiring");
  EXPECT_EQ(log.Count("before the wiring"), 1u) << "no node yet: the built-in output writes everything";

  // Installing the hook is enough to bring the node into use; no service has been started at this
  // point.
  base::Subscription hook = Core::InstallStartupHook(*engine);
  auto node = Pellago::FilteredLoggerConfigurator::LoggerConfiguratorOutputLoader::Node();
  ASSERT_NE(node, nullptr) << "the logger already existed, so it read the node at once";
  Pellago::Log::Info("before the start");
  Pellago::Log::Warning("warning before the start");
  // The warning's text contains this one, so the expected zero holds only because Count compares
  // whole messages.
  EXPECT_EQ(log.Count("before the start"), 0u);
  EXPECT_EQ(log.Count("warning before the start"), 1u);

  ASSERT_EQ(Start(), true);
  EXPECT_EQ(Core::LoggerConfigurator()->LoggerOutputConfig(), node) << "the service exposes the node in use";
  Core::Deinitialize();
  Pellago::Log::Info("after the stop");
  Pellago::Log::Error("error after the stop");
  // The filter is still in force after the stop: Info is dropped and the error below gets through.
  EXPECT_EQ(log.Count("after the stop"), 0u);
  EXPECT_EQ(log.Count("error after the stop"), 1u);
  engine->FirstSceneLoaded.Unsubscribe(hook);
}

TEST_F(ServicesTest, FormerNamesOfTheFrameworkServicesAreAccepted) {
  // One name lacks the leading namespace and the other also has a different class name, so both
  // differ from the name under which the service is registered now.
  for (const char* name :
       {"FilteredLoggerConfigurator.LoggerConfigurator", "FilteredLoggerConfigurator.LoggerConfiguratorService"}) {
    SCOPED_TRACE(name);
    WriteConfig(ManualConfig(std::string(R"("tolvaneHostServiceType": "Pellago.Vessen.TolvaneHost",)") +
                             R"("loggerConfiguratorServiceType": ")" + name + "\""));
    ASSERT_EQ(Start(), true);
    EXPECT_NE(Core::TolvaneHost(), nullptr);
    EXPECT_NE(Core::LoggerConfigurator(), nullptr);
    Core::Deinitialize();
  }
}

class TestStates : public Pellago::CoreService, public virtual Pellago::States::IStateService {
 public:
  void StartUp() override { TheJournal().push_back("Tests.States.StartUp"); }
  // Keeps `done` instead of calling it, so a stop stays open until the test calls `pending`.
  void ShutDown(std::function<void()> done) override {
    TheJournal().push_back("Tests.States.ShutDown");
    pending = std::move(done);
  }
  void RequestBack() override { TheJournal().push_back("Tests.States.RequestBack"); }
  std::function<void()> pending;

 protected:
  void InitializeService() override {}
  void DeinitializeService() override {}
};

TEST_F(ServicesTest, TheStateServiceStartsLastAndIsAskedToShutDownFirst) {
  Register<TestStates>("Tests.States").Base<Pellago::CoreService>().Interface<Pellago::States::IStateService>();
  WriteConfig(ManualConfig(R"("stateServiceType": "Tests.States")"));
  ASSERT_EQ(Start(), true);
  // StartUp comes after the services have been initialized but before Core reports success, so
  // listeners to that event find the states already running.
  EXPECT_EQ(Filtered(Entries()),
            (Journal{"Core.WillInitialize", "Tests.States.StartUp", "Core.InitializationSucceeded"}));
  Core::RequestBack();
  EXPECT_EQ(TheJournal().back(), "Tests.States.RequestBack");

  // The "Core" scene's objects go with the stop.
  engine::GameObject* object = engine::GameObject::Create("FrameworkThing");
  // New objects belong to the active scene, so this one has to be moved to the Core scene for the
  // stop to take it along.
  engine::SceneManager::MoveGameObjectToScene(*object, Core::Scene());
  EXPECT_EQ(object->scene(), &Core::Scene());
  EXPECT_EQ(Core::Scene().name(), "Core");

  TheJournal().clear();
  bool stopped = false;
  Core::Deinitialize([&] { stopped = true; });
  EXPECT_FALSE(stopped) << "waits for the state service";
  // Core still counts as initialized while the state service shuts down, and its services can
  // still be found, which the next line depends on.
  EXPECT_TRUE(Core::IsInitialized());
  std::shared_ptr<TestStates> states = Core::GetService<TestStates>();
  ASSERT_NE(states, nullptr);
  // Only now does the stop go on; the scene's objects are destroyed and the callback is called
  // before this returns.
  states->pending();
  EXPECT_TRUE(stopped);
  EXPECT_TRUE(object->IsDestroyed());
  EXPECT_EQ(Filtered(Entries()), (Journal{"Core.WillDeinitialize", "Tests.States.ShutDown", "Core.Deinitialized"}));
}

class TestUI : public Pellago::CoreService, public virtual Pellago::UI::IUIService {
 protected:
  void InitializeService() override {}
  void DeinitializeService() override {}
};

TEST_F(ServicesTest, TheInputAndActivityServicesStartAfterTheirDependenciesAndStopWithTheOthers) {
  Register<TestStates>("Tests.States").Base<Pellago::CoreService>().Interface<Pellago::States::IStateService>();
  Register<TestUI>("Tests.UI").Base<Pellago::CoreService>().Interface<Pellago::UI::IUIService>();
  struct Case {
    std::string servicesConfig;
    bool canShowActivities;
  };
  // The same checks run with and without the two optional services. Activities need both, yet the
  // activity service itself starts in either case.
  const Case cases[] = {
      {"", false},  // no state or UI service: nothing to show activities with
      {R"("stateServiceType": "Tests.States", "uiModuleType": "Tests.UI")", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.servicesConfig);
    WriteConfig(ManualConfig(c.servicesConfig));
    ASSERT_EQ(Start(), true);
    // Cast to the concrete class, because the checks also ask about ownership of the event system.
    // The shared pointers keep both services alive past the stop, so their state can still be read
    // afterwards.
    auto input = std::dynamic_pointer_cast<Pellago::Input::InputService>(Core::Input());
    auto activity = Core::Activity();
    ASSERT_NE(input, nullptr);
    ASSERT_NE(activity, nullptr);
    EXPECT_TRUE(input->IsInitialized());
    EXPECT_TRUE(activity->IsInitialized());
    EXPECT_EQ(activity->CanShowActivities(), c.canShowActivities);

    // With no scene of its own, the input service brings a persistent event system.
    engine::GameObject* object = engine::GameObject::Find("EventSystem");
    ASSERT_NE(object, nullptr);
    EXPECT_TRUE(input->OwnsEventSystem());
    EXPECT_EQ(input->EventSystem(), object->GetComponent<engine::EventSystem>());
    EXPECT_EQ(input->EventSystem(), engine::EventSystem::current());

    const auto& services = Core::Initializer().Services();
    auto position = [&](std::string_view name) {
      return std::find_if(services.begin(), services.end(),
                          [&](const auto& s) { return s->ServiceType()->FullName() == name; }) -
             services.begin();
    };
    // The logger configuration has to come before both services in either case. The order relative
    // to the state and UI services is checked only where those are configured.
    const auto logger = position("Pellago.FilteredLoggerConfigurator.LoggerConfiguratorService");
    EXPECT_LT(logger, position("Pellago.Input.InputService"));
    EXPECT_LT(logger, position("Pellago.ActivityService"));
    if (c.canShowActivities) {
      EXPECT_LT(position("Tests.States"), position("Pellago.ActivityService"));
      EXPECT_LT(position("Tests.UI"), position("Pellago.ActivityService"));
      std::shared_ptr<TestStates> states = Core::GetService<TestStates>();
      ASSERT_NE(states, nullptr);
      Core::Deinitialize();
      states->pending();  // the stop waits for the state service
    } else {
      Core::Deinitialize();
    }
    EXPECT_FALSE(input->IsInitialized());
    EXPECT_FALSE(activity->IsInitialized());
    EXPECT_FALSE(activity->CanShowActivities());
    // Runs one frame before looking again, so a destruction put off until the end of the frame is
    // also carried out.
    engine->Tick(0.1);
    EXPECT_EQ(engine::GameObject::Find("EventSystem"), nullptr) << "its own event system goes with it";
  }
}

TEST_F(ServicesTest, TheInputServiceTakesTheEventSystemTheSceneBrings) {
  engine::GameObject* sceneObject = engine::GameObject::Create("SceneEvents");
  // Has to exist before the start, since that is when the input service decides whether to bring
  // an event system of its own.
  engine::EventSystem* scenes = sceneObject->AddComponent<engine::EventSystem>();
  WriteConfig(ManualConfig());
  ASSERT_EQ(Start(), true);
  auto input = Core::Input();
  ASSERT_NE(input, nullptr);
  EXPECT_EQ(input->EventSystem(), scenes);
  EXPECT_EQ(engine::GameObject::Find("EventSystem"), nullptr) << "no second event system";
  Core::Deinitialize();
  // Gives a delayed destruction time to happen; without the frame, the check below could pass too
  // early.
  engine->Tick(0.1);
  EXPECT_FALSE(sceneObject->IsDestroyed()) << "the scene's event system is the scene's";
}

class TestPlugins : public Pellago::CoreService, public virtual Pellago::TestPlugins::IPluginsService {
 public:
  void TrackEvent(const std::string& eventName) override { TheJournal().push_back("Tests.Plugins " + eventName); }

 protected:
  void InitializeService() override {}
  void DeinitializeService() override {}
};

TEST_F(ServicesTest, AChangedConfigurationIsReportedToThePluginsService) {
  Register<TestPlugins>("Tests.Plugins").Base<Pellago::CoreService>().Interface<Pellago::TestPlugins::IPluginsService>();
  WriteConfig(ManualConfig(R"("pluginsServiceType": "Tests.Plugins")"));
  ASSERT_EQ(Start(), true);
  EXPECT_FALSE(Pellago::ConfigTools::IsConfigFileUnchanged()) << "the test document is not the shipped one";
  // The event goes out during the start and exactly once, although the plugins service is itself
  // one of the services being started.
  EXPECT_EQ(std::count(TheJournal().begin(), TheJournal().end(), "Tests.Plugins core_config_hash_mismatch"), 1);
}

class TestRemoteHandler : public Pellago::IRemoteConfigHandler {
 public:
  // Core creates the handler by its type name, so the test has no pointer to it except through
  // this static.
  static inline TestRemoteHandler* last = nullptr;
  static inline bool downloadedGiven = false;
  TestRemoteHandler() { last = this; }
  ~TestRemoteHandler() override {
    // Clears the pointer only if it still refers to this object. If a newer handler already
    // exists, destroying the older one must not hide it.
    if (last == this) last = nullptr;
  }
  void Initialize(std::function<void()> configDownloaded) override {
    TheJournal().push_back("Tests.Remote.Initialize");
    // Read before the move, since the parameter may be empty afterwards. An empty callback tells
    // the handler that nobody is waiting for the download.
    downloadedGiven = static_cast<bool>(configDownloaded);
    downloaded = std::move(configDownloaded);
  }
  void Deinitialize(std::function<void()> callback) override {
    TheJournal().push_back("Tests.Remote.Deinitialize");
    // Answers at once, so the handler never holds up a stop in this test.
    callback();
  }
  std::function<void()> downloaded;
};

TEST_F(ServicesTest, TheRemoteConfigHandlerCanHoldTheStartBack) {
  Register<TestRemoteHandler>("Tests.RemoteHandler").Interface<Pellago::IRemoteConfigHandler>();
  RegisterSync<1>("Tests.A");
  for (bool wait : {true, false}) {
    SCOPED_TRACE(wait);
    WriteConfig(ManualConfig("", std::string(R"(, "remoteConfigHandlerTypeName": "Tests.RemoteHandler", )") +
                                     R"("waitForRemoteConfig": )" + (wait ? "true" : "false")));
    TheJournal().clear();
    std::optional<bool> result = Start();
    ASSERT_NE(TestRemoteHandler::last, nullptr);
    EXPECT_EQ(Core::RemoteConfigHandler().get(), TestRemoteHandler::last);
    // The callback is passed only when the start waits for it; otherwise the handler gets an empty
    // function.
    EXPECT_EQ(TestRemoteHandler::downloadedGiven, wait);
    if (wait) {
      EXPECT_FALSE(result.has_value());
      EXPECT_EQ(SyncService<1>::constructed, 0) << "nothing starts before the remote settings arrived";
      // Plays the arrival of the remote settings, and the held start runs to its end inside this
      // call.
      TestRemoteHandler::last->downloaded();
    }
    EXPECT_TRUE(Core::IsInitialized());
    Core::Deinitialize();
    // The journal is the same in both modes: the handler is set up before the services start and
    // taken down after they have stopped.
    EXPECT_EQ(Filtered(Entries()),
              (Journal{"Core.WillInitialize", "Tests.Remote.Initialize", "init Tests.A", "Core.InitializationSucceeded",
                       "Core.WillDeinitialize", "deinit Tests.A", "Tests.Remote.Deinitialize", "Core.Deinitialized"}));
    EXPECT_EQ(Core::RemoteConfigHandler(), nullptr);
    // The counter is static and would carry its value into the next round.
    SyncService<1>::constructed = 0;
  }
}

TEST_F(ServicesTest, TheDiagnosticsNodeSetsTheFailurePolicy) {
  struct Case {
    const char* node;
    bool expected;
  };
  for (const Case& c : {Case{R"(, "diagnostics": {"throwExceptions": "False"})", false},
                        Case{R"(, "diagnostics": {"throwExceptions": "TRUE"})", true},
                        Case{R"(, "diagnostics": {})", true}, Case{"", true}}) {
    SCOPED_TRACE(c.node);
    // Set to the opposite of the expected value first, so a start that left the policy alone would
    // fail the check. It also shows that a missing node or field means true and is not simply
    // ignored.
    Pellago::Exceptions::SetThrowExceptions(!c.expected);
    WriteConfig(ManualConfig("", "", c.node));
    ASSERT_EQ(Start(), true);
    EXPECT_EQ(Pellago::Exceptions::ThrowExceptions(), c.expected);
    Core::Deinitialize();
  }
}

TEST_F(ServicesTest, AFacadeWithoutConfigPropertyIsRefused) {
  Pellago::CoreFacadeDescription facade;
  facade.typeName = "Tests.NotACore";
  try {
    // The check is static and looks only at the description, so neither a configuration nor a
    // start is needed. Only the type name is filled in, and the message quotes it.
    Pellago::CoreInitializer::CheckCoreType(facade);
    FAIL();
  } catch (const Pellago::InvalidOperationException& error) {
    EXPECT_EQ(std::string(error.what()),
              "Type 'Tests.NotACore' does not contain public static Config property and as such is not fit to be "
              "treated as 'Core' class.");
  }
}

TEST_F(ServicesTest, TheCoreSceneIsCreatedOnceAndAgainAfterASceneLoad) {
  WriteConfig(ManualConfig());
  engine::Scene& first = Core::Scene();
  EXPECT_EQ(first.name(), "Core");
  EXPECT_TRUE(first.isLoaded());
  // Compared by address: repeated calls must return the same scene and not another one of the same
  // name.
  EXPECT_EQ(&Core::Scene(), &first);
  EXPECT_NE(&engine::SceneManager::GetActiveScene(), &first) << "the active scene stays";
  engine::SceneManager::RegisterScene("Game", [](engine::Scene&) {});
  // Loading a scene this way unloads the others, the Core scene included, so the next use has to
  // create a new one.
  engine::SceneManager::LoadScene("Game");
  EXPECT_FALSE(first.isLoaded());
  engine::Scene& second = Core::Scene();
  EXPECT_NE(&second, &first);
  EXPECT_TRUE(second.isLoaded());
}

}  // namespace
}  // namespace services_test
