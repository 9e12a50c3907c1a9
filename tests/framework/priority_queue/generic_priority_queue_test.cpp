/*
 * Checks a heap of caller-owned nodes whose lowest priority leaves first, with ties broken by
 * insertion number. Small cases pin the leaving order, the slot a node remembers, removal,
 * resizing, enumeration and custom comparisons. Two randomized tests then drive the queue beside a
 * reference: a sorted set that predicts which node leaves, and a plainly written heap that
 * predicts which node sits in which slot. The queue is given node addresses, so the vectors that
 * hold nodes are filled before anything is enqueued.
 */
#include "framework/priority_queue/generic_priority_queue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

using Pellago::PriorityQueue::GenericPriorityQueue;
using Pellago::PriorityQueue::GenericPriorityQueueNode;

// The base carries the priority, slot and insertion number, so a Job holds its own queue state and
// must stay at one address while queued.
struct Job : GenericPriorityQueueNode<float> {
  explicit Job(std::string n = {}) : name(std::move(n)) {}
  std::string name;
};

using JobQueue = GenericPriorityQueue<Job, float>;

std::vector<std::string> DrainNames(JobQueue& queue) {
  std::vector<std::string> names;
  while (queue.Count() > 0) names.push_back(queue.Dequeue()->name);
  return names;
}

TEST(GenericPriorityQueueTest, LowerPriorityFirstAndEqualPrioritiesInEnqueueOrder) {
  std::vector<Job> jobs{Job("a"), Job("b"), Job("c"), Job("d"), Job("e"), Job("f")};
  JobQueue queue(10);
  // By rising priority the groups are e at 0.5, then b and d at 1, then a, c and f at 2, each
  // group in enqueue order.
  const float priorities[] = {2, 1, 2, 1, 0.5f, 2};
  for (std::size_t i = 0; i < jobs.size(); ++i) queue.Enqueue(&jobs[i], priorities[i]);
  EXPECT_EQ(queue.Count(), 6);
  EXPECT_TRUE(queue.IsValidQueue());
  EXPECT_EQ(queue.First()->name, "e");
  EXPECT_EQ(DrainNames(queue), (std::vector<std::string>{"e", "b", "d", "a", "c", "f"}));
  EXPECT_EQ(queue.First(), nullptr);
}

TEST(GenericPriorityQueueTest, UpdatePriorityRepositionsBothWays) {
  std::vector<Job> jobs{Job("a"), Job("b"), Job("c"), Job("d")};
  JobQueue queue(4);
  for (Job& job : jobs) queue.Enqueue(&job, 2);
  queue.UpdatePriority(&jobs[3], 1);  // d moves ahead of every 2
  EXPECT_EQ(queue.First()->name, "d");
  queue.UpdatePriority(&jobs[0], 3);  // a falls behind
  EXPECT_TRUE(queue.IsValidQueue());
  queue.UpdatePriority(&jobs[2], 2);  // same value: ties still go by enqueue number, so c stays behind b
  EXPECT_EQ(jobs[3].Priority(), 1.0f);
  EXPECT_EQ(DrainNames(queue), (std::vector<std::string>{"d", "b", "c", "a"}));
}

TEST(GenericPriorityQueueTest, NodesCarryTheirSlotAndInsertionNumberAcrossClear) {
  Job a("a"), b("b"), c("c"), d("d");
  JobQueue queue(3);
  EXPECT_EQ(queue.MaxSize(), 3);
  EXPECT_FALSE(queue.Contains(&a)) << "a fresh node names slot 0, which is never used";
  queue.Enqueue(&a, 1);
  queue.Enqueue(&b, 1);
  EXPECT_EQ(a.InsertionIndex(), 0);
  EXPECT_EQ(b.InsertionIndex(), 1);
  EXPECT_TRUE(queue.Contains(&a));
  EXPECT_TRUE(queue.Contains(&b));

  Job* first = queue.Dequeue();
  EXPECT_EQ(first, &a);
  EXPECT_EQ(a.QueueIndex(), 1) << "a dequeued node keeps its old slot";
  // Both nodes now name slot 1, so the slot number alone can't tell membership; what counts is
  // which node the slot holds.
  EXPECT_FALSE(queue.Contains(&a)) << "slot 1 now holds b";
  EXPECT_EQ(b.QueueIndex(), 1);

  queue.Clear();
  EXPECT_EQ(queue.Count(), 0);
  EXPECT_EQ(b.QueueIndex(), 1) << "Clear leaves the nodes' slots as they were";
  EXPECT_FALSE(queue.Contains(&b));
  EXPECT_EQ(queue.First(), nullptr);

  queue.Enqueue(&c, 5);
  queue.Enqueue(&d, 5);
  EXPECT_EQ(c.InsertionIndex(), 2) << "the enqueue counter survives Clear";
  EXPECT_EQ(d.InsertionIndex(), 3);
  EXPECT_EQ(DrainNames(queue), (std::vector<std::string>{"c", "d"}));

  queue.ResetNode(&c);
  EXPECT_EQ(c.QueueIndex(), 0);
}

TEST(GenericPriorityQueueTest, RemoveTakesAnySlotAndRepairsTheHeap) {
  // Each case removes one node of a heap made from the same priorities.
  const std::vector<float> priorities{5, 1, 4, 2, 3, 9, 0, 7};
  // Enqueuing 5, 1, 4, 2, 3, 9, 0, 7 fills the slots as 0, 2, 1, 5, 3, 9, 4, 7. The rounds
  // therefore cover the root (removed 6, priority 0), the last slot (removed 7, priority 7) and
  // the slots between, where the node that fills the gap may have to move.
  for (std::size_t removed = 0; removed < priorities.size(); ++removed) {
    // Nodes carry queue state, so each round needs new ones. They are created before the first
    // Enqueue because a growing vector would move nodes the queue points to.
    std::vector<Job> jobs;
    for (std::size_t i = 0; i < priorities.size(); ++i) jobs.emplace_back(std::to_string(i));
    JobQueue queue(static_cast<std::int32_t>(priorities.size()));
    for (std::size_t i = 0; i < priorities.size(); ++i) queue.Enqueue(&jobs[i], priorities[i]);
    queue.Remove(&jobs[removed]);
    EXPECT_FALSE(queue.Contains(&jobs[removed])) << "removed " << removed;
    EXPECT_TRUE(queue.IsValidQueue()) << "removed " << removed;
    std::vector<float> left;
    while (queue.Count() > 0) left.push_back(queue.Dequeue()->Priority());
    std::vector<float> expected = priorities;
    expected.erase(expected.begin() + static_cast<std::ptrdiff_t>(removed));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(left, expected) << "removed " << removed;
  }
}

TEST(GenericPriorityQueueTest, ResizeKeepsTheQueuedNodesAndTheirOrder) {
  std::vector<Job> jobs;
  for (int i = 0; i < 8; ++i) jobs.emplace_back(std::to_string(i));
  JobQueue queue(4);
  for (int i = 0; i < 4; ++i) queue.Enqueue(&jobs[static_cast<std::size_t>(i)], static_cast<float>(4 - i));
  queue.Resize(9);
  EXPECT_EQ(queue.MaxSize(), 9);
  EXPECT_EQ(queue.Count(), 4);
  EXPECT_TRUE(queue.IsValidQueue());
  // Jobs 4 to 7 get priorities 0, -1, -2, -3, below the 4, 3, 2, 1 of the first four, so the last
  // one enqueued leaves first.
  for (int i = 4; i < 8; ++i) queue.Enqueue(&jobs[static_cast<std::size_t>(i)], static_cast<float>(4 - i));
  EXPECT_EQ(DrainNames(queue), (std::vector<std::string>{"7", "6", "5", "4", "3", "2", "1", "0"}));
}

TEST(GenericPriorityQueueTest, EnumerationYieldsTheHeapSlotsInOrder) {
  std::vector<Job> jobs;
  for (int i = 0; i < 7; ++i) jobs.emplace_back(std::to_string(i));
  JobQueue queue(7);
  const float priorities[] = {6, 5, 4, 3, 2, 1, 0};
  // Each job beats the ones before it and rises to slot 1, pushing others down its path. The final
  // slots hold 6, 3, 5, 0, 2, 1, 4.
  for (std::size_t i = 0; i < jobs.size(); ++i) queue.Enqueue(&jobs[i], priorities[i]);
  std::int32_t slot = 1;
  std::vector<std::string> seen;
  for (Job* job : queue) {
    EXPECT_EQ(job->QueueIndex(), slot++);
    seen.push_back(job->name);
  }
  EXPECT_EQ(seen.size(), 7u);
  EXPECT_EQ(seen.front(), "6") << "slot 1 holds the first to leave";
  // Heap order is not priority order: the sorted order would be 6, 5, 4, 3, 2, 1, 0.
  EXPECT_NE(seen, (std::vector<std::string>{"6", "5", "4", "3", "2", "1", "0"}));
}

// A positive result puts a behind b. For a = 1 and b = 9 it returns 1, so 9 leaves first, the
// reverse of the default order.
int CompareDescending(const float& a, const float& b) { return a < b ? 1 : (b < a ? -1 : 0); }

// Compares by length alone: "ccc" against "a" gives 3 - 1 = 2, so "a" leaves first. The sizes
// become int before the subtraction because an unsigned difference could not go negative.
struct ByLength {
  int operator()(const std::string& a, const std::string& b) const {
    return static_cast<int>(a.size()) - static_cast<int>(b.size());
  }
};

TEST(GenericPriorityQueueTest, TakesAComparisonFunctionOrObject) {
  std::vector<Job> jobs{Job("low"), Job("high"), Job("mid")};
  GenericPriorityQueue<Job, float, int (*)(const float&, const float&)> byFunction(3, &CompareDescending);
  byFunction.Enqueue(&jobs[0], 1);
  byFunction.Enqueue(&jobs[1], 9);
  byFunction.Enqueue(&jobs[2], 5);
  std::vector<std::string> names;
  while (byFunction.Count() > 0) names.push_back(byFunction.Dequeue()->name);
  EXPECT_EQ(names, (std::vector<std::string>{"high", "mid", "low"}));

  struct Word : GenericPriorityQueueNode<std::string> {};
  std::vector<Word> words(3);
  GenericPriorityQueue<Word, std::string, ByLength> byObject(3, ByLength{});
  byObject.Enqueue(&words[0], "ccc");
  byObject.Enqueue(&words[1], "a");
  byObject.Enqueue(&words[2], "bb");
  EXPECT_EQ(byObject.Dequeue()->Priority(), "a");
  EXPECT_EQ(byObject.Dequeue()->Priority(), "bb");
  EXPECT_EQ(byObject.Dequeue()->Priority(), "ccc");
}

// With the built-in operators NaN is neither below, above nor equal to anything, which gives a
// heap no usable order. The queue has to rank NaN ahead of minus infinity and treat two NaNs as
// equal, so they leave in enqueue order.
TEST(GenericPriorityQueueTest, NaNPrioritiesLeaveFirstAndKeepTheHeapConsistent) {
  std::vector<Job> jobs{Job("one"), Job("nan"), Job("minus"), Job("nan2")};
  JobQueue queue(4);
  queue.Enqueue(&jobs[0], 1);
  queue.Enqueue(&jobs[1], std::numeric_limits<float>::quiet_NaN());
  queue.Enqueue(&jobs[2], -std::numeric_limits<float>::infinity());
  queue.Enqueue(&jobs[3], std::numeric_limits<float>::quiet_NaN());
  EXPECT_TRUE(queue.IsValidQueue());
  EXPECT_EQ(DrainNames(queue), (std::vector<std::string>{"nan", "nan2", "minus", "one"}));
}

// Random enqueues, dequeues, updates and removes against a sorted model of
// (priority, insertion number) pairs.
TEST(GenericPriorityQueueTest, RandomOperationsMatchASortedModel) {
  constexpr int kNodes = 300;
  std::mt19937 random(20240611);
  std::vector<Job> jobs(kNodes);
  std::vector<bool> queued(kNodes, false);
  // Tuples compare field by field, so begin() has the lowest priority and, among equals, the
  // earliest insertion. The third field tells which job should come out of Dequeue.
  std::set<std::tuple<float, std::int64_t, int>> model;
  JobQueue queue(kNodes);
  std::int64_t inserted = 0;
  auto entryOf = [&](int i) { return std::tuple(jobs[static_cast<std::size_t>(i)].Priority(), jobs[static_cast<std::size_t>(i)].InsertionIndex(), i); };

  for (int step = 0; step < 20000; ++step) {
    const int i = static_cast<int>(random() % kNodes);
    Job* job = &jobs[static_cast<std::size_t>(i)];
    const float priority = static_cast<float>(random() % 16);  // many ties
    switch (random() % 4) {
      case 0:
        if (!queued[static_cast<std::size_t>(i)]) {
          queue.Enqueue(job, priority);
          // The expected number advances with enqueues alone, so an update or removal that used up
          // a number would make a later enqueue fail here.
          ASSERT_EQ(job->InsertionIndex(), inserted++);
          model.insert(entryOf(i));
          queued[static_cast<std::size_t>(i)] = true;
        }
        break;
      case 1:
        if (!model.empty()) {
          const int expected = std::get<2>(*model.begin());
          Job* got = queue.Dequeue();
          ASSERT_EQ(got, &jobs[static_cast<std::size_t>(expected)]) << "step " << step;
          model.erase(model.begin());
          queued[static_cast<std::size_t>(expected)] = false;
        }
        break;
      case 2:
        if (queued[static_cast<std::size_t>(i)]) {
          // The old entry has to go before UpdatePriority. entryOf reads the node's current
          // priority, so afterwards it would build a different key whenever the priority changed,
          // and the stale entry would stay in the model.
          model.erase(entryOf(i));
          queue.UpdatePriority(job, priority);
          model.insert(entryOf(i));
        }
        break;
      default:
        if (queued[static_cast<std::size_t>(i)]) {
          model.erase(entryOf(i));
          queue.Remove(job);
          queued[static_cast<std::size_t>(i)] = false;
        }
        break;
    }
    ASSERT_EQ(queue.Count(), static_cast<std::int32_t>(model.size()));
    ASSERT_EQ(queue.Contains(job), static_cast<bool>(queued[static_cast<std::size_t>(i)]));
    if (step % 97 == 0) {
      ASSERT_TRUE(queue.IsValidQueue()) << "step " << step;
    }
  }
  EXPECT_TRUE(queue.IsValidQueue());
}

// The sift steps written out one comparison at a time (left child against the node, then
// against the right child), over plain entries. The queue takes shortcuts; the slots it
// fills must be the same.
class LiteralHeap {
 public:
  struct Entry {
    float priority;
    std::int64_t insertion;
    int id;
  };
  void Enqueue(int id, float priority) {
    slots_.push_back({priority, counter_++, id});
    Up(slots_.size() - 1);
  }
  // Needs at least one real entry. The last entry moves to the root and sinks; a single entry
  // overwrites itself and is popped, which leaves nothing to sift.
  int Dequeue() {
    const int id = slots_[1].id;
    slots_[1] = slots_.back();
    slots_.pop_back();
    if (slots_.size() > 1) Down(1);
    return id;
  }
  void Update(int id, float priority) {
    const std::size_t i = Find(id);
    slots_[i].priority = priority;
    Updated(i);
  }
  void Remove(int id) {
    const std::size_t i = Find(id);
    // Worked out before pop_back, because when the removed entry was the last, i is past the end
    // afterwards and no entry took its place.
    const bool last = i == slots_.size() - 1;
    slots_[i] = slots_.back();
    slots_.pop_back();
    if (!last) Updated(i);
  }
  std::vector<int> Ids() const {
    std::vector<int> ids;
    for (std::size_t i = 1; i < slots_.size(); ++i) ids.push_back(slots_[i].id);
    return ids;
  }

 private:
  // Insertion numbers are unique, so of two different entries exactly one is higher and the sifts
  // never meet a tie.
  static bool Higher(const Entry& a, const Entry& b) {
    return a.priority < b.priority || (a.priority == b.priority && a.insertion < b.insertion);
  }
  // Returns 0, the placeholder's slot, for an unknown id. Update and Remove don't check for that,
  // so the test passes them queued ids.
  std::size_t Find(int id) const {
    for (std::size_t i = 1; i < slots_.size(); ++i)
      if (slots_[i].id == id) return i;
    return 0;
  }
  // An entry with a new priority or position can be misplaced in one direction at most: if it
  // beats its parent it rises, otherwise it may sink.
  void Updated(std::size_t i) {
    if (i > 1 && Higher(slots_[i], slots_[i / 2]))
      Up(i);
    else
      Down(i);
  }
  void Up(std::size_t i) {
    while (i > 1 && !Higher(slots_[i / 2], slots_[i])) {
      std::swap(slots_[i / 2], slots_[i]);
      i /= 2;
    }
  }
  // Swaps with the better child until neither child is higher. For a node of priority 5 with
  // children 3 and 2, the left child beats the node but not the right one, so the 2 moves up.
  void Down(std::size_t i) {
    const std::size_t n = slots_.size() - 1;
    for (;;) {
      const std::size_t left = 2 * i, right = left + 1;
      if (left > n) return;
      std::size_t next;
      if (Higher(slots_[left], slots_[i]))
        next = (right <= n && !Higher(slots_[left], slots_[right])) ? right : left;
      else if (right <= n && Higher(slots_[right], slots_[i]))
        next = right;
      else
        return;
      std::swap(slots_[i], slots_[next]);
      i = next;
    }
  }
  // The placeholder in slot 0 makes real slots start at 1, so slot i has its parent at i / 2 and
  // its children at 2i and 2i + 1.
  std::vector<Entry> slots_{Entry{0, -1, -1}};
  std::int64_t counter_ = 0;
};

// Comparing every slot is stricter than comparing the leaving order, since the same entries can
// form several valid heaps.
TEST(GenericPriorityQueueTest, HeapSlotsMatchTheStepByStepSifts) {
  struct Numbered : GenericPriorityQueueNode<float> {
    int id = 0;
  };
  constexpr int kNodes = 64;
  std::vector<Numbered> nodes(kNodes);
  for (int i = 0; i < kNodes; ++i) nodes[static_cast<std::size_t>(i)].id = i;
  std::vector<bool> queued(kNodes, false);
  GenericPriorityQueue<Numbered, float> queue(kNodes);
  LiteralHeap literal;
  std::mt19937 random(5);
  for (int step = 0; step < 4000; ++step) {
    const int id = static_cast<int>(random() % kNodes);
    Numbered* node = &nodes[static_cast<std::size_t>(id)];
    const float priority = static_cast<float>(random() % 8);
    const unsigned op = random() % 4;
    if (op == 0 && !queued[static_cast<std::size_t>(id)]) {
      queue.Enqueue(node, priority);
      literal.Enqueue(id, priority);
      queued[static_cast<std::size_t>(id)] = true;
    } else if (op == 1 && queue.Count() > 0) {
      const int expected = literal.Dequeue();
      ASSERT_EQ(queue.Dequeue()->id, expected) << "step " << step;
      queued[static_cast<std::size_t>(expected)] = false;
    } else if (op == 2 && queued[static_cast<std::size_t>(id)]) {
      queue.UpdatePriority(node, priority);
      literal.Update(id, priority);
    } else if (op == 3 && queued[static_cast<std::size_t>(id)]) {
      queue.Remove(node);
      literal.Remove(id);
      queued[static_cast<std::size_t>(id)] = false;
    }
    std::vector<int> slots;
    for (const Numbered* n : queue) slots.push_back(n->id);
    ASSERT_EQ(slots, literal.Ids()) << "step " << step;
  }
}

}  // namespace
