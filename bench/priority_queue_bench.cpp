// The priority queue that orders creative downloads, against the standard library's and
// Boost.Heap's heaps doing the same work:
//
//   - EnqueueDequeue/N: N float-priority nodes enqueued, then all N dequeued, ties leaving
//     in enqueue order. Ours: GenericPriorityQueue over the nodes themselves. Peers:
//     std::priority_queue of (priority, sequence, node) values, the way its users order
//     nodes (the sequence makes ties leave in order), and of pointers to nodes that carry
//     their priority and sequence, the same indirection ours has.
//   - UpdatePriority/N: 10^5 priority changes of random nodes in a heap of N. Ours:
//     GenericPriorityQueue::UpdatePriority. Peer: boost::heap::d_ary_heap (arity 2, mutable,
//     stable) through the handles its push returns.
//   - SimplePriorityQueue enqueue then dequeue of N shared items: the locked queue the
//     download manager uses, with its node allocation and item map, beside the above.
//
// Memory: every allocation goes through a counting operator new, and each benchmark reports
// the peak bytes its structure held (nodes of our own heap are the caller's, so they are
// counted for every contender alike, as the payload).
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <atomic>
#include <boost/heap/d_ary_heap.hpp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <queue>
#include <random>
#include <vector>

#include "framework/priority_queue/generic_priority_queue.h"
#include "framework/priority_queue/simple_priority_queue.h"
#include "bench_support.h"

// ---------------------------------------------------------------------------------------
// Allocation counting
// ---------------------------------------------------------------------------------------

namespace {
std::atomic<std::int64_t> liveBytes{0};
std::atomic<std::int64_t> peakBytes{0};

void* CountedAllocate(std::size_t size) {
  void* memory = std::malloc(size == 0 ? 1 : size);
  if (memory == nullptr) throw std::bad_alloc();
  const std::int64_t live =
      liveBytes.fetch_add(static_cast<std::int64_t>(malloc_usable_size(memory)), std::memory_order_relaxed) +
      static_cast<std::int64_t>(malloc_usable_size(memory));
  std::int64_t peak = peakBytes.load(std::memory_order_relaxed);
  while (live > peak && !peakBytes.compare_exchange_weak(peak, live, std::memory_order_relaxed)) {
  }
  return memory;
}
void CountedFree(void* memory) {
  if (memory == nullptr) return;
  liveBytes.fetch_sub(static_cast<std::int64_t>(malloc_usable_size(memory)), std::memory_order_relaxed);
  std::free(memory);
}

// Peak bytes allocated above the level at construction.
class PeakScope {
 public:
  PeakScope() : base_(liveBytes.load()) { peakBytes.store(base_); }
  double Bytes() const { return static_cast<double>(peakBytes.load() - base_); }

 private:
  std::int64_t base_;
};
}  // namespace

void* operator new(std::size_t size) { return CountedAllocate(size); }
void* operator new[](std::size_t size) { return CountedAllocate(size); }
void operator delete(void* memory) noexcept { CountedFree(memory); }
void operator delete[](void* memory) noexcept { CountedFree(memory); }
void operator delete(void* memory, std::size_t) noexcept { CountedFree(memory); }
void operator delete[](void* memory, std::size_t) noexcept { CountedFree(memory); }

namespace {

using Pellago::PriorityQueue::GenericPriorityQueue;
using Pellago::PriorityQueue::GenericPriorityQueueNode;
using Pellago::PriorityQueue::SimplePriorityQueue;

struct Node : GenericPriorityQueueNode<float> {
  std::int32_t payload = 0;
};

std::vector<float> RandomPriorities(std::size_t count, std::uint32_t seed) {
  std::mt19937 random(seed);
  // A few thousand distinct values, so ties occur as they do with halved priorities.
  std::uniform_int_distribution<int> value(0, 4095);
  std::vector<float> priorities(count);
  for (float& p : priorities) p = static_cast<float>(value(random)) * 0.25f;
  return priorities;
}

// Each iteration reads its priorities at a new offset into a pool several times the queue's
// size, so that no run repeats the last one's sequence: a branch predictor that has seen a
// short sequence a few hundred times predicts it, which no real download order allows.
class PriorityPool {
 public:
  explicit PriorityPool(std::size_t n, std::uint32_t seed)
      : n_(n), values_(RandomPriorities(std::max<std::size_t>(8 * n, std::size_t{1} << 20) + n, seed)) {}
  // The next iteration's n priorities.
  const float* Next() {
    const float* start = values_.data() + offset_;
    offset_ = (offset_ + n_ + 7919) % (values_.size() - n_);
    return start;
  }

 private:
  std::size_t n_;
  std::vector<float> values_;
  std::size_t offset_ = 0;
};

void ReportCounters(benchmark::State& state, std::size_t operationsPerIteration, double bytes) {
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * operationsPerIteration));
  state.counters["peak_bytes"] = bytes;
  state.counters["bytes_per_node"] = bytes / static_cast<double>(state.range(0));
}

// ---------------------------------------------------------------------------------------
// Enqueue N, then dequeue N
// ---------------------------------------------------------------------------------------

void BM_Generic_EnqueueDequeue(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  PriorityPool pool(n, 1);
  std::vector<Node> nodes(n);
  PeakScope memory;
  GenericPriorityQueue<Node, float> queue(static_cast<std::int32_t>(n));
  std::int64_t checksum = 0;
  for (auto _ : state) {
    const float* priorities = pool.Next();
    for (std::size_t i = 0; i < n; ++i) queue.Enqueue(&nodes[i], priorities[i]);
    for (std::size_t i = 0; i < n; ++i) checksum += queue.Dequeue()->payload;
    benchmark::DoNotOptimize(checksum);
  }
  ReportCounters(state, 2 * n, memory.Bytes());
}

struct Entry {
  float priority;
  std::int64_t sequence;
  Node* node;
};
// std::priority_queue keeps the greatest on top: "later" entries sort below.
struct EntryLeavesLater {
  bool operator()(const Entry& a, const Entry& b) const {
    return a.priority != b.priority ? a.priority > b.priority : a.sequence > b.sequence;
  }
};

void BM_StdValues_EnqueueDequeue(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  PriorityPool pool(n, 1);
  std::vector<Node> nodes(n);
  PeakScope memory;
  std::vector<Entry> storage;
  storage.reserve(n);
  std::priority_queue<Entry, std::vector<Entry>, EntryLeavesLater> queue(EntryLeavesLater{}, std::move(storage));
  std::int64_t sequence = 0;
  std::int64_t checksum = 0;
  for (auto _ : state) {
    const float* priorities = pool.Next();
    for (std::size_t i = 0; i < n; ++i) queue.push(Entry{priorities[i], sequence++, &nodes[i]});
    for (std::size_t i = 0; i < n; ++i) {
      checksum += queue.top().node->payload;
      queue.pop();
    }
    benchmark::DoNotOptimize(checksum);
  }
  ReportCounters(state, 2 * n, memory.Bytes());
}

// A node as a std::priority_queue user would write it: it carries its priority and sequence,
// and the heap holds pointers to it.
struct PlainNode {
  float priority = 0;
  std::int64_t sequence = 0;
  std::int32_t payload = 0;
};
struct PlainNodeLeavesLater {
  bool operator()(const PlainNode* a, const PlainNode* b) const {
    return a->priority != b->priority ? a->priority > b->priority : a->sequence > b->sequence;
  }
};

void BM_StdPointers_EnqueueDequeue(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  PriorityPool pool(n, 1);
  std::vector<PlainNode> nodes(n);
  PeakScope memory;
  std::vector<PlainNode*> storage;
  storage.reserve(n);
  std::priority_queue<PlainNode*, std::vector<PlainNode*>, PlainNodeLeavesLater> queue(PlainNodeLeavesLater{},
                                                                                       std::move(storage));
  std::int64_t sequence = 0;
  std::int64_t checksum = 0;
  for (auto _ : state) {
    const float* priorities = pool.Next();
    for (std::size_t i = 0; i < n; ++i) {
      nodes[i].priority = priorities[i];
      nodes[i].sequence = sequence++;
      queue.push(&nodes[i]);
    }
    for (std::size_t i = 0; i < n; ++i) {
      checksum += queue.top()->payload;
      queue.pop();
    }
    benchmark::DoNotOptimize(checksum);
  }
  ReportCounters(state, 2 * n, memory.Bytes());
}

// ---------------------------------------------------------------------------------------
// 10^5 priority updates in a heap of N
// ---------------------------------------------------------------------------------------

constexpr std::size_t kUpdates = 100000;

struct Update {
  std::size_t index;
  float priority;
};

std::vector<Update> RandomUpdates(std::size_t heapSize) {
  std::mt19937 random(7);
  std::uniform_int_distribution<std::size_t> index(0, heapSize - 1);
  const std::vector<float> priorities = RandomPriorities(kUpdates, 9);
  std::vector<Update> updates(kUpdates);
  for (std::size_t i = 0; i < kUpdates; ++i) updates[i] = {index(random), priorities[i]};
  return updates;
}

void BM_Generic_UpdatePriority(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  const std::vector<float> priorities = RandomPriorities(n, 3);
  const std::vector<Update> updates = RandomUpdates(n);
  std::vector<Node> nodes(n);
  PeakScope memory;
  GenericPriorityQueue<Node, float> queue(static_cast<std::int32_t>(n));
  for (std::size_t i = 0; i < n; ++i) queue.Enqueue(&nodes[i], priorities[i]);
  for (auto _ : state) {
    for (const Update& u : updates) queue.UpdatePriority(&nodes[u.index], u.priority);
    benchmark::DoNotOptimize(queue.First());
  }
  ReportCounters(state, kUpdates, memory.Bytes());
}

struct BoostEntry {
  float priority;
  Node* node;
};
// Boost keeps the greatest on top as well; stable<true> adds its own insertion counter.
struct BoostLeavesLater {
  bool operator()(const BoostEntry& a, const BoostEntry& b) const { return a.priority > b.priority; }
};
using BoostHeap = boost::heap::d_ary_heap<BoostEntry, boost::heap::arity<2>, boost::heap::mutable_<true>,
                                          boost::heap::stable<true>, boost::heap::compare<BoostLeavesLater>>;

void BM_Boost_UpdatePriority(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  const std::vector<float> priorities = RandomPriorities(n, 3);
  const std::vector<Update> updates = RandomUpdates(n);
  std::vector<Node> nodes(n);
  PeakScope memory;
  BoostHeap heap;
  heap.reserve(n);
  std::vector<BoostHeap::handle_type> handles(n);
  for (std::size_t i = 0; i < n; ++i) handles[i] = heap.push(BoostEntry{priorities[i], &nodes[i]});
  for (auto _ : state) {
    for (const Update& u : updates) heap.update(handles[u.index], BoostEntry{u.priority, &nodes[u.index]});
    benchmark::DoNotOptimize(heap.top().node);
  }
  ReportCounters(state, kUpdates, memory.Bytes());
}

// ---------------------------------------------------------------------------------------
// The locked item queue
// ---------------------------------------------------------------------------------------

struct Item {
  std::int32_t id;
};

void BM_Simple_EnqueueDequeue(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  PriorityPool pool(n, 1);
  std::vector<std::shared_ptr<Item>> items(n);
  for (std::size_t i = 0; i < n; ++i) items[i] = std::make_shared<Item>(Item{static_cast<std::int32_t>(i)});
  PeakScope memory;
  SimplePriorityQueue<std::shared_ptr<Item>> queue;
  std::int64_t checksum = 0;
  for (auto _ : state) {
    const float* priorities = pool.Next();
    for (std::size_t i = 0; i < n; ++i) queue.Enqueue(items[i], priorities[i]);
    for (std::size_t i = 0; i < n; ++i) checksum += queue.Dequeue()->id;
    benchmark::DoNotOptimize(checksum);
  }
  ReportCounters(state, 2 * n, memory.Bytes());
}

void Sizes(benchmark::internal::Benchmark* b) {
  for (std::int64_t n : {1000, 10000, 100000, 1000000}) b->Arg(n);
  b->Unit(benchmark::kMicrosecond);
  b->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });
  b->ComputeStatistics("max", [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); });
}

}  // namespace

BENCHMARK(BM_Generic_EnqueueDequeue)->Apply(Sizes);
BENCHMARK(BM_StdValues_EnqueueDequeue)->Apply(Sizes);
BENCHMARK(BM_StdPointers_EnqueueDequeue)->Apply(Sizes);
BENCHMARK(BM_Generic_UpdatePriority)->Apply(Sizes);
BENCHMARK(BM_Boost_UpdatePriority)->Apply(Sizes);
BENCHMARK(BM_Simple_EnqueueDequeue)->Apply(Sizes);

int main(int argc, char** argv) {
  bench::Summary reporter;
  if (!bench::Run(argc, argv, reporter)) return 1;
  std::printf("\nRatio ours / peer, per operation (goal: enqueue/dequeue <= 1.5, update <= 1)\n");
  for (const char* n : {"1000", "10000", "100000", "1000000"}) {
    const std::string size = std::string("/") + n;
    reporter.PrintRatio(("enqueue+dequeue vs std values" + size).c_str(), "BM_Generic_EnqueueDequeue" + size,
                        "BM_StdValues_EnqueueDequeue" + size);
    reporter.PrintRatio(("enqueue+dequeue vs std pointers" + size).c_str(), "BM_Generic_EnqueueDequeue" + size,
                        "BM_StdPointers_EnqueueDequeue" + size);
    reporter.PrintRatio(("update vs boost d_ary_heap" + size).c_str(), "BM_Generic_UpdatePriority" + size,
                        "BM_Boost_UpdatePriority" + size);
    reporter.PrintRatio(("simple vs generic enqueue+dequeue" + size).c_str(), "BM_Simple_EnqueueDequeue" + size,
                        "BM_Generic_EnqueueDequeue" + size);
  }
  return 0;
}
