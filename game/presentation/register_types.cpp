/*
 * Describes the presentation classes to the type registry: a text name for each type, its base
 * where one is declared, and its fields as pairs of a name and a member pointer.
 * RegisterPresentationTypes is the entry point; it first has the customization, tween and
 * state-machine types registered, then runs four local functions for animation and messages, the
 * customization screen, the crowd, and the graph actions. Scene and template files refer to types
 * and fields by these strings, so renaming a C++ member is harmless as long as its string stays,
 * while changing a string cuts off the files that use it.
 */
#include "game/presentation/register_types.h"

#include "base/type_registry.h"
#include "game/customization/register_types.h"
#include "game/presentation/claim_level_prize.h"
#include "game/presentation/customization_panel.h"
#include "game/presentation/disable_after_time.h"
#include "game/presentation/grandstand_creator.h"
#include "game/presentation/inert_components.h"
#include "game/presentation/info_displayer.h"
#include "game/presentation/info_message.h"
#include "game/presentation/panel.h"
#include "game/presentation/physique_button_extension.h"
#include "game/presentation/sentiment_handler.h"
#include "game/presentation/so_button_extension.h"
#include "game/presentation/tab_group.h"
#include "game/presentation/set_anim_proxies.h"
#include "game/presentation/ui_animator.h"
#include "game/presentation/velkor_ads_is_ready.h"
#include "game/presentation/velkor_ads_is_showing.h"
#include "game/presentation/velkor_get_from_remote.h"
#include "game/presentation/velkor_initialize.h"
#include "game/presentation/velkor_remote_key.h"
#include "game/presentation/velkor_send_event.h"
#include "game/presentation/velkor_show_ad.h"
#include "game/presentation/velkor_show_banner.h"
#include "game/presentation/velkor_show_interstitial.h"
#include "platform/engine/assets/object_fields.h"
#include "platform/fsm/action.h"
#include "platform/fsm/register_types.h"
#include "platform/tween/ease.h"

namespace {

// Passed along with the types registered here; the guard in RegisterPresentationTypes uses a
// different, narrower key, so the two strings are not interchangeable.
constexpr const char* kModule = "Game";

void RegisterAnimation(base::TypeRegistry& registry) {
  // Names and numbers are paired by hand, for example "Fade" with 3. A value added to the C++ enum
  // stays unknown to the registry until it is listed here, and renumbering one side alone would
  // make the two disagree.
  registry.Enum<AnimationType>(
      "AnimationType",
      {{"None", 0}, {"SlideVertical", 1}, {"SlideHorizontal", 2}, {"Fade", 3}, {"Scale", 4}}, false, kModule);
  engine::RegisterComponent<UIAnimator>(registry, "UIAnimator", kModule)
      .Field("canvasGroup", &UIAnimator::canvasGroup)
      .Field("visibleTime", &UIAnimator::visibleTime)
      .Field("showAnimationTime", &UIAnimator::showAnimationTime)
      .Field("hideAnimationTime", &UIAnimator::hideAnimationTime)
      .Field("displayAtGameObjectsPosition", &UIAnimator::displayAtGameObjectsPosition)
      .Field("displayLocalPosition", &UIAnimator::displayLocalPosition)
      .Field("hideOutOfScreen", &UIAnimator::hideOutOfScreen)
      .Field("hiddenLocalPosition", &UIAnimator::hiddenLocalPosition)
      .Field("showEase", &UIAnimator::showEase)
      .Field("hideEase", &UIAnimator::hideEase)
      .Field("showAnimations", &UIAnimator::showAnimations)
      .Field("hideAnimations", &UIAnimator::hideAnimations);

  // A plain value type, so it goes through registry.Class and not RegisterComponent. It is
  // described before InfoDisplayer, whose infoTexts is a list of these.
  registry.Class<ItemSOMessageTypes>("ItemSOMessageTypes", kModule)
      .Field("unlockType", &ItemSOMessageTypes::unlockType)
      .Field("message", &ItemSOMessageTypes::message);
  engine::RegisterComponent<InfoMessage>(registry, "InfoMessage", kModule)
      .Field("infoField", &InfoMessage::infoField)
      .Field("background", &InfoMessage::background)
      .Field("uiAnimator", &InfoMessage::uiAnimator);
  // The infoMessage member is left out on purpose of its role: it is runtime state that
  // ShowMessage fills with the box made from prefab. A value loaded into it would make ShowMessage
  // skip that step.
  engine::RegisterComponent<InfoDisplayer>(registry, "InfoDisplayer", kModule)
      .Field("prefab", &InfoDisplayer::prefab)
      .Field("infoTexts", &InfoDisplayer::infoTexts);
  engine::RegisterComponent<DisableAfterTime>(registry, "DisableAfterTime", kModule)
      .Field("waitTime", &DisableAfterTime::waitTime);

  // Registered without fields, so the registry knows the type by name but has no values to fill
  // for it.
  engine::RegisterComponent<TrackedOffsetCameraDOF>(registry, "TrackedOffsetCameraDOF", kModule);
  engine::RegisterComponent<ObjectSaveTest>(registry, "ObjectSaveTest", kModule)
      .Field("skinTexture", &ObjectSaveTest::skinTexture)
      .Field("eyeTexture", &ObjectSaveTest::eyeTexture)
      .Field("hairTexture", &ObjectSaveTest::hairTexture);
}

void RegisterScreen(base::TypeRegistry& registry) {
  // Marked abstract: it stands as the shared base of the two button types below and carries the
  // fields they have in common, such as the three backgrounds and the opacity.
  engine::RegisterComponent<ButtonExtension>(registry, "ButtonExtension", kModule)
      .Abstract()
      .Field("background", &ButtonExtension::background)
      .Field("normalBackground", &ButtonExtension::normalBackground)
      .Field("selectedBackground", &ButtonExtension::selectedBackground)
      .Field("disabledBackground", &ButtonExtension::disabledBackground)
      .Field("disabledOpacity", &ButtonExtension::disabledOpacity)
      .Field("button", &ButtonExtension::button)
      .Field("isSelected", &ButtonExtension::isSelected)
      .Field("isInteractable", &ButtonExtension::isInteractable);
  // Lists just what it adds. The inherited fields come through the Base declaration, so a new
  // common field belongs in the ButtonExtension entry, not here and in the gender button as well.
  engine::RegisterComponent<SOButtonExtension>(registry, "SOButtonExtension", kModule)
      .Base<ButtonExtension>()
      .Field("icon", &SOButtonExtension::icon)
      .Field("itemSO", &SOButtonExtension::itemSO)
      .Field("isColor", &SOButtonExtension::isColor)
      .Field("initialized", &SOButtonExtension::initialized)
      .Field("padlock", &SOButtonExtension::padlock);
  // The gender is the one authored value of its own. The player reference is omitted because
  // GetPlayer overwrites it from the catalogue at run time.
  engine::RegisterComponent<PhysiqueButtonExtension>(registry, "PhysiqueButtonExtension", kModule)
      .Base<ButtonExtension>()
      .Field("gender", &PhysiqueButtonExtension::gender);

  // The parentPanel pointer and the subscriptions are run-time links and are not exposed. Buttons
  // is exposed, but a value loaded into it does not last: copying a Panel leaves the list out and
  // Initialize clears it.
  registry.Class<Panel>("Panel", kModule)
      .Field("Buttons", &Panel::Buttons)
      .Field("itemsType", &Panel::itemsType)
      .Field("isColor", &Panel::isColor)
      .Field("buttonsParent", &Panel::buttonsParent)
      .Field("overrideButtonPrefab", &Panel::overrideButtonPrefab);
  // Comes after Panel, the record type that the screen holds by value in its list.
  engine::RegisterComponent<CustomizationPanel>(registry, "CustomizationPanel", kModule)
      .Field("buttonPrefab", &CustomizationPanel::buttonPrefab)
      .Field("femaleButton", &CustomizationPanel::femaleButton)
      .Field("maleButton", &CustomizationPanel::maleButton)
      .Field("panels", &CustomizationPanel::panels);

  engine::RegisterComponent<TabButton>(registry, "TabButton", kModule)
      .Field("tabGroup", &TabButton::tabGroup)
      .Field("background", &TabButton::background)
      .Field("icon", &TabButton::icon)
      .Field("buttonRect", &TabButton::buttonRect);
  engine::RegisterComponent<TabGroup>(registry, "TabGroup", kModule)
      .Field("tabIdle", &TabGroup::tabIdle)
      .Field("tabHover", &TabGroup::tabHover)
      .Field("tabActive", &TabGroup::tabActive)
      .Field("selectedTab", &TabGroup::selectedTab)
      .Field("selectedScale", &TabGroup::selectedScale)
      .Field("iconScale", &TabGroup::iconScale)
      .Field("tabPages", &TabGroup::tabPages);
}

void RegisterCrowd(base::TypeRegistry& registry) {
  // Optimization and Geometry are plain records registered ahead of GrandstandCreator, which has a
  // field named after each of them.
  registry.Class<Optimization>("Optimization", kModule)
      .Field("GPUInstancedMaterials", &Optimization::GPUInstancedMaterials)
      .Field("GPUInstancedMeshes", &Optimization::GPUInstancedMeshes);
  registry.Class<Geometry>("Geometry", kModule)
      .Field("beam", &Geometry::beam)
      .Field("beamSet", &Geometry::beamSet)
      .Field("plank", &Geometry::plank)
      .Field("step", &Geometry::step)
      .Field("seat", &Geometry::seat)
      .Field("rail", &Geometry::rail)
      .Field("spectator", &Geometry::spectator);
  // As with AnimationType, the numbers are fixed by hand: "Easy" stands for 1 and "Compact" for 2.
  // Reordering the entries here changes nothing, but changing a number does.
  registry.Enum<Distribution>("Distribution", {{"Standard", 0}, {"Easy", 1}, {"Compact", 2}}, false, kModule);
  registry.Enum<Construction>("Construction", {{"SteelIBeam", 0}, {"Court", 1}}, false, kModule);
  engine::RegisterComponent<GrandstandCreator>(registry, "GrandstandCreator", kModule)
      .Field("rows", &GrandstandCreator::rows)
      .Field("columns", &GrandstandCreator::columns)
      .Field("height", &GrandstandCreator::height)
      .Field("distribution", &GrandstandCreator::distribution)
      .Field("construction", &GrandstandCreator::construction)
      .Field("beamGO", &GrandstandCreator::beamGO)
      .Field("beamSetGO", &GrandstandCreator::beamSetGO)
      .Field("plankGO", &GrandstandCreator::plankGO)
      .Field("stepGO", &GrandstandCreator::stepGO)
      .Field("seatGO", &GrandstandCreator::seatGO)
      .Field("railGO", &GrandstandCreator::railGO)
      .Field("spectatorGO", &GrandstandCreator::spectatorGO)
      .Field("seatingCapacity", &GrandstandCreator::seatingCapacity)
      .Field("flag", &GrandstandCreator::flag)
      .Field("positionBeforeChanges", &GrandstandCreator::positionBeforeChanges)
      .Field("rotationBeforeChanges", &GrandstandCreator::rotationBeforeChanges)
      .Field("geometry", &GrandstandCreator::geometry)
      .Field("optimization", &GrandstandCreator::optimization);
  // The element type of SentimentHandler's spectators list, hence registered before it. The order
  // of Emotions matters to that handler, which picks looks by index: 0 or 1 for cheering, 2 or 3
  // for disappointment.
  registry.Class<Spectators>("Spectators", kModule)
      .Field("Spectator", &Spectators::Spectator)
      .Field("Emotions", &Spectators::Emotions);
  // The spectatorGO list is not a field here because Start clears it and rebuilds it from the
  // children.
  engine::RegisterComponent<SentimentHandler>(registry, "SentimentHandler", kModule)
      .Field("spectators", &SentimentHandler::spectators);
}

// The actions the game's graphs use to reach the SDK and the rewards, and the proxies that
// pass animation values into them.
void RegisterActions(base::TypeRegistry& registry) {
  registry.Enum<VelkorRemoteKey>(
      "VelkorRemoteKey", {{"NONE", 0}, {"REWARDED_ACTIVE", 1}, {"LEVEL_PRIZE_VIDEO_ACTIVE", 2}}, false, kModule);
  // Actions are registered as plain classes with fsm::Action as base, since they live in graphs
  // and are not components on a game object. This one has no fields to fill.
  registry.Class<VelkorInitialize>("VelkorInitialize", kModule).Base<fsm::Action>();
  registry.Class<VelkorShowAd>("VelkorShowAd", kModule)
      .Base<fsm::Action>()
      .Field("placement", &VelkorShowAd::placement)
      .Field("remoteKeyName", &VelkorShowAd::remoteKeyName)
      .Field("successEvent", &VelkorShowAd::successEvent)
      .Field("skippedEvent", &VelkorShowAd::skippedEvent)
      .Field("failedEvent", &VelkorShowAd::failedEvent);
  registry.Class<VelkorShowInterstitial>("VelkorShowInterstitial", kModule)
      .Base<fsm::Action>()
      .Field("placement", &VelkorShowInterstitial::placement)
      .Field("successEvent", &VelkorShowInterstitial::successEvent)
      .Field("failedEvent", &VelkorShowInterstitial::failedEvent);
  // Abstract base that holds the fields shared by the two readiness actions that follow. They add
  // none of their own, so they differ in their type and not in their data.
  registry.Class<VelkorReadinessCheck>("VelkorReadinessCheck", kModule)
      .Base<fsm::Action>()
      .Abstract()
      .Field("placement", &VelkorReadinessCheck::placement)
      .Field("isReady", &VelkorReadinessCheck::isReady)
      .Field("isReadyEvent", &VelkorReadinessCheck::isReadyEvent)
      .Field("isNotReadyEvent", &VelkorReadinessCheck::isNotReadyEvent)
      .Field("everyFrame", &VelkorReadinessCheck::everyFrame);
  registry.Class<VelkorAdsIsReady>("VelkorAdsIsReady", kModule).Base<VelkorReadinessCheck>();
  registry.Class<VelkorInterstitialIsReady>("VelkorInterstitialIsReady", kModule).Base<VelkorReadinessCheck>();
  // Looks much like the readiness checks but derives straight from fsm::Action, so it declares its
  // own everyFrame; a field added to VelkorReadinessCheck does not reach it.
  registry.Class<VelkorAdsIsShowing>("VelkorAdsIsShowing", kModule)
      .Base<fsm::Action>()
      .Field("isShowing", &VelkorAdsIsShowing::isShowing)
      .Field("isShowingEvent", &VelkorAdsIsShowing::isShowingEvent)
      .Field("isNotShowingEvent", &VelkorAdsIsShowing::isNotShowingEvent)
      .Field("everyFrame", &VelkorAdsIsShowing::everyFrame);
  registry.Class<VelkorShowBanner>("VelkorShowBanner", kModule)
      .Base<fsm::Action>()
      .Field("noAdsProductId", &VelkorShowBanner::noAdsProductId);
  registry.Class<VelkorHideBanner>("VelkorHideBanner", kModule).Base<fsm::Action>();
  registry.Class<VelkorGetFromRemote>("VelkorGetFromRemote", kModule)
      .Base<fsm::Action>()
      .Field("keyName", &VelkorGetFromRemote::keyName)
      .Field("defaultValue", &VelkorGetFromRemote::defaultValue)
      .Field("storeVariable", &VelkorGetFromRemote::storeVariable);
  // The parameters are flat name and value pairs, numbered 1 to 5, not a list. A sixth would need
  // two new members and two new lines here.
  registry.Class<VelkorSendEvent>("VelkorSendEvent", kModule)
      .Base<fsm::Action>()
      .Field("eventName", &VelkorSendEvent::eventName)
      .Field("limitSendCount", &VelkorSendEvent::limitSendCount)
      .Field("limitSendVariableToCheck", &VelkorSendEvent::limitSendVariableToCheck)
      .Field("limitSendId", &VelkorSendEvent::limitSendId)
      .Field("param1name", &VelkorSendEvent::param1name)
      .Field("param1value", &VelkorSendEvent::param1value)
      .Field("param2name", &VelkorSendEvent::param2name)
      .Field("param2value", &VelkorSendEvent::param2value)
      .Field("param3name", &VelkorSendEvent::param3name)
      .Field("param3value", &VelkorSendEvent::param3value)
      .Field("param4name", &VelkorSendEvent::param4name)
      .Field("param4value", &VelkorSendEvent::param4value)
      .Field("param5name", &VelkorSendEvent::param5name)
      .Field("param5value", &VelkorSendEvent::param5value);
  registry.Class<VelkorSendCoreEvent>("VelkorSendCoreEvent", kModule)
      .Base<fsm::Action>()
      .Field("eventName", &VelkorSendCoreEvent::eventName)
      .Field("param1name", &VelkorSendCoreEvent::param1name)
      .Field("param1value", &VelkorSendCoreEvent::param1value);
  registry.Class<ClaimLevelPrize>("ClaimLevelPrize", kModule)
      .Base<fsm::Action>()
      .Field("prizeName", &ClaimLevelPrize::prizeName)
      .Field("prizeValue", &ClaimLevelPrize::prizeValue)
      .Field("itemEvent", &ClaimLevelPrize::itemEvent)
      .Field("currencyEvent", &ClaimLevelPrize::currencyEvent)
      .Field("failedEvent", &ClaimLevelPrize::failedEvent);

  // Unlike the actions above, the proxies are components, so they go through RegisterComponent,
  // with fsm::EventProxy as their base.
  engine::RegisterComponent<SetAnimBoolProxy>(registry, "SetAnimBoolProxy", kModule).Base<fsm::EventProxy>();
  engine::RegisterComponent<SetAnimIntProxy>(registry, "SetAnimIntProxy", kModule).Base<fsm::EventProxy>();
  engine::RegisterComponent<SetAnimStringProxy>(registry, "SetAnimStringProxy", kModule).Base<fsm::EventProxy>();
}

}  // namespace

void RegisterPresentationTypes() {
  // These three calls sit ahead of the guard and so run on each call, including repeated ones.
  // They come first because the types below build on theirs: the actions, for instance, name
  // fsm::Action as base.
  RegisterCustomizationTypes();
  tween::RegisterTweenTypes();
  fsm::RegisterFsmTypes();
  base::TypeRegistry& registry = base::TypeRegistry::Instance();
  // The first call marks the module and goes on; a later one stops here, so none of the types
  // below is registered twice.
  if (!registry.MarkModuleRegistered("Game.Presentation")) return;
  RegisterAnimation(registry);
  RegisterScreen(registry);
  RegisterCrowd(registry);
  RegisterActions(registry);
}
