// Event<Args...>: an ordered multicast list of handlers.
//
// Raising takes a snapshot of the subscriber list, so handlers added or removed while an
// event is being raised take effect from the next raise; handlers run in subscription
// order on the raising thread. Subscribing and unsubscribing are safe from any thread. The
// list is copy-on-write: a raise costs one reference-count increment when nothing changes,
// and a handler removed concurrently with a raise on another thread may still run once.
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
    return Rewrite([&](const Entry& e) { return e.id == subscription.id; });
  }

  // Removes every handler subscribed on behalf of `owner`; returns how many.
  std::size_t UnsubscribeAll(const void* owner) {
    if (owner == nullptr) return 0;
    std::lock_guard lock(mutex_);
    std::size_t before = entries_ ? entries_->size() : 0;
    Rewrite([&](const Entry& e) { return e.owner == owner; });
    return before - (entries_ ? entries_->size() : 0);
  }

  void Clear() {
    std::lock_guard lock(mutex_);
    entries_.reset();
  }

  bool HasSubscribers() const { return SubscriberCount() != 0; }

  std::size_t SubscriberCount() const {
    std::lock_guard lock(mutex_);
    return entries_ ? entries_->size() : 0;
  }

  // Runs every handler subscribed before this call, in subscription order.
  void Raise(Args... args) const {
    std::shared_ptr<const List> snapshot;
    {
      std::lock_guard lock(mutex_);
      snapshot = entries_;
    }
    if (!snapshot) return;
    for (const Entry& e : *snapshot) (*e.handler)(args...);
  }

  void operator()(Args... args) const { Raise(std::forward<Args>(args)...); }

 private:
  struct Entry {
    std::uint64_t id;
    const void* owner;
    std::shared_ptr<const Handler> handler;
  };
  using List = std::vector<Entry>;

  Subscription Add(const void* owner, Handler handler) {
    Entry entry{detail::NextSubscriptionId(), owner, std::make_shared<const Handler>(std::move(handler))};
    std::lock_guard lock(mutex_);
    auto next = entries_ ? std::make_shared<List>(*entries_) : std::make_shared<List>();
    next->push_back(std::move(entry));
    entries_ = std::move(next);
    return Subscription{entries_->back().id};
  }

  template <class Pred>
  bool Rewrite(Pred remove) {
    if (!entries_) return false;
    auto next = std::make_shared<List>();
    next->reserve(entries_->size());
    for (const Entry& e : *entries_)
      if (!remove(e)) next->push_back(e);
    bool changed = next->size() != entries_->size();
    if (changed) entries_ = next->empty() ? nullptr : std::shared_ptr<const List>(std::move(next));
    return changed;
  }

  mutable std::mutex mutex_;
  std::shared_ptr<const List> entries_;
};

}  // namespace base
