/*
 * Moves one prize from the rewards manager into the graph, with the prize type choosing the
 * branch, the amount and the event.
 */
#include "game/presentation/claim_level_prize.h"

#include "game/customization/rewards_manager.h"
#include "platform/engine/debug.h"
#include "platform/engine/game_object.h"

void ClaimLevelPrize::OnEnter() {
  RewardsManager* rewards = engine::Object::FindObjectOfType<RewardsManager>();
  if (rewards == nullptr) {
    engine::Debug::LogWarning("ClaimLevelPrize: there is no rewards manager in the scene; no prize is handed out");
    SendEventOrFinish(failedEvent);
    return;
  }
  const ItemPtr prize = rewards->GetNextLevelPrize();
  const bool currency = prize->prizeType == PrizeType::SoftCurrency || prize->prizeType == PrizeType::HardCurrency ||
                        prize->prizeType == PrizeType::RandomCurrency;
  if (!currency) rewards->UnlockItem(prize);
  rewards->ConsumeItem(prize);
  prizeName.Set(prize->description.empty() ? prize->name() : prize->description);
  // A soft currency prize of value 250 writes 250 here; an item writes 0.
  prizeValue.Set(currency ? static_cast<int>(prize->prizeValue) : 0);
  // Sent after both outputs are set, so whatever reacts to the event reads this claim's values.
  SendEvent(currency ? currencyEvent : itemEvent);
  Finish();
}
