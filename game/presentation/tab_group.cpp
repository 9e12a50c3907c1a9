/*
 * Tabs forward pointer events to their group, which holds the selection and repaints them. Each
 * tab subscribes from its own Start, so ResetTabs reaches just the tabs that have started by then.
 * It also skips the selected tab, whose look comes from ApplySelectedLook alone, at the group's
 * Start and on each selection.
 */
#include "game/presentation/tab_group.h"

#include "platform/engine/transform.h"

// ---------------------------------------------------------------------------------------
// TabButton

void TabButton::Start() {
  background = GetComponent<engine::Image>();
  buttonRect = GetComponent<engine::RectTransform>();
  if (engine::RectTransform* rect = buttonRect.Get()) buttonWidth = rect->rect().width;
  if (TabGroup* group = tabGroup.Get()) group->Subscribe(this);
}

engine::Image* TabButton::Background() const {
  if (engine::Image* image = background.Get()) return image;
  return GetComponent<engine::Image>();
}

void TabButton::OnPointerEnter(const engine::PointerEventData&) {
  if (TabGroup* group = tabGroup.Get()) group->OnTabEnter(this);
}

void TabButton::OnPointerExit(const engine::PointerEventData&) {
  if (TabGroup* group = tabGroup.Get()) group->OnTabExit(this);
}

void TabButton::OnPointerClick(const engine::PointerEventData&) { SimulateClick(); }

void TabButton::SimulateClick() {
  if (TabGroup* group = tabGroup.Get()) group->OnTabSelected(this);
}

// ---------------------------------------------------------------------------------------
// TabGroup

void TabGroup::Start() {
  if (TabButton* selected = selectedTab.Get()) {
    ApplySelectedLook(*selected);
    ShowPageOf(*selected);
  }
}

void TabGroup::Subscribe(TabButton* button) { tabButtons.emplace_back(button); }

void TabGroup::OnTabEnter(TabButton* button) {
  ResetTabs();
  // The selected tab keeps its active colour under the pointer; the reset above has already
  // cleared the hover colour of a tab left without an exit event.
  if (button == nullptr || button == selectedTab.Get()) return;
  if (engine::Image* image = button->Background()) image->color = tabHover;
}

void TabGroup::OnTabExit(TabButton* /*button*/) { ResetTabs(); }

void TabGroup::OnTabSelected(TabButton* button) {
  if (button == nullptr) return;
  if (TabButton* previous = selectedTab.Get()) previous->TabDeselect();
  // Has to change before ResetTabs, which skips the selected tab: the previous one is then
  // repainted as idle and the new one left for ApplySelectedLook. Clicking the tab already
  // selected raises its deselected event and then its selected one.
  selectedTab = button;
  ResetTabs();
  button->TabSelect();
  ApplySelectedLook(*button);
  ShowPageOf(*button);
}

void TabGroup::ResetTabs() {
  TabButton* selected = selectedTab.Get();
  for (const engine::Ref<TabButton>& ref : tabButtons) {
    TabButton* tab = ref.Get();
    if (tab == nullptr || tab == selected) continue;
    if (engine::Image* image = tab->Background()) image->color = tabIdle;
    if (engine::GameObject* icon = tab->icon.Get()) icon->transform()->SetLocalScale(engine::Vector3::one());
    tab->transform()->SetLocalScale({1.0f, 1.0f, 0.0f});
  }
}

void TabGroup::ApplySelectedLook(TabButton& button) {
  if (engine::Image* image = button.Background()) image->color = tabActive;
  if (engine::GameObject* icon = button.icon.Get()) icon->transform()->SetLocalScale({iconScale, iconScale, iconScale});
  button.transform()->SetLocalScale({selectedScale, selectedScale, 0.0f});
}

void TabGroup::ShowPageOf(const TabButton& button) {
  // Pages are matched by sibling position, not by the order of tabButtons, which depends on which
  // tab started first. A tab at position 2 shows tabPages[2]; a position past the last page hides
  // them all.
  const int index = button.transform()->GetSiblingIndex();
  for (std::size_t i = 0; i < tabPages.size(); ++i) {
    if (engine::GameObject* page = tabPages[i].Get()) page->SetActive(static_cast<int>(i) == index);
  }
}
