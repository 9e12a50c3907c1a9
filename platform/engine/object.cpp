// Object: the object table, destruction entry points and cloning.
#include "platform/engine/object.h"

#include <atomic>
#include <stdexcept>

#include "platform/engine/engine_internal.h"

namespace engine {

namespace detail {

namespace {
// Process-wide, so that an id from one engine never names an object of a later one.
std::atomic<std::uint32_t> g_nextGeneration{1};

// Never returns 0: after 4294967295 the counter wraps, the 0 is thrown away and 1 is handed out.
// Relaxed order is enough, as only the uniqueness of the number matters and no other data is
// published through it.
std::uint32_t NextGeneration() {
  std::uint32_t g = g_nextGeneration.fetch_add(1, std::memory_order_relaxed);
  if (g == 0) g = g_nextGeneration.fetch_add(1, std::memory_order_relaxed);  // after wrap-around
  return g;
}
}  // namespace

// Returns the previous counter value, so a caller can put it back.
std::uint32_t SetNextGeneration(std::uint32_t next) { return g_nextGeneration.exchange(next); }

//-----------------------------------------------------------------------------
// [SECTION] object table
//-----------------------------------------------------------------------------

ObjectId EngineImpl::Reserve() {
  std::uint32_t index;
  if (!freeSlots.empty()) {
    index = freeSlots.back();
    freeSlots.pop_back();
  } else {
    index = static_cast<std::uint32_t>(slots.size());
    slots.emplace_back();
    // Growing the vector can move its storage, so the published pointer and size must be renewed
    // at once.
    PublishTable();
  }
  // The slot stays empty until Register fills it. The fresh generation keeps ids of the slot's
  // former objects from matching the new one.
  slots[index] = {nullptr, NextGeneration()};
  return {index, slots[index].generation};
}

void EngineImpl::PublishTable() { g_objectTable = {slots.data(), slots.size()}; }

// Called from the Object constructor. While Instantiate is copying a component, the new object
// takes the id reserved for it; clearing pendingCloneId makes sure that only the first object
// constructed gets it.
ObjectId EngineImpl::Register(Object* object) {
  ObjectId id = pendingCloneId;
  if (!id.IsNull()) {
    pendingCloneId = {};
  } else {
    id = Reserve();
  }
  slots[id.index].object = object;
  return id;
}

// An id whose generation no longer matches is ignored, so a second release of the same id cannot
// put its slot on the free list twice and hand it to two objects.
void EngineImpl::Release(ObjectId id) {
  if (id.IsNull() || id.index >= slots.size() || slots[id.index].generation != id.generation) return;
  slots[id.index] = {};
  freeSlots.push_back(id.index);
}


// An id outside the cloned tree comes back unchanged, so a clone's reference to an outside object
// still points at that object.
ObjectId RemapForClone(const CloneRemap& remap, ObjectId id) {
  auto it = remap.ids.find(id.Packed());
  return it != remap.ids.end() ? it->second : id;
}

//-----------------------------------------------------------------------------
// [SECTION] cloning
//-----------------------------------------------------------------------------

namespace {
// Installs the id redirection for the copies made while it lives.
struct RemapScope {
  // The earlier redirection is restored on every way out, exceptions included, so an Instantiate
  // started inside another leaves the outer one's map in force.
  explicit RemapScope(const CloneRemap& remap) : previous(t_cloneRemap) { t_cloneRemap = &remap; }
  ~RemapScope() { t_cloneRemap = previous; }
  const CloneRemap* previous;
};
}  // namespace

// Copies a whole game object tree in three passes: objects and reserved ids, then components, then
// placement and waking. Given a component, it clones the game object that owns it, children
// included, and returns the copy of that component.
Object* EngineImpl::Instantiate(const Object& original, Transform* parent) {
  if (original.IsDestroyed()) throw std::invalid_argument("a destroyed object cannot be instantiated");
  if (parent != nullptr && parent->IsDestroyed())
    throw std::invalid_argument("a clone cannot be placed under a destroyed parent");
  const GameObject* sourceRoot = dynamic_cast<const GameObject*>(&original);
  if (sourceRoot == nullptr) {
    auto* c = dynamic_cast<const Component*>(&original);
    if (c == nullptr) throw std::invalid_argument("only game objects and components can be instantiated");
    sourceRoot = c->gameObject_;
  }

  // Pass 1: the game objects, as a dormant tree outside every scene, and an id reserved for
  // every component, so that Refs between components can be redirected in any order.
  CloneRemap remap;
  // One component still to be copied: its source, the new game object that receives it and the id
  // its copy must take.
  struct Pending {
    const Component* source;
    GameObject* target;
    ObjectId reserved;
  };
  std::vector<Pending> parts;
  // The lambda takes itself as `self` in order to recurse. Only the root, which has no parent
  // here, gets the "(Clone)" suffix.
  auto build = [&](auto& self, const GameObject& source, Transform* under) -> GameObject* {
    std::string name = source.name();
    if (under == nullptr) name += "(Clone)";
    GameObject* go = NewGameObject(std::move(name), nullptr, under);
    go->tag_ = source.tag_;
    go->activeSelf_ = source.activeSelf_;
    const Transform& st = *source.transform_;
    go->transform_->localPosition_ = st.localPosition_;
    go->transform_->localRotation_ = st.localRotation_;
    go->transform_->localScale_ = st.localScale_;
    // Game objects and transforms enter the map as well, so references to them are redirected just
    // like those to components.
    remap.ids[source.id().Packed()] = go->id();
    remap.ids[st.id().Packed()] = go->transform_->id();
    for (const auto& c : source.components_)
      if (c->hasLifecycle_ && !c->IsDestroyed()) {
        ObjectId reserved = Reserve();
        remap.ids[c->id().Packed()] = reserved;
        parts.push_back({c.get(), go, reserved});
      }
    for (Transform* child : st.children_)
      if (!child->IsDestroyed()) self(self, *child->gameObject_, go->transform_);
    return go;
  };
  GameObject* root = build(build, *sourceRoot, nullptr);

  // Pass 2: the components, copied with the redirection on.
  std::size_t done = 0;
  try {
    RemapScope scope(remap);
    for (; done < parts.size(); ++done) {
      // The Object constructor that runs inside CloneInto picks this id up through Register.
      pendingCloneId = parts[done].reserved;
      Component* copy = parts[done].source->CloneInto(*parts[done].target);
      // Holds only if the id was consumed and the returned component carries it; otherwise
      // references already mapped to the reserved id would lead to nothing or to the wrong object.
      bool tookSlot = pendingCloneId.IsNull() && copy != nullptr && copy->id() == parts[done].reserved;
      pendingCloneId = {};
      if (!tookSlot) throw std::logic_error("CloneInto must add exactly one component to the target");
    }
  } catch (...) {
    pendingCloneId = {};
    // `done` still marks the part that failed. Earlier parts have live copies that go down with
    // the root; from here on, reserved slots without an object are given back by hand.
    for (std::size_t i = done; i < parts.size(); ++i)
      if (Lookup(parts[i].reserved) == nullptr) Release(parts[i].reserved);
    DestroyImmediate(*root);  // dormant: nothing was woken, so no callbacks run
    throw;
  }

  // Pass 3: place it; the tree wakes if its new place is active.
  if (parent != nullptr)
    SetParent(*root->transform_, parent, false);
  else {
    Detach(*root->transform_);
    AttachRoot(*root->transform_, activeScene);
  }
  // Waking comes last, when all components exist and the tree is in place, so callbacks see a
  // complete clone.
  UpdateActivation(*root);

  if (&original == sourceRoot) return root;
  // Finds the counterpart of the component passed in; the result is null if it was not copied or
  // its copy is already gone.
  auto it = remap.ids.find(original.id().Packed());
  return it != remap.ids.end() ? Lookup(it->second) : nullptr;
}

Object* InstantiateObject(const Object* original, Transform* parent) {
  if (original == nullptr) throw std::invalid_argument("Instantiate needs an original");
  return RequireImpl().Instantiate(*original, parent);
}

//-----------------------------------------------------------------------------
// [SECTION] finding
//-----------------------------------------------------------------------------

void CollectLoadedComponents(ComponentMatch match, bool includeInactive, bool firstOnly,
                             std::vector<Component*>& out) {
  RequireImpl().CollectLoaded(match, includeInactive, firstOnly, out);
}

// Searches scene by scene and root by root. With firstOnly, `out` must be empty on entry, since
// anything already in it ends the search after the first root.
void EngineImpl::CollectLoaded(ComponentMatch match, bool includeInactive, bool firstOnly,
                               std::vector<Component*>& out) const {
  for (Scene* scene : LoadedScenes())
    for (Transform* root : scene->roots_) {
      root->gameObject_->CollectInChildren(match, includeInactive, firstOnly, out);
      if (firstOnly && !out.empty()) return;
    }
}

}  // namespace detail

//-----------------------------------------------------------------------------
// [SECTION] Object
//-----------------------------------------------------------------------------

Object::Object(std::string name) : name_(std::move(name)) {
  detail::EngineImpl& m = detail::RequireImpl();
  id_ = m.Register(this);
  instanceId_ = m.nextInstanceId++;
}

// Copies the name only: delegating to the other constructor gives the copy its own id and instance
// id.
Object::Object(const Object& other) : Object(other.name_) {}

Object::~Object() {
  // The engine may be gone, or a later one may be running; the slot is released only if it still
  // holds this very object.
  if (detail::EngineImpl* m = detail::CurrentImpl())
    if (m->Lookup(id_) == this) m->Release(id_);
}

// Does nothing for null or without an engine, so late cleanup code may call it; DontDestroyOnLoad,
// by contrast, needs an engine for any non-null object.
void Object::Destroy(Object* object) {
  detail::EngineImpl* m = detail::CurrentImpl();
  if (object != nullptr && m != nullptr) m->Destroy(*object);
}

void Object::DestroyImmediate(Object* object) {
  detail::EngineImpl* m = detail::CurrentImpl();
  if (object != nullptr && m != nullptr) m->DestroyImmediate(*object);
}

void Object::DontDestroyOnLoad(Object* object) {
  if (object != nullptr) detail::RequireImpl().DontDestroyOnLoad(*object);
}

}  // namespace engine
