/*
 * Picks a text for an item by its unlock type and puts it in one lazily made message box. The item
 * overload resolves the text and hands it to the string overload, which owns creating and showing
 * the box.
 */
#include "game/presentation/info_displayer.h"

#include "game/customization/logger.h"
#include "platform/engine/game_object.h"

void InfoDisplayer::Awake() { instance_ = this; }

void InfoDisplayer::ShowMessage(const ItemPtr& itemSo, const engine::Object* caller) {
  std::string message;
  // A null item or an unlisted unlock type leaves the text empty, and the box is still shown with
  // it.
  if (itemSo != nullptr) {
    for (const ItemSOMessageTypes& entry : infoTexts) {
      if (entry.unlockType == itemSo->unlockType) {
        message = entry.message;
        break;
      }
    }
  }
  ShowMessage(message, caller);
}

void InfoDisplayer::ShowMessage(const std::string& message, const engine::Object* /*caller*/) {
  if (!infoMessage) {
    // Without a prefab nothing is stored, so a later call tries again and warns again.
    InfoMessage* source = prefab.Get();
    if (source == nullptr) {
      Logger::ShowWarning("InfoDisplayer has no message prefab", {}, true);
      return;
    }
    infoMessage = engine::Object::Instantiate(source, transform());
  }
  if (InfoMessage* box = infoMessage.Get()) box->Show(message);
}
