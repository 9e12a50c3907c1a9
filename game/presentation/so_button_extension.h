// SOButtonExtension: one item button of the customization screen.
//
// It shows the item's icon tinted with its colour, a padlock while the item is locked, and
// whether the item is the selected one of its panel. A tap equips the item on the fighter
// (a colour only when it applies to the equipped base item), shows the button as selected
// and raises Selected, through which the panels refresh; a tap on a locked item shows the
// locked-item message instead; a tap before the catalogue exists is carried out once it does.
// Main thread only.
#pragma once

#include "base/event.h"
#include "game/customization/item_so.h"
#include "game/presentation/button_extension.h"
#include "platform/engine/ui/ui_event.h"

class SOButtonExtension : public engine::Cloneable<SOButtonExtension, ButtonExtension> {
 public:
  engine::Ref<engine::Image> icon;
  ItemPtr itemSO;
  // Whether the item is a colour; set at start.
  bool isColor = false;
  // Not used by any operation.
  bool initialized = false;
  engine::Ref<engine::Image> padlock;
  // Raised after the button's item was equipped by a tap.
  engine::UIEvent<SOButtonExtension*> Selected;

  SOButtonExtension() = default;
  SOButtonExtension(const SOButtonExtension& other);

  // Right after the button is made: the item, its icon and tint.
  void SetupButton(const ItemPtr& item);
  using ButtonExtension::SetSelected;
  void SetSelected(bool sendEvent);
  void Refresh(const ItemPtr& selectedItem);
  bool IsDependantFor(const ItemPtr& dependency) const;

  void Init() override;
  void ApplyChanges() override;
  void InternalOnDestroy() override;

 protected:
  void Start() override;

 private:
  void UpdateGraphics();
  base::Subscription deferredTap_;
};
