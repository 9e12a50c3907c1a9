// A priority queue whose capacity is fixed until it is resized, and whose nodes remember
// their slot (ResetNode forgets it, so a node can move to another queue).
#pragma once

#include <cstdint>

#include "framework/priority_queue/i_priority_queue.h"

namespace Pellago::PriorityQueue {

template <class TItem, class TPriority>
class IFixedSizePriorityQueue : public IPriorityQueue<TItem, TPriority> {
 public:
  virtual void Resize(std::int32_t maxNodes) = 0;
  virtual std::int32_t MaxSize() const = 0;
  virtual void ResetNode(const TItem& node) = 0;
};

}  // namespace Pellago::PriorityQueue
