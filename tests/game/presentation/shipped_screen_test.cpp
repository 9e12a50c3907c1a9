// Starts the shipped game scene and drives its customization screen with taps.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "base/text.h"
#include "base/unhandled_exception.h"
#include "game/customization/customizable_items_manager.h"
#include "game/customization/player.h"
#include "game/customization/rewards_manager.h"
#include "game/presentation/customization_panel.h"
#include "game/presentation/info_displayer.h"
#include "game/presentation/tab_group.h"
#include "game/presentation/tap_script.h"
#include "platform/engine/assets/scene_files.h"
#include "platform/engine/engine.h"
#include "platform/engine/behaviour.h"
#include "platform/engine/game_object.h"
#include "platform/engine/graphics/skinned_mesh_renderer.h"
#include "platform/engine/transform.h"
#include "platform/engine/scene_manager.h"
#include "platform/engine/ui/layout_group.h"
#include "support/log_recorder.h"
#include "support/temp_folder.h"
#include "../game_scene_support.h"

namespace {

using Names = std::vector<std::string>;

// Fixture that builds an engine on the shipped content, loads the game scene and lets tests drive
// it through tap scripts. Scripts run in one test share the same engine and scene, so what one
// equips or unlocks is still there for the next.
class ShippedScreenTest : public ::testing::Test {
 protected:
  ShippedScreenTest() {
    // The clock is a manual one, so game time moves only when a test or script ticks. The
    // persistent folder lies inside a temporary one, which keeps saved choices of one test out of
    // the others.
    engine = std::make_unique<engine::Engine>(engine::EngineSettings{
        .contentFolder = ARENA_CONTENT_DIR, .persistentFolder = (folder / "persistent").string(), .clock = clock});
    // Errors that escape game code are kept as text, so a test can assert that there were none.
    // The handler captures this fixture, so it has to be taken out again before the fixture is
    // gone.
    previousHandler = base::SetUnhandledExceptionHandler([this](std::string_view context, std::exception_ptr error) {
      reported.push_back(std::string(context) + ": " + base::DescribeException(error));
    });
  }
  // The loading is done here and not in the constructor because the ASSERT macros return from the
  // function, which a constructor does not allow.
  void SetUp() override {
    ASSERT_EQ(engine::SceneFiles::Register("Scenes/Game"), std::optional<std::string>("Game"));
    game_test::LoadGameSceneWithoutFlow();
    // Three frames let the scene's objects start before the screen is looked up.
    for (int i = 0; i < 3; ++i) engine->Tick(1.0 / 60.0);
    screen = engine::Object::FindObjectOfType<CustomizationPanel>();
    ASSERT_NE(screen, nullptr);
  }
  ~ShippedScreenTest() override {
    // The engine goes first, while the handler is still in place. Left to member order it would be
    // destroyed after `reported`, and an error raised during its shutdown would be written to a
    // dead vector.
    engine.reset();
    base::SetUnhandledExceptionHandler(previousHandler);
  }

  // Parses and plays a script, returning everything the driver printed. `failed`, when given,
  // receives the number of steps that could not be carried out; a script that does not parse fails
  // the test itself.
  std::string Run(std::string_view script, int* failed = nullptr) {
    std::vector<std::string> errors;
    std::vector<TapScript::Step> steps = TapScript::Parse(script, errors);
    // The streamed part is evaluated only when the check fails, so front() is not called on an
    // empty vector.
    EXPECT_TRUE(errors.empty()) << errors.front();
    std::ostringstream out;
    TapScript driver([this](double s) { engine->Tick(s); }, out);
    // No picture is made: the name is noted and a path is handed back, which the driver prints, as
    // in "shot: shots/after-tour.png".
    driver.SetShotHandler([this](const std::string& name, std::string&) -> std::optional<std::string> {
      shots.push_back(name);
      return "shots/" + name + ".png";
    });
    int f = driver.Run(steps);
    if (failed != nullptr) *failed = f;
    return out.str();
  }

  // Visible item names of a list, in display order.
  Names Shown(const std::string& list) {
    Names out;
    // Inactive objects are included, because the lists on pages that are not in view must be found
    // too: the Hair lists are read while the Body page is open.
    for (engine::LayoutGroup* group : engine::Object::FindObjectsOfType<engine::LayoutGroup>(true)) {
      if (group->name() != list) continue;
      // Relies on each displayed child being an item button with its item set.
      for (engine::Transform* child : group->DisplayOrder())
        out.push_back(child->gameObject()->GetComponent<SOButtonExtension>()->itemSO->name());
    }
    return out;
  }

  engine::testing::LogRecorder log;
  // Declared before the engine, as the log and clock are, so that all three exist before it starts
  // and outlast it.
  engine::testing::TempFolder folder;
  std::shared_ptr<engine::ManualClock> clock = std::make_shared<engine::ManualClock>();
  std::unique_ptr<engine::Engine> engine;
  std::vector<std::string> reported;
  base::UnhandledExceptionHandler previousHandler;
  // Belongs to the loaded scene, not to the fixture; null until SetUp has found it.
  CustomizationPanel* screen = nullptr;
  Names shots;  // what the tap scripts asked to take
};

TEST_F(ShippedScreenTest, TheScreenComesUpWithEveryPanelBuiltFromTheCatalogue) {
  ASSERT_TRUE(reported.empty()) << reported.front();
  // Each warning becomes a failure of its own, so one run shows them all. The recorder is built
  // before the engine and so covers start-up as well.
  for (const engine::LogEntry& e : log.OfType(engine::LogType::Warning)) ADD_FAILURE() << e.text;
  EXPECT_TRUE(log.OfType(engine::LogType::Error).empty()) << log.OfType(engine::LogType::Error).front().text;
  ASSERT_TRUE(screen->buttonsCreated());
  EXPECT_EQ(screen->panels.size(), 18u);
  for (const Panel& panel : screen->panels) EXPECT_FALSE(panel.Buttons.empty()) << base::ToText(panel.itemsType);

  // A male fighter: women's styles hidden, locked ones after the unlocked ones.
  EXPECT_EQ(Shown("HairStyles"), (Names{"HairCrewCut", "HairLong", "HairBald", "HairMohawk"}));
  EXPECT_EQ(Shown("HairColours"), (Names{"HairBlack", "HairBrown"})) << "the crew cut's colours";
  TabGroup* tabs = engine::Object::FindObjectOfType<TabGroup>();
  ASSERT_NE(tabs, nullptr);
  EXPECT_EQ(tabs->tabButtons.size(), 6u);
  // The first tab is selected at start, and of the first two pages just its own is active.
  EXPECT_EQ(tabs->selectedTab->name(), "BodyTab");
  EXPECT_TRUE(tabs->tabPages[0]->activeSelf());
  EXPECT_FALSE(tabs->tabPages[1]->activeSelf());
  EXPECT_TRUE(screen->maleButton->isSelected);
}

TEST_F(ShippedScreenTest, TapsEquipItemsAndColoursSwitchGenderAndExplainLockedItems) {
  int failed = 0;
  std::string out = Run(
      "tap HairLong\n"       // not on the Body page
      "tab Hair\n"
      "tap HairLong\n"
      "tap HairBlonde\n"
      "tap HairMohawk\n"
      "gender Female\n",
      &failed);
  // Only the first tap counts as failed, since its item is on another page. Tapping the locked
  // HairMohawk is carried out: it equips nothing but brings up the message checked below.
  EXPECT_EQ(failed, 1) << out;
  EXPECT_NE(out.find("HairLong is on the Hair page, not on the Body page in view"), std::string::npos) << out;
  EXPECT_NE(out.find("page: BodyPage -> HairPage"), std::string::npos) << out;
  EXPECT_NE(out.find("hairPrefab: HairCrewCut -> HairLong"), std::string::npos) << out;
  // This works only after HairLong is equipped: blonde is not among the crew cut's colours, so its
  // button is hidden until then.
  EXPECT_NE(out.find("hairTexture: HairBlack -> HairBlonde"), std::string::npos) << out;
  EXPECT_NE(out.find("message: \"Win fights and level up to unlock this item\""), std::string::npos) << out;
  EXPECT_NE(out.find("gender: Male -> Female"), std::string::npos) << out;

  Player* fighter = CustomizableItemsManager::Instance()->PlayerCharacter();
  EXPECT_EQ(fighter->hairPrefab->name(), "HairLong");
  // HairLong suits both genders and stays equipped after the switch. HairCrewCut and HairMohawk
  // drop out, HairBun and HairBraids come in, and the locked HairBraids moves behind HairBald.
  EXPECT_EQ(Shown("HairStyles"), (Names{"HairLong", "HairBun", "HairBald", "HairBraids"}));
  EXPECT_EQ(Shown("HairColours"), (Names{"HairBlack", "HairBrown", "HairBlonde", "HairRed"})) << "locked red last";
  EXPECT_TRUE(screen->femaleButton->isSelected);
  EXPECT_TRUE(reported.empty());
}

TEST_F(ShippedScreenTest, TheDemoRunsThroughWithoutAMissedTap) {
  // Starts at -1 so that a 0 can only have come from the run.
  int failed = -1;
  std::string out = Run(TapScript::DemoScript(), &failed);
  EXPECT_EQ(failed, 0) << out;
  EXPECT_NE(out.find("unlocked: HairMohawk"), std::string::npos) << out;
  EXPECT_NE(out.find("hairPrefab: HairCrewCut -> HairMohawk"), std::string::npos) << out;
  EXPECT_NE(out.find("message hidden"), std::string::npos) << out;
  EXPECT_NE(out.find("Strong: 0 -> 70"), std::string::npos) << out;
  EXPECT_NE(out.find("shot: shots/after-tour.png"), std::string::npos) << out;
  // The names must come in the order in which the script asks for them.
  EXPECT_EQ(shots, (Names{"before-tour", "after-tour", "crowd-cheering"}));
  EXPECT_TRUE(reported.empty()) << reported.front();
}

TEST_F(ShippedScreenTest, TapsThatCannotBeCarriedOutEachSayWhy) {
  // A command that must be refused and the exact line expected under its echo, with its indent and
  // line end.
  struct Case {
    const char* command;
    const char* message;
  };
  const Case cases[] = {
      {"tap HairNowhere", "  no item HairNowhere in the catalogue\n"},
      {"tap HairBun", "  HairBun is hidden: it is for Female fighters\n"},
      {"tap HairBlonde", "  HairBlonde is hidden: it is not a colour of the equipped HairCrewCut\n"},
      {"tap GlovesMMA", "  GlovesMMA is on the Gloves page, not on the Hair page in view\n"},
      {"unlock HairLong", "  cannot unlock HairLong: it is unlocked already\n"},
      {"unlock GlovePink", "  cannot unlock GlovePink: it needs GloveGold, which is locked\n"},
      {"unlock Nothing", "  no item Nothing in the catalogue\n"},
      {"slider Thin 5", "  no slider Thin\n"},
      {"tab Nowhere", "  no tab Nowhere\n"},
      {"gender Other", "  no gender button Other\n"},
      {"message Nobody Cheering", "  no object Nobody in the loaded scenes\n"},
      {"message Fighter Cheering", "  Fighter has no handler for Cheering\n"},
  };
  // With the Hair page open, the hair items are refused for their own reason and not for being on
  // another page; GlovesMMA is the one that tests the page check.
  std::string script = "tab Hair\n";
  for (const Case& c : cases) script += std::string(c.command) + "\n";
  int failed = 0;
  const std::string out = Run(script, &failed);
  // Opening the tab succeeds, so the failures equal the number of cases. It also shows that a
  // refused step does not stop the script.
  EXPECT_EQ(failed, static_cast<int>(std::size(cases))) << out;
  for (const Case& c : cases) {
    const std::string echoed = std::string("> ") + c.command + "\n";
    // The echo is matched with its prompt and line end, so a longer command cannot match by
    // accident. The message must then follow at once, which ties each reason to its own command.
    const std::size_t at = out.find(echoed);
    // Fatal, because the position is used in arithmetic below and npos would make that
    // meaningless.
    ASSERT_NE(at, std::string::npos) << c.command;
    EXPECT_EQ(out.compare(at + echoed.size(), std::strlen(c.message), c.message), 0)
        << c.command << " printed:\n" << out.substr(at + echoed.size(), 120);
  }
  EXPECT_TRUE(CustomizableItemsManager::Instance()->IsItemLocked(
      CustomizableItemsManager::Instance()->GetAllItems()[0]->dependency))
      << "nothing was unlocked by a refused unlock";
}

// Counts the messages it is sent.
class Listener : public engine::Cloneable<Listener, engine::Behaviour> {
 public:
  // Messages are matched by this string; an object without a handler for it gets the "has no
  // handler" refusal tested above.
  Listener() { RegisterMessageHandler("Cheering", &Listener::Cheer); }
  void Cheer(const std::string&) { ++cheers; }
  int cheers = 0;
};

TEST_F(ShippedScreenTest, AMessageReachesTheObjectItNames) {
  // Created after the scene was loaded, so the lookup by name has to cover objects made at run
  // time.
  auto* listener = engine::GameObject::Create("Stands")->AddComponent<Listener>();
  int failed = -1;
  const std::string out = Run("message Stands Cheering\n", &failed);
  EXPECT_EQ(failed, 0) << out;
  EXPECT_EQ(listener->cheers, 1);
}

TEST_F(ShippedScreenTest, TheScreenCommandListsThePageInViewAndSlidersDriveThePhysique) {
  int failed = -1;
  const std::string out = Run("tab Hair\nslider Strong 60\nslider Fat 130\nscreen\n", &failed);
  EXPECT_EQ(failed, 0) << out;
  EXPECT_NE(out.find("  Strong: 0 -> 60\n"), std::string::npos) << out;
  EXPECT_NE(out.find("  Fat: 0 -> 100\n"), std::string::npos) << "the slider's range holds: " << out;
  // The listing keeps hidden items in their place and marks them, unlike Shown(). HairBraids is
  // locked but hidden and has no padlock, while HairMohawk is locked and in view and has one.
  EXPECT_NE(out.find("> screen\n  page Hair (tab Hair)\n"
                     "  HairStyles: HairCrewCut (selected), HairLong, HairBun (hidden), HairBraids (hidden, locked), "
                     "HairBald, HairMohawk (locked, padlock)\n"
                     "  HairColours: HairBlack (selected), HairBrown, HairBlonde (hidden), HairRed (hidden, locked)\n"
                     "  sliders: Strong 60, Fat 100\n"),
            std::string::npos)
      << out;
  Player* fighter = CustomizableItemsManager::Instance()->PlayerCharacter();
  auto* torso = fighter->transform()->Find("Body/Torso")->gameObject()->GetComponent<engine::SkinnedMeshRenderer>();
  ASSERT_NE(torso, nullptr);
  // Shape 0 follows Strong and shape 1 follows Fat; the second gets the limited 100, not the 130
  // asked for.
  EXPECT_EQ(torso->GetBlendShapeWeight(0), 60);
  EXPECT_EQ(torso->GetBlendShapeWeight(1), 100);
}

TEST(TapScriptParseTest, EchoedTextIsEscapedAndCutAndOverlongLinesAreRefused) {
  std::vector<std::string> errors;
  const std::string script = "\x1b[31mboom\x07\n" + std::string(TapScript::kMaxLineLength + 1, 'x') + "\n" +
                             std::string(200, 'y') + "\nshot ../etc\nshot ok-name.1\nslider Strong lots\nscreen now\n";
  const auto steps = TapScript::Parse(script, errors);
  ASSERT_EQ(steps.size(), 1u);
  EXPECT_EQ(steps[0].args, (std::vector<std::string>{"ok-name.1"}));
  EXPECT_EQ(errors, (std::vector<std::string>{
                        "line 1: unknown command '\\x1B[31mboom\\x07'",
                        "line 2: longer than 1024 characters",
                        "line 3: unknown command '" + std::string(48, 'y') + "...'",
                        "line 4: a shot's name is up to 64 letters, digits, '-', '_' and '.', not starting with '.'",
                        "line 6: 'slider' needs a name and a number",
                        "line 7: 'screen' takes no arguments",
                    }));
  // The limit counts bytes: at 3, two two-byte characters are cut back to the first one, while
  // "abcdef" keeps three letters.
  struct Case {
    std::string text;
    std::size_t limit;
    std::string expected;
  };
  const Case cases[] = {
      {"plain", 48, "plain"},
      {"tab\tHair\r", 48, "tab\\x09Hair\\x0D"},
      {"abcdef", 3, "abc..."},
      {"\xC3\xA9\xC3\xA9", 3, "\xC3\xA9..."},  // never half a character
      {"\x7F", 48, "\\x7F"},
  };
  for (const Case& c : cases) EXPECT_EQ(TapScript::Printable(c.text, c.limit), c.expected) << c.text;
}

TEST(TapScriptParseTest, ReportsMalformedLinesAndKeepsTheRest) {
  std::vector<std::string> errors;
  auto steps = TapScript::Parse("# comment\n\ntab Hair\njump\ntap\nwait soon\nwait -1\nat 10 20\n", errors);
  ASSERT_EQ(steps.size(), 2u);
  // Comments and blank lines yield no step but still count, so the numbers match the script as
  // written.
  EXPECT_EQ(steps[0].line, 3);
  EXPECT_EQ(steps[1].command, "at");
  // "soon" is no number at all, while -1 is one but out of range; the two get different messages.
  EXPECT_EQ(errors, (std::vector<std::string>{"line 4: unknown command 'jump'", "line 5: 'tap' takes 1 argument",
                                              "line 6: 'wait' needs numbers", "line 7: 'wait' takes 0 to 3600 seconds"}));
}

}  // namespace
