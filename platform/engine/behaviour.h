// Behaviour: a component that can be switched off, runs routines and takes delayed calls.
//
// enabled: a disabled behaviour gets no Update/LateUpdate/Start and receives OnDisable;
// its routines and delayed calls keep running. Routines stop when the behaviour is
// destroyed, when its game object stops being active in the hierarchy, or on request; a
// routine cannot start while the game object is inactive (reported, empty handle).
//
// Delayed calls by name: a behaviour registers its invokable methods with
// RegisterInvokable("Name", &Type::Method) (typically in its constructor; the table is
// copied by cloning and binds to the clone). Invoke(name, seconds) calls the method once
// after that much scaled game time, in the frame loop right after Update (see engine.h);
// a call whose behaviour has been destroyed is dropped. Delayed calls keep running while
// the behaviour is disabled or its object inactive; CancelInvoke removes them.
//
// Main thread only.
#pragma once

#include <functional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/routine.h"

namespace engine {

class Behaviour : public Component {
 public:
  bool enabled() const { return enabled_; }
  // Delivers OnEnable / OnDisable when the change makes a difference.
  void SetEnabled(bool value);
  bool isActiveAndEnabled() const;

  // Runs `routine` at once up to its first wait; the engine resumes it from then on.
  RoutineHandle StartCoroutine(Routine routine);
  // Stops a routine this behaviour started; unknown or finished handles are ignored.
  void StopCoroutine(RoutineHandle handle);
  void StopAllCoroutines();
  bool IsCoroutineRunning(RoutineHandle handle) const;

  // Refused (std::invalid_argument) for names that were never registered.
  void Invoke(const std::string& methodName, float seconds);
  void CancelInvoke();
  void CancelInvoke(const std::string& methodName);
  bool IsInvoking() const;
  bool IsInvoking(const std::string& methodName) const;

 protected:
  Behaviour() = default;
  Behaviour(const Behaviour&) = default;

  template <class T>
  void RegisterInvokable(std::string name, void (T::*method)()) {
    static_assert(std::is_base_of_v<Behaviour, T>, "invokable methods belong to the behaviour");
    AddInvokable(std::move(name), [method](Behaviour& self) { (static_cast<T&>(self).*method)(); });
  }

 private:
  friend struct detail::EngineImpl;
  using Invokable = std::function<void(Behaviour&)>;

  bool LifecycleEnabled() const override { return enabled_; }
  void AddInvokable(std::string name, Invokable call);
  const Invokable* FindInvokable(const std::string& name) const;

  bool enabled_ = true;
  // Bound through member pointers, never through `this`, so a copied table is safe.
  std::vector<std::pair<std::string, Invokable>> invokables_;
};

}  // namespace engine
