/*
 * Tests how item buttons, colour panels, tabs and the message box behave together when items are
 * tapped, unlocked or hidden by a gender switch. The main fixture builds the canvas, message box,
 * tabs and screen first, and the fighter, rewards manager and catalogue last, so the screen
 * finishes its start-up on the InstanceCreated event. Tests then act through the event system or
 * directly on the fighter and rewards, and compare the shown and selected buttons with what the
 * fighter wears. A smaller fixture covers a tap made before the catalogue exists and a template
 * that has no item button.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/customization/customizable_items_manager.h"
#include "game/customization/player.h"
#include "game/customization/rewards_manager.h"
#include "game/presentation/customization_panel.h"
#include "game/presentation/info_displayer.h"
#include "game/presentation/info_message.h"
#include "game/presentation/physique_button_extension.h"
#include "game/presentation/so_button_extension.h"
#include "game/presentation/tab_group.h"
#include "game/presentation/ui_animator.h"
#include "platform/engine/graphics/texture_2d.h"
#include "platform/engine/ui/button.h"
#include "platform/engine/ui/event_system.h"
#include "platform/engine/ui/graphic.h"
#include "platform/engine/ui/layout_group.h"
#include "platform/engine/ui/rect_transform.h"
#include "support/engine_test.h"

namespace {

using engine::GameObject;
using engine::Image;
using engine::Ref;
using engine::Vector3;
using Names = std::vector<std::string>;

// Items are compared by pointer, and the names serve to make the expected lists readable. The
// colour is the same for each item, and its blue of 0.6 is what the icon tint check looks for.
ItemPtr MakeItem(std::string name, CustomizationType type, Gender gender, UnlockType unlock = UnlockType::AlwaysUnlocked) {
  auto item = std::make_shared<ItemSO>();
  item->SetName(std::move(name));
  item->customizationType = type;
  item->gender = gender;
  item->unlockType = unlock;
  item->colorValue = engine::Color(0.2f, 0.4f, 0.6f, 1.0f);
  return item;
}

// A colour carries the type of the items it goes with, here HairStyle, and names those items in
// applicableOnObjects. Gender and unlock state are left open, so in these tests the texture and
// appliesTo alone decide whether it shows.
ItemPtr MakeColour(std::string name, CustomizationType type, ItemList appliesTo, bool withTexture) {
  auto item = MakeItem(std::move(name), type, Gender::Both);
  item->applicableOnObjects = std::move(appliesTo);
  if (withTexture) item->texObject = std::make_shared<engine::Texture2D>(2, 2);
  return item;
}

GameObject* UiObject(std::string name, engine::Transform* parent, float w = 50, float h = 50) {
  auto* go = GameObject::Create(std::move(name), parent);
  go->AddComponent<engine::RectTransform>()->SetSize(w, h);
  return go;
}

// A small customization screen: hair styles with colours and trousers, the gender buttons,
// a message box and three tabs, over a catalogue, a fighter and a rewards manager.
class CustomizationScreenTest : public engine::testing::EngineTest {
 protected:
  // Builds in a fixed order: the message box and tabs need the canvas, the screen hangs under the
  // first tab's page, and the closing Tick runs the start-up, so each test begins with the buttons
  // made.
  CustomizationScreenTest() {
    using CT = CustomizationType;
    // Each hair item covers one case for a male fighter: A is open and worn, B is for the other
    // gender, C and E are locked for two different reasons, D is open but not worn. Of the
    // colours, 2 has no texture, 3 goes with D alone, and 1 and 4 are the two that can show for A.
    hairA = MakeItem("HairA", CT::HairStyle, Gender::Both);
    hairB = MakeItem("HairB", CT::HairStyle, Gender::Female);
    hairC = MakeItem("HairC", CT::HairStyle, Gender::Male, UnlockType::LevelReward);
    hairD = MakeItem("HairD", CT::HairStyle, Gender::Both);
    hairE = MakeItem("HairE", CT::HairStyle, Gender::Both, UnlockType::InApp);
    colour1 = MakeColour("Colour1", CT::HairStyle, {hairA, hairB}, true);
    colour2 = MakeColour("Colour2", CT::HairStyle, {hairA}, false);
    colour3 = MakeColour("Colour3", CT::HairStyle, {hairD}, true);
    colour4 = MakeColour("Colour4", CT::HairStyle, {hairA}, true);
    legs1 = MakeItem("Legs1", CT::Legs, Gender::Both);
    legs2 = MakeItem("Legs2", CT::Legs, Gender::Male);
    legs3 = MakeItem("Legs3", CT::Legs, Gender::Female);
    catalogueItems = {hairA, hairB, hairC, hairD, hairE, colour1, colour2, colour3, colour4, legs1, legs2, legs3};

    // The catalogue of this fixture is filled in code, before anything else hears that it exists.
    fillCatalogue = CustomizableItemsManager::InstanceCreated.Subscribe([this] {
      // Instance() is already set when the event is raised. The rewards manager gets the same
      // list, so it must exist by then, which is why BuildCatalogue creates it ahead of the
      // catalogue.
      CustomizableItemsManager* catalogue = CustomizableItemsManager::Instance();
      catalogue->allItems = catalogueItems;
      catalogue->RewardsManager()->Initialize(catalogue->allItems);
    });

    GameObject::Create("EventSystem")->AddComponent<engine::EventSystem>();
    canvas = UiObject("Canvas", nullptr, 800, 600);
    canvas->transform()->SetPosition({400, 300, 0});
    BuildMessageBox();
    BuildTabs();
    BuildScreen();
    // The screen starts before the catalogue: it finishes its start-up on InstanceCreated.
    BuildCatalogue();
    Tick();
  }
  // The event is static and the callback captures this fixture, so a subscription left behind
  // would call into a destroyed object when a later test creates its catalogue.
  ~CustomizationScreenTest() override { CustomizableItemsManager::InstanceCreated.Unsubscribe(fillCatalogue); }

  void BuildMessageBox() {
    auto* box = GameObject::CreateTemplate("InfoMessage");
    box->AddComponent<engine::RectTransform>()->SetSize(300, 80);
    auto* group = box->AddComponent<engine::CanvasGroup>();
    auto* text = UiObject("Text", box->transform())->AddComponent<engine::Text>();
    auto* animator = box->AddComponent<UIAnimator>();
    animator->canvasGroup = group;
    animator->visibleTime = 1.5f;
    animator->showAnimations = animator->hideAnimations = {AnimationType::Fade};
    auto* message = box->AddComponent<InfoMessage>();
    message->infoField = text;
    message->background = box->AddComponent<Image>();
    message->uiAnimator = animator;
    auto* displayerObject = UiObject("InfoDisplayer", canvas->transform());
    // Kept inactive while its fields are filled, so it does not become active without a prefab;
    // BuildTabs and BuildScreen do the same.
    displayerObject->SetActive(false);
    auto* d = displayerObject->AddComponent<InfoDisplayer>();
    d->prefab = message;
    d->infoTexts = {{UnlockType::LevelReward, "Win more fights to unlock"}, {UnlockType::InApp, "In the shop"}};
    displayerObject->SetActive(true);
    displayer = d;
  }

  void BuildTabs() {
    auto* bar = UiObject("Tabs", canvas->transform(), 300, 60);
    bar->SetActive(false);
    group = bar->AddComponent<engine::LayoutGroup>()->gameObject()->AddComponent<TabGroup>();
    group->tabIdle = engine::Color(0.5f, 0.5f, 0.5f, 1);
    group->tabHover = engine::Color(0.8f, 0.8f, 0.8f, 1);
    group->tabActive = engine::Color(1, 1, 0, 1);
    group->selectedScale = 1.2f;
    group->iconScale = 1.5f;
    for (int i = 0; i < 3; ++i) {
      auto* tabObject = UiObject("Tab" + std::to_string(i), bar->transform(), 100, 60);
      tabObject->AddComponent<Image>();
      auto* tab = tabObject->AddComponent<TabButton>();
      tab->tabGroup = group;
      tab->icon = UiObject("Icon", tabObject->transform(), 20, 20);
      tab->onTabSelected.AddListener([this, i] { tabEvents.push_back("selected" + std::to_string(i)); });
      tab->onTabDeselected.AddListener([this, i] { tabEvents.push_back("deselected" + std::to_string(i)); });
      tabs.push_back(tab);
      pages.push_back(UiObject("Page" + std::to_string(i), canvas->transform(), 700, 400));
      group->tabPages.emplace_back(pages.back());
    }
    // Chosen while the bar is inactive, so the group starts with this tab selected; the tab test
    // expects no event for it.
    group->selectedTab = tabs[0];
    bar->SetActive(true);
  }

  void BuildScreen() {
    // The item button template: background, icon and padlock.
    auto* prefab = GameObject::CreateTemplate("ItemButton");
    prefab->AddComponent<engine::RectTransform>()->SetSize(60, 60);
    auto* background = prefab->AddComponent<Image>();
    auto* control = prefab->AddComponent<engine::Button>();
    auto* icon = UiObject("Icon", prefab->transform(), 40, 40)->AddComponent<Image>();
    auto* padlock = UiObject("Padlock", prefab->transform(), 20, 20)->AddComponent<Image>();
    // The references below lead to the template's own parts, yet the first test finds one button's
    // padlock shown and another's hidden, so each copy made from the template must refer to its
    // own parts.
    auto* itemButton = prefab->AddComponent<SOButtonExtension>();
    itemButton->background = background;
    itemButton->button = control;
    itemButton->icon = icon;
    itemButton->padlock = padlock;
    itemButton->normalBackground = normal;
    itemButton->selectedBackground = selected;
    itemButton->disabledBackground = disabled;
    itemButton->disabledOpacity = 0.4f;

    auto* screenObject = UiObject("CustomizationScreen", pages[0]->transform(), 700, 400);
    screenObject->SetActive(false);
    screen = screenObject->AddComponent<CustomizationPanel>();
    screen->buttonPrefab = prefab;
    auto list = [&](const char* name) {
      auto* layout = UiObject(name, screenObject->transform(), 300, 200)->AddComponent<engine::LayoutGroup>();
      layout->columns = 4;
      return layout;
    };
    hairList = list("HairList");
    hairColours = list("HairColours");
    legsList = list("LegsList");
    Panel hair;
    hair.itemsType = CustomizationType::HairStyle;
    hair.buttonsParent = hairList;
    // Same type as the hair panel and told apart by isColor. The two are linked as child and
    // parent, and picking a style changes which colours show.
    Panel hairColour;
    hairColour.itemsType = CustomizationType::HairStyle;
    hairColour.isColor = true;
    hairColour.buttonsParent = hairColours;
    Panel legs;
    legs.itemsType = CustomizationType::Legs;
    legs.buttonsParent = legsList;
    Panel unplaced;  // no buttonsParent: skipped
    unplaced.itemsType = CustomizationType::Eyes;
    // The colour panel is listed first: colours are still built after every base panel.
    screen->panels = {hairColour, hair, legs, unplaced};
    for (Gender g : {Gender::Female, Gender::Male}) {
      auto* b = UiObject(g == Gender::Female ? "Female" : "Male", screenObject->transform());
      b->AddComponent<Image>();
      b->AddComponent<engine::Button>();
      auto* physique = b->AddComponent<PhysiqueButtonExtension>();
      physique->gender = g;
      physique->background = b->GetComponent<Image>();
      physique->normalBackground = normal;
      physique->selectedBackground = selected;
      (g == Gender::Female ? screen->femaleButton : screen->maleButton) = physique;
    }
    screenObject->SetActive(true);
  }

  // The fighter wears hair A in colour 1 with the men's trousers, a set that fits his gender and
  // passes the colour filter, so each filled panel has something valid to select. The catalogue
  // comes last because its arrival raises InstanceCreated, whose listeners use the objects made
  // before it.
  void BuildCatalogue() {
    auto* fighterObject = GameObject::Create("Fighter");
    fighter = fighterObject->AddComponent<Player>();
    fighter->gender = Gender::Male;
    fighter->hairPrefab = hairA;
    fighter->hairTexture = colour1;
    fighter->legsMesh = legs2;
    rewards = GameObject::Create("Rewards")->AddComponent<RewardsManager>();
    GameObject::Create("Catalogue")->AddComponent<CustomizableItemsManager>();
  }

  // The items of a panel's buttons in sibling order, visible ones only unless `all`.
  static Names Shown(engine::LayoutGroup* list, bool all = false) {
    // Looks at the child's own active flag, so an item hidden along with its page still counts as
    // shown. Each child needs an SOButtonExtension with an item.
    Names out;
    engine::Transform* t = list->transform();
    for (int i = 0; i < t->childCount(); ++i) {
      GameObject* child = t->GetChild(i)->gameObject();
      if (all || child->activeSelf()) out.push_back(child->GetComponent<SOButtonExtension>()->itemSO->name());
    }
    return out;
  }
  static SOButtonExtension* ButtonOf(engine::LayoutGroup* list, const ItemPtr& item) {
    // Searches hidden buttons too. The result is null when the list has no button for the item,
    // and Tap does not check for that, so tap only items the list holds.
    for (SOButtonExtension* b : list->GetComponentsInChildren<SOButtonExtension>(true))
      if (b->itemSO == item) return b;
    return nullptr;
  }
  static Names Selected(engine::LayoutGroup* list) {
    Names out;
    for (SOButtonExtension* b : list->GetComponentsInChildren<SOButtonExtension>(false))
      if (b->isSelected) out.push_back(b->itemSO->name());
    return out;
  }
  // Goes through the event system, as a real tap would; a test that wants to reach a hidden button
  // calls Press on it instead.
  void Tap(GameObject* target) { engine::EventSystem::current()->Click(target); }
  void Tap(engine::LayoutGroup* list, const ItemPtr& item) { Tap(ButtonOf(list, item)->gameObject()); }

  std::shared_ptr<engine::Sprite> normal = engine::Sprite::Create(std::make_shared<engine::Texture2D>(1, 1), "normal");
  std::shared_ptr<engine::Sprite> selected = engine::Sprite::Create(std::make_shared<engine::Texture2D>(1, 1), "selected");
  std::shared_ptr<engine::Sprite> disabled = engine::Sprite::Create(std::make_shared<engine::Texture2D>(1, 1), "disabled");
  ItemPtr hairA, hairB, hairC, hairD, hairE, colour1, colour2, colour3, colour4, legs1, legs2, legs3;
  ItemList catalogueItems;
  base::Subscription fillCatalogue;
  GameObject* canvas = nullptr;
  InfoDisplayer* displayer = nullptr;
  TabGroup* group = nullptr;
  std::vector<TabButton*> tabs;
  std::vector<GameObject*> pages;
  Names tabEvents;
  CustomizationPanel* screen = nullptr;
  engine::LayoutGroup* hairList = nullptr;
  engine::LayoutGroup* hairColours = nullptr;
  engine::LayoutGroup* legsList = nullptr;
  Player* fighter = nullptr;
  RewardsManager* rewards = nullptr;
};

// Unlocked items keep catalogue order and locked ones follow in theirs, so A, B, C, D, E turns
// into A, B, D, C, E. Gender only hides a button: B keeps its place in the full list.
TEST_F(CustomizationScreenTest, ButtonsAreBuiltOnceTheCatalogueExistsWithLockedOnesLast) {
  ASSERT_TRUE(screen->buttonsCreated());
  EXPECT_EQ(screen->manager.Get(), CustomizableItemsManager::Instance());
  // Hair B is for women only and the fighter is male; C and E are locked.
  EXPECT_EQ(Shown(hairList, true), (Names{"HairA", "HairB", "HairD", "HairC", "HairE"}));
  EXPECT_EQ(Shown(hairList), (Names{"HairA", "HairD", "HairC", "HairE"}));
  EXPECT_EQ(Selected(hairList), (Names{"HairA"}));
  // Colours of the equipped style that have a texture.
  EXPECT_EQ(Shown(hairColours), (Names{"Colour1", "Colour4"}));
  EXPECT_EQ(Selected(hairColours), (Names{"Colour1"}));
  EXPECT_EQ(screen->GetChildPanel(CustomizationType::HairStyle)->parentPanel,
            screen->GetParentPanel(CustomizationType::HairStyle));
  // The Eyes panel exists but has no buttons, since it has no parent to put them in; no colour
  // panel is set up for Eyes, hence the null.
  EXPECT_EQ(screen->GetPanel(CustomizationType::Eyes, false)->Buttons.size(), 0u);
  EXPECT_EQ(screen->GetPanel(CustomizationType::Eyes, true), nullptr);

  SOButtonExtension* locked = ButtonOf(hairList, hairC);
  EXPECT_FALSE(locked->IsInteractable());
  EXPECT_TRUE(locked->padlock->gameObject()->activeSelf());
  EXPECT_FLOAT_EQ(locked->icon->color.a, 0.4f);
  EXPECT_EQ(locked->background->sprite, disabled);
  SOButtonExtension* open = ButtonOf(hairList, hairD);
  EXPECT_FALSE(open->padlock->gameObject()->activeSelf());
  EXPECT_EQ(open->icon->sprite, hairD->icon);
  EXPECT_FLOAT_EQ(open->icon->color.a, 1.0f);
  EXPECT_FLOAT_EQ(open->icon->color.b, 0.6f) << "the icon is tinted with the item's colour";

  EXPECT_TRUE(screen->femaleButton->isSelected == false && screen->maleButton->isSelected);
  EXPECT_EQ(screen->maleButton->background->sprite, selected);
}

TEST_F(CustomizationScreenTest, UnlockingMovesTheButtonToTheEndOfTheUnlockedGroupAndHidesItsPadlock) {
  rewards->UnlockItem(hairE);
  // E moves in front of C, which is still locked: A, B, D, C, E becomes A, B, D, E, C. The hidden
  // B still counts as part of the unlocked group.
  EXPECT_EQ(Shown(hairList, true), (Names{"HairA", "HairB", "HairD", "HairE", "HairC"}));
  SOButtonExtension* unlocked = ButtonOf(hairList, hairE);
  EXPECT_TRUE(unlocked->IsInteractable());
  EXPECT_FALSE(unlocked->padlock->gameObject()->activeSelf());
  EXPECT_FLOAT_EQ(unlocked->icon->color.a, 1.0f);
  EXPECT_EQ(Selected(hairList), (Names{"HairA"}));
}

TEST_F(CustomizationScreenTest, AGenderSwitchHidesTheOtherGendersItemsInEveryPanel) {
  // With C unlocked first, its gender is the one reason left for it to vanish. Locked E stays
  // visible, since a lock alone does not hide an item.
  rewards->UnlockItem(hairC);
  EXPECT_EQ(Shown(legsList), (Names{"Legs1", "Legs2"}));
  Tap(screen->femaleButton->gameObject());
  EXPECT_EQ(fighter->gender, Gender::Female);
  EXPECT_EQ(Shown(hairList), (Names{"HairA", "HairB", "HairD", "HairE"})) << "male-only C is hidden";
  EXPECT_EQ(Shown(legsList), (Names{"Legs1", "Legs3"}));
  EXPECT_EQ(fighter->legsMesh, legs1) << "the male-only trousers were replaced";
  EXPECT_EQ(Selected(legsList), (Names{"Legs1"}));
  EXPECT_TRUE(screen->femaleButton->isSelected);
  EXPECT_FALSE(screen->maleButton->isSelected);

  Tap(screen->maleButton->gameObject());
  EXPECT_EQ(Shown(hairList), (Names{"HairA", "HairD", "HairC", "HairE"}));
  EXPECT_EQ(Shown(legsList), (Names{"Legs1", "Legs2"}));
}

TEST_F(CustomizationScreenTest, AHairStyleShowsOnlyItsColoursWithTexturesAndTheEquippedOneSelected) {
  Tap(hairList, hairD);
  EXPECT_EQ(fighter->hairPrefab, hairD);
  EXPECT_EQ(Selected(hairList), (Names{"HairD"}));
  EXPECT_EQ(Shown(hairColours), (Names{"Colour3"}));
  EXPECT_EQ(Selected(hairColours), Names{}) << "the equipped colour is not one of D's";

  // Colour 1 comes back selected without a tap on it, so choosing D left the fighter's hairTexture
  // as it was.
  Tap(hairList, hairA);
  EXPECT_EQ(Shown(hairColours), (Names{"Colour1", "Colour4"}));
  EXPECT_EQ(Selected(hairColours), (Names{"Colour1"}));
}

TEST_F(CustomizationScreenTest, TappingAColourSelectsItAloneInItsPanelAndKeepsTheBaseSelection) {
  Tap(hairColours, colour4);
  EXPECT_EQ(fighter->hairTexture, colour4);
  EXPECT_EQ(Selected(hairColours), (Names{"Colour4"}));
  EXPECT_EQ(Selected(hairList), (Names{"HairA"}));

  // A colour that does not apply to the equipped style does nothing, even when pressed.
  ButtonOf(hairColours, colour3)->button->Press();
  EXPECT_EQ(fighter->hairTexture, colour4);
  EXPECT_EQ(Selected(hairColours), (Names{"Colour4"}));
}

TEST_F(CustomizationScreenTest, ALockedItemTapShowsItsMessageInOneBoxAndChangesNothingElse) {
  // The button is not interactable, yet the tap still has to arrive, because that is what brings
  // up the message.
  Tap(hairList, hairC);
  EXPECT_EQ(fighter->hairPrefab, hairA);
  EXPECT_EQ(Selected(hairList), (Names{"HairA"}));
  InfoMessage* box = displayer->infoMessage.Get();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->infoField->text, "Win more fights to unlock");
  // A tenth of a second is well under the box's visibleTime of 1.5, so the second tap finds it
  // still up and must change its text instead of making another.
  Tick(0.1);
  Tap(hairList, hairE);
  EXPECT_EQ(displayer->infoMessage.Get(), box);
  EXPECT_EQ(box->infoField->text, "In the shop");
  EXPECT_EQ(displayer->transform()->childCount(), 1);
}

TEST_F(CustomizationScreenTest, TabsShowHoverAndSelectionLooksAndTheirPages) {
  auto* es = engine::EventSystem::current();
  auto colourOf = [](TabButton* t) { return t->background->color; };
  // At start: the authored tab looks selected and shows its page; no tab events ran.
  EXPECT_EQ(colourOf(tabs[0]), group->tabActive);
  // The tab is scaled in x and y with z set to 0, whereas the icon is scaled evenly on all three
  // axes, so the two expected vectors differ in form.
  EXPECT_EQ(tabs[0]->transform()->localScale(), (Vector3{1.2f, 1.2f, 0}));
  EXPECT_EQ(tabs[0]->icon->transform()->localScale(), (Vector3{1.5f, 1.5f, 1.5f}));
  EXPECT_TRUE(pages[0]->activeSelf());
  EXPECT_FALSE(pages[1]->activeSelf());
  EXPECT_TRUE(tabEvents.empty());
  EXPECT_EQ(group->tabButtons.size(), 3u);
  EXPECT_FLOAT_EQ(tabs[1]->buttonWidth, 100.0f);

  es->Hover(tabs[1]->gameObject());
  EXPECT_EQ(colourOf(tabs[1]), group->tabHover);
  es->Hover(tabs[0]->gameObject());
  EXPECT_EQ(colourOf(tabs[0]), group->tabActive) << "hovering the selected tab keeps its colour";
  EXPECT_EQ(colourOf(tabs[1]), group->tabIdle) << "entering another tab resets it";
  es->Hover(tabs[2]->gameObject());
  EXPECT_EQ(colourOf(tabs[2]), group->tabHover);
  es->Hover(nullptr);
  EXPECT_EQ(colourOf(tabs[2]), group->tabIdle) << "the pointer left it";
  EXPECT_EQ(colourOf(tabs[0]), group->tabActive);

  es->Click(tabs[2]->icon.Get());  // a tap on the icon selects its tab
  // Tab 0 is deselected before tab 2 is selected, and comparing the whole list also rules out
  // repeated events.
  EXPECT_EQ(tabEvents, (Names{"deselected0", "selected2"}));
  EXPECT_EQ(colourOf(tabs[2]), group->tabActive);
  EXPECT_EQ(tabs[2]->transform()->localScale(), (Vector3{1.2f, 1.2f, 0}));
  EXPECT_EQ(colourOf(tabs[0]), group->tabIdle);
  EXPECT_EQ(tabs[0]->transform()->localScale(), (Vector3{1, 1, 0}));
  EXPECT_EQ(tabs[0]->icon->transform()->localScale(), Vector3::one());
  EXPECT_FALSE(pages[0]->activeSelf());
  EXPECT_FALSE(pages[1]->activeSelf());
  EXPECT_TRUE(pages[2]->activeSelf()) << "the third tab among its siblings shows the third page";

  // The page follows the tab's position among its siblings, not its registration order.
  tabs[1]->transform()->SetAsFirstSibling();
  // The siblings now stand as tab 1, tab 0, tab 2, so tab 1 is at position 0 and opens page 0,
  // although it was added second.
  tabs[1]->SimulateClick();
  EXPECT_TRUE(pages[0]->activeSelf());
  EXPECT_FALSE(pages[2]->activeSelf());
}

TEST_F(CustomizationScreenTest, ItemChangesWithFeedbackRefreshThePanels) {
  // Changes the fighter without a tap; the second argument asks for the feedback that makes the
  // panels refresh.
  fighter->UpdatePlayer(hairD, true);
  EXPECT_EQ(Selected(hairList), (Names{"HairD"}));
  EXPECT_EQ(Shown(hairColours), (Names{"Colour3"}));
}

TEST_F(CustomizationScreenTest, ADestroyedScreenStopsListening) {
  engine::Object::Destroy(screen->gameObject());
  // Gives the destruction a frame to complete, so that the calls below meet a screen that is
  // really gone.
  Tick();
  rewards->UnlockItem(hairE);
  fighter->ChangePhysique(Gender::Female);
  fighter->UpdatePlayer(hairD, true);
  EXPECT_TRUE(reported.empty());
  EXPECT_FALSE(rewards->ItemUnlocked.HasSubscribers());
}

// ---------------------------------------------------------------------------------------

using ItemButtonTest = engine::testing::EngineTest;

TEST_F(ItemButtonTest, ATapBeforeTheCatalogueExistsIsCarriedOutOnceItDoes) {
  auto hair = MakeItem("Hair", CustomizationType::HairStyle, Gender::Both);
  auto other = MakeItem("Other", CustomizationType::HairStyle, Gender::Both);
  auto* buttonObject = GameObject::Create("button");
  // Added first, because the test never sets itemButton->button and still presses it below: the
  // extension picks up the Button on its own object.
  buttonObject->AddComponent<engine::Button>();
  auto* itemButton = buttonObject->AddComponent<SOButtonExtension>();
  itemButton->SetupButton(other);
  int selections = 0;
  itemButton->Selected.AddListener([&](SOButtonExtension*) { ++selections; });
  Tick();
  // The press is accepted but cannot be carried out without a catalogue, so no selection is
  // announced yet; the button remembers it.
  EXPECT_TRUE(itemButton->button->Press());
  EXPECT_EQ(selections, 0);

  auto* fighter = GameObject::Create("Fighter")->AddComponent<Player>();
  fighter->hairPrefab = hair;
  // The callback captures locals by reference, so it has to be unsubscribed before they go out of
  // scope.
  auto sub = CustomizableItemsManager::InstanceCreated.Subscribe(
      [&] { CustomizableItemsManager::Instance()->allItems = {hair, other}; });
  GameObject::Create("Catalogue")->AddComponent<CustomizableItemsManager>();
  // By the end of this frame the remembered tap has run once: Other has replaced Hair on the
  // fighter and Selected has fired a single time.
  Tick();
  CustomizableItemsManager::InstanceCreated.Unsubscribe(sub);
  EXPECT_EQ(fighter->hairPrefab, other);
  EXPECT_EQ(selections, 1);
  EXPECT_TRUE(itemButton->isSelected);
}

TEST_F(ItemButtonTest, ATemplateWithoutAnItemButtonIsSkipped) {
  auto item = MakeItem("Hair", CustomizationType::HairStyle, Gender::Both);
  auto* fighter = GameObject::Create("Fighter")->AddComponent<Player>();
  fighter->hairPrefab = item;
  auto sub = CustomizableItemsManager::InstanceCreated.Subscribe(
      [&] { CustomizableItemsManager::Instance()->allItems = {item}; });
  GameObject::Create("Catalogue")->AddComponent<CustomizableItemsManager>();
  Tick();
  CustomizableItemsManager::InstanceCreated.Unsubscribe(sub);

  auto* plain = GameObject::CreateTemplate("Plain");
  plain->AddComponent<engine::RectTransform>();
  auto* screenObject = GameObject::Create("Screen");
  screenObject->SetActive(false);
  auto* screen = screenObject->AddComponent<CustomizationPanel>();
  Panel panel;
  panel.itemsType = CustomizationType::HairStyle;
  panel.buttonsParent = GameObject::Create("List", screenObject->transform())->AddComponent<engine::LayoutGroup>();
  panel.overrideButtonPrefab = plain;
  screen->panels = {panel};
  // The catalogue is already there when the screen becomes active, the reverse of the main
  // fixture, so the buttons are built without waiting for InstanceCreated.
  screenObject->SetActive(true);
  Tick();
  EXPECT_TRUE(screen->buttonsCreated());
  // Buttons holds item buttons only; the copy of the plain template stays under the list object
  // but is not recorded, and nothing is reported.
  EXPECT_TRUE(screen->panels[0].Buttons.empty());
  EXPECT_EQ(screen->panels[0].buttonsParent->transform()->childCount(), 1) << "made, but not a button";
  EXPECT_TRUE(reported.empty());
}

}  // namespace
