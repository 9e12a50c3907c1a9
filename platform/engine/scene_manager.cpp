// Scenes: building, loading and the persistent scene.
#include "platform/engine/scene_manager.h"

#include <stdexcept>
#include <string>

#include "platform/engine/engine_internal.h"
#include "platform/engine/game_object.h"
#include "platform/engine/scene.h"
#include "platform/engine/transform.h"

namespace engine {

// The result is a snapshot, so a caller may move or destroy objects while looping over it.
std::vector<GameObject*> Scene::GetRootGameObjects() const {
  std::vector<GameObject*> out;
  out.reserve(roots_.size());
  for (Transform* t : roots_) out.push_back(t->gameObject());
  return out;
}

namespace detail {

// Scene's constructor is private, which rules out make_unique. Each scene is held by pointer, so
// the returned reference survives growth of `scenes`. Names are not checked for duplicates.
Scene& EngineImpl::NewScene(std::string name) {
  scenes.push_back(std::unique_ptr<Scene>(new Scene(std::move(name))));
  return *scenes.back();
}

// The persistent scene is appended last, so a search by name prefers the others.
std::vector<Scene*> EngineImpl::LoadedScenes() const {
  std::vector<Scene*> out;
  for (const auto& s : scenes)
    if (s->loaded_ && s.get() != persistentScene) out.push_back(s.get());
  out.push_back(persistentScene);
  return out;
}

// Both refusals come before any teardown, so a refused call leaves the current scenes as they
// were.
Scene& EngineImpl::LoadScene(std::string_view name) {
  if (buildingScene) throw std::logic_error("a scene cannot be loaded while another is being built");
  auto builder = builders.find(name);
  if (builder == builders.end())
    throw std::invalid_argument("the scene '" + std::string(name) + "' is not registered");
  std::function<void(Scene&)> build = builder->second;  // the builder may re-register

  for (Scene* old : LoadedScenes()) {
    if (old == persistentScene) continue;
    // Loops over a copy, so changes to roots_ during Destroy cannot upset the iteration.
    std::vector<Transform*> roots = old->roots_;
    for (Transform* root : roots) Destroy(*root->gameObject_);
    old->roots_.clear();
    old->loaded_ = false;
  }

  Scene& scene = NewScene(std::string(name));
  scene.building_ = true;
  // Set before the builder runs, so GetActiveScene already answers the new scene inside it.
  activeScene = &scene;
  buildingScene = true;
  // The flags are cleared first, so activation no longer sees the scene as being built. Waking one
  // root may destroy another, hence the Refs, looked up again just before use.
  auto wake = [&] {
    buildingScene = false;
    scene.building_ = false;
    std::vector<Ref<GameObject>> roots;
    for (Transform* t : scene.roots_) roots.emplace_back(t->gameObject_);
    for (const Ref<GameObject>& root : roots)
      if (GameObject* go = root.Get()) UpdateActivation(*go);
  };
  try {
    build(scene);
  } catch (...) {
    // Without this, buildingScene would stay set and every later LoadScene would throw. The old
    // scenes are already gone, so the partly built one stays active; the rethrow skips both
    // events.
    wake();
    throw;
  }
  wake();
  engine.SceneLoaded.Raise(scene);
  if (!firstSceneLoaded) {
    // Set before raising, so a handler that loads another scene does not raise the event a second
    // time.
    firstSceneLoaded = true;
    engine.FirstSceneLoaded.Raise();
  }
  return scene;
}

// A component stands for its game object; an object that is neither is ignored, as is a destroyed
// one. A null scene_ marks a template.
void EngineImpl::DontDestroyOnLoad(Object& object) {
  GameObject* go = dynamic_cast<GameObject*>(&object);
  if (go == nullptr) {
    auto* c = dynamic_cast<Component*>(&object);
    if (c == nullptr) return;
    go = c->gameObject_;
  }
  if (go->IsDestroyed()) return;
  if (go->transform_->parent_ != nullptr)
    throw std::invalid_argument("DontDestroyOnLoad works on root objects only ('" + go->name() + "' has a parent)");
  if (go->scene_ == nullptr) throw std::invalid_argument("a template cannot be moved to the persistent scene");
  // Returning here keeps the object's place among the persistent roots when the call is repeated.
  if (go->scene_ == persistentScene) return;
  Detach(*go->transform_);
  AttachRoot(*go->transform_, persistentScene);
  UpdateActivation(*go);  // a scene still being built held it dormant
}

}  // namespace detail

void SceneManager::RegisterScene(std::string name, Builder build) {
  // Refused here because an empty function would otherwise fail only when called, after LoadScene
  // had destroyed the old scenes.
  if (!build) throw std::invalid_argument("a scene needs a builder");
  detail::EngineImpl& m = detail::RequireImpl();
  m.builders.insert_or_assign(std::move(name), std::move(build));
}

bool SceneManager::IsSceneRegistered(std::string_view name) {
  detail::EngineImpl& m = detail::RequireImpl();
  return m.builders.find(name) != m.builders.end();
}

Scene& SceneManager::LoadScene(std::string_view name) { return detail::RequireImpl().LoadScene(name); }

Scene& SceneManager::GetActiveScene() { return *detail::RequireImpl().activeScene; }

// Unlike LoadScene, this neither marks the scene as being built nor raises an event.
Scene& SceneManager::CreateScene(std::string name) {
  detail::EngineImpl& m = detail::RequireImpl();
  return m.NewScene(std::move(name));
}

Scene* SceneManager::GetSceneByName(std::string_view name) {
  detail::EngineImpl& m = detail::RequireImpl();
  // Unloaded scenes stay in `scenes`, so after a reload two share the name; LoadedScenes leaves
  // out the dead one.
  for (Scene* scene : m.LoadedScenes())
    if (scene->name() == name) return scene;
  return nullptr;
}

void SceneManager::MoveGameObjectToScene(GameObject& gameObject, Scene& scene) {
  detail::EngineImpl& m = detail::RequireImpl();
  if (gameObject.IsDestroyed()) return;
  if (gameObject.transform()->parent() != nullptr)
    throw std::invalid_argument("only root objects can move to another scene ('" + gameObject.name() +
                                "' has a parent)");
  if (gameObject.scene() == nullptr) throw std::invalid_argument("a template cannot be moved to a scene");
  // LoadScene tears down loaded scenes only, so objects put into an unloaded one would be missed
  // by it.
  if (!scene.isLoaded()) throw std::invalid_argument("the scene '" + scene.name() + "' is not loaded");
  if (gameObject.scene() == &scene) return;
  // Detached before it is attached, so that the object is never listed as a root of two scenes.
  m.Detach(*gameObject.transform());
  m.AttachRoot(*gameObject.transform(), &scene);
  m.UpdateActivation(gameObject);  // a scene still being built held it dormant
}

Scene& SceneManager::GetPersistentScene() { return *detail::RequireImpl().persistentScene; }

base::Event<Scene&>& SceneManager::sceneLoaded() { return Engine::Instance().SceneLoaded; }

}  // namespace engine
