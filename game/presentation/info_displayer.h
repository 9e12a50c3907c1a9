// InfoDisplayer: shows short messages in one message box, in particular the message for a
// locked customization item, chosen by the item's UnlockType.
//
// The displayer that woke up last is Instance(). The box is made from `prefab` as a child
// of the displayer on the first message and reused for every later one. Main thread only.
#pragma once

#include <string>
#include <vector>

#include "game/customization/customization_type.h"
#include "game/customization/item_so.h"
#include "game/presentation/info_message.h"
#include "platform/engine/behaviour.h"
#include "platform/engine/ref.h"
#include "game/presentation/item_so_message_types.h"

class InfoDisplayer : public engine::Cloneable<InfoDisplayer, engine::Behaviour> {
 public:
  // The message box template.
  engine::Ref<InfoMessage> prefab;
  std::vector<ItemSOMessageTypes> infoTexts;
  // The message box, made on first use.
  engine::Ref<InfoMessage> infoMessage;

  // The last displayer that woke up (nullptr once it is destroyed).
  static InfoDisplayer* Instance() { return instance_.Get(); }

  // The message of the first entry of infoTexts for the item's unlock type (the empty text
  // when none matches), shown in the box. `caller` is the requesting object; unused.
  void ShowMessage(const ItemPtr& itemSo, const engine::Object* caller);
  void ShowMessage(const std::string& message, const engine::Object* caller);

 protected:
  void Awake() override;

 private:
  static constinit inline engine::Ref<InfoDisplayer> instance_{};
};
