// BaseScriptableObject: the base of the game's data assets, and the authoring tool's marker
// for the field that holds an asset's identifier.
#pragma once

#include <string>

#include "platform/engine/assets/scriptable_object.h"

// Marks the identifier field for the authoring tool, which fills it in when an asset is
// created. It carries no data and nothing reads it at run time; it is attached to the `id`
// field's registration as a declaration.
struct ScriptableObjectIdAttribute {};

class BaseScriptableObject : public engine::ScriptableObject {
 public:
  // Given when the asset is authored; nothing at run time reads or writes it.
  std::string id;
};
