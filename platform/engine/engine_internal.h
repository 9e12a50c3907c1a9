// The engine's internal state, shared by the engine's own sources. Not for users.
//
// Ownership: EngineImpl::gameObjects owns every game object; a game object owns its
// components. The object table (slots) maps ObjectIds to live objects only: killing an
// object empties its slot at once, while its memory waits in pendingFree for the end of the
// frame. Lists that outlive a call (components, startQueue, routines, invokes) hold ids,
// never raw pointers, and are swept at the end of the frame.
#pragma once

#include <coroutine>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "base/main_thread_queue.h"
#include "base/unhandled_exception.h"
#include "platform/engine/behaviour.h"
#include "platform/engine/clock.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/graphics/graphics.h"
#include "platform/engine/routine.h"
#include "platform/engine/scene.h"
#include "platform/engine/transform.h"

namespace engine::detail {

struct CloneRemap {
  std::unordered_map<std::uint64_t, ObjectId> ids;  // template object -> clone object
};

struct RoutineRecord {
  std::uint64_t id = 0;
  ObjectId owner;
  Routine::Handle root;         // owned; null once finished
  std::coroutine_handle<> leaf;  // the innermost suspended routine, resumed next
  RoutineWait wait = RoutineWait::None;
  int waitFrame = 0;  // the frame the wait began in
  double until = 0.0;
  std::function<bool()> predicate;
  std::shared_ptr<bool> taskDone;
  std::exception_ptr waitError;
  bool running = false;
  bool stopRequested = false;
  bool finished = false;
};

struct PendingInvoke {
  ObjectId owner;
  std::string name;
  double due = 0.0;
  std::uint64_t seq = 0;
};

enum class RoutinePhase { AfterUpdate, AfterPump, EndOfFrame };

// The instanced draws of the running frame and of the one before it (graphics.cpp).
struct FrameDraws {
  InstancedDrawList current;
  InstancedDrawList last;
};

struct EngineImpl {
  EngineImpl(Engine& engine, EngineSettings settings);

  Engine& engine;
  EngineSettings settings;
  std::shared_ptr<IClock> clock;
  base::MainThreadQueue* previousQueue = nullptr;
  base::UnhandledExceptionHandler previousHandler;
  std::unique_ptr<base::MainThreadQueue> queue;

  // [SECTION] object table
  std::vector<ObjectSlot> slots;  // published to Refs as g_objectTable whenever it moves
  std::vector<std::uint32_t> freeSlots;
  int nextInstanceId = 1;
  ObjectId pendingCloneId;  // the reserved slot the next constructed object takes

  ObjectId Register(Object* object);
  ObjectId Reserve();
  void Release(ObjectId id);
  Object* Lookup(ObjectId id) const {
    if (id.index >= slots.size()) return nullptr;
    const ObjectSlot& slot = slots[id.index];
    return slot.generation == id.generation ? slot.object : nullptr;
  }
  void PublishTable();

  // [SECTION] objects and lifecycle
  std::vector<std::unique_ptr<GameObject>> gameObjects;
  std::vector<Ref<Component>> components;  // lifecycle order (creation order)
  std::size_t deadComponents = 0;          // killed since `components` was last swept
  std::deque<Ref<Component>> startQueue;
  std::vector<Object*> pendingFree;
  bool ticking = false;
  std::function<void()> renderStep;  // Engine::SetRenderStep
  std::function<void()> nextRenderStep;
  bool renderStepChanged = false;

  // The components whose Update (or LateUpdate) a frame calls: the live ones (started and
  // enabled) of every class not known to leave the call to the engine's base, in lifecycle
  // order. A component joins when it goes live; one found dead, no longer live or reaching
  // the base (which teaches the engine its class, see Component) leaves after the walk.
  struct PerFrame {
    Component* component;
    ObjectId id;
    std::uint64_t order;  // Component::lifecycleOrder_
  };
  struct PerFrameList {
    std::vector<PerFrame> entries;
    std::size_t walking = kNotWalking;  // the entry being called during a walk
    static constexpr std::size_t kNotWalking = static_cast<std::size_t>(-1);
  };
  PerFrameList updates;
  PerFrameList lateUpdates;
  std::uint64_t nextLifecycleOrder = 1;
  // By class: whether it was found to leave Update (bit 0) or LateUpdate (bit 1) to the base.
  std::unordered_map<std::type_index, std::uint8_t> inheritsCall;
  static constexpr std::uint8_t kInheritsUpdate = 1;
  static constexpr std::uint8_t kInheritsLateUpdate = 2;

  // `c` has gone live: it joins the per-frame lists it belongs in.
  void GoLive(Component& c);
  static void Join(PerFrameList& list, Component& c);
  // Drops the entries of dead components, of those not live and of those that reached the
  // base (`inherits`), clearing `listed` on the survivors' components that leave.
  void Prune(PerFrameList& list, bool Component::*listed, bool Component::*inherits);

  GameObject* NewGameObject(std::string name, Scene* scene, Transform* parent);
  Component* Attach(GameObject& go, std::unique_ptr<Component> component);
  bool ComputeActive(const GameObject& go) const;
  void UpdateActivation(GameObject& root);
  void Refresh(Component& c);
  void SetActive(GameObject& go, bool value);

  void Destroy(Object& object);
  void DestroyImmediate(Object& object);
  void Kill(Object& object);
  static void CollectTree(GameObject& root, std::vector<GameObject*>& out);  // breadth first
  int deferFrees = 0;
  void Finalize(Object& object);
  void RemovePending(Object& object);
  static bool IsBusy(Object& object);
  void ProcessPendingDestruction();
  void FreeGameObject(GameObject& go);

  template <class F>
  void Call(Component& c, std::string_view what, F&& f);
  void ReportFrom(Component& c, std::string_view what, std::exception_ptr error);
  template <class F>
  void Broadcast(std::string_view what, F&& f);

  // [SECTION] hierarchy
  static std::vector<Transform*>* SiblingsOf(Transform& t);
  void Detach(Transform& t);
  void AttachUnder(Transform& t, Transform& parent);
  void AttachRoot(Transform& t, Scene* scene);
  void SetParent(Transform& child, Transform* parent, bool worldPositionStays);

  // [SECTION] scenes
  std::vector<std::unique_ptr<Scene>> scenes;  // kept for the engine's life
  Scene* activeScene = nullptr;
  Scene* persistentScene = nullptr;
  std::map<std::string, std::function<void(Scene&)>, std::less<>> builders;
  bool buildingScene = false;
  bool firstSceneLoaded = false;

  Scene& NewScene(std::string name);
  Scene& LoadScene(std::string_view name);
  void DontDestroyOnLoad(Object& object);
  std::vector<Scene*> LoadedScenes() const;  // active first, persistent last
  void CollectLoaded(ComponentMatch match, bool includeInactive, bool firstOnly, std::vector<Component*>& out) const;

  // [SECTION] cloning
  Object* Instantiate(const Object& original, Transform* parent);

  // [SECTION] time
  double startClock = 0.0;
  double lastClock = 0.0;
  double time = 0.0;
  double unscaledTime = 0.0;
  double deltaTime = 0.0;
  double unscaledDeltaTime = 0.0;
  double timeScale = 1.0;
  // Counts on past the int range by wrapping round (a year and more at 60 frames a second, or
  // a fuzzing process's one engine) rather than overflowing; frames compare by FrameDistance.
  int frameCount = 0;

  void AdvanceTime();
  void RunRenderStep();
  double Realtime() const { return clock->Now() - startClock; }

  // [SECTION] recorded draws
  FrameDraws draws;

  // [SECTION] routines
  std::vector<std::unique_ptr<RoutineRecord>> routines;
  std::uint64_t nextRoutineId = 1;
  int resumeDepth = 0;

  RoutineHandle StartRoutine(Behaviour& owner, Routine routine);
  RoutineRecord* FindRoutine(ObjectId owner, RoutineHandle handle) const;
  void Resume(RoutineRecord& r);
  bool Ready(RoutineRecord& r, RoutinePhase phase);
  void ResumeRoutines(RoutinePhase phase);
  void StopRoutine(RoutineRecord& r);
  void StopRoutinesOf(ObjectId owner);
  void DestroyFrame(RoutineRecord& r);
  void SweepRoutines();

  // [SECTION] delayed calls
  std::vector<PendingInvoke> invokes;
  std::uint64_t nextInvokeSeq = 1;

  void Invoke(Behaviour& b, const std::string& name, double delay);
  void CancelInvokes(ObjectId owner, const std::string* name);
  bool IsInvoking(ObjectId owner, const std::string* name) const;
  void RunInvokes();

  // [SECTION] frame
  void Tick();
  void RunStarts();
  template <class F>
  void RunPerFrame(PerFrameList& list, bool Component::*listed, bool Component::*inherits, std::uint8_t bit,
                   std::string_view what, F&& f);
  void SweepLists();
  void Shutdown();

  // [SECTION] application state
  void DeliverPause(bool value);
  void DeliverFocus(bool value);
  void DeliverQuit();
  bool paused = false;
  bool focused = true;
  bool quitting = false;
};

// The live engine's state, or nullptr.
EngineImpl* CurrentImpl();
// The live engine's state; throws std::logic_error without an engine.
EngineImpl& RequireImpl();

// `frame` moved on by `frames`, wrapping round past the int range.
constexpr int FrameAfter(int frame, int frames) {
  return static_cast<int>(static_cast<unsigned>(frame) + static_cast<unsigned>(frames));
}
// How many frames `later` comes after `earlier` (negative: before), across a wrap too.
constexpr int FrameDistance(int later, int earlier) {
  return static_cast<int>(static_cast<unsigned>(later) - static_cast<unsigned>(earlier));
}

template <class F>
void EngineImpl::Call(Component& c, std::string_view what, F&& f) {
  // callDepth_ keeps DestroyImmediate from freeing c while its own code runs.
  ++c.callDepth_;
  try {
    f();
  } catch (...) {
    ReportFrom(c, what, std::current_exception());
  }
  --c.callDepth_;
}

template <class F>
void EngineImpl::Broadcast(std::string_view what, F&& f) {
  for (std::size_t i = 0, n = components.size(); i < n; ++i) {
    Component* c = components[i].Get();
    if (c == nullptr || !c->enabledDelivered_) continue;
    Call(*c, what, [&] { f(*c); });
  }
}

// Calls `f` on the live components of `list` in order. A component that goes live during the
// walk joins at its place and is called this frame if that place is still ahead; components
// that die, stop being live or reach the base are dropped afterwards.
template <class F>
void EngineImpl::RunPerFrame(PerFrameList& list, bool Component::*listed, bool Component::*inherits, std::uint8_t bit,
                             std::string_view what, F&& f) {
  bool prune = false;
  for (list.walking = 0; list.walking < list.entries.size(); ++list.walking) {
    const PerFrame entry = list.entries[list.walking];
    if (Lookup(entry.id) == nullptr) {
      prune = true;
      continue;
    }
    Component* c = entry.component;
    if (!c->started_ || !c->enabledDelivered_) {
      prune = true;
      continue;
    }
    Call(*c, what, [&] { f(*c); });
    if (c->*inherits) {
      inheritsCall[std::type_index(typeid(*c))] |= bit;
      prune = true;
    }
  }
  list.walking = PerFrameList::kNotWalking;
  if (prune) Prune(list, listed, inherits);
}

}  // namespace engine::detail
