// The shipped fight-and-menu flow graph, driven on the manual clock over the real framework
// and facade: the SDK after the framework, banners in menus, interstitials between fights
// under the remote interval, a rewarded video for each level prize, and the analytics events.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "game/customization/rewards_manager.h"
#include "velkor_actions_fixture.h"

namespace game_test {
namespace {

using AnalyticsEvent = android::plugins::AnalyticsPlugin::LoggedEvent;

// Stands in for the arena crowd: counts the reactions the flow asks for.
class CrowdDouble : public engine::Behaviour {
 public:
  CrowdDouble() { RegisterMessageHandler("Cheering", &CrowdDouble::OnCheering); }
  int cheers = 0;

 private:
  void OnCheering(const std::string&) { ++cheers; }
};

class GameFlowTest : public VelkorActionsTest {
 protected:
  GameFlowTest() {
    std::filesystem::copy_file(std::filesystem::path(ARENA_CONTENT_DIR) / "Graphs" / "GameFlow.json",
                               root / "content" / "Graphs" / "GameFlow.json");
    crowd = engine::GameObject::Create("Crowd")->AddComponent<CrowdDouble>();
    gloves = Prize("GlovesGold", "Golden gloves", PrizeType::CustomizationItem, 0);
    coins = Prize("Coins250", "250 Gold", PrizeType::SoftCurrency, 250);
    rewards = engine::GameObject::Create("RewardsManager")->AddComponent<RewardsManager>();
    rewards->levelPrizes = ItemList{gloves, coins};
    rewards->Initialize({gloves, coins});
  }
  ~GameFlowTest() override { Velkor::InitializationStartEvent.UnsubscribeAll(this); }

  static ItemPtr Prize(const std::string& name, const std::string& description, PrizeType type, int value) {
    auto item = std::make_shared<ItemSO>();
    item->SetName(name);
    item->description = description;
    item->unlockType = UnlockType::LevelReward;
    item->prizeType = type;
    item->prizeValue = value;
    return item;
  }

  // The mechanisms take the first provider they are given: hand them the scripted one when
  // ads start, before the facade's own.
  void ScriptAdsWhenTheyStart() {
    Velkor::InitializationStartEvent.Subscribe(this, [this] {
      provider = engine::GameObject::Create("ScriptedProvider")->AddComponent<ScriptedProvider>();
      provider->interstitialReady = true;
      provider->videoReady = true;
      Velkor::Instance()->Interstitials()->SetAdsProvider(provider);
      Velkor::Instance()->Rewarded()->SetAdsProvider(provider);
    });
  }

  // The framework is up and the remote values are in before the flow begins (20 s between
  // interstitials, a level for every win, 2-second menus and 10-second fights); the flow
  // then starts the SDK in its first frame.
  void StartFlow() {
    ASSERT_TRUE(StartCore());
    SetRemote({{"INTERSTITIALS_ACTIVE", "TRUE"}, {"INTERSTITIAL_ADS_INTERVAL", "20"}, {"FIGHTS_PER_LEVEL", "1"},
               {"MENU_SECONDS", "2"}, {"FIGHT_SECONDS", "10"}});
    ASSERT_EQ(Velkor::Existing(), nullptr);
    auto* machine = engine::GameObject::Create("GameFlow")->AddComponent<fsm::StateMachine>();
    machine->graph = fsm::Graph::Load("Graphs/GameFlow");
    flow = machine;
    Tick();
    ASSERT_NE(Velkor::Existing(), nullptr) << "the start action started the SDK";
    EXPECT_EQ(flow->ActiveStateName(), "Menu");
    ASSERT_TRUE(TickUntil(Velkor::InitializationComplete, 2.0));
    EXPECT_EQ(flow->FindVariable("fightSeconds")->value(), fsm::TypedValue(10.0f)) << "read from the remote values";
  }

  int Fights() const { return flow->FindVariable("fights")->value().GetInt(); }
  int Level() const { return flow->FindVariable("level")->value().GetInt(); }
  // Plays on until the flow is back in the menu after `fights` fights, letting the mediation
  // SDK's answers in before each frame.
  void PlayRound(int fights) {
    auto done = [&] { return Fights() == fights && flow->ActiveStateName() == "Menu"; };
    for (double t = 0; t < 60.0 && !done(); t += 0.1) {
      mediation->WaitForCallbacks();
      Tick(0.1);
    }
    ASSERT_TRUE(done()) << "the flow is in " << flow->ActiveStateName();
  }
  int MediationCalls(const std::string& call) const {
    int n = 0;
    for (const std::string& name : mediation->CallNames()) n += name == call ? 1 : 0;
    return n;
  }
  // The analytics events the flow sends, in order (the SDK's own left out).
  Strings EventNames() const {
    const std::set<std::string> flowEvents = {"menu_open", "fight_start", "fight_won", "fight_end", "level_up", "level_prize"};
    Strings names;
    for (const std::string& name : plugins.analytics->EventNames())
      if (flowEvents.contains(name)) names.push_back(name);
    return names;
  }
  int Count(const std::string& name) const {
    int n = 0;
    for (const std::string& e : EventNames()) n += e == name ? 1 : 0;
    return n;
  }
  android::JavaValue LastParameter(const std::string& event, const std::string& parameter) const {
    android::JavaValue found;
    for (const AnalyticsEvent& e : plugins.analytics->Events())
      if (e.name == event)
        for (const auto& [name, value] : e.parameters)
          if (name == parameter) found = value;
    return found;
  }

  CrowdDouble* crowd = nullptr;
  RewardsManager* rewards = nullptr;
  ItemPtr gloves;
  ItemPtr coins;
  fsm::StateMachine* flow = nullptr;
};

TEST_F(GameFlowTest, MenuFightInterstitialAndPrizeRoundsOnTheManualClock) {
  GrantStoredConsent();
  ScriptAdsWhenTheyStart();
  ASSERT_NE(fsm::Graph::Load("Graphs/GameFlow"), nullptr) << "the shipped graph loads";

  StartFlow();
  ASSERT_NE(provider, nullptr);
  BannerMechanism::Instance()->SetAdsProvider(provider);

  // Round 1, ending about 12 s in: too soon after start-up for an interstitial under the
  // 20-second interval; the level prize comes with a rewarded video.
  PlayRound(1);
  EXPECT_EQ(logs.Count(kIntervalTooShort), 1u);
  EXPECT_EQ(provider->Shows("ShowAdWithLocation"), 0);
  EXPECT_EQ(provider->Shows("ShowVideo level_prize"), 1);
  EXPECT_FALSE(rewards->IsItemLocked(gloves)) << "the level prize was unlocked";
  EXPECT_EQ(Level(), 2);
  EXPECT_EQ(crowd->cheers, 2) << "at the fight and at the prize";
  EXPECT_EQ(EventNames(),
            (Strings{"menu_open", "fight_start", "fight_won", "fight_end", "level_up", "level_prize", "menu_open"}));
  EXPECT_EQ(LastParameter("level_prize", "prize"), android::JavaValue(std::string("Golden gloves")));

  // Round 2, about 24 s in: the interval has passed, the interstitial shows between fights;
  // the banner went away for the fight and back in the menu.
  provider->calls.clear();
  PlayRound(2);
  EXPECT_EQ(provider->Shows("ShowAdWithLocation fight_end"), 1);
  const float interstitialAt = VelkorShowInterstitial::_watchedTime;
  EXPECT_GT(interstitialAt, 20.0f);
  EXPECT_EQ(logs.Count(kIntervalTooShort), 1u);
  EXPECT_EQ(Level(), 3);
  EXPECT_EQ(rewards->lastSoftCurrencyValue, 250) << "the coins were handed out";
  EXPECT_EQ(LastParameter("level_prize", "prize"), android::JavaValue(std::string("250 Gold")));
  ASSERT_GE(provider->calls.size(), 2u);
  EXPECT_EQ(provider->calls.front(), "HideBanner") << "the fight hides the banner of the menu";

  // Round 3, about 12 s after the interstitial: blocked again. Round 4 shows one; its win is
  // past the three that analytics hears of, while every fight's end is sent.
  PlayRound(3);
  EXPECT_EQ(logs.Count(kIntervalTooShort), 2u);
  EXPECT_EQ(provider->Shows("ShowAdWithLocation"), 1);
  PlayRound(4);
  EXPECT_EQ(provider->Shows("ShowAdWithLocation"), 2);
  EXPECT_GT(VelkorShowInterstitial::_watchedTime, interstitialAt + 20.0f);
  EXPECT_EQ(Count("fight_won"), 3);
  EXPECT_EQ(Count("fight_end"), 4);
  EXPECT_EQ(Level(), 5);
  EXPECT_EQ(LastParameter("level_prize", "prize"), android::JavaValue(std::string("Gold")))
      << "with the list used up the prize is made up";
}

// The same flow over the mediation provider and the mediation SDK's stand-in: adverts load,
// show, reward and close as the SDK answers, one second on screen each.
TEST_F(GameFlowTest, OverTheMediationSdkTheFlowWaitsForEachAdvertToEnd) {
  WriteLocalConfig({{"applovin_video_id", "video-unit-1"}, {"applovin_interstitial_id", "interstitial-unit-1"},
                    {"applovin_banner_id", "banner-unit-1"}});
  mediation->SetFillRate(1.0);
  mediation->SetLoadLatency(0.0, 0.0);
  mediation->SetShowBehaviour(vendor::MediationAdFormat::Interstitial, {.watchSeconds = 1.0});
  mediation->SetShowBehaviour(vendor::MediationAdFormat::Rewarded, {.watchSeconds = 1.0});
  GrantStoredConsent();
  StartFlow();

  PlayRound(1);
  EXPECT_EQ(logs.Count(kIntervalTooShort), 1u);
  EXPECT_EQ(MediationCalls("ShowInterstitial"), 0);
  EXPECT_EQ(MediationCalls("ShowRewardedAd"), 1);
  EXPECT_FALSE(rewards->IsItemLocked(gloves)) << "the video rewarded, the prize was claimed";

  PlayRound(2);
  EXPECT_EQ(MediationCalls("ShowInterstitial"), 1) << "the interval has passed";
  EXPECT_EQ(MediationCalls("ShowRewardedAd"), 2);
  EXPECT_EQ(rewards->lastSoftCurrencyValue, 250);
  EXPECT_EQ(Level(), 3);

  // A video the player leaves early gives no prize, and the flow goes back to the menu.
  mediation->SetShowBehaviour(vendor::MediationAdFormat::Rewarded, {.watchSeconds = 1.0, .rewardRate = 0.0});
  PlayRound(3);
  EXPECT_EQ(MediationCalls("ShowRewardedAd"), 3);
  EXPECT_EQ(Count("level_prize"), 2) << "no prize for a skipped video";
}

}  // namespace
}  // namespace game_test
