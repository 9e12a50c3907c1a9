// Behaviour: the enabled switch and delayed calls by name.
#include "platform/engine/behaviour.h"

#include <algorithm>
#include <stdexcept>

#include "platform/engine/engine_internal.h"

namespace engine {

void Behaviour::SetEnabled(bool value) {
  if (enabled_ == value) return;
  enabled_ = value;
  // Without a game object, or once destroyed, only the flag changes; there is no active state for
  // the engine to refresh.
  if (gameObject() != nullptr && !IsDestroyed()) detail::RequireImpl().Refresh(*this);
}

bool Behaviour::isActiveAndEnabled() const {
  return enabled_ && !IsDestroyed() && gameObject() != nullptr && gameObject()->activeInHierarchy();
}

void Behaviour::AddInvokable(std::string name, Invokable call) {
  // Names are unique: adding one again replaces its call.
  for (auto& entry : invokables_)
    if (entry.first == name) {
      entry.second = std::move(call);
      return;
    }
  invokables_.emplace_back(std::move(name), std::move(call));
}

// The pointer goes into invokables_, so a later AddInvokable may invalidate it.
const Behaviour::Invokable* Behaviour::FindInvokable(const std::string& name) const {
  for (const auto& entry : invokables_)
    if (entry.first == name) return &entry.second;
  return nullptr;
}

void Behaviour::Invoke(const std::string& methodName, float seconds) {
  detail::RequireImpl().Invoke(*this, methodName, seconds);
}

void Behaviour::CancelInvoke() {
  // Without a running engine nothing can be pending, so this does nothing, whereas Invoke requires
  // the engine.
  if (auto* m = detail::CurrentImpl()) m->CancelInvokes(id(), nullptr);
}

void Behaviour::CancelInvoke(const std::string& methodName) {
  if (auto* m = detail::CurrentImpl()) m->CancelInvokes(id(), &methodName);
}

bool Behaviour::IsInvoking() const {
  auto* m = detail::CurrentImpl();
  return m != nullptr && m->IsInvoking(id(), nullptr);
}

bool Behaviour::IsInvoking(const std::string& methodName) const {
  auto* m = detail::CurrentImpl();
  return m != nullptr && m->IsInvoking(id(), &methodName);
}

namespace detail {

void EngineImpl::Invoke(Behaviour& b, const std::string& name, double delay) {
  if (b.IsDestroyed()) return;
  if (b.FindInvokable(name) == nullptr)
    throw std::invalid_argument("'" + b.name() + "' has no invokable method named '" + name + "'");
  // A negative delay counts as zero: at time 10, a delay of -2 is due at 10. The sequence number
  // records the order of scheduling.
  invokes.push_back({b.id(), name, time + std::max(0.0, delay), nextInvokeSeq++});
}

// A null name matches all of the owner's calls.
void EngineImpl::CancelInvokes(ObjectId owner, const std::string* name) {
  std::erase_if(invokes, [&](const PendingInvoke& e) { return e.owner == owner && (name == nullptr || e.name == *name); });
}

bool EngineImpl::IsInvoking(ObjectId owner, const std::string* name) const {
  return std::any_of(invokes.begin(), invokes.end(),
                     [&](const PendingInvoke& e) { return e.owner == owner && (name == nullptr || e.name == *name); });
}

void EngineImpl::RunInvokes() {
  // One pass runs what was scheduled before it began and is due, earliest first; a call
  // may cancel or schedule others, so the list is searched afresh each time.
  const std::uint64_t limit = nextInvokeSeq;
  for (;;) {
    auto next = invokes.end();
    for (auto it = invokes.begin(); it != invokes.end(); ++it) {
      // Calls scheduled during this pass have a sequence number at or above limit. Without this
      // test, a method that invokes itself with no delay would keep the loop running forever.
      if (it->seq >= limit || it->due > time) continue;
      // With due times 1.0, 1.0 and 0.5 for sequence numbers 2, 3 and 4, the order is 4, 2, 3.
      if (next == invokes.end() || it->due < next->due || (it->due == next->due && it->seq < next->seq)) next = it;
    }
    if (next == invokes.end()) return;
    PendingInvoke call = std::move(*next);
    // Removed before it runs, since the call may change the list and invalidate the iterator.
    // IsInvoking is thus already false inside the method unless it was scheduled again.
    invokes.erase(next);
    // The owner is looked up by id, so a call whose owner no longer exists is dropped.
    auto* b = dynamic_cast<Behaviour*>(Lookup(call.owner));
    if (b == nullptr) continue;
    const Behaviour::Invokable* method = b->FindInvokable(call.name);
    if (method == nullptr) continue;
    // Runs a copy, because the method may replace its own entry through AddInvokable while it is
    // executing.
    Behaviour::Invokable run = *method;
    Call(*b, "Invoke(\"" + call.name + "\")", [&] { run(*b); });
  }
}

}  // namespace detail
}  // namespace engine
