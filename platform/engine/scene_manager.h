// SceneManager: scenes by name, built by registered builder functions.
//
// RegisterScene(name, build) records how to build a scene; LoadScene(name) then, at once:
//   1. destroys every object of the loaded scenes except the persistent one (Destroy: dead
//      at once, freed with OnDisable/OnDestroy at the end of the frame);
//   2. creates the scene, makes it active and calls build(scene); objects created meanwhile
//      (GameObject::Create, Instantiate) join it but stay dormant;
//   3. wakes the scene's objects in hierarchy order (Awake, OnEnable; Start follows at the
//      next frame), raises Engine::SceneLoaded and, after the first load only,
//      Engine::FirstSceneLoaded (the framework's start-up hook).
// CreateScene(name) adds an empty scene next to the loaded ones without changing the active
// scene (the framework keeps its own objects in such a scene); like every scene but the
// persistent one, it is unloaded by the next LoadScene.
// Registrations belong to the live engine. Main thread only.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "base/event.h"

namespace engine {

class Scene;
class GameObject;

class SceneManager {
 public:
  using Builder = std::function<void(Scene&)>;

  // Replaces an earlier registration of the same name.
  static void RegisterScene(std::string name, Builder build);
  static bool IsSceneRegistered(std::string_view name);
  // Unknown names are refused (std::invalid_argument); loading from inside a builder is
  // refused (std::logic_error). An exception from the builder propagates after the
  // partly built scene has been woken.
  static Scene& LoadScene(std::string_view name);
  static Scene& GetActiveScene();
  // A new, empty, loaded scene named `name`; the active scene stays as it was.
  static Scene& CreateScene(std::string name);
  // The first loaded scene named `name` (the persistent scene included), or nullptr.
  static Scene* GetSceneByName(std::string_view name);
  // Moves the root object `gameObject` into the loaded scene `scene`. Refused
  // (std::invalid_argument) for objects with a parent, templates and unloaded scenes.
  static void MoveGameObjectToScene(GameObject& gameObject, Scene& scene);
  static Scene& GetPersistentScene();
  // The engine's SceneLoaded event.
  static base::Event<Scene&>& sceneLoaded();
};

}  // namespace engine
