// CustomizableItemsManager: the catalogue of customization items.
//
// One scene-surviving object: at start-up it loads every item asset named by its
// FolderLoader, initialises the scene's rewards manager with the list, finds the fighter
// and registers itself as Instance, raising InstanceCreated once. Components that start
// before the catalogue (the customization screen, item and gender buttons) subscribe to
// InstanceCreated and finish their own start-up when it is raised.
//
// A second catalogue (say, in a scene loaded later) still loads its list and re-initialises
// the rewards manager it finds, then destroys its own object; Instance stays the first.
//
// Ownership: the catalogue owns `allItems`; the items are shared read-only assets. The slot
// queries return lists owned by the caller (a copy of the override list when one is set).
// Main thread only.
#pragma once

#include "base/event.h"
#include "game/customization/customization_type.h"
#include "game/customization/folder_loader.h"
#include "game/customization/item_so.h"
#include "platform/engine/behaviour.h"
#include "platform/engine/ref.h"

class Player;
class RewardsManager;

class CustomizableItemsManager : public engine::Behaviour {
 public:
  // Set in the scene: the source of the load list.
  engine::Ref<FolderLoader> config;

  // Every loaded item, in load order (the catalogue order).
  ItemList allItems;

  // Per-slot override lists: when one holds items, the slot query returns it instead of
  // filtering the catalogue. LeftArmTattoos and RightArmTattoos are held but never consulted.
  ItemList Skins;
  ItemList Eyes;
  ItemList Lips;
  ItemList Heads;
  ItemList HairObjects;
  ItemList HairColors;
  ItemList Faces;
  ItemList GlovesColor;
  ItemList GlovesA;
  ItemList Pants;
  ItemList PantsColor;
  ItemList LeftArmTattoos;
  ItemList RightArmTattoos;
  ItemList BackTattoos;
  ItemList FrontTattoos;

  // The one live catalogue; nullptr until the first catalogue has finished its start-up.
  static CustomizableItemsManager* Instance() { return instance_.Get(); }
  // Raised when Instance is set, which happens once while that catalogue lives.
  static constinit inline base::Event<> InstanceCreated;

  // The scene's fighter and rewards manager, found at start-up; nullptr when the scene has
  // none (or they were destroyed since).
  Player* PlayerCharacter() const;
  ::RewardsManager* RewardsManager() const;

  const ItemList& GetAllItems() const { return allItems; }
  // The base items of the slot, in catalogue order (or the slot's override list).
  //
  // Both queries answer with a list the caller owns, also when it is the override list's
  // content. Handing out the override list itself would let a caller that filters its
  // answer (by gender or lock state, which the queries leave to callers) edit the catalogue's
  // authored list: every later answer would change, and an emptied list would silently turn
  // the override off. A const reference could not serve the built lists, which are new.
  ItemList GetItemsOfType(CustomizationType type) const;
  // The colours of the slot, in catalogue order (or the slot's override list); see above.
  ItemList GetColorsForType(CustomizationType type) const;

  // Whether the item is a colour: its applicableOnObjects names at least one item.
  static bool IsColor(const ItemSO& item) { return !item.applicableOnObjects.empty(); }
  static bool IsColor(const ItemPtr& item) { return item != nullptr && IsColor(*item); }
  // True when both are present, of the same slot, exactly one is a colour and the colour
  // applies to the other. Symmetric in its arguments.
  static bool AreItemsMutuallyDependant(const ItemPtr& item1, const ItemPtr& item2);

  // The fighter's item of that slot and kind (Player::GetObject); `isPlayer` is ignored.
  ItemPtr GetEquippedItem(CustomizationType itemType, bool isColor, bool isPlayer) const;
  // Whether the rewards manager counts the item as locked. Without a rewards manager
  // nothing is locked.
  bool IsItemLocked(const ItemPtr& item) const;
  // Equips the item on the fighter without feedback (no PlayerUpdated); `isPlayer` is ignored.
  void ApplyChangesToGameCharacter(const ItemPtr& changes, bool isPlayer);

 protected:
  void Start() override;

 private:
  // Loads every item of the load list into a fresh allItems.
  void Populate();
  // The slot's override list for base items (colours: isColor), or nullptr when it has none.
  const ItemList* OverrideList(CustomizationType type, bool isColor) const;
  ItemList Collect(CustomizationType type, bool isColor) const;

  static constinit inline engine::Ref<CustomizableItemsManager> instance_{};

  engine::Ref<Player> playerCharacter_;
  engine::Ref<::RewardsManager> rewardsManager_;
};
