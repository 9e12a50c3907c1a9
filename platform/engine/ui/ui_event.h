// UIEvent<Args...>: the listener list of a UI control (a button's click, a tab's selection).
//
// Unlike base::Event it can sit in a component that templates clone: a copy starts with no
// listeners, because the listeners of a template's control belong to the template. Runtime
// listeners are added with AddListener and removed by id or all at once; Invoke runs them in
// the order they were added, on a snapshot (base::Event's rules). Main thread only, like the
// controls that hold it.
#pragma once

#include <functional>
#include <utility>

#include "base/event.h"

namespace engine {

template <class... Args>
class UIEvent {
 public:
  UIEvent() = default;
  UIEvent(const UIEvent&) {}
  UIEvent& operator=(const UIEvent&) { return *this; }

  base::Subscription AddListener(std::function<void(Args...)> listener) { return event_.Subscribe(std::move(listener)); }
  bool RemoveListener(base::Subscription id) { return event_.Unsubscribe(id); }
  void RemoveAllListeners() { event_.Clear(); }
  std::size_t GetListenerCount() const { return event_.SubscriberCount(); }
  void Invoke(Args... args) { event_.Raise(args...); }

 private:
  base::Event<Args...> event_;
};

}  // namespace engine
