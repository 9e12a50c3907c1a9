// Registration of the state-machine package's types: the action base "Fsm.Action", the
// built-in actions, the StateMachine and EventProxy components ("Fsm.StateMachine",
// "Fsm.EventProxy") and the content loader of graphs. Call once at start-up, after
// engine::RegisterEngineTypes and before registering game actions; safe to call again.
// Main thread.
#pragma once

namespace fsm {

void RegisterFsmTypes();

}  // namespace fsm
