// Component: a part of a game object that receives the engine's lifecycle calls.
//
// Lifecycle, as the frame loop delivers it (see engine.h for the frame order):
//   Awake        once, when the game object first becomes active in the hierarchy (at
//                AddComponent, when a built scene or an instantiated clone goes live, or at
//                SetActive(true)); a disabled behaviour is woken too
//   OnEnable     each time it becomes enabled and active
//   Start        once, at the start of the first frame after its first OnEnable, before
//                its first Update
//   Update, LateUpdate  every frame while enabled and active, after Start
//   OnApplicationPause(bool), OnApplicationFocus(bool), OnApplicationQuit
//                to enabled, active components when the engine is told
//   OnDisable    each time it stops being enabled and active, and before OnDestroy
//   OnDestroy    when it is freed (end of frame after Destroy), if it was ever woken
// An exception thrown from any of these is reported through base::ReportUnhandledException
// and the frame goes on.
//
// Cloning: Object::Instantiate copies components through CloneInto. Derive a component from
// Cloneable<YourType, Base> and it is copied with its copy constructor (all fields, by value;
// Refs into the template tree are redirected to the clone, raw pointers are not, so use Refs
// for references). The engine-side state (identity, lifecycle progress, routines, pending
// delayed calls) is never copied. A component that is not Cloneable refuses to be cloned.
//
// Do not use gameObject() in a constructor: the component is attached after construction;
// use Awake. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/game_object.h"

namespace engine {

class Component : public Object {
 public:
  ~Component() override;

  GameObject* gameObject() const { return gameObject_; }
  Transform* transform() const { return gameObject_->transform(); }

  // A component's name is its game object's.
  const std::string& name() const override { return gameObject_->name(); }
  void SetName(std::string name) override { gameObject_->SetName(std::move(name)); }
  const std::string& tag() const { return gameObject_->tag(); }
  bool CompareTag(std::string_view tag) const { return gameObject_->CompareTag(tag); }

  template <class T>
  T* GetComponent() const {
    return gameObject_->template GetComponent<T>();
  }
  template <class T>
  std::vector<T*> GetComponents() const {
    return gameObject_->template GetComponents<T>();
  }
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    return gameObject_->template GetComponentInChildren<T>(includeInactive);
  }
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
    return gameObject_->template GetComponentsInChildren<T>(includeInactive);
  }
  template <class T>
  T* GetComponentInParent() const {
    return gameObject_->template GetComponentInParent<T>();
  }

 protected:
  Component() = default;
  // Copies nothing but what Object copies: the clone starts its own life.
  Component(const Component& other) : Object(other) {}

  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  // Update and LateUpdate: see the private section below.
  virtual void OnApplicationPause(bool /*paused*/) {}
  virtual void OnApplicationFocus(bool /*hasFocus*/) {}
  virtual void OnApplicationQuit() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}

  // Adds a copy of this component to `target` and returns it. The default refuses
  // (std::logic_error); Cloneable provides the copy.
  virtual Component* CloneInto(GameObject& target) const;
  static Component* AttachClone(GameObject& target, std::unique_ptr<Component> clone) {
    return target.AttachComponent(std::move(clone));
  }

 private:
  friend struct detail::EngineImpl;
  friend struct detail::FrameLoopProbe;
  friend class GameObject;
  friend class Transform;

  // Whether the component itself is switched on (Behaviour::enabled).
  virtual bool LifecycleEnabled() const { return true; }

  // Every frame, after Start; override them (protected or public) to take part. The base
  // versions are private, so no override can call them: reaching one means the class leaves
  // the call to the base, which tells the engine so, and the frame stops calling that class's
  // components for it.
  virtual void Update() { inheritsUpdate_ = true; }
  virtual void LateUpdate() { inheritsLateUpdate_ = true; }

  GameObject* gameObject_ = nullptr;
  bool hasLifecycle_ = true;  // false for Transform
  bool awoken_ = false;
  bool enabledDelivered_ = false;  // OnEnable delivered, OnDisable not yet
  bool started_ = false;
  bool startQueued_ = false;
  bool inheritsUpdate_ = false;      // its class leaves Update to the base
  bool inheritsLateUpdate_ = false;  // and LateUpdate
  bool inUpdates_ = false;           // in the frame's list of Update calls
  bool inLateUpdates_ = false;       // and of LateUpdate calls
  std::uint64_t lifecycleOrder_ = 0;  // when it was attached: the order of per-frame calls
  int callDepth_ = 0;  // lifecycle calls and routine steps of this component on the stack
};

// CRTP helper: makes Derived clonable by its copy constructor.
//   class Spinner : public engine::Cloneable<Spinner, engine::Behaviour> { ... };
template <class Derived, class Base>
class Cloneable : public Base {
 public:
  using Base::Base;
  // The class this copy constructor makes; a subclass of Derived that is not Cloneable
  // itself would be copied as a Derived, so only Derived counts as cloneable.
  using CloneableType = Derived;

 protected:
  Component* CloneInto(GameObject& target) const override {
    return Component::AttachClone(target, std::make_unique<Derived>(static_cast<const Derived&>(*this)));
  }
};

}  // namespace engine
