// Panel: one group of item buttons of the customization screen, for one CustomizationType:
// a base-item panel, or a colour panel (the child of the base-item panel of its type).
//
// A panel keeps its buttons in step with the fighter: which are shown (the fighter's gender;
// for colours, the equipped base item they apply to and a texture to show), which looks
// selected, which are locked, and the display order (unlocked buttons first, each group in
// its previous order). It listens to its buttons' Selected events (a colour panel also to
// its parent's), so a tap refreshes the panels it concerns.
//
// A plain authored record held by value in the screen's list; copying one copies the
// authored fields only (a copy starts without buttons or subscriptions). The screen must
// outlive its panels' subscriptions: it stops them when destroyed. Main thread only.
#pragma once

#include <utility>
#include <vector>

#include "base/event.h"
#include "game/customization/customization_type.h"
#include "game/presentation/so_button_extension.h"
#include "platform/engine/game_object.h"
#include "platform/engine/ref.h"
#include "platform/engine/ui/layout_group.h"

class Panel {
 public:
  // The item buttons in display order.
  std::vector<engine::Ref<SOButtonExtension>> Buttons;
  CustomizationType itemsType = CustomizationType::None;
  bool isColor = false;
  // Where the buttons are made; a panel without it is skipped.
  engine::Ref<engine::LayoutGroup> buttonsParent;
  // Button template for this panel instead of the screen's default; may be empty.
  engine::Ref<engine::GameObject> overrideButtonPrefab;
  // For a colour panel: the base-item panel of the same type, set when buttons are built.
  Panel* parentPanel = nullptr;

  Panel() = default;
  Panel(const Panel& other);
  Panel& operator=(const Panel& other);
  ~Panel();

  void Initialize();
  void Initialize(Panel* parent);
  void AddButton(SOButtonExtension* button);
  void FinalizeInitialize();
  void RefreshButtons(SOButtonExtension* clickedButton);
  void ListenToButtonChanges();
  void StopListeningToButtonChanges();
  void RearrangeButtons();

 private:
  std::vector<std::pair<engine::Ref<SOButtonExtension>, base::Subscription>> listening_;
};
