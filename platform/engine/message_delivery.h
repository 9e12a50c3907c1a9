// Message delivery by object name and method name.
//
// Native code (plugins on the Android side) knows the engine only by names: it sends a text
// message to "the object called X, method Y". SendMessageToObject may be called from any
// thread; the delivery itself always happens on the main thread, at the next pump of the
// main-thread queue (also when the sender is the main thread, as a native call back into
// the engine would be). There it looks for the first active game object of that name
// (GameObject::Find) and calls the message handler of that name on each of its live
// behaviours, in component order (see Behaviour::RegisterMessageHandler). A missing object,
// or an object without such a handler, gets a warning in the engine log and nothing else.
//
// SendMessage delivers at once to a given object; main thread only.
#pragma once

#include <string>

namespace engine {

class Behaviour;
class GameObject;

// Calls `methodName` with `message` on every behaviour of `target` that handles it. Returns
// whether at least one did. Exceptions from a handler are reported and do not stop the
// others. Main thread only.
bool SendMessage(GameObject& target, const std::string& methodName, const std::string& message);

// One behaviour; false when it has no such handler or is destroyed.
bool DeliverMessage(Behaviour& target, const std::string& methodName, const std::string& message);

// Any thread: queues the delivery for the main thread. Without a live engine the message is
// dropped with a warning.
void SendMessageToObject(std::string objectName, std::string methodName, std::string message);

}  // namespace engine
