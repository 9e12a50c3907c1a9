// PhysiqueButtonExtension: one of the two gender buttons of the customization screen.
//
// It shows as selected while the fighter has its gender and switches the fighter to it on
// a tap. The fighter is found through the catalogue, at start or once the catalogue exists.
// Main thread only.
#pragma once

#include "base/event.h"
#include "game/customization/customization_type.h"
#include "game/customization/player.h"
#include "game/presentation/button_extension.h"

class PhysiqueButtonExtension : public engine::Cloneable<PhysiqueButtonExtension, ButtonExtension> {
 public:
  Gender gender = Gender::Male;
  engine::Ref<Player> player;

  PhysiqueButtonExtension() = default;
  PhysiqueButtonExtension(const PhysiqueButtonExtension& other)
      : engine::Cloneable<PhysiqueButtonExtension, ButtonExtension>(other), gender(other.gender) {}

  void GetPlayer();
  void HandleGenderChanged(Gender newGender);
  void ApplyChanges() override;
  void InternalOnDestroy() override;

 protected:
  void Start() override;

 private:
  base::Subscription waitForCatalogue_;
  base::Subscription genderListener_;
  engine::Ref<Player> listenedPlayer_;
};
