// GenericPriorityQueue: a fixed-capacity, array-based binary min-heap of nodes that carry
// their own priority, slot and insertion number.
//
//   struct Job : GenericPriorityQueueNode<float> { std::string name; };
//   GenericPriorityQueue<Job, float> queue(100);
//   queue.Enqueue(&job, 2.0f);
//   Job* next = queue.Dequeue();
//
// The heap is 1-based: slot 0 is never used, the children of slot i are 2i and 2i + 1.
// The lower priority leaves first; among equal priorities the node enqueued first leaves
// first, because every enqueue stamps the node with a counter that only ever grows (Clear
// does not reset it). A node finds its slot through its stored QueueIndex, so Contains and
// Remove need no search.
//
// The queue neither owns nor checks its nodes: the caller keeps them alive while they are
// queued, puts a node into at most one queue, enqueues only while Count() < MaxSize() and
// removes only nodes it holds. Debug builds assert these; release builds trust them.
// Not thread-safe; SimplePriorityQueue adds the lock.
#pragma once

#include <algorithm>
#include <cassert>
#include <concepts>
#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

#include "framework/priority_queue/generic_priority_queue_node.h"
#include "framework/priority_queue/i_fixed_size_priority_queue.h"
#include "framework/priority_queue/priority_comparer.h"

namespace Pellago::PriorityQueue {

template <class TItem, class TPriority, class TComparer>
class GenericPriorityQueue final : public IFixedSizePriorityQueue<TItem*, TPriority> {
  static_assert(std::is_base_of_v<GenericPriorityQueueNode<TPriority>, TItem>,
                "GenericPriorityQueue: the item type must derive from GenericPriorityQueueNode<TPriority>");
  static_assert(PriorityComparer<TComparer, TPriority>,
                "GenericPriorityQueue: the comparer must be callable as int(const TPriority&, const TPriority&)");

 public:
  using iterator = typename std::vector<TItem*>::const_iterator;

  explicit GenericPriorityQueue(std::int32_t maxNodes)
    requires std::default_initializable<TComparer>
      : GenericPriorityQueue(maxNodes, TComparer{}) {}
  GenericPriorityQueue(std::int32_t maxNodes, TComparer comparer)
      : _nodes(static_cast<std::size_t>(maxNodes) + 1, nullptr), _comparer(std::move(comparer)) {
    assert(maxNodes >= 0);
  }

  std::int32_t Count() const override { return _numNodes; }
  std::int32_t MaxSize() const override { return static_cast<std::int32_t>(_nodes.size()) - 1; }

  // Empties the heap. The nodes keep the QueueIndex they had; the enqueue counter goes on.
  void Clear() override {
    std::fill(_nodes.begin() + 1, _nodes.begin() + 1 + _numNodes, nullptr);
    _numNodes = 0;
  }

  bool Contains(TItem* const& node) const override {
    const std::int32_t index = node->queueIndex_;
    return index >= 1 && index <= _numNodes && _nodes[static_cast<std::size_t>(index)] == node;
  }

  void Enqueue(TItem* const& node, TPriority priority) override {
    assert(_numNodes < MaxSize() && "GenericPriorityQueue::Enqueue on a full queue");
    node->priority_ = std::move(priority);
    ++_numNodes;
    _nodes[static_cast<std::size_t>(_numNodes)] = node;
    node->queueIndex_ = _numNodes;
    node->insertionIndex_ = _numNodesEverEnqueued++;
    CascadeUp(node);
  }

  // The node of slot 1. The returned node keeps its old QueueIndex (1).
  TItem* Dequeue() override {
    assert(_numNodes > 0 && "GenericPriorityQueue::Dequeue on an empty queue");
    TItem* const first = _nodes[1];
    if (_numNodes == 1) {
      _nodes[1] = nullptr;
      _numNodes = 0;
      return first;
    }
    TItem* const formerLast = _nodes[static_cast<std::size_t>(_numNodes)];
    _nodes[1] = formerLast;
    formerLast->queueIndex_ = 1;
    _nodes[static_cast<std::size_t>(_numNodes)] = nullptr;
    --_numNodes;
    CascadeDownFromTop(formerLast);
    return first;
  }

  // The node of slot 1, or null when empty.
  TItem* First() const override { return _nodes.size() > 1 ? _nodes[1] : nullptr; }

  void UpdatePriority(TItem* const& node, TPriority priority) override {
    assert(Contains(node) && "GenericPriorityQueue::UpdatePriority of a node that is not queued");
    node->priority_ = std::move(priority);
    OnNodeUpdated(node);
  }

  void Remove(TItem* const& node) override {
    assert(Contains(node) && "GenericPriorityQueue::Remove of a node that is not queued");
    const std::int32_t index = node->queueIndex_;
    if (index == _numNodes) {
      _nodes[static_cast<std::size_t>(_numNodes)] = nullptr;
      --_numNodes;
      return;
    }
    TItem* const formerLast = _nodes[static_cast<std::size_t>(_numNodes)];
    _nodes[static_cast<std::size_t>(index)] = formerLast;
    formerLast->queueIndex_ = index;
    _nodes[static_cast<std::size_t>(_numNodes)] = nullptr;
    --_numNodes;
    OnNodeUpdated(formerLast);
  }

  void ResetNode(TItem* const& node) override { node->queueIndex_ = 0; }

  // Callers only grow the queue; a smaller size keeps the first maxNodes slots.
  void Resize(std::int32_t maxNodes) override {
    assert(maxNodes >= _numNodes && "GenericPriorityQueue::Resize below the number of queued nodes");
    std::vector<TItem*> nodes(static_cast<std::size_t>(maxNodes) + 1, nullptr);
    const std::int32_t kept = std::min(maxNodes, _numNodes);
    std::copy(_nodes.begin(), _nodes.begin() + 1 + kept, nodes.begin());
    _nodes = std::move(nodes);
  }

  // The queued nodes in heap (slot) order, not in priority order. Changing the queue
  // while iterating invalidates the iterators.
  iterator begin() const { return _nodes.cbegin() + 1; }
  iterator end() const { return _nodes.cbegin() + 1 + _numNodes; }

  // True when no node has a child of higher priority than itself.
  bool IsValidQueue() const {
    for (std::int32_t i = 1; i <= _numNodes; ++i) {
      const TItem* node = _nodes[static_cast<std::size_t>(i)];
      if (node == nullptr || node->queueIndex_ != i) return false;
      const std::int64_t left = 2 * static_cast<std::int64_t>(i);
      if (left <= _numNodes && HasHigherPriority(_nodes[static_cast<std::size_t>(left)], node)) return false;
      if (left + 1 <= _numNodes && HasHigherPriority(_nodes[static_cast<std::size_t>(left + 1)], node))
        return false;
    }
    return true;
  }

 private:
  // The order is total: no two nodes of one queue share an insertion number.
  bool HasHigherPriority(const TItem* higher, const TItem* lower) const {
    const int order = _comparer(higher->priority_, lower->priority_);
    if (order < 0) return true;
    if (order > 0) return false;
    return higher->insertionIndex_ < lower->insertionIndex_;
  }

  // Moves parents down into the hole until the node's parent beats it, then drops the node
  // into the hole: one store per level instead of a swap.
  void CascadeUp(TItem* node) {
    std::int32_t index = node->queueIndex_;
    while (index > 1) {
      const std::int32_t parentIndex = index >> 1;
      TItem* const parent = _nodes[static_cast<std::size_t>(parentIndex)];
      if (HasHigherPriority(parent, node)) break;
      _nodes[static_cast<std::size_t>(index)] = parent;
      parent->queueIndex_ = index;
      index = parentIndex;
    }
    _nodes[static_cast<std::size_t>(index)] = node;
    node->queueIndex_ = index;
  }

  // The child of slot `index` that leaves first (its slot in `childIndex`), or null when
  // the slot has no children.
  TItem* BetterChild(std::int32_t index, std::int32_t& childIndex) const {
    // 64-bit so that a heap near the 32-bit limit cannot overflow the child index.
    const std::int64_t left = 2 * static_cast<std::int64_t>(index);
    if (left > _numNodes) return nullptr;
    TItem* child = _nodes[static_cast<std::size_t>(left)];
    childIndex = static_cast<std::int32_t>(left);
    if (left < _numNodes) {
      TItem* const right = _nodes[static_cast<std::size_t>(left + 1)];
      if (HasHigherPriority(right, child)) {
        child = right;
        childIndex = static_cast<std::int32_t>(left + 1);
      }
    }
    return child;
  }

  // Moves the better child up while it beats the node. Picking the better of the two
  // children first and then testing it against the node makes the same choice as testing
  // the left child against the node and then against the right one: when the left child
  // loses to the node and the right one beats it, the right one also beats the left.
  void CascadeDown(TItem* node) {
    std::int32_t index = node->queueIndex_;
    std::int32_t childIndex = 0;
    for (TItem* child; (child = BetterChild(index, childIndex)) != nullptr && HasHigherPriority(child, node);) {
      _nodes[static_cast<std::size_t>(index)] = child;
      child->queueIndex_ = index;
      index = childIndex;
    }
    _nodes[static_cast<std::size_t>(index)] = node;
    node->queueIndex_ = index;
  }

  // CascadeDown for the former last node after a dequeue, which nearly always belongs
  // near the bottom again: walk the better children up to a leaf with one comparison per
  // level, then let the node climb back from there. The children that climb back are
  // exactly those that do not beat the node, so every node ends in the slot CascadeDown
  // would give it, at about half the comparisons.
  void CascadeDownFromTop(TItem* node) {
    std::int32_t index = node->queueIndex_;
    std::int32_t childIndex = 0;
    for (TItem* child; (child = BetterChild(index, childIndex)) != nullptr;) {
      _nodes[static_cast<std::size_t>(index)] = child;
      child->queueIndex_ = index;
      index = childIndex;
    }
    _nodes[static_cast<std::size_t>(index)] = node;
    node->queueIndex_ = index;
    CascadeUp(node);
  }

  void OnNodeUpdated(TItem* node) {
    const std::int32_t parentIndex = node->queueIndex_ >> 1;
    if (parentIndex > 0 && HasHigherPriority(node, _nodes[static_cast<std::size_t>(parentIndex)]))
      CascadeUp(node);
    else
      CascadeDown(node);
  }

  std::int32_t _numNodes = 0;
  std::vector<TItem*> _nodes;
  std::int64_t _numNodesEverEnqueued = 0;
  [[no_unique_address]] TComparer _comparer;
};

}  // namespace Pellago::PriorityQueue
