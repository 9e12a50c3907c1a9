/*
 * Tests the base classes for synchronous and asynchronous services, the attributes that name
 * dependencies, and the sort that puts services in order. Two small services stand in for real
 * ones: Counter finishes within the call, while Later keeps the completion callbacks so that a
 * test decides when a start or stop ends. Both are registered by the fixture, since log messages
 * and dependency lists use the registered names. The sort tests need no services and work on plain
 * strings with a map as the dependency graph.
 */
#include "framework/core/services/core_service.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "framework/core/services/topological_sort.h"
#include "services_test_support.h"

namespace services_test {
namespace {

// Counts how often the hooks run, which shows whether a refused Initialize or Deinitialize still
// reached the service.
class Counter : public Pellago::CoreService {
 public:
  int starts = 0;
  int stops = 0;

 protected:
  void InitializeService() override { ++starts; }
  void DeinitializeService() override { ++stops; }
};

// Stores the callbacks instead of calling them. The service stays between two states until the
// test calls `start` or `stop`.
class Later : public Pellago::AsyncCoreService {
 public:
  std::function<void(bool)> start;
  std::function<void()> stop;

 protected:
  void InitializeService(std::function<void(bool)> callback) override { start = std::move(callback); }
  void DeinitializeService(std::function<void()> callback) override { stop = std::move(callback); }
};

class ServiceKindsTest : public ServicesTest {
 protected:
  ServiceKindsTest() {
    Register<Counter>("Tests.Counter").Base<Pellago::CoreService>();
    Register<Later>("Tests.Later").Base<Pellago::AsyncCoreService>();
  }
};

TEST_F(ServiceKindsTest, ASynchronousServiceStartsAndStopsOnce) {
  Counter service;
  // A stop before any start is logged and does not reach the hook: `stops` is still 1 after the
  // one real stop at the end.
  service.Deinitialize();
  EXPECT_EQ(log.Count("Cannot deinitialize service of type 'Tests.Counter'. It is not initialized."), 1u);
  service.Initialize();
  service.Initialize();
  EXPECT_EQ(log.Count("Cannot initialize service of type 'Tests.Counter'. It's already initialized."), 1u);
  EXPECT_EQ(service.starts, 1);
  EXPECT_TRUE(service.IsInitialized());
  service.Deinitialize();
  EXPECT_EQ(service.stops, 1);
  EXPECT_FALSE(service.IsInitialized());
}

TEST_F(ServiceKindsTest, AnAsynchronousServiceReportsThroughItsEvents) {
  Later service;
  Journal events;
  // The handlers write to one journal, so the final comparison checks the order across all five
  // events and not just their number.
  service.WillInitialize.Subscribe([&] { events.push_back("WillInitialize"); });
  service.InitializationSucceeded.Subscribe([&] { events.push_back("InitializationSucceeded"); });
  service.InitializationFailed.Subscribe([&] { events.push_back("InitializationFailed"); });
  service.WillDeinitialize.Subscribe([&] { events.push_back("WillDeinitialize"); });
  service.Deinitialized.Subscribe([&] { events.push_back("Deinitialized"); });

  // Stopping a service that is not running still tells the waiter it is done.
  service.Deinitialize();
  EXPECT_EQ(events, (Journal{"Deinitialized"}));
  EXPECT_EQ(log.Count("Cannot deinitialize service of type 'Tests.Later'. It is not initialized."), 1u);

  events.clear();
  service.Initialize();
  EXPECT_FALSE(service.IsInitialized()) << "not before the start has completed";
  // A failed start leaves the service stopped, so the next Initialize is accepted and raises
  // WillInitialize again. The later call on a running service is refused and adds no event.
  service.start(false);
  EXPECT_FALSE(service.IsInitialized());
  service.Initialize();
  service.start(true);
  EXPECT_TRUE(service.IsInitialized());
  service.Initialize();
  EXPECT_EQ(log.Count("Cannot initialize service of type 'Tests.Later'. It's already initialized."), 1u);
  service.Deinitialize();
  EXPECT_TRUE(service.IsInitialized()) << "until the stop has completed";
  service.stop();
  EXPECT_FALSE(service.IsInitialized());
  EXPECT_EQ(events, (Journal{"WillInitialize", "InitializationFailed", "WillInitialize", "InitializationSucceeded",
                             "WillDeinitialize", "Deinitialized"}));
}

TEST_F(ServiceKindsTest, ACompletionAfterTheServiceIsGoneDoesNothing) {
  std::function<void(bool)> start;
  {
    Later service;
    service.Initialize();
    // The copied callback outlives the service, which is destroyed at the end of this block. It
    // must therefore notice by itself that its target is gone.
    start = service.start;
  }
  // Must not touch the destroyed service (the address sanitizer build sees any access).
  EXPECT_NO_THROW(start(true));
}

TEST_F(ServiceKindsTest, DependencyListsNameTypesByFullName) {
  // Never registered, yet it keeps its place in the list: three types give three names, and only
  // its Resolve returns null.
  struct Unregistered {};
  const Pellago::RequiredServicesAttribute required{"Tests.ByName", "Tests.Counter"};
  EXPECT_EQ(required.RequiredServicesTypeNames(), (std::vector<std::string>{"Tests.ByName", "Tests.Counter"}));
  EXPECT_EQ(required.types[1].Resolve(), base::TypeRegistry::Instance().FindClass<Counter>());
  EXPECT_EQ(required.types[0].Resolve(), nullptr);

  const auto after = Pellago::InitializeAfterServicesAttribute::Of<Later, Counter, Unregistered>();
  const std::vector<std::string> names = after.ServicesTypeNames();
  ASSERT_EQ(names.size(), 3u);
  EXPECT_EQ(names[0], "Tests.Later");
  EXPECT_EQ(names[1], "Tests.Counter");
  EXPECT_EQ(after.types[2].Resolve(), nullptr) << "an unregistered type matches no service";
}

// ---------------------------------------------------------------------------------------
// TopologicalSort
// ---------------------------------------------------------------------------------------

using Graph = std::map<std::string, std::vector<std::string>>;

// An item missing from the graph has no dependencies. The last argument supplies the text by which
// an exception names the item.
std::vector<std::string> Sort(const std::vector<std::string>& source, const Graph& graph, bool throwOnCycle = true) {
  return Pellago::TopologicalSort<std::string>(
      source,
      [&](const std::string& item) {
        auto found = graph.find(item);
        return found == graph.end() ? std::vector<std::string>{} : found->second;
      },
      throwOnCycle, [](const std::string& item) { return item; });
}

TEST(TopologicalSortTest, DependenciesComeFirstInDeclarationOrder) {
  struct Case {
    std::vector<std::string> source;
    Graph graph;
    std::vector<std::string> expected;
  };
  // In the last case d pulls in a, giving a, d. Then c finds a already placed and follows, and b
  // comes after c: a, d, c, b.
  const Case cases[] = {
      {{"a", "b", "c"}, {}, {"a", "b", "c"}},
      {{"a", "b", "c"}, {{"a", {"c", "b"}}}, {"c", "b", "a"}},
      {{"a", "b"}, {{"a", {"b"}}, {"b", {"x"}}}, {"x", "b", "a"}},  // dependencies outside the source are placed
      {{"d", "c", "b", "a"}, {{"d", {"a"}}, {"c", {"a"}}, {"b", {"c"}}}, {"a", "d", "c", "b"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Sort(c.source, c.graph), c.expected);
}

TEST(TopologicalSortTest, ACycleNamesTheItemReachedAgain) {
  // Starting at a, the sort goes to b, then c, and meets a again, so a is the item named. With
  // throwing off that last link is ignored, and the items are placed on the way back: c, b, a.
  const Graph graph = {{"a", {"b"}}, {"b", {"c"}}, {"c", {"a"}}};
  try {
    Sort({"a", "b", "c"}, graph);
    FAIL();
  } catch (const Pellago::CyclicDependencyException& error) {
    EXPECT_EQ(std::string(error.what()), "Cyclic dependency found on item 'a'");
  }
  EXPECT_EQ(Sort({"a", "b", "c"}, graph, /*throwOnCycle=*/false), (std::vector<std::string>{"c", "b", "a"}));
  EXPECT_THROW(Sort({"self"}, {{"self", {"self"}}}), Pellago::CyclicDependencyException);
}

}  // namespace
}  // namespace services_test
