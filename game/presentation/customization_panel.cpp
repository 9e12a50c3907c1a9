/*
 * Builds the buttons of the customization screen and passes later changes on to the panels they
 * concern. Start either finds the catalogue and does the work at once, or leaves two handlers
 * waiting for its creation. Building goes through the item panels and then the colour panels, with
 * buttonsCreated_ keeping it to one run. Unlock and equip events are narrowed to panels by item
 * type, while a gender change reaches every panel.
 */
#include "game/presentation/customization_panel.h"

#include "game/customization/player.h"
#include "game/customization/rewards_manager.h"
#include "platform/engine/transform.h"

// The manager, the subscriptions and buttonsCreated_ are left out, so a copy looks up the
// catalogue and builds its own buttons when it starts.
CustomizationPanel::CustomizationPanel(const CustomizationPanel& other)
    : engine::Cloneable<CustomizationPanel, engine::Behaviour>(other),
      buttonPrefab(other.buttonPrefab),
      femaleButton(other.femaleButton),
      maleButton(other.maleButton),
      panels(other.panels) {}

void CustomizationPanel::Start() {
  manager = CustomizableItemsManager::Instance();
  if (manager) {
    SubscribeHandlers();
    CreateAllButtons();
    return;
  }
  // Both handlers reach the screen through this reference and check it first, rather than holding
  // a plain this.
  engine::Ref<CustomizationPanel> self(this);
  // This handler has to run before the next one: it sets manager, and SubscribeHandlers returns
  // without subscribing while manager is empty.
  createDelayed_ = CustomizableItemsManager::InstanceCreated.Subscribe([self] {
    if (CustomizationPanel* screen = self.Get()) screen->CreateButtonsDelayed();
  });
  subscribeDelayed_ = CustomizableItemsManager::InstanceCreated.Subscribe([self] {
    if (CustomizationPanel* screen = self.Get()) {
      screen->SubscribeHandlers();
      // Dropped after one use, since a second run would subscribe the handlers again. The creation
      // handler stays until OnDestroy, where buttonsCreated_ stops a second build.
      CustomizableItemsManager::InstanceCreated.Unsubscribe(screen->subscribeDelayed_);
      screen->subscribeDelayed_ = {};
    }
  });
}

void CustomizationPanel::CreateButtonsDelayed() {
  manager = CustomizableItemsManager::Instance();
  CreateAllButtons();
}

void CustomizationPanel::SubscribeHandlers() {
  CustomizableItemsManager* catalogue = manager.Get();
  if (catalogue == nullptr) return;
  if (RewardsManager* rewards = catalogue->RewardsManager()) {
    // Remembers the very object subscribed to, so that OnDestroy unsubscribes from it without
    // asking the catalogue again.
    listenedRewards_ = rewards;
    rewards->ItemUnlocked.Subscribe(this, [this](ItemPtr item) { HandleCustomizableUnlocked(item); });
  }
  if (Player* fighter = catalogue->PlayerCharacter()) {
    listenedPlayer_ = fighter;
    fighter->PlayerUpdated.Subscribe(this, [this](ItemPtr item) { HandleItemEquipped(item); });
    fighter->PlayerGenderChanged.Subscribe(this, [this](Gender g) { HandlePhysiqueChanged(g); });
  }
}

void CustomizationPanel::CreateAllButtons() {
  CustomizableItemsManager* catalogue = manager.Get();
  // The flag is set only once a catalogue is there, so a call made too early does not use up the
  // single build.
  if (catalogue == nullptr || buttonsCreated_) return;
  buttonsCreated_ = true;
  // Item panels are built first, because a colour panel is initialized with the item panel of its
  // type, or with nullptr when there is none.
  for (Panel& panel : panels) {
    if (panel.isColor || !panel.buttonsParent) continue;
    panel.Initialize();
    for (const ItemPtr& item : catalogue->GetItemsOfType(panel.itemsType)) {
      if (item != nullptr) AddButton(panel, item);
    }
    panel.FinalizeInitialize();
  }
  for (Panel& panel : panels) {
    if (!panel.isColor || !panel.buttonsParent) continue;
    panel.Initialize(GetPanel(panel.itemsType, false));
    for (const ItemPtr& item : catalogue->GetColorsForType(panel.itemsType)) {
      if (item != nullptr) AddButton(panel, item);
    }
    panel.FinalizeInitialize();
  }
}

void CustomizationPanel::AddButton(Panel& panel, const ItemPtr& item) {
  engine::GameObject* source = panel.overrideButtonPrefab ? panel.overrideButtonPrefab.Get() : buttonPrefab.Get();
  engine::LayoutGroup* parent = panel.buttonsParent.Get();
  if (source == nullptr || parent == nullptr) return;
  engine::GameObject* made = engine::Object::Instantiate(source, parent->transform());
  if (made == nullptr) return;
  if (auto* button = made->GetComponent<SOButtonExtension>()) {
    button->SetupButton(item);
    panel.AddButton(button);
  }
}

// The result points into panels, so it is valid only until entries are added to or removed from
// that vector.
Panel* CustomizationPanel::GetPanel(CustomizationType type, bool childPanel) {
  for (Panel& panel : panels) {
    if (panel.itemsType == type && panel.isColor == childPanel) return &panel;
  }
  return nullptr;
}

bool CustomizationPanel::IsForPanel(const Panel& panel, const ItemPtr& item, bool isColor) {
  return item != nullptr && panel.itemsType == item->customizationType && panel.isColor == isColor;
}

template <class F>
void CustomizationPanel::ForConcernedPanels(const ItemPtr& item, F&& apply) {
  if (item == nullptr) return;
  const bool isColor = CustomizableItemsManager::IsColor(item);
  // The counterpart panel: for a shirt item it is the shirt colour panel, for a shirt colour the
  // shirt item panel. It may be nullptr, and then only panels of the item's own type and kind pass
  // the test below.
  Panel* other = GetPanel(item->customizationType, !isColor);
  for (Panel& panel : panels) {
    if (&panel != other && !IsForPanel(panel, item, isColor)) continue;
    apply(panel);
    if (panel.isColor) {
      if (Panel* child = GetPanel(panel.itemsType, true)) apply(*child);
    }
  }
}

void CustomizationPanel::HandleCustomizableUnlocked(const ItemPtr& item) {
  ForConcernedPanels(item, [](Panel& panel) { panel.FinalizeInitialize(); });
}

void CustomizationPanel::HandleItemEquipped(const ItemPtr& item) {
  ForConcernedPanels(item, [](Panel& panel) { panel.RefreshButtons(nullptr); });
}

// No item narrows this change down, so every panel is refreshed whatever its type or kind.
void CustomizationPanel::HandlePhysiqueChanged(Gender /*gender*/) {
  for (Panel& panel : panels) panel.RefreshButtons(nullptr);
}

void CustomizationPanel::OnDestroy() {
  for (Panel& panel : panels) panel.StopListeningToButtonChanges();
  // Both handles are empty when the catalogue already existed at Start, hence the tests.
  if (createDelayed_) CustomizableItemsManager::InstanceCreated.Unsubscribe(createDelayed_);
  if (subscribeDelayed_) CustomizableItemsManager::InstanceCreated.Unsubscribe(subscribeDelayed_);
  if (manager) {
    if (Player* fighter = listenedPlayer_.Get()) {
      fighter->PlayerUpdated.UnsubscribeAll(this);
      fighter->PlayerGenderChanged.UnsubscribeAll(this);
    }
    if (RewardsManager* rewards = listenedRewards_.Get()) rewards->ItemUnlocked.UnsubscribeAll(this);
  }
}
