#include "game/presentation/tap_script.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <sstream>

#include "base/text.h"
#include "game/customization/customizable_items_manager.h"
#include "game/customization/player.h"
#include "game/customization/rewards_manager.h"
#include "game/presentation/customization_panel.h"
#include "game/presentation/info_displayer.h"
#include "game/presentation/so_button_extension.h"
#include "game/presentation/tab_group.h"
#include "platform/engine/game_object.h"
#include "platform/engine/transform.h"
#include "platform/engine/ui/event_system.h"
#include "platform/engine/ui/rect_transform.h"

namespace {

// Frames run after each command: enough for the layout pass and a message to appear.
constexpr int kSettleFrames = 3;

const char* const kSlotNames[19] = {"skinTexture",    "eyeTexture",  "hairTexture",  "faceTexture",  "lipsTexture",
                                    "frontTexture",   "backTexture", "armLeftTexture", "armRightTexture",
                                    "shirtTexture",   "pantsTexture", "handsTexture", "feetTexture",  "headMesh",
                                    "hairPrefab",     "torsoMesh",   "handsMesh",    "legsMesh",     "feetMesh"};

std::string NameOf(const ItemPtr& item) { return item != nullptr ? item->name() : std::string("(none)"); }

std::vector<std::string> Words(std::string_view line) {
  std::vector<std::string> out;
  std::istringstream in{std::string(line)};
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

bool ParseNumber(const std::string& text, double& value) {
  std::optional<double> parsed = base::ParseDouble(text);
  if (!parsed || !std::isfinite(*parsed)) return false;
  value = *parsed;
  return true;
}

TabGroup* FindTabs() { return engine::Object::FindObjectOfType<TabGroup>(); }

TabButton* FindTab(const std::string& name) {
  TabGroup* group = FindTabs();
  if (group == nullptr) return nullptr;
  for (TabButton* tab : group->GetComponentsInChildren<TabButton>(true))
    if (tab->name() == name + "Tab" || tab->name() == name) return tab;
  return nullptr;
}

// The centre of an element's rectangle in screen units.
bool CentreOf(const engine::GameObject& object, engine::Vector3& point) {
  const engine::RectTransform* rt = engine::GetRectTransform(object);
  if (rt == nullptr) return false;
  const engine::Rect r = rt->rect();
  point = object.transform()->TransformPoint({r.x + r.width / 2, r.y + r.height / 2, 0});
  return true;
}

}  // namespace

struct TapScript::Snapshot {
  std::vector<std::string> slots;
  std::string gender;
  std::string tab;
  std::string page;
  std::string hovered;
  std::string message;
  bool messageShowing = false;
  std::vector<std::string> unlocked;
};

std::vector<TapScript::Step> TapScript::Parse(std::string_view text, std::vector<std::string>& errors) {
  std::vector<Step> steps;
  std::istringstream in{std::string(text)};
  int number = 0;
  for (std::string line; std::getline(in, line);) {
    ++number;
    std::vector<std::string> words = Words(line);
    if (words.empty() || words[0][0] == '#') continue;
    Step step{number, words[0], {words.begin() + 1, words.end()}};
    static const std::map<std::string, std::size_t> kArity = {{"tab", 1},    {"tap", 1},  {"gender", 1}, {"hover", 1},
                                                              {"at", 2},     {"wait", 1}, {"unlock", 1}};
    auto arity = kArity.find(step.command);
    if (arity == kArity.end()) {
      errors.push_back("line " + std::to_string(number) + ": unknown command '" + step.command + "'");
      continue;
    }
    if (step.args.size() != arity->second) {
      errors.push_back("line " + std::to_string(number) + ": '" + step.command + "' takes " +
                       std::to_string(arity->second) + (arity->second == 1 ? " argument" : " arguments"));
      continue;
    }
    double ignored = 0;
    if ((step.command == "wait" || step.command == "at") &&
        !std::all_of(step.args.begin(), step.args.end(), [&](const std::string& a) { return ParseNumber(a, ignored); })) {
      errors.push_back("line " + std::to_string(number) + ": '" + step.command + "' needs numbers");
      continue;
    }
    if (step.command == "wait" && (ParseNumber(step.args[0], ignored), ignored < 0 || ignored > 3600)) {
      errors.push_back("line " + std::to_string(number) + ": 'wait' takes 0 to 3600 seconds");
      continue;
    }
    steps.push_back(std::move(step));
  }
  return steps;
}

std::string TapScript::DemoScript() {
  return "# A tour of the customization screen.\n"
         "tab Hair\n"
         "tap HairLong\n"
         "tap HairBlonde\n"
         "tap HairCrewCut\n"
         "tap HairBrown\n"
         "tap HairMohawk\n"
         "wait 2\n"
         "hover Gloves\n"
         "tab Gloves\n"
         "tap GlovesMMA\n"
         "tap GloveBlue\n"
         "tab Trousers\n"
         "tap PantsRed\n"
         "gender Female\n"
         "tab Hair\n"
         "tap HairBun\n"
         "gender Male\n"
         "unlock HairMohawk\n"
         "tap HairMohawk\n"
         "hover -\n";
}

TapScript::TapScript(Tick tick, std::ostream& out, double frameSeconds)
    : tick_(std::move(tick)), out_(out), frameSeconds_(frameSeconds > 0 ? frameSeconds : 1.0 / 60.0) {}

void TapScript::RunFrames(double seconds) {
  const int frames = std::max(1, static_cast<int>(std::ceil(seconds / frameSeconds_ - 1e-9)));
  for (int i = 0; i < frames; ++i) tick_(frameSeconds_);
}

TapScript::Snapshot TapScript::Take() const {
  Snapshot s;
  CustomizableItemsManager* catalogue = CustomizableItemsManager::Instance();
  if (Player* fighter = catalogue != nullptr ? catalogue->PlayerCharacter() : nullptr) {
    for (Player::Slot slot : Player::_allFields) s.slots.push_back(NameOf(fighter->*slot));
    s.gender = base::ToText(fighter->gender);
  }
  if (TabGroup* group = FindTabs()) {
    if (TabButton* tab = group->selectedTab.Get()) s.tab = tab->name();
    for (const auto& page : group->tabPages)
      if (page && page->activeSelf()) s.page = page->name();
  }
  if (engine::EventSystem* events = engine::EventSystem::current())
    if (engine::GameObject* hovered = events->hovered()) {
      // Item buttons are clones of one template: name them by their item.
      SOButtonExtension* item = hovered->GetComponentInParent<SOButtonExtension>();
      s.hovered = item != nullptr && item->itemSO != nullptr ? item->itemSO->name() : hovered->name();
    }
  if (InfoDisplayer* displayer = InfoDisplayer::Instance()) {
    if (InfoMessage* box = displayer->infoMessage.Get()) {
      if (box->infoField) s.message = box->infoField->text;
      s.messageShowing = box->uiAnimator && box->uiAnimator->state() != UIAnimator::State::Hidden;
    }
  }
  if (RewardsManager* rewards = catalogue != nullptr ? catalogue->RewardsManager() : nullptr)
    for (const ItemPtr& item : rewards->UnlockedItems()) s.unlocked.push_back(NameOf(item));
  return s;
}

void TapScript::Report(const Snapshot& before, const Snapshot& after) {
  for (std::size_t i = 0; i < after.slots.size() && i < before.slots.size(); ++i)
    if (before.slots[i] != after.slots[i])
      out_ << "  " << kSlotNames[i] << ": " << before.slots[i] << " -> " << after.slots[i] << "\n";
  if (before.gender != after.gender) out_ << "  gender: " << before.gender << " -> " << after.gender << "\n";
  if (before.tab != after.tab) out_ << "  tab: " << before.tab << " -> " << after.tab << "\n";
  if (before.page != after.page) out_ << "  page: " << before.page << " -> " << after.page << "\n";
  if (before.hovered != after.hovered)
    out_ << "  hover: " << (before.hovered.empty() ? "-" : before.hovered) << " -> "
         << (after.hovered.empty() ? "-" : after.hovered) << "\n";
  if (after.messageShowing && (!before.messageShowing || before.message != after.message))
    out_ << "  message: \"" << after.message << "\"\n";
  else if (before.messageShowing && !after.messageShowing)
    out_ << "  message hidden\n";
  for (std::size_t i = before.unlocked.size(); i < after.unlocked.size(); ++i)
    out_ << "  unlocked: " << after.unlocked[i] << "\n";
}

bool TapScript::Execute(const Step& step) {
  engine::EventSystem* events = engine::EventSystem::current();
  auto tapAt = [&](engine::GameObject& target) {
    engine::Vector3 point;
    if (events == nullptr || !CentreOf(target, point)) {
      out_ << "  cannot tap " << target.name() << ": no event system or no rectangle\n";
      return false;
    }
    engine::GameObject* hit = events->RaycastTop(point);
    if (hit == nullptr || !hit->transform()->IsChildOf(target.transform())) {
      out_ << "  " << target.name() << " is covered by " << (hit != nullptr ? hit->name() : std::string("nothing"))
           << "\n";
      return false;
    }
    events->Tap(point);
    return true;
  };

  const std::string& arg = step.args.empty() ? std::string() : step.args[0];
  if (step.command == "tab" || (step.command == "hover" && arg != "-")) {
    TabButton* tab = FindTab(arg);
    if (tab == nullptr || !tab->gameObject()->activeInHierarchy()) {
      out_ << "  no tab " << arg << "\n";
      return false;
    }
    if (step.command == "tab") return tapAt(*tab->gameObject());
    engine::Vector3 point;
    if (events == nullptr || !CentreOf(*tab->gameObject(), point)) return false;
    events->PointerMove(point);
    return true;
  }
  if (step.command == "hover") {
    if (events != nullptr) events->PointerMove({-1000, -1000, 0});
    return events != nullptr;
  }
  if (step.command == "tap") {
    for (SOButtonExtension* button : engine::Object::FindObjectsOfType<SOButtonExtension>()) {
      if (button->itemSO != nullptr && button->itemSO->name() == arg) return tapAt(*button->gameObject());
    }
    out_ << "  " << arg << " is not on the page in view\n";
    return false;
  }
  if (step.command == "gender") {
    for (PhysiqueButtonExtension* button : engine::Object::FindObjectsOfType<PhysiqueButtonExtension>())
      if (base::ToText(button->gender) == arg) return tapAt(*button->gameObject());
    out_ << "  no gender button " << arg << "\n";
    return false;
  }
  if (step.command == "at") {
    double x = 0, y = 0;
    ParseNumber(step.args[0], x);
    ParseNumber(step.args[1], y);
    if (events == nullptr || !events->Tap({static_cast<float>(x), static_cast<float>(y), 0})) {
      out_ << "  nothing to tap at " << step.args[0] << " " << step.args[1] << "\n";
      return false;
    }
    return true;
  }
  if (step.command == "wait") {
    double seconds = 0;
    ParseNumber(arg, seconds);
    RunFrames(seconds);
    return true;
  }
  if (step.command == "unlock") {
    CustomizableItemsManager* catalogue = CustomizableItemsManager::Instance();
    RewardsManager* rewards = catalogue != nullptr ? catalogue->RewardsManager() : nullptr;
    if (rewards != nullptr) {
      for (const ItemPtr& item : catalogue->GetAllItems()) {
        if (item != nullptr && item->name() == arg) {
          rewards->UnlockItem(item);
          return true;
        }
      }
    }
    out_ << "  no item " << arg << " to unlock\n";
    return false;
  }
  return false;
}

int TapScript::Run(const std::vector<Step>& steps) {
  int failed = 0;
  for (const Step& step : steps) {
    out_ << "> " << step.command;
    for (const std::string& a : step.args) out_ << " " << a;
    out_ << "\n";
    Snapshot before = Take();
    if (!Execute(step)) ++failed;
    RunFrames(kSettleFrames * frameSeconds_);
    Report(before, Take());
  }
  return failed;
}
