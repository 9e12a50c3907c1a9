// LazyEvent<Args...>: an Event (base/event.h) that costs one pointer until someone subscribes.
//
// Objects made by the thousand (the nodes of a parsed document) each carry an event that
// almost nobody listens to; an Event's lock and list would be most of such an object. The
// lazy form allocates the Event on the first subscription and behaves like it from then on:
// same ordering, same snapshot rule, subscribing and unsubscribing safe from any thread.
// Raising an event nobody ever subscribed to reads one pointer.
#pragma once

#include <atomic>
#include <cstddef>
#include <utility>

#include "base/event.h"

namespace base {

template <class... Args>
class LazyEvent {
 public:
  using Handler = typename Event<Args...>::Handler;

  LazyEvent() = default;
  ~LazyEvent() { delete event_.load(std::memory_order_acquire); }
  LazyEvent(const LazyEvent&) = delete;
  LazyEvent& operator=(const LazyEvent&) = delete;

  Subscription Subscribe(Handler handler) { return Made().Subscribe(std::move(handler)); }
  Subscription Subscribe(const void* owner, Handler handler) { return Made().Subscribe(owner, std::move(handler)); }

  bool Unsubscribe(Subscription subscription) {
    Event<Args...>* event = event_.load(std::memory_order_acquire);
    return event != nullptr && event->Unsubscribe(subscription);
  }
  std::size_t UnsubscribeAll(const void* owner) {
    Event<Args...>* event = event_.load(std::memory_order_acquire);
    return event != nullptr ? event->UnsubscribeAll(owner) : 0;
  }
  void Clear() {
    if (Event<Args...>* event = event_.load(std::memory_order_acquire)) event->Clear();
  }

  bool HasSubscribers() const { return SubscriberCount() != 0; }
  std::size_t SubscriberCount() const {
    const Event<Args...>* event = event_.load(std::memory_order_acquire);
    return event != nullptr ? event->SubscriberCount() : 0;
  }

  void Raise(Args... args) const {
    if (const Event<Args...>* event = event_.load(std::memory_order_acquire)) event->Raise(std::forward<Args>(args)...);
  }
  void operator()(Args... args) const { Raise(std::forward<Args>(args)...); }

 private:
  Event<Args...>& Made() {
    Event<Args...>* event = event_.load(std::memory_order_acquire);
    if (event != nullptr) return *event;
    auto* made = new Event<Args...>();
    if (event_.compare_exchange_strong(event, made, std::memory_order_acq_rel)) return *made;
    delete made;  // another thread made it first
    return *event;
  }

  std::atomic<Event<Args...>*> event_{nullptr};
};

}  // namespace base
