/*
 * Checks a priority queue that is addressed by item instead of by node, grows on demand, accepts
 * repeated and null items, and can be shared between threads. Dequeue goes by priority and then
 * enqueue order, while calls that name an item reach its earliest-enqueued node. Missing items
 * make the plain calls throw and the Try calls return false. A random run is compared with a
 * simple list, and two threaded tests check that snapshots are consistent and that no item is lost
 * or delivered twice.
 */
#include "framework/priority_queue/simple_priority_queue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "framework/core/exceptions.h"

namespace {

using Pellago::InvalidOperationException;
using Pellago::PriorityQueue::SimplePriorityQueue;

// Runs `action` and returns the message of the InvalidOperationException it throws.
template <class F>
std::string InvalidOperationMessage(F&& action) {
  try {
    action();
  } catch (const InvalidOperationException& e) {
    return e.what();
  }
  // When nothing is thrown this text comes back, so the caller's comparison fails and shows why.
  // Other exception types pass through.
  return "<nothing thrown>";
}

std::vector<std::string> Drain(SimplePriorityQueue<std::string>& queue) {
  std::vector<std::string> items;
  while (queue.Count() > 0) items.push_back(queue.Dequeue());
  return items;
}

TEST(SimplePriorityQueueTest, EqualPrioritiesLeaveInEnqueueOrderAndUpdatesReorder) {
  SimplePriorityQueue<std::string> queue;
  for (const char* item : {"a", "b", "c", "d"}) queue.Enqueue(item, 2);
  queue.UpdatePriority("c", 1);
  EXPECT_EQ(queue.First(), "c");
  EXPECT_EQ(queue.GetPriority("c"), 1.0f);
  EXPECT_TRUE(queue.IsValidQueue());
  EXPECT_EQ(Drain(queue), (std::vector<std::string>{"c", "a", "b", "d"}));
}

TEST(SimplePriorityQueueTest, GrowsByDoublingPlusOneWithoutChangingTheOrder) {
  SimplePriorityQueue<int> queue;
  EXPECT_EQ(queue.Capacity(), SimplePriorityQueue<int>::INITIAL_QUEUE_SIZE);
  EXPECT_EQ(queue.Capacity(), 10);
  for (int i = 0; i < 10; ++i) queue.Enqueue(i, static_cast<float>(i % 3));
  EXPECT_EQ(queue.Capacity(), 10) << "ten items fit";
  // The eleventh item doesn't fit, so the capacity becomes 10 * 2 + 1 = 21. The loop below brings
  // the count to 22, one past that, and 21 * 2 + 1 = 43.
  queue.Enqueue(10, 0);
  EXPECT_EQ(queue.Capacity(), 21);
  for (int i = 11; i < 22; ++i) queue.Enqueue(i, static_cast<float>(i % 3));
  EXPECT_EQ(queue.Capacity(), 43);
  EXPECT_TRUE(queue.IsValidQueue());

  std::vector<int> order;
  while (queue.Count() > 0) order.push_back(queue.Dequeue());
  std::vector<int> expected(22);
  for (int i = 0; i < 22; ++i) expected[static_cast<std::size_t>(i)] = i;
  // The vector starts in enqueue order and the sort is stable, so ties keep that order. Item 10
  // needs its own case because it was enqueued with 0, not 10 % 3 = 1.
  std::stable_sort(expected.begin(), expected.end(), [](int a, int b) {
    const int pa = a == 10 ? 0 : a % 3, pb = b == 10 ? 0 : b % 3;
    return pa < pb;
  });
  EXPECT_EQ(order, expected);
}

TEST(SimplePriorityQueueTest, AnItemEnqueuedTwiceIsRemovedEarliestFirst) {
  SimplePriorityQueue<std::string> queue;
  queue.Enqueue("x", 5);
  queue.Enqueue("y", 3);
  // x is now queued at 5 and at 1. Lookups by item go to the earlier node, at 5, though the one at
  // 1 would leave first.
  queue.Enqueue("x", 1);
  EXPECT_EQ(queue.Count(), 3);
  EXPECT_EQ(queue.GetPriority("x"), 5.0f) << "the earliest-enqueued node answers";

  queue.Remove("x");  // the node of priority 5
  EXPECT_TRUE(queue.Contains("x"));
  EXPECT_EQ(queue.GetPriority("x"), 1.0f);
  EXPECT_TRUE(queue.IsValidQueue());
  queue.Remove("x");
  EXPECT_FALSE(queue.Contains("x"));
  EXPECT_EQ(queue.Count(), 1);
  EXPECT_EQ(InvalidOperationMessage([&] { queue.Remove("x"); }),
            "Cannot call Remove() on a node which is not enqueued: x");
  EXPECT_FALSE(queue.TryRemove("x"));
  EXPECT_TRUE(queue.TryRemove("y"));
  EXPECT_EQ(queue.Count(), 0);
}

TEST(SimplePriorityQueueTest, DequeueTakesTheBestNodeOfADuplicatedItem) {
  SimplePriorityQueue<std::string> queue;
  queue.Enqueue("x", 5);
  queue.Enqueue("x", 1);
  EXPECT_EQ(queue.Dequeue(), "x");  // the later node, priority 1
  EXPECT_TRUE(queue.Contains("x"));
  EXPECT_EQ(queue.GetPriority("x"), 5.0f) << "the remaining node is the one of priority 5";
  EXPECT_EQ(queue.Dequeue(), "x");
  EXPECT_FALSE(queue.Contains("x")) << "the item leaves the map with its last node";
  EXPECT_TRUE(queue.IsValidQueue());
}

TEST(SimplePriorityQueueTest, OperationsOnAbsentItemsAndAnEmptyQueue) {
  SimplePriorityQueue<std::string> queue;
  EXPECT_EQ(InvalidOperationMessage([&] { queue.Dequeue(); }), "Cannot call Dequeue() on an empty queue");
  EXPECT_EQ(InvalidOperationMessage([&] { queue.First(); }), "Cannot call .First on an empty queue");
  EXPECT_EQ(InvalidOperationMessage([&] { queue.UpdatePriority("page", 1); }),
            "Cannot call UpdatePriority() on a node which is not enqueued: page");
  EXPECT_EQ(InvalidOperationMessage([&] { queue.GetPriority("page"); }),
            "Cannot call GetPriority() on a node which is not enqueued: page");

  // The stale value shows that a failed Try call overwrites its output with a default value
  // instead of leaving it alone.
  std::string item = "stale";
  EXPECT_FALSE(queue.TryDequeue(item));
  EXPECT_EQ(item, "");
  item = "stale";
  EXPECT_FALSE(queue.TryFirst(item));
  EXPECT_EQ(item, "");
  float priority = 7;
  EXPECT_FALSE(queue.TryGetPriority("page", priority));
  EXPECT_EQ(priority, 0.0f);
  EXPECT_FALSE(queue.TryUpdatePriority("page", 1));

  queue.Enqueue("page", 4);
  EXPECT_TRUE(queue.TryFirst(item));
  EXPECT_EQ(item, "page");
  EXPECT_TRUE(queue.TryUpdatePriority("page", 3));
  EXPECT_TRUE(queue.TryGetPriority("page", priority));
  EXPECT_EQ(priority, 3.0f);
  EXPECT_TRUE(queue.TryDequeue(item));
  EXPECT_EQ(item, "page");
  EXPECT_FALSE(queue.TryDequeue(item)) << "the lock-free count follows the dequeue";
}

// ToString supplies the text that the queue puts at the end of its not-enqueued messages.
struct Request {
  std::string url;
  std::string ToString() const { return url; }
};

TEST(SimplePriorityQueueTest, NullItemsHaveTheirOwnListAndAnEmptyText) {
  SimplePriorityQueue<std::shared_ptr<Request>> queue;
  auto page = std::make_shared<Request>(Request{"https://cdn.test/page.html"});
  auto samePage = std::make_shared<Request>(Request{"https://cdn.test/page.html"});
  EXPECT_FALSE(queue.Contains(nullptr));
  queue.Enqueue(nullptr, 2);
  queue.Enqueue(page, 2);
  queue.Enqueue(nullptr, 1);
  EXPECT_TRUE(queue.Contains(nullptr));
  EXPECT_TRUE(queue.Contains(page));
  EXPECT_FALSE(queue.Contains(samePage)) << "shared pointers compare by identity";
  EXPECT_FALSE(queue.EnqueueWithoutDuplicates(nullptr, 0));
  EXPECT_EQ(queue.Count(), 3);
  EXPECT_TRUE(queue.IsValidQueue());

  EXPECT_EQ(queue.Dequeue(), nullptr);  // priority 1
  // The null at 1 has left, so this removes the one at 2. The next Remove finds none and throws
  // with an empty item text.
  queue.Remove(nullptr);
  EXPECT_FALSE(queue.Contains(nullptr));
  EXPECT_EQ(InvalidOperationMessage([&] { queue.Remove(nullptr); }),
            "Cannot call Remove() on a node which is not enqueued: ");
  EXPECT_EQ(InvalidOperationMessage([&] { queue.Remove(samePage); }),
            "Cannot call Remove() on a node which is not enqueued: https://cdn.test/page.html");
  EXPECT_EQ(queue.Dequeue(), page);
}

TEST(SimplePriorityQueueTest, EnqueueWithoutDuplicatesRefusesAQueuedItem) {
  SimplePriorityQueue<std::string> queue;
  EXPECT_TRUE(queue.EnqueueWithoutDuplicates("a", 3));
  EXPECT_FALSE(queue.EnqueueWithoutDuplicates("a", 1));
  EXPECT_EQ(queue.Count(), 1);
  EXPECT_EQ(queue.GetPriority("a"), 3.0f) << "the refused call changed nothing";
  EXPECT_TRUE(queue.EnqueueWithoutDuplicates("b", 1));
  EXPECT_EQ(Drain(queue), (std::vector<std::string>{"b", "a"}));
  EXPECT_TRUE(queue.EnqueueWithoutDuplicates("a", 1)) << "a dequeued item may come back";
}

TEST(SimplePriorityQueueTest, ClearEmptiesEverythingButTheInsertionCounterGoesOn) {
  // std::nullopt plays the part that null pointers play in the test above, so Clear has to forget
  // it along with the ordinary items.
  SimplePriorityQueue<std::optional<int>> queue;
  queue.Enqueue(1, 1);
  queue.Enqueue(std::nullopt, 1);
  queue.Enqueue(2, 1);
  queue.Clear();
  EXPECT_EQ(queue.Count(), 0);
  EXPECT_FALSE(queue.Contains(1));
  EXPECT_FALSE(queue.Contains(std::nullopt));
  std::optional<int> item = 9;
  EXPECT_FALSE(queue.TryDequeue(item));
  EXPECT_EQ(item, std::nullopt);
  // Equal priorities make the leaving order after the Clear depend on insertion numbers alone.
  for (int i = 10; i < 15; ++i) queue.Enqueue(i, 3);
  EXPECT_TRUE(queue.IsValidQueue());
  for (int i = 10; i < 15; ++i) EXPECT_EQ(queue.Dequeue(), i);
}

// Has to agree with CaseInsensitiveEqual: strings that it calls equal must hash alike, or a lookup
// could miss a queued item. "Page" and "PAGE" both hash as "page".
struct CaseInsensitiveHash {
  std::size_t operator()(const std::string& s) const {
    std::string lower(s);
    // The lambda takes unsigned char because std::tolower is undefined for negative values other
    // than EOF.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    return std::hash<std::string>{}(lower);
  }
};
struct CaseInsensitiveEqual {
  bool operator()(const std::string& a, const std::string& b) const {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
  }
};
struct Descending {
  int operator()(float a, float b) const { return a < b ? 1 : (b < a ? -1 : 0); }
};

TEST(SimplePriorityQueueTest, TakesTheComparerAndItemEqualityGivenAtConstruction) {
  SimplePriorityQueue<std::string, float, Descending, CaseInsensitiveHash, CaseInsensitiveEqual> queue(
      Descending{}, CaseInsensitiveHash{}, CaseInsensitiveEqual{});
  queue.Enqueue("Page", 1);
  queue.Enqueue("video", 5);
  EXPECT_TRUE(queue.Contains("PAGE"));
  EXPECT_FALSE(queue.EnqueueWithoutDuplicates("VIDEO", 9));
  // Raises "Page" from 1 to 7, above the 5 of "video". The lookup ignores case, but Dequeue
  // returns the spelling that was enqueued.
  queue.UpdatePriority("page", 7);
  EXPECT_EQ(queue.Dequeue(), "Page") << "the highest value leaves first with this comparer";
  EXPECT_EQ(queue.Dequeue(), "video");

  SimplePriorityQueue<std::string, int, int (*)(const int&, const int&)> byFunction(
      [](const int& a, const int& b) { return b - a; });
  byFunction.Enqueue("low", 1);
  byFunction.Enqueue("high", 2);
  EXPECT_EQ(byFunction.First(), "high");
}

// Random operations with repeated items against a model list of (item, priority, order).
TEST(SimplePriorityQueueTest, RandomOperationsMatchAModel) {
  struct Entry {
    int item;
    float priority;
    std::int64_t order;
  };
  std::mt19937 random(77);
  SimplePriorityQueue<int> queue;
  std::vector<Entry> model;
  std::int64_t order = 0;
  // Picks the entry that should leave next. An empty model gives end(), so the dequeue case calls
  // it after a successful TryDequeue.
  auto best = [&] {
    return std::min_element(model.begin(), model.end(), [](const Entry& a, const Entry& b) {
      return a.priority != b.priority ? a.priority < b.priority : a.order < b.order;
    });
  };
  // Finds the entry that lookups by item should reach, whatever its priority. Given an item at
  // priority 3 with order 5 and at priority 0 with order 8, it picks order 5.
  auto earliestOf = [&](int item) {
    auto found = model.end();
    for (auto it = model.begin(); it != model.end(); ++it)
      if (it->item == item && (found == model.end() || it->order < found->order)) found = it;
    return found;
  };
  for (int step = 0; step < 5000; ++step) {
    // Twelve items over 5000 steps make duplicates common, and two of the five cases enqueue, so
    // the queue tends to grow.
    const int item = static_cast<int>(random() % 12);
    const float priority = static_cast<float>(random() % 5);
    switch (random() % 5) {
      case 0:
      case 1:
        queue.Enqueue(item, priority);
        model.push_back({item, priority, order++});
        break;
      case 2: {
        int got = -1;
        const bool any = queue.TryDequeue(got);
        ASSERT_EQ(any, !model.empty());
        if (any) {
          auto expected = best();
          ASSERT_EQ(got, expected->item) << "step " << step;
          model.erase(expected);
        }
        break;
      }
      case 3: {
        auto target = earliestOf(item);
        ASSERT_EQ(queue.TryRemove(item), target != model.end());
        if (target != model.end()) model.erase(target);
        break;
      }
      default: {
        auto target = earliestOf(item);
        ASSERT_EQ(queue.TryUpdatePriority(item, priority), target != model.end());
        // The order field stays as it was, so an updated entry keeps its rank among equal
        // priorities.
        if (target != model.end()) target->priority = priority;
        break;
      }
    }
    ASSERT_EQ(queue.Count(), static_cast<std::int32_t>(model.size()));
    ASSERT_EQ(queue.Contains(item), earliestOf(item) != model.end());
    if (step % 50 == 0) {
      ASSERT_TRUE(queue.IsValidQueue()) << "step " << step;
    }
  }
  EXPECT_TRUE(queue.IsValidQueue());
}

TEST(SimplePriorityQueueThreadTest, ASnapshotIsTheQueueAtOneMomentWhileAnotherThreadEnqueues) {
  SimplePriorityQueue<int> queue;
  constexpr int kItems = 3000;
  std::atomic<bool> done{false};
  std::thread writer([&] {
    // Priorities fall from 3000 to 1, so each new item is the best so far and has to rise to slot
    // 1 while the other thread takes snapshots.
    for (int i = 0; i < kItems; ++i) queue.Enqueue(i, static_cast<float>(kItems - i));
    done.store(true);
  });
  int snapshots = 0;
  // The second condition forces at least one snapshot even if the writer finishes before the loop
  // starts.
  while (!done.load() || snapshots == 0) {
    std::vector<int> items = queue.Snapshot();
    // Only enqueues happen, so a snapshot holds exactly the items 0 .. n-1.
    std::sort(items.begin(), items.end());
    // A gap or a repeat among the sorted items would mean the snapshot caught an enqueue halfway.
    for (std::size_t i = 0; i < items.size(); ++i) ASSERT_EQ(items[i], static_cast<int>(i));
    ++snapshots;
  }
  writer.join();
  std::vector<int> last = queue.Snapshot();
  EXPECT_EQ(last.size(), static_cast<std::size_t>(kItems));
  EXPECT_EQ(last.front(), kItems - 1) << "slot 1 holds the lowest priority value";
}

TEST(SimplePriorityQueueThreadTest, ConcurrentProducersAndConsumersLoseNothing) {
  SimplePriorityQueue<int> queue;
  constexpr int kProducers = 3, kPerProducer = 2000;
  std::atomic<int> produced{0};
  std::vector<std::thread> threads;
  // One list per consumer lets them append without a lock; the lists are read after the joins.
  std::vector<std::vector<int>> taken(2);
  for (int p = 0; p < kProducers; ++p)
    threads.emplace_back([&, p] {
      for (int i = 0; i < kPerProducer; ++i) {
        // Each producer has its own range: 0 to 1999, 2000 to 3999, 4000 to 5999. No item is
        // offered twice, so EnqueueWithoutDuplicates must accept it.
        const int item = p * kPerProducer + i;
        if (i % 2 == 0)
          queue.Enqueue(item, static_cast<float>(i % 7));
        else
          ASSERT_TRUE(queue.EnqueueWithoutDuplicates(item, static_cast<float>(i % 7)));
        // A consumer may already have taken the item, so the result is ignored.
        if (i % 5 == 0) queue.TryUpdatePriority(item, 0);
        // Counted after the enqueue, so a full count means every item has entered the queue.
        produced.fetch_add(1);
      }
    });
  for (std::size_t c = 0; c < taken.size(); ++c)
    threads.emplace_back([&, c] {
      int item = 0;
      // The order of the two tests matters. Once all 6000 items are counted as produced no more
      // can arrive, so a count of 0 read after that means the work is done. Reading the queue's
      // count first could miss an item added between the two reads.
      while (produced.load() < kProducers * kPerProducer || queue.Count() > 0)
        if (queue.TryDequeue(item)) taken[c].push_back(item);
    });
  for (std::thread& t : threads) t.join();

  std::vector<int> all;
  for (const auto& part : taken) all.insert(all.end(), part.begin(), part.end());
  std::sort(all.begin(), all.end());
  // The size together with the unbroken run from 0 to 5999 rules out both lost items and items
  // handed to two consumers.
  ASSERT_EQ(all.size(), static_cast<std::size_t>(kProducers * kPerProducer));
  for (std::size_t i = 0; i < all.size(); ++i) ASSERT_EQ(all[i], static_cast<int>(i));
  EXPECT_EQ(queue.Count(), 0);
  EXPECT_TRUE(queue.IsValidQueue());
}

}  // namespace
