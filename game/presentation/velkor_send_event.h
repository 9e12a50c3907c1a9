// VelkorSendEvent and VelkorSendCoreEvent: analytics events named in the graph, sent through
// the app-analytics service.
//
// VelkorSendEvent sends `eventName` with up to five parameters: each pair whose name is set
// and whose value reads as a non-empty text is included, in order; without any it sends the
// bare event. `limitSendCount` and `limitSendVariableToCheck` (both above 0 to count) stop
// the event once the checked counter has passed the limit: it is sent while the counter is
// at most `limitSendCount`. `limitSendId` is kept for graphs that set it; it is not used.
//
// VelkorSendCoreEvent sends `eventName` with the one parameter `param1name` → `param1value`,
// always included.
//
// Both always finish; without the analytics service they warn and send nothing. Main thread
// only.
#pragma once

#include "platform/fsm/action.h"

class VelkorSendEvent : public fsm::Action {
 public:
  fsm::StringSetting eventName;
  fsm::IntSetting limitSendCount;
  fsm::IntSetting limitSendVariableToCheck;
  fsm::StringSetting limitSendId;
  fsm::StringSetting param1name;
  fsm::AnySetting param1value;
  fsm::StringSetting param2name;
  fsm::AnySetting param2value;
  fsm::StringSetting param3name;
  fsm::AnySetting param3value;
  fsm::StringSetting param4name;
  fsm::AnySetting param4value;
  fsm::StringSetting param5name;
  fsm::AnySetting param5value;

  void OnEnter() override;

  // Whether the limit stops the event now.
  bool IsOverLimit() const;

 private:
  void Send() const;
};

class VelkorSendCoreEvent : public fsm::Action {
 public:
  fsm::StringSetting eventName;
  fsm::StringSetting param1name;
  fsm::AnySetting param1value;

  void OnEnter() override;
};
