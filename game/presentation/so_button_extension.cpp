/*
 * Turns the catalogue's answers about one item into the button's state: interactable or not, its
 * graphics, selected or not. SetupButton gives it the item, Init and Refresh read the lock, and
 * ApplyChanges carries a tap to the catalogue and then to Selected. The catalogue may not exist
 * yet at these points, so each use of its instance tests for null first.
 */
#include "game/presentation/so_button_extension.h"

#include <algorithm>

#include "game/customization/customizable_items_manager.h"
#include "game/presentation/info_displayer.h"
#include "platform/engine/game_object.h"

namespace {

// Without a catalogue the item counts as unlocked, so the button stays tappable and ApplyChanges
// can keep the tap for later.
bool IsLocked(const ItemPtr& item) {
  CustomizableItemsManager* catalogue = CustomizableItemsManager::Instance();
  return catalogue != nullptr && catalogue->IsItemLocked(item);
}

void SetAlpha(engine::Image* image, float alpha) {
  if (image != nullptr) image->color.a = alpha;
}

}  // namespace

// Leaves out Selected and deferredTap_, so a clone starts with no listeners and no waiting tap.
// With a copied subscription, destroying the clone would cancel the tap its source still waits
// for.
SOButtonExtension::SOButtonExtension(const SOButtonExtension& other)
    : engine::Cloneable<SOButtonExtension, ButtonExtension>(other),
      icon(other.icon),
      itemSO(other.itemSO),
      isColor(other.isColor),
      initialized(other.initialized),
      padlock(other.padlock) {}

void SOButtonExtension::Start() {
  Init();
  isColor = CustomizableItemsManager::IsColor(itemSO);
}

void SOButtonExtension::Init() {
  ButtonExtension::Init();
  SetIsInteractable(!IsLocked(itemSO));
  // Reads IsInteractable(), so the lock state has to be set before this call.
  UpdateGraphics();
}

void SOButtonExtension::UpdateGraphics() {
  const float alpha = IsInteractable() ? 1.0f : disabledOpacity;
  SetAlpha(icon.Get(), alpha);
  SetAlpha(background.Get(), alpha);
  if (engine::Image* lock = padlock.Get()) lock->gameObject()->SetActive(!IsInteractable());
}

void SOButtonExtension::SetupButton(const ItemPtr& item) {
  itemSO = item;
  // Known at once, not only at start: the panel refreshes new buttons before they start.
  isColor = CustomizableItemsManager::IsColor(item);
  if (engine::Image* image = icon.Get()) {
    image->sprite = item != nullptr ? item->icon : nullptr;
    if (item != nullptr) image->color = item->colorValue;
  }
}

void SOButtonExtension::ApplyChanges() {
  if (!IsInteractable()) {
    if (InfoDisplayer* displayer = InfoDisplayer::Instance()) displayer->ShowMessage(itemSO, this);
    return;
  }
  CustomizableItemsManager* catalogue = CustomizableItemsManager::Instance();
  if (catalogue == nullptr) {
    // Several early taps share one subscription and so lead to one equip. The handler unsubscribes
    // before it calls ApplyChanges again, so a later InstanceCreated does not repeat the tap.
    if (!deferredTap_) {
      engine::Ref<SOButtonExtension> self(this);
      deferredTap_ = CustomizableItemsManager::InstanceCreated.Subscribe([self] {
        if (SOButtonExtension* button = self.Get()) {
          CustomizableItemsManager::InstanceCreated.Unsubscribe(button->deferredTap_);
          button->deferredTap_ = {};
          button->ApplyChanges();
        }
      });
    }
    return;
  }
  if (CustomizableItemsManager::IsColor(itemSO)) {
    ItemPtr base = catalogue->GetEquippedItem(itemSO->customizationType, false, true);
    const ItemList& targets = itemSO->applicableOnObjects;
    // If the equipped base item is not in the colour's list, the tap ends here: nothing is
    // equipped and Selected is not raised.
    if (base == nullptr || std::find(targets.begin(), targets.end(), base) == targets.end()) return;
  }
  catalogue->ApplyChangesToGameCharacter(itemSO, true);
  SetSelected(true);
}

// Refresh calls the base version instead, so a panel that refreshes on Selected does not raise it
// again.
void SOButtonExtension::SetSelected(bool sendEvent) {
  ButtonExtension::SetSelected();
  if (sendEvent) Selected.Invoke(this);
}

bool SOButtonExtension::IsDependantFor(const ItemPtr& dependency) const {
  if (dependency == nullptr || itemSO == nullptr) return false;
  const ItemList& targets = itemSO->applicableOnObjects;
  return std::find(targets.begin(), targets.end(), dependency) != targets.end();
}

void SOButtonExtension::Refresh(const ItemPtr& selectedItem) {
  if (button) {
    SetIsInteractable(!IsLocked(itemSO));
    UpdateGraphics();
  }
  if (itemSO == nullptr) return;
  CustomizableItemsManager* catalogue = CustomizableItemsManager::Instance();
  ItemPtr equipped = catalogue != nullptr ? catalogue->GetEquippedItem(itemSO->customizationType, isColor, true) : nullptr;
  ItemPtr selected = selectedItem != nullptr ? selectedItem : equipped;
  if (!isColor) {
    if (selected == itemSO)
      ButtonExtension::SetSelected();
    else
      Deselect();
    return;
  }
  if (selected == itemSO) {
    // A colour can also be marked while a base item is the selected one: with a long hair selected
    // and blonde its equipped colour, the blonde button takes the branch below and is marked,
    // while brown is deselected.
    ButtonExtension::SetSelected();
  } else if (CustomizableItemsManager::AreItemsMutuallyDependant(selected, itemSO)) {
    if (equipped == itemSO)
      ButtonExtension::SetSelected();
    else
      Deselect();
  } else {
    Deselect();
  }
}

void SOButtonExtension::InternalOnDestroy() {
  if (deferredTap_) CustomizableItemsManager::InstanceCreated.Unsubscribe(deferredTap_);
  deferredTap_ = {};
}
