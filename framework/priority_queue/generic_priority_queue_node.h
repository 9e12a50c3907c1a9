// The base of every node that a GenericPriorityQueue holds: the node carries its own
// priority, its slot in the heap and the enqueue number that breaks ties.
//
// Only the queue writes these values; a node's owner derives from this class to add its
// payload (see SimplePriorityQueue's SimpleNode).
#pragma once

#include <cstdint>

#include "framework/priority_queue/priority_comparer.h"

namespace Pellago::PriorityQueue {

template <class TItem, class TPriority, class TComparer = NaturalComparer<TPriority>>
class GenericPriorityQueue;

template <class TPriority>
class GenericPriorityQueueNode {
 public:
  const TPriority& Priority() const { return priority_; }
  // The node's slot in the heap array; 0 = not in a heap (slots start at 1).
  std::int32_t QueueIndex() const { return queueIndex_; }
  // The queue's enqueue counter when this node was enqueued.
  std::int64_t InsertionIndex() const { return insertionIndex_; }

 private:
  template <class, class, class>
  friend class GenericPriorityQueue;

  TPriority priority_{};
  std::int32_t queueIndex_ = 0;
  std::int64_t insertionIndex_ = 0;
};

}  // namespace Pellago::PriorityQueue
