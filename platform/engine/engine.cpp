// The engine and its frame loop.
//
// Index:
//   [SECTION] engine instance
//   [SECTION] frame loop
//   [SECTION] lifecycle delivery
//   [SECTION] destruction
//   [SECTION] application state
//   [SECTION] shutdown
#include "platform/engine/engine.h"

#include <cxxabi.h>

#include <algorithm>
#include <filesystem>
#include <cstdlib>
#include <stdexcept>
#include <typeinfo>

#include "base/main_thread_queue.h"
#include "base/unhandled_exception.h"
#include "platform/engine/asset_bundle.h"
#include "platform/engine/debug.h"
#include "platform/engine/input.h"
#include "platform/engine/engine_internal.h"
#include "platform/engine/assets/assets.h"
#include "platform/engine/player_prefs.h"
#include "platform/engine/resources.h"

namespace engine {

namespace {
// The one live engine, set by the constructor and cleared by the destructor. The free functions
// below reach the engine state through it.
Engine* g_engine = nullptr;
}

namespace detail {

EngineImpl* CurrentImpl() { return g_engine != nullptr ? &g_engine->impl() : nullptr; }

// For callers that cannot work without an engine; CurrentImpl returns null instead of throwing.
EngineImpl& RequireImpl() {
  if (g_engine == nullptr) throw std::logic_error("the engine API needs a live engine::Engine");
  return g_engine->impl();
}

//-----------------------------------------------------------------------------
// [SECTION] engine instance
//-----------------------------------------------------------------------------

EngineImpl::EngineImpl(Engine& e, EngineSettings s)
    : engine(e), settings(std::move(s)), clock(settings.clock ? settings.clock : std::make_shared<SteadyClock>()) {
  // Stores the clock in use back, so settings() also shows the default one. The initializer of
  // clock reads settings, not the moved-from s, so settings must stay declared before clock.
  settings.clock = clock;
  queue = std::make_unique<base::MainThreadQueue>();
  // The first frame's step is measured from here, not from the clock's origin: with a ManualClock
  // at 100, a first Tick(0.5) steps 0.5 seconds, not 100.5.
  startClock = lastClock = clock->Now();
}

}  // namespace detail

Engine::Engine(EngineSettings settings) {
  if (g_engine != nullptr) throw std::logic_error("only one engine::Engine may be alive at a time");
  impl_ = std::make_unique<detail::EngineImpl>(*this, std::move(settings));
  // Set before the scenes and services are created, so that code they reach can already find the
  // engine through RequireImpl.
  g_engine = this;
  impl_->PublishTable();
  impl_->previousQueue = base::MainThreadQueue::Current();
  base::MainThreadQueue::SetCurrent(impl_->queue.get());
  impl_->persistentScene = &impl_->NewScene("DontDestroyOnLoad");
  impl_->activeScene = &impl_->NewScene("");
  StartServices();
}

Engine::~Engine() {
  // Runs while g_engine and the exception handler are still in place, so teardown callbacks can
  // use the engine API and their exceptions reach the log. StopServices must come before impl_ is
  // reset, because it takes the previous handler from there.
  impl_->Shutdown();
  StopServices();
  g_engine = nullptr;
  impl_.reset();
  detail::g_objectTable = {};
  // Loaded content may hold templates and handles of this engine's objects.
  Assets::UnloadAll();
  AssetBundle::UnloadAllAssetBundles(true);
}

void Engine::StartServices() {
  const EngineSettings& s = impl_->settings;
  // Installed before the other services start; StopServices puts the returned handler back.
  impl_->previousHandler = Debug::InstallUnhandledExceptionHandler();
  ApplicationSettings app = s.application;
  // The four paths come from the engine settings and overwrite whatever s.application held for
  // them. An empty content folder keeps the streaming path empty rather than making it a relative
  // "StreamingAssets".
  app.dataPath = s.contentFolder;
  app.persistentDataPath = s.persistentFolder;
  app.temporaryCachePath = s.cacheFolder;
  app.streamingAssetsPath =
      s.contentFolder.empty() ? std::string() : (std::filesystem::path(s.contentFolder) / "StreamingAssets").string();
  Application::Configure(app);
  Application::SetIsPlaying(true);
  Resources::SetRoot(s.contentFolder);
  Screen::Configure(s.screen);
  if (!s.persistentFolder.empty()) PlayerPrefs::Open(std::filesystem::path(s.persistentFolder) / kPlayerPrefsFileName);
}

void Engine::StopServices() {
  // A later engine starts with the pointer up, whatever this one's run left pressed.
  Input::Reset();
  PlayerPrefs::Close();
  Resources::SetRoot({});
  Application::SetIsPlaying(false);
  base::SetUnhandledExceptionHandler(std::move(impl_->previousHandler));
}

Engine* Engine::Current() { return g_engine; }

Engine& Engine::Instance() {
  if (g_engine == nullptr) throw std::logic_error("the engine API needs a live engine::Engine");
  return *g_engine;
}

const EngineSettings& Engine::settings() const { return impl_->settings; }
IClock& Engine::clock() const { return *impl_->clock; }
base::MainThreadQueue& Engine::mainThreadQueue() { return *impl_->queue; }

//-----------------------------------------------------------------------------
// [SECTION] frame loop
//-----------------------------------------------------------------------------

void Engine::Tick() { impl_->Tick(); }

void Engine::SetRenderStep(std::function<void()> step) {
  // The running step may be the caller; it is swapped out only between frames.
  impl_->nextRenderStep = std::move(step);
  // A separate flag, because an empty step is a valid request that turns rendering off. Before the
  // swap, a later call replaces an earlier one.
  impl_->renderStepChanged = true;
}

// Advances the clock by seconds and runs one frame. A negative step throws in Advance, before the
// frame begins.
void Engine::Tick(double seconds) {
  auto* manual = dynamic_cast<ManualClock*>(impl_->clock.get());
  if (manual == nullptr) throw std::logic_error("Engine::Tick(seconds) needs a ManualClock");
  manual->Advance(seconds);
  impl_->Tick();
}

namespace detail {

// Runs one frame in a fixed order. Starts come before updates, so a component started now gets its
// first Update in this frame. Posted work is pumped between two routine phases, so AfterPump
// routines see its results. Destruction comes after the callbacks and routines, which keeps
// deferred objects in memory until then, and frameCount changes last, so the whole frame sees one
// number.
void EngineImpl::Tick() {
  if (ticking) throw std::logic_error("Engine::Tick cannot run inside a frame");
  ticking = true;
  AdvanceTime();
  RunStarts();
  RunPerFrame(updates, &Component::inUpdates_, &Component::inheritsUpdate_, kInheritsUpdate, "Update",
              [](Component& c) { c.Update(); });
  RunInvokes();
  ResumeRoutines(RoutinePhase::AfterUpdate);
  queue->Pump();
  ResumeRoutines(RoutinePhase::AfterPump);
  RunPerFrame(lateUpdates, &Component::inLateUpdates_, &Component::inheritsLateUpdate_, kInheritsLateUpdate,
              "LateUpdate", [](Component& c) { c.LateUpdate(); });
  RunRenderStep();
  ResumeRoutines(RoutinePhase::EndOfFrame);
  ProcessPendingDestruction();
  SweepLists();
  frameCount = FrameAfter(frameCount, 1);
  ticking = false;
}

// Swaps in a pending step before running it. A step set during Update is therefore used in the
// same frame, while one set by the running step waits for the next frame.
void EngineImpl::RunRenderStep() {
  if (renderStepChanged) {
    renderStep = std::move(nextRenderStep);
    nextRenderStep = nullptr;
    renderStepChanged = false;
  }
  if (!renderStep) return;
  try {
    renderStep();
  } catch (...) {
    base::ReportUnhandledException("the render step", std::current_exception());
  }
}

void EngineImpl::AdvanceTime() {
  double now = clock->Now();
  // Clamped so that a clock that reads lower than before gives a zero step instead of moving game
  // time back.
  double step = std::max(0.0, now - lastClock);
  lastClock = now;
  unscaledDeltaTime = step;
  // Only the scaled values follow timeScale: a 0.5 second step at scale 2 gives deltaTime 1.0 and
  // unscaledDeltaTime 0.5.
  deltaTime = step * timeScale;
  unscaledTime += step;
  time += deltaTime;
}

void EngineImpl::RunStarts() {
  // Loops until the queue is empty, so a component that becomes enabled inside another's Start is
  // started in this same frame.
  while (!startQueue.empty()) {
    Ref<Component> ref = startQueue.front();
    startQueue.pop_front();
    Component* c = ref.Get();
    if (c == nullptr) continue;
    // Cleared before the checks below so that Refresh can queue the component again. While it is
    // set, disabling and re-enabling before the frame reuses the entry already queued.
    c->startQueued_ = false;
    // Disabled again before its start: it is queued anew at its next OnEnable.
    if (c->started_ || !c->enabledDelivered_) continue;
    // Set before the call, so a Start that disables and re-enables its own component is not queued
    // for a second Start.
    c->started_ = true;
    Call(*c, "Start", [c] { c->Start(); });
    // Still there and enabled after its Start: it takes part in frames from now on.
    if (ref.Get() != nullptr && c->enabledDelivered_) GoLive(*c);
  }
}

// Puts a started component into the per-frame lists. inheritsCall remembers, per dynamic type,
// which calls the class leaves to the base; a type not found there counts as 0, so it joins both
// lists. The inUpdates_ and inLateUpdates_ flags prevent duplicate entries.
void EngineImpl::GoLive(Component& c) {
  auto known = inheritsCall.find(std::type_index(typeid(c)));
  const std::uint8_t inherits = known != inheritsCall.end() ? known->second : 0;
  if ((inherits & kInheritsUpdate) == 0 && !c.inUpdates_ && !c.inheritsUpdate_) {
    Join(updates, c);
    c.inUpdates_ = true;
  }
  if ((inherits & kInheritsLateUpdate) == 0 && !c.inLateUpdates_ && !c.inheritsLateUpdate_) {
    Join(lateUpdates, c);
    c.inLateUpdates_ = true;
  }
}

// Keeps the entries sorted by lifecycleOrder_. With orders 1, 3 and 5 listed, a component of order
// 2 goes to index 1.
void EngineImpl::Join(PerFrameList& list, Component& c) {
  const PerFrame entry{&c, c.id(), c.lifecycleOrder_};
  // Usually the newest component; one that comes back goes to its place in the order.
  auto at = list.entries.end();
  if (!list.entries.empty() && list.entries.back().order > entry.order)
    at = std::upper_bound(list.entries.begin(), list.entries.end(), entry.order,
                          [](std::uint64_t order, const PerFrame& e) { return order < e.order; });
  // Taken before the insert, which may reallocate and invalidate the iterator.
  const auto position = static_cast<std::size_t>(at - list.entries.begin());
  list.entries.insert(at, entry);
  // The entry being called keeps its place in the walk.
  if (list.walking != PerFrameList::kNotWalking && position <= list.walking) ++list.walking;
}

// Drops entries whose component is dead, not started, disabled or inheriting the call. Clearing
// the listed flag lets GoLive add the component again later; the relative order of the remaining
// entries is kept.
void EngineImpl::Prune(PerFrameList& list, bool Component::*listed, bool Component::*inherits) {
  std::erase_if(list.entries, [&](const PerFrame& e) {
    if (Lookup(e.id) == nullptr) return true;  // never touch a component that may be freed
    Component* c = e.component;
    if (c->started_ && c->enabledDelivered_ && !(c->*inherits)) return false;
    c->*listed = false;
    return true;
  });
}

void EngineImpl::SweepLists() {
  // Kill counts the components it marks, so the list is scanned only after a death.
  if (deadComponents != 0) {
    std::erase_if(components, [](const Ref<Component>& r) { return r.Get() == nullptr; });
    deadComponents = 0;
  }
  SweepRoutines();
}

//-----------------------------------------------------------------------------
// [SECTION] lifecycle delivery
//-----------------------------------------------------------------------------

void EngineImpl::ReportFrom(Component& c, std::string_view what, std::exception_ptr error) {
  const char* mangled = typeid(c).name();
  int status = 0;
  char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
  std::string type = (status == 0 && demangled != nullptr) ? demangled : mangled;
  std::free(demangled);
  std::string context(what);
  context += " of ";
  context += type;
  context += " on '";
  context += c.gameObject_ != nullptr ? c.gameObject_->name() : std::string();
  context += "'";
  base::ReportUnhandledException(context, error);
}

// Reads the parent's stored flag instead of walking up the tree, so a parent must be settled
// before its children. A root is active only in a scene that is loaded and no longer being built.
bool EngineImpl::ComputeActive(const GameObject& go) const {
  if (!go.activeSelf_ || go.IsDestroyed()) return false;
  const Transform* parent = go.transform_->parent_;
  if (parent != nullptr) return parent->gameObject_->activeInHierarchy_;
  return go.scene_ != nullptr && go.scene_->loaded_ && !go.scene_->building_;
}

void EngineImpl::UpdateActivation(GameObject& root) {
  if (root.IsDestroyed()) return;
  // First settle the flags of the whole tree, so that callbacks see a consistent tree;
  // then deliver, parents before children.
  std::vector<Ref<GameObject>> changed;
  auto walk = [&](auto& self, GameObject& go) -> void {
    bool now = ComputeActive(go);
    if (now == go.activeInHierarchy_) return;  // nothing below can change either
    go.activeInHierarchy_ = now;
    changed.emplace_back(&go);
    for (Transform* child : go.transform_->children_) self(self, *child->gameObject_);
  };
  walk(walk, root);

  // User code runs below and may destroy anything, so every step re-reads through Refs.
  std::vector<Ref<Component>> parts;
  // Delivers from the recorded list, not the live tree, because callbacks may move or destroy
  // objects.
  for (const Ref<GameObject>& ref : changed) {
    GameObject* go = ref.Get();
    if (go == nullptr) continue;
    // The parts are copied to Refs first, since a callback that adds or removes a component would
    // invalidate an iteration over components_. A component added meanwhile is refreshed by
    // Attach.
    parts.clear();
    for (const auto& c : go->components_)
      if (c->hasLifecycle_) parts.emplace_back(c.get());
    for (const Ref<Component>& part : parts) {
      go = ref.Get();
      if (go == nullptr) break;
      if (!go->activeInHierarchy_) {
        // Routines stop before Refresh delivers OnDisable. Stopping one runs the destructors of
        // its frame, which may destroy the object, hence the new lookup.
        StopRoutinesOf(part.id());
        if ((go = ref.Get()) == nullptr) break;
      }
      if (Component* c = part.Get()) Refresh(*c);
    }
  }
}

// Brings a component's delivered state in line with its actual one, and does nothing when they
// already agree. Each flag is set before its callback, so a nested Refresh from inside the
// callback does not deliver the same call twice.
void EngineImpl::Refresh(Component& c) {
  if (!c.hasLifecycle_ || c.IsDestroyed()) return;
  GameObject& go = *c.gameObject_;
  // Does not look at LifecycleEnabled, so a disabled behaviour is woken too.
  if (go.activeInHierarchy_ && !c.awoken_) {
    c.awoken_ = true;
    Call(c, "Awake", [&] { c.Awake(); });
    if (c.IsDestroyed()) return;
  }
  // Worked out after Awake, which may have disabled the component or deactivated its object.
  bool live = go.activeInHierarchy_ && c.LifecycleEnabled();
  if (live && !c.enabledDelivered_) {
    c.enabledDelivered_ = true;
    if (c.started_) GoLive(c);  // enabled again after its start
    if (!c.started_ && !c.startQueued_) {
      c.startQueued_ = true;
      startQueue.emplace_back(&c);
    }
    Call(c, "OnEnable", [&] { c.OnEnable(); });
  } else if (!live && c.enabledDelivered_) {
    // The per-frame entry stays listed for now; Prune removes entries whose enabledDelivered_ is
    // false.
    c.enabledDelivered_ = false;
    Call(c, "OnDisable", [&] { c.OnDisable(); });
  }
}

// Changes only the object's own switch. Under an inactive parent the computed state stays the
// same, so UpdateActivation stops at once and no callback runs.
void EngineImpl::SetActive(GameObject& go, bool value) {
  if (go.IsDestroyed() || go.activeSelf_ == value) return;
  go.activeSelf_ = value;
  UpdateActivation(go);
}

// The scene argument counts only when parent is null; a child is attached under its parent
// instead.
GameObject* EngineImpl::NewGameObject(std::string name, Scene* scene, Transform* parent) {
  if (parent != nullptr && parent->IsDestroyed())
    throw std::invalid_argument("a game object cannot be created under a destroyed parent");
  std::unique_ptr<GameObject> owned(new GameObject(std::move(name)));
  GameObject* go = owned.get();
  // Invariant: storeIndex_ is the object's position in gameObjects, which lets FreeGameObject
  // remove it without a search.
  go->storeIndex_ = gameObjects.size();
  gameObjects.push_back(std::move(owned));
  if (parent != nullptr)
    AttachUnder(*go->transform_, *parent);
  else
    AttachRoot(*go->transform_, scene);
  UpdateActivation(*go);
  return go;
}

Component* EngineImpl::Attach(GameObject& go, std::unique_ptr<Component> component) {
  if (go.IsDestroyed()) throw std::logic_error("a component cannot be added to a destroyed game object");
  Component* c = component.get();
  c->gameObject_ = &go;
  go.components_.push_back(std::move(component));
  components.emplace_back(c);
  c->lifecycleOrder_ = nextLifecycleOrder++;
  // Comes last because it may run Awake and OnEnable before Attach returns, and these need
  // gameObject_ set and the component listed on its object.
  Refresh(*c);
  return c;
}

//-----------------------------------------------------------------------------
// [SECTION] destruction
//-----------------------------------------------------------------------------

void EngineImpl::Kill(Object& object) {
  // Mark and unregister first, without running user code; then stop the routines and
  // delayed calls by id (stopping a routine runs the destructors of its frame).
  std::vector<ObjectId> parts;
  auto killPart = [&](Component& c) {
    // A component destroyed earlier stays in components_ until it is finalized; skipping it avoids
    // a second release and a wrong deadComponents count.
    if (c.IsDestroyed()) return;
    c.state_ = Object::State::Dead;
    parts.push_back(c.id_);
    Release(c.id_);
    ++deadComponents;
  };
  if (auto* go = dynamic_cast<GameObject*>(&object)) {
    std::vector<GameObject*> tree;
    CollectTree(*go, tree);
    for (GameObject* g : tree) {
      g->state_ = Object::State::Dead;
      Release(g->id_);
      for (const auto& c : g->components_) killPart(*c);
    }
  } else if (auto* c = dynamic_cast<Component*>(&object)) {
    killPart(*c);
  }
  // The destructors run by StopRoutinesOf may call DestroyImmediate; while the counter is above
  // zero that only queues the object. It is a counter because Kill can run inside Finalize, which
  // raises it too.
  ++deferFrees;
  for (ObjectId id : parts) {
    StopRoutinesOf(id);
    CancelInvokes(id, nullptr);
  }
  --deferFrees;
}

// Appends root and its descendants level by level, parents before children. The loop scans the
// part of out it is still extending, and reads out[i] anew each time because push_back may
// reallocate.
void EngineImpl::CollectTree(GameObject& root, std::vector<GameObject*>& out) {
  out.push_back(&root);
  for (std::size_t i = out.size() - 1; i < out.size(); ++i)
    for (Transform* child : out[i]->transform_->children_) out.push_back(child->gameObject_);
}

void EngineImpl::Destroy(Object& object) {
  // A repeated Destroy has no effect, so an object is queued for freeing only once.
  if (object.IsDestroyed()) return;
  if (dynamic_cast<Transform*>(&object) != nullptr)
    throw std::invalid_argument("a Transform cannot be destroyed; destroy its game object");
  Kill(object);
  // A destroyed tree leaves the hierarchy at once; its memory waits for the frame's end.
  if (auto* go = dynamic_cast<GameObject*>(&object)) Detach(*go->transform_);
  object.pendingFree_ = true;
  pendingFree.push_back(&object);
}

void EngineImpl::DestroyImmediate(Object& object) {
  if (object.state_ == Object::State::Finalizing) return;
  if (dynamic_cast<Transform*>(&object) != nullptr)
    throw std::invalid_argument("a Transform cannot be destroyed; destroy its game object");
  // Nothing is freed under code that is still using it: while the engine walks a tree
  // (killing or finalizing it), or while a lifecycle call or routine of the tree is on the
  // stack, an immediate destruction becomes a deferred one.
  if (deferFrees > 0 || IsBusy(object)) {
    // Does nothing more for an object already destroyed and waiting, which is then freed with the
    // pending ones.
    Destroy(object);
    return;
  }
  // An object that an earlier Destroy already killed skips this part and is finalized now instead
  // of at the end of the frame.
  if (!object.IsDestroyed()) {
    Kill(object);
    if (auto* go = dynamic_cast<GameObject*>(&object)) Detach(*go->transform_);
  }
  Finalize(object);
}

// True while a lifecycle call or routine step of the component, or of any component in the game
// object's tree, is on the stack. A component that destroys itself inside Update has callDepth_
// above zero, so its memory outlives the call.
bool EngineImpl::IsBusy(Object& object) {
  if (auto* c = dynamic_cast<Component*>(&object)) return c->callDepth_ > 0;
  auto* go = dynamic_cast<GameObject*>(&object);
  if (go == nullptr) return false;
  std::vector<GameObject*> tree;
  CollectTree(*go, tree);
  for (GameObject* g : tree)
    for (const auto& c : g->components_)
      if (c->callDepth_ > 0) return true;
  return false;
}

void EngineImpl::RemovePending(Object& object) {
  if (!object.pendingFree_) return;
  object.pendingFree_ = false;
  // Entries are nulled, not erased, because ProcessPendingDestruction may be walking this vector
  // by index.
  for (Object*& entry : pendingFree)
    if (entry == &object) entry = nullptr;
}

// Delivers the last callbacks and then frees the object. For a tree, all due OnDisable calls come
// before the first OnDestroy, so no OnDestroy runs while another component still counts as
// enabled.
void EngineImpl::Finalize(Object& object) {
  ++deferFrees;
  if (auto* root = dynamic_cast<GameObject*>(&object)) {
    std::vector<GameObject*> tree;
    CollectTree(*root, tree);
    // Finalizing objects refuse new components and children, and frees are deferred, so
    // `tree` stays valid and complete while the callbacks below run.
    for (GameObject* g : tree) {
      g->state_ = Object::State::Finalizing;
      RemovePending(*g);
      for (const auto& c : g->components_) {
        c->state_ = Object::State::Finalizing;
        RemovePending(*c);
      }
    }
    Detach(*root->transform_);
    for (GameObject* g : tree)
      for (const auto& c : g->components_)
        if (c->enabledDelivered_) {
          c->enabledDelivered_ = false;
          Call(*c, "OnDisable", [&] { c->OnDisable(); });
        }
    for (GameObject* g : tree)
      for (const auto& c : g->components_)
        if (c->awoken_) Call(*c, "OnDestroy", [&] { c->OnDestroy(); });
    // Lowered only after the last callback, since the raw pointers in tree must stay valid until
    // then.
    --deferFrees;
    // Reverse order frees children before their parents.
    for (auto it = tree.rbegin(); it != tree.rend(); ++it) FreeGameObject(**it);
    return;
  }
  auto* c = dynamic_cast<Component*>(&object);
  if (c != nullptr) {
    c->state_ = Object::State::Finalizing;
    RemovePending(*c);
    if (c->enabledDelivered_) {
      c->enabledDelivered_ = false;
      Call(*c, "OnDisable", [&] { c->OnDisable(); });
    }
    if (c->awoken_) Call(*c, "OnDestroy", [&] { c->OnDestroy(); });
  }
  --deferFrees;
  if (c != nullptr) {
    auto& owned = c->gameObject_->components_;
    // Erasing the owning pointer destroys the component, so c must not be used afterwards.
    std::erase_if(owned, [c](const std::unique_ptr<Component>& p) { return p.get() == c; });
  }
}

// Swaps the object with the last one and pops it. Freeing index 0 of three moves the object at
// index 2 to index 0 and updates its storeIndex_. The order of gameObjects is therefore not
// stable.
void EngineImpl::FreeGameObject(GameObject& go) {
  std::size_t index = go.storeIndex_;
  if (index + 1 != gameObjects.size()) {
    std::swap(gameObjects[index], gameObjects.back());
    gameObjects[index]->storeIndex_ = index;
  }
  gameObjects.pop_back();
}

void EngineImpl::ProcessPendingDestruction() {
  // Callbacks may destroy more objects; they join this same pass.
  for (std::size_t i = 0; i < pendingFree.size(); ++i) {
    // Indexed access, because Finalize can append to pendingFree and reallocate it. Null slots
    // belong to objects that were finalized earlier.
    Object* object = pendingFree[i];
    if (object == nullptr) continue;
    pendingFree[i] = nullptr;
    object->pendingFree_ = false;
    Finalize(*object);
  }
  pendingFree.clear();
}

}  // namespace detail

//-----------------------------------------------------------------------------
// [SECTION] application state
//-----------------------------------------------------------------------------

namespace detail {
void EngineImpl::DeliverPause(bool value) {
  Broadcast("OnApplicationPause", [value](Component& c) { c.OnApplicationPause(value); });
}
void EngineImpl::DeliverFocus(bool value) {
  Broadcast("OnApplicationFocus", [value](Component& c) { c.OnApplicationFocus(value); });
}
void EngineImpl::DeliverQuit() {
  Broadcast("OnApplicationQuit", [](Component& c) { c.OnApplicationQuit(); });
}
}  // namespace detail

void Engine::SetPaused(bool paused) {
  if (impl_->paused == paused) return;
  // Stored before delivery, so callbacks already read the new value from isPaused(), and a nested
  // call with the same value returns at once. Components hear of the change before the event's
  // subscribers.
  impl_->paused = paused;
  impl_->DeliverPause(paused);
  ApplicationPause.Raise(paused);
}

bool Engine::isPaused() const { return impl_->paused; }

void Engine::SetFocus(bool hasFocus) {
  if (impl_->focused == hasFocus) return;
  impl_->focused = hasFocus;
  impl_->DeliverFocus(hasFocus);
  ApplicationFocus.Raise(hasFocus);
}

bool Engine::hasFocus() const { return impl_->focused; }

// Records the request and announces it once; later calls do nothing. It destroys nothing itself:
// the frame in progress goes on, and teardown waits for the engine's destructor.
void Engine::Quit() {
  if (impl_->quitting) return;
  impl_->quitting = true;
  impl_->DeliverQuit();
  ApplicationQuit.Raise();
}

bool Engine::isQuitting() const { return impl_->quitting; }

//-----------------------------------------------------------------------------
// [SECTION] shutdown
//-----------------------------------------------------------------------------

namespace detail {

void EngineImpl::Shutdown() {
  ticking = true;  // no frame may start from a teardown callback
  // Teardown callbacks may create objects; a few rounds catch those, the rest is freed
  // without callbacks.
  for (int round = 0; round < 4 && !gameObjects.empty(); ++round) {
    // Repeated each round, because callbacks of the previous round may have started routines or
    // delayed calls.
    for (auto& r : routines) StopRoutine(*r);
    invokes.clear();
    std::vector<GameObject*> roots;
    for (const auto& go : gameObjects)
      if (go->transform_->parent_ == nullptr) roots.push_back(go.get());
    // Destroying a root takes its whole tree along. Destroy only queues the memory, so the
    // pointers in roots hold until ProcessPendingDestruction; a root already destroyed is skipped.
    for (GameObject* go : roots)
      if (!go->IsDestroyed()) Destroy(*go);
    ProcessPendingDestruction();
  }
  for (auto& r : routines) StopRoutine(*r);
  routines.clear();
  invokes.clear();
  pendingFree.clear();
  // Unrun posted work is dropped while the engine still answers (its destructors may ask).
  if (base::MainThreadQueue::Current() == queue.get()) base::MainThreadQueue::SetCurrent(previousQueue);
  queue.reset();
  gameObjects.clear();
  components.clear();
  updates.entries.clear();
  lateUpdates.entries.clear();
  startQueue.clear();
}

}  // namespace detail

}  // namespace engine
