#include "game/register_types.h"

#include <gtest/gtest.h>

#include <string>

#include "base/type_registry.h"

namespace {

// The one call the host program makes must reach every module of every layer below the game:
// one class or enumeration of each module stands for it.
TEST(GameRegistrationTest, RegistersEveryModuleOfEveryLayerBelow) {
  base::ScopedTypeRegistry fresh;
  RegisterGameTypes();
  const base::TypeRegistry& registry = fresh.Get();
  const char* const classes[] = {
      "Engine.Color",                             // engine
      "Engine.UI.RectTransform",                  // engine UI
      "Fsm.Wait",                                 // state machines
      "Pellago.FilteredLogger.ILoggerOutput",     // framework logging
      "Pellago.PropertyTree",                     // framework core
      "Pellago.ICustomJsonSerialization",         // framework JSON
      "Pellago.Privacy.PrivacyPolicyView",        // privacy
      "Pellago.Assets.AssetsResource",            // assets
      "Pellago.Firebase.AndroidFirebaseService",  // app-services adapters
      "Pellago.CrossPromo.AdUnitConfiguration",   // cross-promotion
      "ItemSO",                                   // customization
      "UIAnimator",                               // presentation
  };
  for (const char* name : classes) EXPECT_NE(registry.FindClass(name), nullptr) << name;
  EXPECT_NE(registry.FindEnum("tween.Ease"), nullptr) << "tweening";
}

}  // namespace
