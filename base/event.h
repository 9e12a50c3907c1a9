// Event<Args...>: an ordered multicast list of handlers.
//
// Raising takes a snapshot of the subscriber list and runs it in subscription order on the
// raising thread: a handler added while an event is being raised runs from the next raise;
// a handler removed while it is being raised on the same thread (by an earlier handler, or by
// the destructor of an owner that handler destroyed) never runs afterwards, because every
// entry carries a connected flag that removal clears and the raise checks before each call.
// Subscribing and unsubscribing are safe from any thread; only a removal racing with a raise
// on another thread may still see its handler run once. The list is copy-on-write: a raise
// costs one reference-count increment when nothing changes.
//
// Handlers are owned by the event. A subscriber that can die before the event removes its
// handlers, either by the id Subscribe returned or, for "everything I added", by
// Subscribe(owner, handler) with UnsubscribeAll(owner).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace base {

// The id of one subscription; 0 is "none".
struct Subscription {
  std::uint64_t id = 0;
  explicit operator bool() const { return id != 0; }
  friend bool operator==(Subscription, Subscription) = default;
};

namespace detail {
inline std::uint64_t NextSubscriptionId() {
  static std::atomic<std::uint64_t> next{1};
  return next.fetch_add(1, std::memory_order_relaxed);
}
}  // namespace detail

template <class... Args>
class Event {
 public:
  using Handler = std::function<void(Args...)>;

  Event() = default;
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  Subscription Subscribe(Handler handler) { return Add(nullptr, std::move(handler)); }

  // Subscribes on behalf of `owner`, so that UnsubscribeAll(owner) removes the handler.
  Subscription Subscribe(const void* owner, Handler handler) { return Add(owner, std::move(handler)); }

  // Removes one subscription; returns whether it was present.
  bool Unsubscribe(Subscription subscription) {
    std::lock_guard lock(mutex_);
    return Rewrite([&](const Entry& e) { return e.id == subscription.id; }) != 0;
  }

  // Removes every handler subscribed on behalf of `owner`; returns how many.
  std::size_t UnsubscribeAll(const void* owner) {
    if (owner == nullptr) return 0;
    std::lock_guard lock(mutex_);
    return Rewrite([&](const Entry& e) { return e.owner == owner; });
  }

  void Clear() {
    std::lock_guard lock(mutex_);
    Rewrite([](const Entry&) { return true; });
  }

  bool HasSubscribers() const { return SubscriberCount() != 0; }

  std::size_t SubscriberCount() const {
    std::lock_guard lock(mutex_);
    return entries_ ? entries_->size() : 0;
  }

  // Runs every handler subscribed before this call and not removed since, in subscription order.
  void Raise(Args... args) const {
    std::shared_ptr<const List> snapshot;
    {
      std::lock_guard lock(mutex_);
      snapshot = entries_;
    }
    if (!snapshot) return;
    // Only the snapshot is touched from here on: a handler may destroy this event.
    for (const Entry& e : *snapshot)
      if (e.slot->connected.load(std::memory_order_acquire)) e.slot->handler(args...);
  }

  void operator()(Args... args) const { Raise(std::forward<Args>(args)...); }

 private:
  // Shared by every snapshot that holds the entry; `connected` is cleared once on removal.
  struct Slot {
    explicit Slot(Handler h) : handler(std::move(h)) {}
    const Handler handler;
    std::atomic<bool> connected{true};
  };
  struct Entry {
    std::uint64_t id;
    const void* owner;
    std::shared_ptr<Slot> slot;
  };
  using List = std::vector<Entry>;

  Subscription Add(const void* owner, Handler handler) {
    Entry entry{detail::NextSubscriptionId(), owner, std::make_shared<Slot>(std::move(handler))};
    std::lock_guard lock(mutex_);
    auto next = entries_ ? std::make_shared<List>(*entries_) : std::make_shared<List>();
    next->push_back(std::move(entry));
    entries_ = std::move(next);
    return Subscription{entries_->back().id};
  }

  // Drops the entries `remove` picks, disconnecting them; returns how many. Caller holds the lock.
  template <class Pred>
  std::size_t Rewrite(Pred remove) {
    if (!entries_) return 0;
    auto next = std::make_shared<List>();
    next->reserve(entries_->size());
    for (const Entry& e : *entries_) {
      if (remove(e))
        e.slot->connected.store(false, std::memory_order_release);
      else
        next->push_back(e);
    }
    const std::size_t removed = entries_->size() - next->size();
    if (removed != 0) entries_ = next->empty() ? nullptr : std::shared_ptr<const List>(std::move(next));
    return removed;
  }

  mutable std::mutex mutex_;
  std::shared_ptr<const List> entries_;
};

}  // namespace base
