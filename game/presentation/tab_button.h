// TabButton, in a header named after it; tab_group.h tells how it fits with the rest.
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

class TabGroup;

class TabButton : public engine::Cloneable<TabButton, engine::Behaviour>,
                  public engine::IPointerEnterHandler,
                  public engine::IPointerClickHandler,
                  public engine::IPointerExitHandler {
 public:
  engine::Ref<TabGroup> tabGroup;
  engine::Ref<engine::Image> background;
  engine::Ref<engine::GameObject> icon;
  engine::Ref<engine::RectTransform> buttonRect;
  float buttonWidth = 0.0f;
  engine::UIEvent<> onTabSelected;
  engine::UIEvent<> onTabDeselected;

  void OnPointerEnter(const engine::PointerEventData& eventData) override;
  void OnPointerClick(const engine::PointerEventData& eventData) override;
  void OnPointerExit(const engine::PointerEventData& eventData) override;
  void TabSelect() { onTabSelected.Invoke(); }
  void TabDeselect() { onTabDeselected.Invoke(); }
  void SimulateClick();

  // The background image: the authored or taken one, else the image on the tab's object
  // (the group may dress a tab before the tab has started).
  engine::Image* Background() const;

 protected:
  void Start() override;
};
