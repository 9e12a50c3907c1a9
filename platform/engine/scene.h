// Scene: a set of root game objects that is loaded and unloaded as one.
//
// The engine owns scenes. There is always one active scene (an untitled one until the first
// LoadScene) and the persistent scene, which holds the objects moved there by
// Object::DontDestroyOnLoad and is never unloaded. Scene objects stay valid for the
// engine's life; an unloaded scene reads isLoaded() false and has no roots. Main thread only.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace engine {

class GameObject;
class Transform;
namespace detail {
struct EngineImpl;
}

class Scene {
 public:
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  const std::string& name() const { return name_; }
  bool isLoaded() const { return loaded_; }
  int rootCount() const { return static_cast<int>(roots_.size()); }
  // In root order.
  std::vector<GameObject*> GetRootGameObjects() const;

 private:
  friend struct detail::EngineImpl;
  friend class Transform;
  friend class GameObject;
  explicit Scene(std::string name) : name_(std::move(name)) {}

  std::string name_;
  bool loaded_ = true;
  bool building_ = false;  // objects stay dormant until the builder returns
  std::vector<Transform*> roots_;
};

}  // namespace engine
