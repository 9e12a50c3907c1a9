/*
 * Exercises Event through handlers that append to a log or bump a counter, then compares the
 * outcome after one or more raises. Several tests change the subscriber list from inside a running
 * handler, by adding, removing or destroying a subscriber, and pin down which handlers still run
 * in that raise. Handlers refer to the test's locals, so whatever they touch must live as long as
 * the event can be raised. The last test subscribes, unsubscribes and raises from several threads
 * at once.
 */
#include "base/event.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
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
  // The id is spent after the first removal, so a second try returns false and leaves "b"
  // subscribed.
  EXPECT_FALSE(e.Unsubscribe(a));
  e.Raise(2);
  EXPECT_EQ(log, (std::vector<std::string>{"a1", "b1", "b2"}));
}

TEST(EventTest, AHandlerAddedDuringARaiseRunsFromTheNextRaise) {
  Event<> e;
  std::vector<std::string> log;
  e.Subscribe([&] {
    log.push_back("first");
    e.Subscribe([&] { log.push_back("added"); });
  });
  e.Raise();
  EXPECT_EQ(log, (std::vector<std::string>{"first"}));
  log.clear();
  e.Raise();
  // "first" subscribes yet another handler; it only runs from the raise after.
  EXPECT_EQ(log, (std::vector<std::string>{"first", "added"}));
}

TEST(EventTest, AHandlerRemovedDuringARaiseNeverRunsAfterwards) {
  using Strings = std::vector<std::string>;
  struct Case {
    const char* name;
    // Receives both the id and the owner, so that each row can remove the later handler in its own
    // way.
    std::function<void(Event<>&, Subscription later, const void* owner)> remove;
    Strings twoRaises;
  };
  const Case cases[] = {
      {"Unsubscribe", [](Event<>& e, Subscription later, const void*) { e.Unsubscribe(later); }, {"first", "first"}},
      {"UnsubscribeAll", [](Event<>& e, Subscription, const void* owner) { e.UnsubscribeAll(owner); },
       {"first", "first"}},
      // Clear takes "first" as well, so the second raise finds nobody.
      {"Clear", [](Event<>& e, Subscription, const void*) { e.Clear(); }, {"first"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Event<> e;
    int owner = 0;
    Strings log;
    // Declared before the first handler, which captures it by reference; the id is filled in below
    // and must be there before the first raise.
    Subscription later;
    e.Subscribe([&] {
      log.push_back("first");
      c.remove(e, later, &owner);
    });
    // Subscribed under an owner so that the UnsubscribeAll row finds it, while "first" has no
    // owner and survives that row.
    later = e.Subscribe(&owner, [&] { log.push_back("later"); });
    e.Raise();
    e.Raise();
    EXPECT_EQ(log, c.twoRaises);
  }
}

// A subscriber whose handler uses its own members and which unsubscribes when destroyed, as
// components and services do.
class Listener {
 public:
  Listener(Event<>& e, std::vector<std::string>& log, std::string name)
      : event_(e), log_(log), name_(std::move(name)) {
    // The handler keeps this, so the object must stay at the same address while it is subscribed.
    subscription_ = event_.Subscribe([this] { log_.push_back(name_); });
  }
  ~Listener() { event_.Unsubscribe(subscription_); }

 private:
  Event<>& event_;
  std::vector<std::string>& log_;
  std::string name_;
  Subscription subscription_;
};

TEST(EventTest, AHandlerThatDestroysALaterSubscriberStopsItsHandler) {
  Event<> e;
  std::vector<std::string> log;
  std::unique_ptr<Listener> victim;
  e.Subscribe([&] {
    log.push_back("destroyer");
    victim.reset();
  });
  // Subscribed after the destroyer, so its handler is still due in the raise that destroys it. The
  // survivor behind it shows that the raise carries on past the removed entry.
  victim = std::make_unique<Listener>(e, log, "victim");
  Listener survivor(e, log, "survivor");
  // Before the flag, the victim's handler ran on its freed object here.
  e.Raise();
  EXPECT_EQ(log, (std::vector<std::string>{"destroyer", "survivor"}));
  EXPECT_EQ(e.SubscriberCount(), 2u);
}

TEST(EventTest, HandlerCanRemoveItselfWhileRunning) {
  Event<> e;
  int calls = 0;
  Subscription self;
  // The handler reads self when it runs, by which time the assignment has been made.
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
  // A null owner matches nothing, not even the handler subscribed without an owner, which still
  // runs below.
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
        // The raiser may run this handler at once on its own thread, hence the atomic counter. How
        // often it runs depends on timing, so only the subscriber count is checked.
        auto id = e.Subscribe([&] { runs.fetch_add(1, std::memory_order_relaxed); });
        // Even values of i are removed again, which leaves 100 of 200 per thread and 400 for the
        // four threads.
        if (i % 2 == 0) e.Unsubscribe(id);
      }
    });
  for (auto& t : subscribers) t.join();
  // Set only after the subscribers have finished, so raises overlap their work; without it the
  // raiser would loop forever and the join would hang.
  stop = true;
  raiser.join();
  EXPECT_EQ(e.SubscriberCount(), 4u * 100u);
}

}  // namespace
}  // namespace base
