// EventProxy: a component that sends one configured event to one configured machine.
//
// Other modules (animation clips, UI, native callbacks that arrive on the main thread) reach
// a graph through a proxy: derived proxies put what they carry into EventData::Global() and
// then call SendConfiguredEvent(), so that the state the event leads to can read it. The
// `debug` flag is for derived proxies that trace their calls.
//
// Fields in content: "target" (a state machine of the same file), "eventName", "debug".
// Main thread only.
#pragma once

#include <string>

#include "platform/engine/behaviour.h"
#include "platform/engine/ref.h"

namespace fsm {

class StateMachine;

class EventProxy : public engine::Cloneable<EventProxy, engine::Behaviour> {
 public:
  engine::Ref<StateMachine> target;
  std::string eventName;
  bool debug = false;

  // Sends eventName to target. A missing target or an empty event name is a warning on the
  // proxy, nothing else.
  void SendConfiguredEvent();
};

}  // namespace fsm
