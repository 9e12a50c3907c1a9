/*
 * Reads a small command script and plays it against the live customization screen, printing what
 * each command changed. Parse checks the text and yields steps; Run takes a Snapshot, lets Execute
 * carry out the step, runs a few frames and has Report print the differences from a second
 * Snapshot. Taps on items, tabs and buttons go through the event system at the target's centre, so
 * they meet the same covering elements as a pointer would. Objects are looked up afresh for each
 * step, and a command that cannot be carried out prints its reason and counts as failed.
 */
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
#include "platform/engine/message_delivery.h"
#include "platform/engine/transform.h"
#include "platform/engine/ui/button.h"
#include "platform/engine/ui/event_system.h"
#include "platform/engine/ui/graphic.h"
#include "platform/engine/ui/rect_transform.h"
#include "platform/engine/ui/slider.h"

namespace {

// Frames run after each command: enough for the layout pass and a message to appear.
constexpr int kSettleFrames = 3;

// Report pairs these names by index with the slots Take reads from Player::_allFields, so both
// lists must keep the same order and length.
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

// Leaves `value` alone on failure. Infinity and NaN are refused too, since the numbers go on to
// frame counts, screen positions and slider values.
bool ParseNumber(const std::string& text, double& value) {
  std::optional<double> parsed = base::ParseDouble(text);
  if (!parsed || !std::isfinite(*parsed)) return false;
  value = *parsed;
  return true;
}

// A shot's name becomes a file name: plain characters only, no folders, no hidden files.
bool IsShotName(const std::string& name) {
  if (name.empty() || name.size() > 64 || name[0] == '.') return false;
  return std::all_of(name.begin(), name.end(), [](unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.';
  });
}

// "HairPage" and "HairTab" read "Hair".
std::string ShortName(const std::string& name, std::string_view suffix) {
  // The name must be longer than the suffix, so an object called just "Page" keeps its name
  // instead of becoming empty.
  if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
    return name.substr(0, name.size() - suffix.size());
  return name;
}

// Names are compared exactly, case included, and the first match wins. A missing catalogue gives
// the same nullptr as an unknown name, so callers report both as an item not found.
ItemPtr FindItem(const std::string& name) {
  CustomizableItemsManager* catalogue = CustomizableItemsManager::Instance();
  if (catalogue == nullptr) return nullptr;
  for (const ItemPtr& item : catalogue->GetAllItems())
    if (item != nullptr && item->name() == name) return item;
  return nullptr;
}

engine::Slider* FindSlider(const std::string& name) {
  // The search takes in inactive sliders, which lets SetSlider tell one that cannot be moved from
  // one that does not exist. "Strong" matches "StrongSlider" as well as "Strong".
  for (engine::Slider* slider : engine::Object::FindObjectsOfType<engine::Slider>(true))
    if (slider->name() == name + "Slider" || slider->name() == name) return slider;
  return nullptr;
}

TabGroup* FindTabs() { return engine::Object::FindObjectOfType<TabGroup>(); }

// The tab page an object is on, or nullptr.
engine::GameObject* PageOf(const engine::GameObject& object) {
  TabGroup* group = FindTabs();
  if (group == nullptr) return nullptr;
  for (const auto& page : group->tabPages)
    if (page && object.transform()->IsChildOf(page->transform())) return page.Get();
  return nullptr;
}

engine::GameObject* PageInView() {
  TabGroup* group = FindTabs();
  if (group == nullptr) return nullptr;
  for (const auto& page : group->tabPages)
    if (page && page->activeSelf()) return page.Get();
  return nullptr;
}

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
  // The rectangle is in the element's own space, so its middle depends on the pivot: x = -50 with
  // width 100 gives 0, x = 0 with width 100 gives 50. TransformPoint then applies position and
  // scale, including the larger scale of a selected tab.
  point = object.transform()->TransformPoint({r.x + r.width / 2, r.y + r.height / 2, 0});
  return true;
}

}  // namespace

// What Report can compare, copied out as text and numbers so that it stays as it was while the
// step changes the live objects. Parts whose source object is absent keep their empty defaults.
struct TapScript::Snapshot {
  std::vector<std::string> slots;
  std::string gender;
  std::string tab;
  std::string page;
  std::string hovered;
  std::string message;
  bool messageShowing = false;
  std::vector<std::string> unlocked;
  std::vector<std::pair<std::string, float>> sliders;
  DeviceState device;
};

// A faulty line adds one error and yields no step, while the lines after it are still read, so one
// pass collects the errors of the whole script. The caller decides whether to run the steps when
// there are errors.
std::vector<TapScript::Step> TapScript::Parse(std::string_view text, std::vector<std::string>& errors) {
  std::vector<Step> steps;
  std::istringstream in{std::string(text)};
  int number = 0;
  for (std::string line; std::getline(in, line);) {
    // Counts blank, comment and refused lines too, so the number in an error matches the line in
    // the script.
    ++number;
    if (line.size() > kMaxLineLength) {
      errors.push_back("line " + std::to_string(number) + ": longer than " + std::to_string(kMaxLineLength) +
                       " characters");
      continue;
    }
    std::vector<std::string> words = Words(line);
    // A comment has to start the line. In "tab Hair # first" the mark and the word after it count
    // as arguments, so the line is refused for having three.
    if (words.empty() || words[0][0] == '#') continue;
    Step step{number, words[0], {words.begin() + 1, words.end()}};
    // These two are left to CheckDeviceStep because they do not fit the table of fixed argument
    // counts: a button's label may be several words.
    if (step.command == "drag" || step.command == "press") {
      if (std::optional<std::string> problem = CheckDeviceStep(step))
        errors.push_back("line " + std::to_string(number) + ": " + *problem);
      else
        steps.push_back(std::move(step));
      continue;
    }
    static const std::map<std::string, std::size_t> kArity = {
        {"tab", 1},  {"tap", 1},    {"gender", 1}, {"hover", 1},  {"at", 2},
        {"wait", 1}, {"unlock", 1}, {"slider", 2}, {"screen", 0}, {"shot", 1}, {"message", 2}};
    auto arity = kArity.find(step.command);
    if (arity == kArity.end()) {
      errors.push_back("line " + std::to_string(number) + ": unknown command '" + Printable(step.command) + "'");
      continue;
    }
    // Must come before the checks below, which index into the arguments without testing their
    // number.
    if (step.args.size() != arity->second) {
      errors.push_back("line " + std::to_string(number) + ": '" + step.command + "' takes " +
                       (arity->second == 0 ? std::string("no") : std::to_string(arity->second)) +
                       (arity->second == 1 ? " argument" : " arguments"));
      continue;
    }
    double ignored = 0;
    if ((step.command == "wait" || step.command == "at") &&
        !std::all_of(step.args.begin(), step.args.end(), [&](const std::string& a) { return ParseNumber(a, ignored); })) {
      errors.push_back("line " + std::to_string(number) + ": '" + step.command + "' needs numbers");
      continue;
    }
    if (step.command == "slider" && !ParseNumber(step.args[1], ignored)) {
      errors.push_back("line " + std::to_string(number) + ": 'slider' needs a name and a number");
      continue;
    }
    if (step.command == "shot" && !IsShotName(step.args[0])) {
      errors.push_back("line " + std::to_string(number) + ": a shot's name is up to 64 letters, digits, '-', '_' "
                       "and '.', not starting with '.'");
      continue;
    }
    // The number was checked above, so this parse is sure to set `ignored`, and the comma passes
    // on to the range test. The range is inclusive: 0 and 3600 are both accepted.
    if (step.command == "wait" && (ParseNumber(step.args[0], ignored), ignored < 0 || ignored > 3600)) {
      errors.push_back("line " + std::to_string(number) + ": 'wait' takes 0 to 3600 seconds");
      continue;
    }
    steps.push_back(std::move(step));
  }
  return steps;
}

// Makes text from the script fit to print on one line. `limit` counts bytes of the input, not of
// the result, which can grow: a tab character, byte 0x09, becomes the four characters \x09. Bytes
// from 0x80 up pass unchanged, so UTF-8 text stays readable.
std::string TapScript::Printable(std::string_view text, std::size_t limit) {
  std::string out;
  std::size_t i = 0;
  for (; i < text.size() && i < limit; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7F) {
      static const char kDigits[] = "0123456789ABCDEF";
      out += "\\x";
      out += kDigits[c >> 4];
      out += kDigits[c & 0xF];
    } else {
      out += static_cast<char>(c);
    }
  }
  if (i < text.size()) {
    // Cut on a character boundary: drop a partial UTF-8 sequence at the end.
    std::size_t end = out.size();
    while (end > 0 && (static_cast<unsigned char>(out[end - 1]) & 0xC0) == 0x80) --end;
    // If the cut falls after the first two bytes E2 82 of a three-byte character, the loop steps
    // back over 82, finds the lead byte E2 here, and both are removed.
    if (end > 0 && static_cast<unsigned char>(out[end - 1]) >= 0xC0) out.resize(end - 1);
    out += "...";
  }
  return out;
}

// Has to obey the rules Parse and Execute enforce. A tab command comes before the taps on its
// page, since TapItem refuses an item whose page is not in view; a colour follows the base item it
// belongs to; and the unlock step succeeds only if the item is still locked by then.
std::string TapScript::DemoScript() {
  return "# A tour of the customization screen.\n"
         "shot before-tour\n"
         "screen\n"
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
         "tab Tattoos\n"
         "tap TattooFrontTribal\n"
         "tap TattooArmLeftRose\n"
         "slider Strong 70\n"
         "slider Fat 20\n"
         "gender Female\n"
         "tab Hair\n"
         "tap HairBun\n"
         "gender Male\n"
         "unlock HairMohawk\n"
         "tap HairMohawk\n"
         "hover -\n"
         "screen\n"
         "shot after-tour\n"
         "message Crowd Cheering\n"
         "shot crowd-cheering\n";
}

void TapScript::RunFrames(double seconds) {
  // Rounds up to whole frames: 0.05 seconds at 0.02 a frame is 2.5, so 3 frames run. The small
  // subtraction keeps a quotient such as 3.0000000000000004 from becoming 4, and the lower bound
  // makes "wait 0" still run one frame.
  const int frames = std::max(1, static_cast<int>(std::ceil(seconds / frameSeconds_ - 1e-9)));
  for (int i = 0; i < frames; ++i) tick_(frameSeconds_);
}

// Only reads the scene, so it can be called before and after a step without affecting it. Each
// source is tested by itself: without a fighter the slots and gender stay empty, yet tabs, message
// and sliders are still recorded.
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
      // Every state other than Hidden counts as showing, so a box still on its way in or out is
      // included.
      s.messageShowing = box->uiAnimator && box->uiAnimator->state() != UIAnimator::State::Hidden;
    }
  }
  if (RewardsManager* rewards = catalogue != nullptr ? catalogue->RewardsManager() : nullptr)
    for (const ItemPtr& item : rewards->UnlockedItems()) s.unlocked.push_back(NameOf(item));
  // Inactive sliders are listed as well, so hiding a page does not shorten the list; Report
  // compares the two lists position by position.
  for (engine::Slider* slider : engine::Object::FindObjectsOfType<engine::Slider>(true))
    s.sliders.emplace_back(ShortName(slider->name(), "Slider"), slider->value());
  s.device = TakeDevice();
  return s;
}

// Prints only what differs, so a step without effect leaves just its echoed command line. Lists
// are compared up to the shorter length: if the fighter appears between the snapshots, its slots
// are not reported, but its gender is.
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
  // A message is printed when the box appears or its text changes while showing. The same text
  // showing in both snapshots prints nothing, even if the step asked for it again.
  if (after.messageShowing && (!before.messageShowing || before.message != after.message))
    out_ << "  message: \"" << after.message << "\"\n";
  else if (before.messageShowing && !after.messageShowing)
    out_ << "  message hidden\n";
  // Relies on new unlocks being added at the end of the list: with 2 entries before and 3 after,
  // only the entry at index 2 is printed.
  for (std::size_t i = before.unlocked.size(); i < after.unlocked.size(); ++i)
    out_ << "  unlocked: " << after.unlocked[i] << "\n";
  for (std::size_t i = 0; i < after.sliders.size() && i < before.sliders.size(); ++i)
    if (before.sliders[i] != after.sliders[i])
      out_ << "  " << after.sliders[i].first << ": " << base::ToText(before.sliders[i].second) << " -> "
           << base::ToText(after.sliders[i].second) << "\n";
  ReportDevice(before.device, after.device);
}

namespace {

// Taps the centre of `target` through the event system, unless something else is on top.
bool TapAt(engine::GameObject& target, std::ostream& out) {
  engine::EventSystem* events = engine::EventSystem::current();
  engine::Vector3 point;
  if (events == nullptr || !CentreOf(target, point)) {
    out << "  cannot tap " << target.name() << ": no event system or no rectangle\n";
    return false;
  }
  engine::GameObject* hit = events->RaycastTop(point);
  // The topmost hit may be a label or image inside the target, so a descendant counts as the
  // target. The test comes before the tap, so a covering element is named in the output and does
  // not receive the tap.
  if (hit == nullptr || !hit->transform()->IsChildOf(target.transform())) {
    out << "  " << target.name() << " is covered by " << (hit != nullptr ? hit->name() : std::string("nothing")) << "\n";
    return false;
  }
  events->Tap(point);
  return true;
}

}  // namespace

// Works from the item to its button and rules out, in turn, no such item, no button, another page
// and a hidden button, so that the output gives the specific reason. Only then does TapAt try the
// pointer.
bool TapScript::TapItem(const std::string& name) {
  const ItemPtr item = FindItem(name);
  if (item == nullptr) {
    out_ << "  no item " << Printable(name) << " in the catalogue\n";
    return false;
  }
  SOButtonExtension* button = nullptr;
  // An item may have several buttons. The first is kept as a fallback so that a hidden one can be
  // explained below, and a button active in the hierarchy replaces it.
  for (SOButtonExtension* candidate : engine::Object::FindObjectsOfType<SOButtonExtension>(true))
    if (candidate->itemSO == item && (button == nullptr || candidate->gameObject()->activeInHierarchy())) button = candidate;
  if (button == nullptr) {
    out_ << "  " << name << " has no button on the screen\n";
    return false;
  }
  engine::GameObject* page = PageOf(*button->gameObject());
  engine::GameObject* inView = PageInView();
  // Tested before the button's own active flag, so a button on a page out of view is reported by
  // its page. A button that is on no tab page passes on to the next check.
  if (page != nullptr && page != inView) {
    out_ << "  " << name << " is on the " << ShortName(page->name(), "Page") << " page, not on the "
         << (inView != nullptr ? ShortName(inView->name(), "Page") : std::string("(none)")) << " page in view\n";
    return false;
  }
  if (!button->gameObject()->activeSelf()) {
    // Its panel hides it: by the fighter's gender, or as a colour of another base item.
    CustomizableItemsManager* catalogue = CustomizableItemsManager::Instance();
    Player* fighter = catalogue != nullptr ? catalogue->PlayerCharacter() : nullptr;
    out_ << "  " << name << " is hidden: ";
    // Gender is tested before colour, so an item hidden on both counts is explained by gender.
    // Items marked Both never take this branch.
    if (fighter != nullptr && item->gender != Gender::Both && item->gender != fighter->gender) {
      out_ << "it is for " << base::ToText(item->gender) << " fighters\n";
    } else if (CustomizableItemsManager::IsColor(item)) {
      const ItemPtr base = catalogue != nullptr ? catalogue->GetEquippedItem(item->customizationType, false, true) : nullptr;
      out_ << "it is not a colour of the equipped " << NameOf(base) << "\n";
    } else {
      out_ << "its panel does not show it\n";
    }
    return false;
  }
  return TapAt(*button->gameObject(), out_);
}

// Goes straight to the rewards manager, not through a tap. It fails, with a reason, for an item
// already unlocked, so a script can rely on the step having changed something when it succeeds.
bool TapScript::Unlock(const std::string& name) {
  const ItemPtr item = FindItem(name);
  CustomizableItemsManager* catalogue = CustomizableItemsManager::Instance();
  RewardsManager* rewards = catalogue != nullptr ? catalogue->RewardsManager() : nullptr;
  if (item == nullptr) {
    out_ << "  no item " << Printable(name) << " in the catalogue\n";
    return false;
  }
  if (rewards == nullptr) {
    out_ << "  cannot unlock " << name << ": there is no rewards manager\n";
    return false;
  }
  if (!rewards->IsItemLocked(item)) {
    out_ << "  cannot unlock " << name << ": it is unlocked already\n";
    return false;
  }
  // An item is not unlocked ahead of the one it depends on; the script has to unlock the
  // dependency first. Only the direct dependency is looked at here.
  if (item->dependency != nullptr && rewards->IsItemLocked(item->dependency)) {
    out_ << "  cannot unlock " << name << ": it needs " << NameOf(item->dependency) << ", which is locked\n";
    return false;
  }
  rewards->UnlockItem(item);
  // The manager may decline, so success is judged by asking for the lock again and not by the call
  // having returned.
  if (rewards->IsItemLocked(item)) {
    out_ << "  cannot unlock " << name << ": the rewards manager kept it locked\n";
    return false;
  }
  return true;
}

// The topmost active button whose label (a text on it or below it) or object name is `label`.
bool TapScript::Press(const std::string& label) {
  engine::Button* found = nullptr;
  for (engine::Button* button : engine::Object::FindObjectsOfType<engine::Button>()) {
    if (!button->isActiveAndEnabled()) continue;
    bool named = button->name() == label;
    // One matching text is enough, so a button with an icon caption and a title can be pressed by
    // either. The match is exact, without trimming.
    for (const engine::Text* text : button->gameObject()->GetComponentsInChildren<engine::Text>())
      named = named || text->text == label;
    if (named) found = button;  // later in hierarchy order is drawn above
  }
  if (found == nullptr) {
    out_ << "  no button " << Printable(label) << " on the screen\n";
    return false;
  }
  return TapAt(*found->gameObject(), out_);
}

bool TapScript::SetSlider(const std::string& name, double value) {
  engine::Slider* slider = FindSlider(name);
  if (slider == nullptr) {
    out_ << "  no slider " << Printable(name) << "\n";
    return false;
  }
  if (!slider->gameObject()->activeInHierarchy() || !slider->enabled() || !slider->interactable()) {
    out_ << "  the " << name << " slider cannot be moved now\n";
    return false;
  }
  // The value is set directly, without a pointer gesture, so a slider covered by something else
  // still moves. The check above stands in for what a pointer would need: visible, enabled and
  // interactable.
  slider->SetValue(static_cast<float>(value));
  return true;
}

// Lists the state and changes nothing. Without a page in view the panels are skipped, but the
// sliders are still printed.
void TapScript::PrintScreen() {
  engine::GameObject* inView = PageInView();
  TabGroup* group = FindTabs();
  TabButton* tab = group != nullptr ? group->selectedTab.Get() : nullptr;
  out_ << "  page " << (inView != nullptr ? ShortName(inView->name(), "Page") : std::string("(none)")) << " (tab "
       << (tab != nullptr ? ShortName(tab->name(), "Tab") : std::string("(none)")) << ")\n";
  CustomizationPanel* screen = engine::Object::FindObjectOfType<CustomizationPanel>(true);
  CustomizableItemsManager* catalogue = CustomizableItemsManager::Instance();
  if (screen != nullptr) {
    for (const Panel& panel : screen->panels) {
      engine::LayoutGroup* list = panel.buttonsParent.Get();
      // The list is narrowed to panels on the page in view, the same items TapItem would not
      // refuse for their page.
      if (list == nullptr || inView == nullptr || !list->transform()->IsChildOf(inView->transform())) continue;
      out_ << "  " << list->name() << ":";
      const char* separator = " ";
      for (const auto& ref : panel.Buttons) {
        const SOButtonExtension* button = ref.Get();
        if (button == nullptr) continue;
        std::vector<std::string> marks;
        if (!button->gameObject()->activeSelf()) marks.push_back("hidden");
        if (button->isSelected) marks.push_back("selected");
        // "locked" is the catalogue's answer and "padlock" is what the button shows; printing them
        // apart makes a button that has not been refreshed stand out. A locked item drawn
        // correctly reads "HairMohawk (locked, padlock)".
        if (catalogue != nullptr && catalogue->IsItemLocked(button->itemSO)) marks.push_back("locked");
        if (const engine::Image* lock = button->padlock.Get(); lock != nullptr && lock->gameObject()->activeSelf())
          marks.push_back("padlock");
        out_ << separator << NameOf(button->itemSO);
        separator = ", ";
        if (!marks.empty()) {
          out_ << " (";
          for (std::size_t i = 0; i < marks.size(); ++i) out_ << (i > 0 ? ", " : "") << marks[i];
          out_ << ")";
        }
      }
      out_ << "\n";
    }
  }
  std::vector<engine::Slider*> sliders = engine::Object::FindObjectsOfType<engine::Slider>(true);
  if (!sliders.empty()) {
    out_ << "  sliders:";
    for (std::size_t i = 0; i < sliders.size(); ++i)
      out_ << (i > 0 ? ", " : " ") << ShortName(sliders[i]->name(), "Slider") << " " << base::ToText(sliders[i]->value());
    out_ << "\n";
  }
}

// Returns whether the step was carried out, and prints the reason when it was not. Arguments are
// indexed without a test because Parse has already checked their number and form, so steps should
// come from there.
bool TapScript::Execute(const Step& step) {
  engine::EventSystem* events = engine::EventSystem::current();
  // The conditional yields a temporary string in both cases, and binding it to the reference keeps
  // it alive to the end of the function.
  const std::string& arg = step.args.empty() ? std::string() : step.args[0];
  // Hovering and selecting share the tab lookup and part only at the end. "hover -" names no tab
  // and falls through to the next branch, which moves the pointer away.
  if (step.command == "tab" || (step.command == "hover" && arg != "-")) {
    TabButton* tab = FindTab(arg);
    if (tab == nullptr) {
      out_ << "  no tab " << Printable(arg) << "\n";
      return false;
    }
    if (!tab->gameObject()->activeInHierarchy()) {
      out_ << "  the " << arg << " tab is hidden\n";
      return false;
    }
    if (step.command == "tab") return TapAt(*tab->gameObject(), out_);
    engine::Vector3 point;
    if (events == nullptr || !CentreOf(*tab->gameObject(), point)) {
      out_ << "  cannot hover over " << arg << ": no event system or no rectangle\n";
      return false;
    }
    events->PointerMove(point);
    return true;
  }
  if (step.command == "hover") {
    if (events == nullptr) {
      out_ << "  cannot move the pointer: no event system\n";
      return false;
    }
    events->PointerMove({-1000, -1000, 0});
    return true;
  }
  if (step.command == "tap") return TapItem(arg);
  if (step.command == "gender") {
    // The argument is compared with the text of each button's gender value, so it must be spelled
    // as base::ToText writes it, for example "Female".
    for (PhysiqueButtonExtension* button : engine::Object::FindObjectsOfType<PhysiqueButtonExtension>())
      if (base::ToText(button->gender) == arg) return TapAt(*button->gameObject(), out_);
    out_ << "  no gender button " << Printable(arg) << "\n";
    return false;
  }
  if (step.command == "at") {
    double x = 0, y = 0;
    // The results are not tested because Parse lets "at" through only with two finite numbers.
    ParseNumber(step.args[0], x);
    ParseNumber(step.args[1], y);
    // Taps a bare position with no target in mind, so there is no covering check: whatever is on
    // top there receives it.
    if (events == nullptr || !events->Tap({static_cast<float>(x), static_cast<float>(y), 0})) {
      out_ << "  nothing to tap at " << Printable(step.args[0]) << " " << Printable(step.args[1]) << "\n";
      return false;
    }
    return true;
  }
  if (step.command == "wait") {
    double seconds = 0;
    ParseNumber(arg, seconds);
    // Run adds its settling frames after these, so "wait" always lasts a little longer than its
    // argument.
    RunFrames(seconds);
    return true;
  }
  if (step.command == "unlock") return Unlock(arg);
  if (step.command == "slider") {
    double value = 0;
    ParseNumber(step.args[1], value);
    return SetSlider(arg, value);
  }
  if (step.command == "screen") {
    PrintScreen();
    PrintOverlay();
    return true;
  }
  if (step.command == "drag") return Drag(step.args);
  if (step.command == "press") {
    std::string label = step.args[0];
    // Parse split the label at white space, so it is rebuilt with single spaces: "press Play
    // Now" looks for a button labelled "Play Now".
    for (std::size_t i = 1; i < step.args.size(); ++i) label += " " + step.args[i];
    return Press(label);
  }
  if (step.command == "message") {
    engine::GameObject* target = engine::GameObject::Find(arg);
    if (target == nullptr) {
      out_ << "  no object " << Printable(arg) << " in the loaded scenes\n";
      return false;
    }
    // The message carries an empty text. "message Crowd Cheering" finds the object Crowd and calls
    // its handler for Cheering; without such a handler the step fails.
    if (!engine::SendMessage(*target, step.args[1], "")) {
      out_ << "  " << arg << " has no handler for " << Printable(step.args[1]) << "\n";
      return false;
    }
    return true;
  }
  if (step.command == "shot") {
    if (!shot_) {
      out_ << "  cannot take the shot " << arg << ": this run draws no pictures\n";
      return false;
    }
    std::string error;
    // The callback returns where the picture went, or nothing, with the reason left in `error`.
    if (std::optional<std::string> where = shot_(arg, error)) {
      out_ << "  shot: " << *where << "\n";
      return true;
    }
    out_ << "  cannot take the shot " << arg << ": " << error << "\n";
    return false;
  }
  return false;
}

// Carries on after a failed step and returns how many failed, so 0 means that every step was
// carried out. Later steps may depend on a failed one and then fail as well.
int TapScript::Run(const std::vector<Step>& steps) {
  int failed = 0;
  for (const Step& step : steps) {
    out_ << "> " << Printable(step.command);
    for (const std::string& a : step.args) out_ << " " << Printable(a);
    out_ << "\n";
    // Taken before Execute because "wait" and other steps may change the scene within it. The
    // second snapshot waits for the settling frames, so layout and messages that need a frame are
    // included.
    Snapshot before = Take();
    if (!Execute(step)) ++failed;
    // A picture or a listing changes nothing: no frames run after them.
    if (step.command == "shot" || step.command == "screen") continue;
    // Runs after failed steps too, so a side effect of an incomplete step is still reported.
    RunFrames(kSettleFrames * frameSeconds_);
    Report(before, Take());
  }
  return failed;
}
