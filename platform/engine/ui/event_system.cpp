/*
 * Turns pointer positions and direct calls into enter, exit and click calls on components.
 * PointerMove finds the hit and passes it to Hover; Tap does that first and then clicks. Handlers
 * may destroy or disable objects, so deliveries run over lists of Refs taken beforehand, and each
 * entry is resolved again just before use. hovered_ and lastPoint_ carry the pointer between calls
 * and fill the event data.
 */
#include "platform/engine/ui/event_system.h"

#include <algorithm>

#include "platform/engine/transform.h"
#include "platform/engine/ui/canvas_group.h"
#include "platform/engine/ui/graphic.h"
#include "platform/engine/ui/rect_transform.h"

namespace engine {
namespace {

constinit Ref<EventSystem> g_current{};

bool Receives(const Component& c) {
  // Only a Behaviour can be disabled by itself; other components depend on their object alone.
  if (auto* b = dynamic_cast<const Behaviour*>(&c)) return b->isActiveAndEnabled();
  return c.gameObject()->activeInHierarchy();
}

// Every receiving handler of type H on `object`, as refs, so a handler may destroy others.
template <class H>
std::vector<Ref<Component>> HandlersOn(const GameObject& object) {
  std::vector<Ref<Component>> out;
  for (Component* c : object.GetComponents<Component>()) {
    if (dynamic_cast<H*>(c) != nullptr && Receives(*c)) out.emplace_back(c);
  }
  return out;
}

template <class H, class F>
bool Deliver(const GameObject& object, F&& call) {
  std::vector<Ref<Component>> handlers = HandlersOn<H>(object);
  for (const Ref<Component>& ref : handlers) {
    // Checked a second time because an earlier handler in this loop may have destroyed or disabled
    // this one.
    if (Component* c = ref.Get(); c != nullptr && Receives(*c)) call(*dynamic_cast<H*>(c));
  }
  // Tells whether handlers were found at the start, not whether each was called.
  return !handlers.empty();
}

// The object and its ancestors, nearest first.
std::vector<Ref<GameObject>> Chain(GameObject* object) {
  std::vector<Ref<GameObject>> out;
  for (Transform* t = object != nullptr ? object->transform() : nullptr; t != nullptr; t = t->parent())
    out.emplace_back(t->gameObject());
  return out;
}

}  // namespace

EventSystem* EventSystem::current() { return g_current.Get(); }

void EventSystem::OnEnable() { g_current = this; }

void EventSystem::OnDisable() {
  // If another system was enabled later, it is the current one and must stay so.
  if (g_current.Get() == this) g_current = nullptr;
}

GameObject* EventSystem::RaycastTop(Vector3 screenPoint) const {
  GameObject* top = nullptr;
  for (Graphic* g : Object::FindObjectsOfType<Graphic>()) {
    if (!g->raycastTarget || !g->isActiveAndEnabled()) continue;
    RectTransform* rt = g->rectTransform();
    if (rt == nullptr || !rt->ContainsWorldPoint(screenPoint)) continue;
    if (!CanvasGroup::GroupsBlockRaycasts(*g->gameObject())) continue;
    // There is no early exit, so the last match wins.
    top = g->gameObject();  // later in hierarchy order is drawn above
  }
  return top;
}

void EventSystem::PointerMove(Vector3 screenPoint) {
  lastPoint_ = screenPoint;
  Hover(RaycastTop(screenPoint));
}

bool EventSystem::Tap(Vector3 screenPoint) {
  PointerMove(screenPoint);
  // The hit is looked up again because the enter and exit handlers may have changed what lies
  // under the point.
  return Click(RaycastTop(screenPoint));
}

void EventSystem::Hover(GameObject* target) {
  GameObject* previous = hovered_.Get();
  if (previous == target) return;
  // Both chains are taken before any handler runs, so changes to the tree do not alter who is
  // told.
  std::vector<Ref<GameObject>> oldChain = Chain(previous);
  std::vector<Ref<GameObject>> newChain = Chain(target);
  auto inChain = [](const std::vector<Ref<GameObject>>& chain, const Ref<GameObject>& o) {
    return std::find(chain.begin(), chain.end(), o) != chain.end();
  };
  // Set before delivery, so handlers that ask for hovered() already see the new object.
  hovered_ = target;
  PointerEventData data{lastPoint_, hovered_, {}};
  for (const Ref<GameObject>& o : oldChain) {
    // With C in B in A and D in A, moving from C to D exits C and B, stops at A, then enters D; A
    // hears nothing.
    if (inChain(newChain, o)) break;
    if (GameObject* go = o.Get()) {
      data.target = go;
      Deliver<IPointerExitHandler>(*go, [&](IPointerExitHandler& h) { h.OnPointerExit(data); });
    }
  }
  for (const Ref<GameObject>& o : newChain) {
    if (inChain(oldChain, o)) break;
    if (GameObject* go = o.Get()) {
      data.target = go;
      Deliver<IPointerEnterHandler>(*go, [&](IPointerEnterHandler& h) { h.OnPointerEnter(data); });
    }
  }
}

bool EventSystem::Click(GameObject* target) {
  if (target == nullptr) return false;
  // The target stays the object clicked while the event climbs, unlike enter and exit, where it is
  // the object being told.
  PointerEventData data{lastPoint_, hovered_, target};
  for (const Ref<GameObject>& o : Chain(target)) {
    GameObject* go = o.Get();
    if (go == nullptr) continue;
    if (Deliver<IPointerClickHandler>(*go, [&](IPointerClickHandler& h) { h.OnPointerClick(data); })) return true;
  }
  return false;
}

}  // namespace engine
