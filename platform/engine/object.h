// Object: the base of everything the engine owns (game objects and their components).
//
// An object has a name, an instance id and a slot in the engine's object table (see ref.h).
// Objects exist only while an engine::Engine is alive; the engine owns them, and user code
// holds raw pointers only for the duration of a call and Refs for anything longer.
//
// Destruction: Destroy marks an object and everything below it dead at once (their Refs
// read empty, they get no more lifecycle calls, their routines and delayed calls stop) and
// frees it at the end of the frame, after delivering OnDisable and OnDestroy.
// DestroyImmediate does all of that at once; never call it on an object whose own code is
// running further up the stack (use Destroy there).
//
// The template members (Instantiate, FindObjectOfType, FindObjectsOfType) are defined in
// game_object.h; include that (or component.h) to use them.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/engine/ref.h"

namespace engine {

class Transform;
namespace detail {
struct EngineImpl;
struct FrameLoopProbe;
}

class Object {
 public:
  virtual ~Object();
  Object& operator=(const Object&) = delete;

  ObjectId id() const { return id_; }
  int GetInstanceID() const { return instanceId_; }
  virtual const std::string& name() const { return name_; }
  virtual void SetName(std::string name) { name_ = std::move(name); }

  // True from the moment Destroy or DestroyImmediate is called on it or an ancestor.
  bool IsDestroyed() const { return state_ != State::Alive; }

  // Null is ignored. Destroying a Transform is refused (std::invalid_argument): destroy its
  // GameObject.
  static void Destroy(Object* object);
  template <class T>
  static void Destroy(const Ref<T>& object) {
    Destroy(static_cast<Object*>(object.Get()));
  }
  static void DestroyImmediate(Object* object);
  template <class T>
  static void DestroyImmediate(const Ref<T>& object) {
    DestroyImmediate(static_cast<Object*>(object.Get()));
  }

  // Moves a root game object (or the game object of a component) to the persistent scene,
  // which scene loads leave alone. Refused for objects with a parent and for templates.
  static void DontDestroyOnLoad(Object* object);

  // Clones `original`'s whole game object tree (see game_object.h) and returns the clone's
  // counterpart of `original`: the root for a game object, the matching component for a
  // component. Without a parent the clone becomes a root of the active scene; with one it
  // is appended to the parent's children, keeping the template's local placement.
  template <class T>
  static T* Instantiate(const T* original, Transform* parent = nullptr);
  template <class T>
  static T* Instantiate(const Ref<T>& original, Transform* parent = nullptr) {
    return Instantiate<T>(original.Get(), parent);
  }

  // Components of type T on game objects of the loaded scenes (not templates), in
  // hierarchy order, active ones only unless includeInactive.
  template <class T>
  static T* FindObjectOfType(bool includeInactive = false);
  template <class T>
  static std::vector<T*> FindObjectsOfType(bool includeInactive = false);

 protected:
  explicit Object(std::string name = {});
  // A copy is a new object with the same name (used by component cloning).
  Object(const Object& other);

 private:
  friend struct detail::EngineImpl;
  enum class State : std::uint8_t { Alive, Dead, Finalizing };

  ObjectId id_;
  int instanceId_ = 0;
  std::string name_;
  State state_ = State::Alive;
  bool pendingFree_ = false;  // in the end-of-frame destruction list
};

template <class T>
ObjectId Ref<T>::IdOf(const Object* object) {
  return object->id();
}

}  // namespace engine
