// SimplePriorityQueue: a thread-safe priority queue of plain items over GenericPriorityQueue.
//
//   SimplePriorityQueue<std::string> queue;          // float priorities
//   queue.Enqueue("page", 2.0f);
//   queue.UpdatePriority("page", 1.0f);
//   std::string next = queue.Dequeue();
//
// Each enqueue wraps the item in a new node; the heap grows on demand (10 -> 21 -> 43 ...:
// MaxSize * 2 + 1). A map from item to its nodes, in enqueue order, finds an item's node in
// O(1): the same item may be queued any number of times, and Remove, UpdatePriority and
// GetPriority act on its earliest-enqueued node still present. Items compare with the hash
// and equality given at construction (default: the item type's own, which for shared
// pointers is identity). Null items (null pointers, empty optionals) are allowed and kept
// in a list of their own. The errors for an absent item end with the item's text form
// (base::ToText; empty for a null item or a type without one).
//
// Threads: every operation holds the queue's lock for its whole duration, so they run one
// at a time; the lock is never held while calling out, except to the comparer, the hash,
// the equality and an item's text form. TryFirst and TryDequeue look at an atomic copy of
// the count first, so polling an empty queue takes no lock. Enumeration goes through
// Snapshot(), a copy taken under the lock that later changes do not disturb.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/text.h"
#include "framework/core/exceptions.h"
#include "framework/priority_queue/generic_priority_queue.h"
#include "framework/priority_queue/i_priority_queue.h"
#include "framework/priority_queue/priority_comparer.h"

namespace Pellago::PriorityQueue {

namespace detail {
// Whether an item reads as text: base::ToText accepts every pointer-like wrapper, so look
// through them to what they hold.
template <class T>
struct HasItemText : std::bool_constant<base::TextConvertible<T>> {};
template <class T>
struct HasItemText<T*> : HasItemText<std::remove_cv_t<T>> {};
template <class T>
struct HasItemText<std::shared_ptr<T>> : HasItemText<std::remove_cv_t<T>> {};
template <class T>
struct HasItemText<std::optional<T>> : HasItemText<T> {};
}  // namespace detail

template <class TItem, class TPriority = float, class TComparer = NaturalComparer<TPriority>,
          class THash = std::hash<TItem>, class TKeyEqual = std::equal_to<TItem>>
class SimplePriorityQueue final : public IPriorityQueue<TItem, TPriority> {
 public:
  static constexpr std::int32_t INITIAL_QUEUE_SIZE = 10;

  class SimpleNode : public GenericPriorityQueueNode<TPriority> {
   public:
    explicit SimpleNode(TItem data) : Data(std::move(data)) {}
    TItem Data;
  };

  SimplePriorityQueue()
    requires std::default_initializable<TComparer>
      : SimplePriorityQueue(TComparer{}, THash{}, TKeyEqual{}) {}
  explicit SimplePriorityQueue(TComparer comparer)
      : SimplePriorityQueue(std::move(comparer), THash{}, TKeyEqual{}) {}
  SimplePriorityQueue(THash hash, TKeyEqual equality)
    requires std::default_initializable<TComparer>
      : SimplePriorityQueue(TComparer{}, std::move(hash), std::move(equality)) {}
  SimplePriorityQueue(TComparer comparer, THash hash, TKeyEqual equality)
      : _queue(INITIAL_QUEUE_SIZE, std::move(comparer)),
        _itemToNodesCache(0, std::move(hash), std::move(equality)) {}

  SimplePriorityQueue(const SimplePriorityQueue&) = delete;
  SimplePriorityQueue& operator=(const SimplePriorityQueue&) = delete;

  std::int32_t Count() const override {
    std::lock_guard lock(_lock);
    return _queue.Count();
  }

  // The inner heap's capacity: INITIAL_QUEUE_SIZE until the first growth.
  std::int32_t Capacity() const {
    std::lock_guard lock(_lock);
    return _queue.MaxSize();
  }

  TItem First() const override {
    std::lock_guard lock(_lock);
    if (_queue.Count() <= 0) throw InvalidOperationException("Cannot call .First on an empty queue");
    return _queue.First()->Data;
  }

  void Clear() override {
    std::lock_guard lock(_lock);
    _queue.Clear();
    _itemToNodesCache.clear();
    _nullNodesCache.clear();
    PublishCount();
  }

  bool Contains(const TItem& item) const override {
    std::lock_guard lock(_lock);
    return ContainsNoLock(item);
  }

  void Enqueue(const TItem& item, TPriority priority) override {
    std::lock_guard lock(_lock);
    EnqueueNoLock(item, std::move(priority));
  }

  // False, changing nothing, when the item (for a null item: any null item) is queued.
  bool EnqueueWithoutDuplicates(const TItem& item, TPriority priority) {
    std::lock_guard lock(_lock);
    if (ContainsNoLock(item)) return false;
    EnqueueNoLock(item, std::move(priority));
    return true;
  }

  TItem Dequeue() override {
    std::lock_guard lock(_lock);
    if (_queue.Count() <= 0) throw InvalidOperationException("Cannot call Dequeue() on an empty queue");
    return DequeueNoLock();
  }

  void Remove(const TItem& item) override {
    std::lock_guard lock(_lock);
    SimpleNode* node = GetExistingNode(item);
    if (node == nullptr)
      throw InvalidOperationException("Cannot call Remove() on a node which is not enqueued: " + ItemText(item));
    RemoveNoLock(node);
  }

  void UpdatePriority(const TItem& item, TPriority priority) override {
    std::lock_guard lock(_lock);
    SimpleNode* node = GetExistingNode(item);
    if (node == nullptr)
      throw InvalidOperationException("Cannot call UpdatePriority() on a node which is not enqueued: " +
                                      ItemText(item));
    _queue.UpdatePriority(node, std::move(priority));
  }

  TPriority GetPriority(const TItem& item) const {
    std::lock_guard lock(_lock);
    const SimpleNode* node = GetExistingNode(item);
    if (node == nullptr)
      throw InvalidOperationException("Cannot call GetPriority() on a node which is not enqueued: " +
                                      ItemText(item));
    return node->Priority();
  }

  // False, with `first` set to an empty item, when the queue is empty.
  bool TryFirst(TItem& first) const {
    return TakeFirst(*this, first, [this] { return _queue.First()->Data; });
  }

  bool TryDequeue(TItem& first) {
    return TakeFirst(*this, first, [this] { return DequeueNoLock(); });
  }

  bool TryRemove(const TItem& item) {
    std::lock_guard lock(_lock);
    SimpleNode* node = GetExistingNode(item);
    if (node == nullptr) return false;
    RemoveNoLock(node);
    return true;
  }

  bool TryUpdatePriority(const TItem& item, TPriority priority) {
    std::lock_guard lock(_lock);
    SimpleNode* node = GetExistingNode(item);
    if (node == nullptr) return false;
    _queue.UpdatePriority(node, std::move(priority));
    return true;
  }

  // False, with `priority` set to the priority type's zero, when the item is not queued.
  bool TryGetPriority(const TItem& item, TPriority& priority) const {
    std::lock_guard lock(_lock);
    const SimpleNode* node = GetExistingNode(item);
    if (node == nullptr) {
      priority = TPriority{};
      return false;
    }
    priority = node->Priority();
    return true;
  }

  // The items of every queued node in heap slot order (not priority order), copied under
  // the lock.
  std::vector<TItem> Snapshot() const {
    std::lock_guard lock(_lock);
    std::vector<TItem> items;
    items.reserve(static_cast<std::size_t>(_queue.Count()));
    for (const SimpleNode* node : _queue) items.push_back(node->Data);
    return items;
  }

  // True when every node in the item map is in the heap, every node in the heap is listed
  // under its item, and the heap is valid.
  bool IsValidQueue() const {
    std::lock_guard lock(_lock);
    std::size_t listed = _nullNodesCache.size();
    for (const auto& node : _nullNodesCache)
      if (!_queue.Contains(node.get())) return false;
    for (const auto& [item, nodes] : _itemToNodesCache) {
      if (nodes.empty()) return false;
      listed += nodes.size();
      for (const auto& node : nodes)
        if (!_queue.Contains(node.get())) return false;
    }
    if (listed != static_cast<std::size_t>(_queue.Count())) return false;
    for (SimpleNode* node : _queue) {
      const NodeList* nodes = FindNodes(node->Data);
      if (nodes == nullptr || std::none_of(nodes->begin(), nodes->end(), [&](const auto& n) { return n.get() == node; }))
        return false;
    }
    return _queue.IsValidQueue();
  }

 private:
  // The lists own the nodes; the heap holds them by pointer.
  using NodeList = std::vector<std::unique_ptr<SimpleNode>>;
  using Nullable = NullableItem<TItem>;

  static std::string ItemText(const TItem& item) {
    if (Nullable::IsNull(item)) return {};
    if constexpr (detail::HasItemText<TItem>::value) {
      return base::ToText(item);
    } else {
      return {};
    }
  }

  // The Try forms' emptiness test: the lock-free count first, so that polling an empty
  // queue takes no lock, then again under the lock before `take` runs.
  template <class Self, class Take>
  static bool TakeFirst(Self& self, TItem& first, Take take) {
    if (self.count_.load(std::memory_order_acquire) > 0) {
      std::lock_guard lock(self._lock);
      if (self._queue.Count() > 0) {
        first = take();
        return true;
      }
    }
    first = TItem{};
    return false;
  }

  bool ContainsNoLock(const TItem& item) const {
    if (Nullable::IsNull(item)) return !_nullNodesCache.empty();
    return _itemToNodesCache.contains(item);
  }

  const NodeList* FindNodes(const TItem& item) const {
    if (Nullable::IsNull(item)) return _nullNodesCache.empty() ? nullptr : &_nullNodesCache;
    auto found = _itemToNodesCache.find(item);
    return found == _itemToNodesCache.end() ? nullptr : &found->second;
  }

  // The item's earliest-enqueued node still queued, or null.
  SimpleNode* GetExistingNode(const TItem& item) const {
    const NodeList* nodes = FindNodes(item);
    return nodes == nullptr ? nullptr : nodes->front().get();
  }

  // Wraps the item in a new node, lists it under the item and queues it, growing the heap
  // when it is full.
  void EnqueueNoLock(const TItem& item, TPriority priority) {
    auto node = std::make_unique<SimpleNode>(item);
    if (_queue.Count() == _queue.MaxSize()) _queue.Resize(_queue.MaxSize() * 2 + 1);
    // The node is listed before it enters the heap, so a failed allocation leaves both
    // untouched (and no empty list behind, which Contains would count as present).
    SimpleNode* raw = node.get();
    if (Nullable::IsNull(item)) {
      _nullNodesCache.push_back(std::move(node));
    } else {
      auto [entry, inserted] = _itemToNodesCache.try_emplace(item);
      try {
        entry->second.push_back(std::move(node));
      } catch (...) {
        if (inserted) _itemToNodesCache.erase(entry);
        throw;
      }
    }
    _queue.Enqueue(raw, std::move(priority));
    PublishCount();
  }

  TItem DequeueNoLock() {
    SimpleNode* node = _queue.Dequeue();
    std::unique_ptr<SimpleNode> owned = RemoveFromNodeCache(node);
    PublishCount();
    return std::move(owned->Data);
  }

  void RemoveNoLock(SimpleNode* node) {
    _queue.Remove(node);
    RemoveFromNodeCache(node);
    PublishCount();
  }

  // Takes the node out of its item's list (dropping the item's entry when the list empties)
  // and hands back its ownership.
  std::unique_ptr<SimpleNode> RemoveFromNodeCache(SimpleNode* node) {
    const bool isNull = Nullable::IsNull(node->Data);
    auto entry = isNull ? _itemToNodesCache.end() : _itemToNodesCache.find(node->Data);
    NodeList& nodes = isNull ? _nullNodesCache : entry->second;
    auto position = std::find_if(nodes.begin(), nodes.end(), [&](const auto& n) { return n.get() == node; });
    std::unique_ptr<SimpleNode> owned = std::move(*position);
    nodes.erase(position);
    if (!isNull && nodes.empty()) _itemToNodesCache.erase(entry);
    return owned;
  }

  void PublishCount() { count_.store(_queue.Count(), std::memory_order_release); }

  mutable std::mutex _lock;
  GenericPriorityQueue<SimpleNode, TPriority, TComparer> _queue;
  std::unordered_map<TItem, NodeList, THash, TKeyEqual> _itemToNodesCache;
  NodeList _nullNodesCache;
  // A copy of the heap's count for the lock-free emptiness test of TryFirst and TryDequeue;
  // written under the lock after every change.
  std::atomic<std::int32_t> count_{0};
};

}  // namespace Pellago::PriorityQueue
