// SetAnimBoolProxy, SetAnimIntProxy and SetAnimStringProxy: how animation clips pass a
// value into a graph.
//
// A clip calls the proxy's one method with one argument (SetAnimBool, SetAnimInt,
// SetAnimString; by name also as engine messages, whose text is read as "True"/"False", a
// decimal integer or the text itself). The proxy puts the value into the global event data's
// slot of its type and sends its configured event to its configured machine, so the state
// the event leads to can read the value. With `debug` set, or outside play, each call is
// traced as an information line ("SetAnimBoolProxy : SetAnimBool(True)"). A message whose
// text does not read as the proxy's type is a warning and sends nothing.
//
// Fields in content: those of Fsm.EventProxy ("target", "eventName", "debug").
// Main thread only.
#pragma once

#include <optional>
#include <string>

#include "platform/engine/component.h"
#include "platform/fsm/event_proxy.h"

class SetAnimBoolProxy : public engine::Cloneable<SetAnimBoolProxy, fsm::EventProxy> {
 public:
  SetAnimBoolProxy();
  void SetAnimBool(bool value);

 private:
  void OnSetAnimBoolMessage(const std::string& message);
};

class SetAnimIntProxy : public engine::Cloneable<SetAnimIntProxy, fsm::EventProxy> {
 public:
  SetAnimIntProxy();
  void SetAnimInt(int value);

 private:
  void OnSetAnimIntMessage(const std::string& message);
};

class SetAnimStringProxy : public engine::Cloneable<SetAnimStringProxy, fsm::EventProxy> {
 public:
  SetAnimStringProxy();
  // An absent text is traced as "NULL" and carried as the empty text.
  void SetAnimString(const std::optional<std::string>& value);

 private:
  void OnSetAnimStringMessage(const std::string& message);
};
