// VelkorGetFromRemote: reads one remote-configuration value into a graph variable.
//
// `defaultValue` and `storeVariable` must have the same type, one of bool, integer, float
// or text. The remote text under `keyName` is stored by that type: numbers as the invariant
// format reads them, booleans as "TRUE" or "FALSE" in any letter case, text as it is. A
// missing or empty value, or a boolean that is neither, stores the default; a number that
// does not read stores nothing and warns. Every outcome is one line in the engine log, and
// the action always finishes. Main thread only.
#pragma once

#include "platform/fsm/action.h"

class VelkorGetFromRemote : public fsm::Action {
 public:
  fsm::StringSetting keyName;
  fsm::AnySetting defaultValue;
  fsm::AnySetting storeVariable;

  void OnEnter() override;

 private:
  void Read();
  void StoreDefault();
};
