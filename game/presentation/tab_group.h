// TabGroup and TabButton: the customization screen's tabs, one page per slot group.
//
// Hovering a tab gives it the hover colour (never the selected tab); leaving resets the
// looks; a click selects it: the selected tab gets the active colour, a larger icon and a
// larger button, and the page at the tab's position among its siblings is shown while every
// other page is hidden. Main thread only.
#pragma once

#include <vector>

#include "platform/engine/behaviour.h"
#include "platform/engine/game_object.h"
#include "platform/engine/graphics/color.h"
#include "platform/engine/ref.h"
#include "platform/engine/ui/event_system.h"
#include "platform/engine/ui/graphic.h"
#include "platform/engine/ui/rect_transform.h"
#include "platform/engine/ui/ui_event.h"
#include "game/presentation/tab_button.h"

class TabGroup;

class TabGroup : public engine::Cloneable<TabGroup, engine::Behaviour> {
 public:
  std::vector<engine::Ref<TabButton>> tabButtons;
  engine::Color tabIdle = engine::Color::white();
  engine::Color tabHover = engine::Color::white();
  engine::Color tabActive = engine::Color::white();
  // The authored initial tab.
  engine::Ref<TabButton> selectedTab;
  float selectedScale = 1.0f;
  float iconScale = 1.0f;
  // The pages, in the order of the tab buttons among their siblings.
  std::vector<engine::Ref<engine::GameObject>> tabPages;

  void Subscribe(TabButton* button);
  void OnTabEnter(TabButton* button);
  void OnTabExit(TabButton* button);
  void OnTabSelected(TabButton* button);
  void ResetTabs();

 protected:
  void Start() override;

 private:
  void ApplySelectedLook(TabButton& button);
  void ShowPageOf(const TabButton& button);
};
