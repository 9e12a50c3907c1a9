/*
 * Holds one event system while the service runs, either the current one or one it creates, and
 * remembers which so that a stop destroys only its own.
 */
#include "framework/core/services/input_service.h"

#include <string>

#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/ui/event_system.h"

namespace Pellago::Input {

InputService::~InputService() {
  // Stopped here because by the time the base destructor runs, the DeinitializeService override
  // can no longer be called.
  if (IsInitialized()) Deinitialize();
}

engine::EventSystem* InputService::EventSystem() const {
  if (!IsInitialized() || engine::Engine::Current() == nullptr) return nullptr;
  if (engine::EventSystem* held = eventSystem_.Get()) return held;
  return engine::EventSystem::current();
}

void InputService::InitializeService() {
  if (engine::EventSystem* current = engine::EventSystem::current()) {
    eventSystem_ = current;
    owned_ = false;
    return;
  }
  engine::GameObject* object = engine::GameObject::Create(std::string(EventSystemObjectName));
  eventSystem_ = object->AddComponent<engine::EventSystem>();
  // Without this, loading another scene would destroy the object.
  engine::Object::DontDestroyOnLoad(object);
  owned_ = true;
}

void InputService::DeinitializeService() {
  if (owned_ && engine::Engine::Current() != nullptr) {
    if (engine::EventSystem* own = eventSystem_.Get()) engine::Object::Destroy(own->gameObject());
  }
  eventSystem_.Reset();
  owned_ = false;
}

}  // namespace Pellago::Input
