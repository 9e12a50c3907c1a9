// ClaimLevelPrize: the graph's way to hand out the next level prize (a level reached, a
// rewarded video watched for it).
//
// On enter the action asks the scene's rewards manager for the next level prize. A
// customization item is unlocked (with its dependants, each raising ItemUnlocked); a
// currency prize is not an item and is only handed out. Either way the prize is consumed,
// so the next claim hands out the next one, and a currency prize of the list sets the
// amount of later made-up ones. It writes the prize's description (its asset name when it
// has none) to `prizeName` and the currency amount to `prizeValue` (0 for items), sends
// `itemEvent` or `currencyEvent` and finishes. Without a rewards manager in the scene it
// warns, sends `failedEvent` or finishes. Main thread only.
#pragma once

#include "platform/fsm/action.h"

class ClaimLevelPrize : public fsm::Action {
 public:
  fsm::StringSetting prizeName;
  fsm::IntSetting prizeValue;
  fsm::EventSetting itemEvent;
  fsm::EventSetting currencyEvent;
  fsm::EventSetting failedEvent;

  void OnEnter() override;
};
