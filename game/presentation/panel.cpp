/*
 * Fills and refreshes one group of item buttons and keeps their sibling order in the layout in
 * line with the panel's own list. The builder calls Initialize, then AddButton for each button,
 * then FinalizeInitialize, which refreshes once and subscribes. From then on a Selected event
 * leads through RefreshButtons to RearrangeButtons.
 */
#include "game/presentation/panel.h"

#include <algorithm>

#include "game/customization/customizable_items_manager.h"
#include "game/customization/player.h"
#include "platform/engine/transform.h"

// The listeners capture the address of their panel, so subscriptions can't be carried over to a
// copy. There is no move constructor either: a vector of panels that grows copies them and loses
// their buttons, so build buttons after the list has its final size.
Panel::Panel(const Panel& other)
    : itemsType(other.itemsType),
      isColor(other.isColor),
      buttonsParent(other.buttonsParent),
      overrideButtonPrefab(other.overrideButtonPrefab) {}

Panel& Panel::operator=(const Panel& other) {
  if (this == &other) return *this;
  // Must come before the lists are cleared, since the old subscriptions hold this panel's address.
  StopListeningToButtonChanges();
  Buttons.clear();
  parentPanel = nullptr;
  itemsType = other.itemsType;
  isColor = other.isColor;
  buttonsParent = other.buttonsParent;
  overrideButtonPrefab = other.overrideButtonPrefab;
  return *this;
}

Panel::~Panel() { StopListeningToButtonChanges(); }

void Panel::Initialize() { Buttons.clear(); }

void Panel::Initialize(Panel* parent) {
  Initialize();
  parentPanel = parent;
}

void Panel::AddButton(SOButtonExtension* button) { Buttons.emplace_back(button); }

void Panel::FinalizeInitialize() {
  RefreshButtons(nullptr);
  ListenToButtonChanges();
}

void Panel::ListenToButtonChanges() {
  // Makes a repeated call harmless: without it a button would hold two listeners and refresh the
  // panel twice per tap.
  StopListeningToButtonChanges();
  auto listen = [this](const engine::Ref<SOButtonExtension>& ref) {
    if (SOButtonExtension* button = ref.Get()) {
      listening_.emplace_back(ref, button->Selected.AddListener([this](SOButtonExtension* b) { RefreshButtons(b); }));
    }
  };
  for (const auto& button : Buttons) listen(button);
  // The parent's list is read at this moment, so the parent needs its buttons before the colour
  // panel is finalized; ones added later are not heard.
  if (isColor && parentPanel != nullptr && !parentPanel->Buttons.empty()) {
    for (const auto& button : parentPanel->Buttons) listen(button);
  }
}

void Panel::StopListeningToButtonChanges() {
  for (auto& [ref, subscription] : listening_) {
    if (SOButtonExtension* button = ref.Get()) button->Selected.RemoveListener(subscription);
  }
  listening_.clear();
}

void Panel::RefreshButtons(SOButtonExtension* clickedButton) {
  CustomizableItemsManager* catalogue = CustomizableItemsManager::Instance();
  Player* fighter = catalogue != nullptr ? catalogue->PlayerCharacter() : nullptr;
  ItemPtr dependency = catalogue != nullptr ? catalogue->GetEquippedItem(itemsType, false, true) : nullptr;
  // A tapped button's item takes precedence over the equipped one; the first refresh passes null
  // and so falls back to what is equipped.
  ItemPtr selectedItem = clickedButton != nullptr ? clickedButton->itemSO
                         : catalogue != nullptr   ? catalogue->GetEquippedItem(itemsType, isColor, true)
                                                  : nullptr;
  // A copy: a refresh may end up destroying nothing, but buttons can die between refreshes.
  std::vector<engine::Ref<SOButtonExtension>> buttons = Buttons;
  for (const auto& ref : buttons) {
    SOButtonExtension* button = ref.Get();
    if (button == nullptr || button->itemSO == nullptr) continue;
    const ItemSO& item = *button->itemSO;
    // With no fighter known, gender hides nothing.
    bool visible = item.gender == Gender::Both || fighter == nullptr || item.gender == fighter->gender;
    if (isColor) visible = visible && button->IsDependantFor(dependency) && item.texObject != nullptr;
    button->gameObject()->SetActive(visible);
    // A hidden button is not refreshed and keeps its earlier state, which the sorting below still
    // reads.
    if (visible) button->Refresh(selectedItem);
  }
  RearrangeButtons();
}

void Panel::RearrangeButtons() {
  // Dead references go first because the partition dereferences each entry. Locked A, open B,
  // locked C, open D then becomes B, D, A, C.
  std::erase_if(Buttons, [](const engine::Ref<SOButtonExtension>& b) { return b.Get() == nullptr; });
  std::stable_partition(Buttons.begin(), Buttons.end(),
                        [](const engine::Ref<SOButtonExtension>& b) { return b->IsInteractable(); });
  engine::LayoutGroup* parent = buttonsParent.Get();
  if (parent == nullptr) return;
  engine::Transform* holder = parent->transform();
  for (std::size_t i = 0; i < Buttons.size(); ++i) {
    const ItemPtr& item = Buttons[i]->itemSO;
    // Finds the child by its item, not by the button itself. Filling positions from 0 upwards
    // leaves the ones already placed alone, and the break is needed because the move has just
    // changed the child order being walked.
    for (int c = 0; c < holder->childCount(); ++c) {
      engine::Transform* child = holder->GetChild(c);
      SOButtonExtension* other = child->gameObject()->GetComponent<SOButtonExtension>();
      if (other != nullptr && other->itemSO == item) {
        child->SetSiblingIndex(static_cast<int>(i));
        break;
      }
    }
  }
}
