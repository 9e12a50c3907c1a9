#include "base/event.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace base {
namespace {

TEST(EventTest, RunsHandlersInSubscriptionOrderAndRemovesById) {
  Event<int> e;
  std::vector<std::string> log;
  auto a = e.Subscribe([&](int v) { log.push_back("a" + std::to_string(v)); });
  e.Subscribe([&](int v) { log.push_back("b" + std::to_string(v)); });
  e.Raise(1);
  EXPECT_TRUE(e.Unsubscribe(a));
  EXPECT_FALSE(e.Unsubscribe(a));
  e.Raise(2);
  EXPECT_EQ(log, (std::vector<std::string>{"a1", "b1", "b2"}));
}

TEST(EventTest, ChangesDuringARaiseTakeEffectFromTheNextRaise) {
  Event<> e;
  std::vector<std::string> log;
  Subscription second;
  e.Subscribe([&] {
    log.push_back("first");
    // Removing a later handler and adding a new one while raising.
    e.Unsubscribe(second);
    e.Subscribe([&] { log.push_back("added"); });
  });
  second = e.Subscribe([&] { log.push_back("second"); });
  e.Raise();
  EXPECT_EQ(log, (std::vector<std::string>{"first", "second"}));
  log.clear();
  e.Raise();
  // "first" subscribes yet another handler; it only runs from the raise after.
  EXPECT_EQ(log, (std::vector<std::string>{"first", "added"}));
}

TEST(EventTest, HandlerCanRemoveItselfWhileRunning) {
  Event<> e;
  int calls = 0;
  Subscription self;
  self = e.Subscribe([&] {
    ++calls;
    e.Unsubscribe(self);
  });
  e.Raise();
  e.Raise();
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(e.HasSubscribers());
}

TEST(EventTest, OwnerRemovalTakesOnlyThatOwnersHandlers) {
  Event<> e;
  int owner1 = 0, owner2 = 0;
  int calls1 = 0, calls2 = 0, anonymous = 0;
  e.Subscribe(&owner1, [&] { ++calls1; });
  e.Subscribe(&owner2, [&] { ++calls2; });
  e.Subscribe(&owner1, [&] { ++calls1; });
  e.Subscribe([&] { ++anonymous; });
  EXPECT_EQ(e.UnsubscribeAll(&owner1), 2u);
  EXPECT_EQ(e.UnsubscribeAll(nullptr), 0u);
  e.Raise();
  EXPECT_EQ(calls1, 0);
  EXPECT_EQ(calls2, 1);
  EXPECT_EQ(anonymous, 1);
}

TEST(EventTest, RaiseWithoutSubscribersDoesNothing) {
  Event<const std::string&> e;
  EXPECT_FALSE(e.HasSubscribers());
  e.Raise("nobody listens");
  EXPECT_EQ(e.SubscriberCount(), 0u);
}

TEST(EventThreadTest, SubscribingFromManyThreadsWhileRaisingLosesNothing) {
  Event<> e;
  std::atomic<int> runs{0};
  std::atomic<bool> stop{false};
  std::thread raiser([&] {
    while (!stop.load()) e.Raise();
  });
  std::vector<std::thread> subscribers;
  for (int t = 0; t < 4; ++t)
    subscribers.emplace_back([&] {
      for (int i = 0; i < 200; ++i) {
        auto id = e.Subscribe([&] { runs.fetch_add(1, std::memory_order_relaxed); });
        if (i % 2 == 0) e.Unsubscribe(id);
      }
    });
  for (auto& t : subscribers) t.join();
  stop = true;
  raiser.join();
  EXPECT_EQ(e.SubscriberCount(), 4u * 100u);
}

}  // namespace
}  // namespace base
