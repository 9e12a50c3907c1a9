// CustomizationPanel: the customization screen's controller.
//
// Once both the screen has started and the catalogue exists (at once, or when the catalogue
// raises InstanceCreated), it builds every panel's buttons from the catalogue, once, and
// from then on keeps the panels in step with unlocks (the rewards manager's ItemUnlocked),
// with items equipped with feedback (the fighter's PlayerUpdated) and with gender switches
// (PlayerGenderChanged). Main thread only.
#pragma once

#include <vector>

#include "base/event.h"
#include "game/customization/customizable_items_manager.h"
#include "game/customization/customization_type.h"
#include "game/customization/item_so.h"
#include "game/presentation/panel.h"
#include "game/presentation/physique_button_extension.h"
#include "platform/engine/behaviour.h"
#include "platform/engine/game_object.h"
#include "platform/engine/ref.h"

class CustomizationPanel : public engine::Cloneable<CustomizationPanel, engine::Behaviour> {
 public:
  // The default item-button template.
  engine::Ref<engine::GameObject> buttonPrefab;
  engine::Ref<PhysiqueButtonExtension> femaleButton;
  engine::Ref<PhysiqueButtonExtension> maleButton;
  std::vector<Panel> panels;
  // The catalogue.
  engine::Ref<CustomizableItemsManager> manager;

  CustomizationPanel() = default;
  CustomizationPanel(const CustomizationPanel& other);

  void CreateAllButtons();
  // The first panel of that type whose kind is colour when childPanel; nullptr when none.
  Panel* GetPanel(CustomizationType type, bool childPanel);
  Panel* GetParentPanel(CustomizationType type) { return GetPanel(type, false); }
  Panel* GetChildPanel(CustomizationType type) { return GetPanel(type, true); }
  static bool IsForPanel(const Panel& panel, const ItemPtr& item, bool isColor);

  void HandleCustomizableUnlocked(const ItemPtr& item);
  void HandleItemEquipped(const ItemPtr& item);
  void HandlePhysiqueChanged(Gender gender);

  bool buttonsCreated() const { return buttonsCreated_; }

 protected:
  void Start() override;
  void OnDestroy() override;

 private:
  void SubscribeHandlers();
  void CreateButtonsDelayed();
  void AddButton(Panel& panel, const ItemPtr& item);
  // The panels an item's change concerns: the other kind's panel of its type, and those of
  // its type and kind.
  template <class F>
  void ForConcernedPanels(const ItemPtr& item, F&& apply);

  bool buttonsCreated_ = false;
  base::Subscription createDelayed_;
  base::Subscription subscribeDelayed_;
  engine::Ref<Player> listenedPlayer_;
  engine::Ref<RewardsManager> listenedRewards_;
};
