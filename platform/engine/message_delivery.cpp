// Message delivery by object name and method name.
#include "platform/engine/message_delivery.h"

#include <utility>
#include <vector>

#include "base/main_thread_queue.h"
#include "platform/engine/behaviour.h"
#include "platform/engine/debug.h"
#include "platform/engine/engine_internal.h"
#include "platform/engine/game_object.h"

namespace engine {

// A name already registered gets its handler replaced in place, so each name occurs at most once
// in the list and DeliverMessage has a single match to find.
void Behaviour::AddMessageHandler(std::string name, MessageHandler handler) {
  for (auto& entry : messageHandlers_)
    if (entry.first == name) {
      entry.second = std::move(handler);
      return;
    }
  messageHandlers_.emplace_back(std::move(name), std::move(handler));
}

bool Behaviour::HandlesMessage(const std::string& methodName) const {
  for (const auto& entry : messageHandlers_)
    if (entry.first == methodName) return true;
  return false;
}

// True means a handler was found and called, whatever came of the call. A destroyed target is
// refused before its handlers are searched.
bool DeliverMessage(Behaviour& target, const std::string& methodName, const std::string& message) {
  if (target.IsDestroyed()) return false;
  const Behaviour::MessageHandler* found = nullptr;
  for (const auto& entry : target.messageHandlers_)
    if (entry.first == methodName) found = &entry.second;
  if (found == nullptr) return false;
  // A copy: the handler may register others or destroy its object.
  Behaviour::MessageHandler run = *found;
  detail::RequireImpl().Call(target, "SendMessage(\"" + methodName + "\")", [&] { run(target, message); });
  return true;
}

bool SendMessage(GameObject& target, const std::string& methodName, const std::string& message) {
  // Handles first: a handler may destroy its neighbours (or its object) immediately.
  std::vector<Ref<Behaviour>> receivers;
  // The list of receivers is fixed here: a behaviour added by a handler during this delivery does
  // not get the message.
  for (Behaviour* b : target.GetComponents<Behaviour>()) receivers.emplace_back(b);
  bool delivered = false;
  for (const Ref<Behaviour>& ref : receivers) {
    Behaviour* b = ref.Get();
    // Destroyed by an earlier handler in this same loop.
    if (b == nullptr) continue;
    // The call stands left of || so that it runs for every receiver; the other way round, the
    // first success would skip the rest.
    delivered = DeliverMessage(*b, methodName, message) || delivered;
  }
  return delivered;
}

void SendMessageToObject(std::string objectName, std::string methodName, std::string message) {
  // Plugins call this from their own threads: the engine may be going away meanwhile.
  base::MainThreadQueue::Handle queue = base::MainThreadQueue::CurrentHandle();
  // Built before the names are moved into the closure, because the warning after a failed post
  // still needs them.
  const std::string dropped = "SendMessage: no engine is running; message '" + methodName + "' for object '" +
                              objectName + "' dropped.";
  const bool posted = queue.Post([objectName = std::move(objectName), methodName = std::move(methodName),
                                  message = std::move(message)] {
    // The name is looked up when the closure runs, not when it was posted, so an object created in
    // between can still receive the message and one destroyed in between is reported as not found.
    GameObject* target = GameObject::Find(objectName);
    if (target == nullptr) {
      Debug::LogWarning("SendMessage: object " + objectName + " not found!");
      return;
    }
    if (!SendMessage(*target, methodName, message))
      Debug::LogWarning("SendMessage " + methodName + " has no receiver on object " + objectName + "!");
  });
  if (!posted) Debug::LogWarning(dropped);
}

}  // namespace engine
