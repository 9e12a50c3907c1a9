// The operations every priority queue offers. `TItem` is what the caller hands in: a node
// pointer for GenericPriorityQueue, a plain item for SimplePriorityQueue. The lower
// priority leaves first; equal priorities leave in enqueue order.
//
// Enumeration is offered by the concrete queues (GenericPriorityQueue iterates its heap in
// place, SimplePriorityQueue hands out a snapshot), as the two cannot share one C++ form.
#pragma once

#include <cstdint>

namespace Pellago::PriorityQueue {

template <class TItem, class TPriority>
class IPriorityQueue {
 public:
  virtual ~IPriorityQueue() = default;

  virtual void Enqueue(const TItem& node, TPriority priority) = 0;
  virtual TItem Dequeue() = 0;
  virtual void Clear() = 0;
  virtual bool Contains(const TItem& node) const = 0;
  virtual void Remove(const TItem& node) = 0;
  virtual void UpdatePriority(const TItem& node, TPriority priority) = 0;
  virtual TItem First() const = 0;
  virtual std::int32_t Count() const = 0;
};

}  // namespace Pellago::PriorityQueue
