/*
 * Ties a gender button to the fighter's gender. Start waits for the catalogue if needed, GetPlayer
 * subscribes to the fighter, and HandleGenderChanged sets the look.
 */
#include "game/presentation/physique_button_extension.h"

#include "game/customization/customizable_items_manager.h"

void PhysiqueButtonExtension::Start() {
  ButtonExtension::Init();
  if (CustomizableItemsManager::Instance() != nullptr) {
    GetPlayer();
    return;
  }
  // The callback holds a reference, not a raw pointer, so a button destroyed before the event is
  // skipped.
  engine::Ref<PhysiqueButtonExtension> self(this);
  waitForCatalogue_ = CustomizableItemsManager::InstanceCreated.Subscribe([self] {
    if (PhysiqueButtonExtension* button = self.Get()) button->GetPlayer();
  });
}

void PhysiqueButtonExtension::GetPlayer() {
  if (waitForCatalogue_) CustomizableItemsManager::InstanceCreated.Unsubscribe(waitForCatalogue_);
  waitForCatalogue_ = {};
  CustomizableItemsManager* catalogue = CustomizableItemsManager::Instance();
  Player* fighter = catalogue != nullptr ? catalogue->PlayerCharacter() : nullptr;
  player = fighter;
  if (fighter == nullptr) return;
  // GetPlayer is public and may run again; dropping the old listener first avoids handling one
  // change twice.
  if (Player* previous = listenedPlayer_.Get()) previous->PlayerGenderChanged.Unsubscribe(genderListener_);
  listenedPlayer_ = fighter;
  engine::Ref<PhysiqueButtonExtension> self(this);
  genderListener_ = fighter->PlayerGenderChanged.Subscribe([self](Gender g) {
    if (PhysiqueButtonExtension* button = self.Get()) button->HandleGenderChanged(g);
  });
  // The event reports later changes only, so the present gender is applied by hand.
  HandleGenderChanged(fighter->gender);
}

// Both buttons can receive the same event: the matching one selects itself and the other
// deselects, with no link between them.
void PhysiqueButtonExtension::HandleGenderChanged(Gender newGender) {
  if (newGender == gender)
    SetSelected();
  else
    Deselect();
}

void PhysiqueButtonExtension::ApplyChanges() {
  if (Player* fighter = player.Get()) fighter->ChangePhysique(gender);
}

void PhysiqueButtonExtension::InternalOnDestroy() {
  if (waitForCatalogue_) CustomizableItemsManager::InstanceCreated.Unsubscribe(waitForCatalogue_);
  if (Player* fighter = listenedPlayer_.Get()) fighter->PlayerGenderChanged.Unsubscribe(genderListener_);
}
