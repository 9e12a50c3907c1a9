/*
 * Checks that, once registration has run, the screen's components, structs and engine UI types can
 * be found by name in the shared type registry, and that an enum registered there turns its
 * numbers into text.
 */
#include "game/presentation/register_types.h"

#include <gtest/gtest.h>

#include "base/type_registry.h"
#include "game/presentation/ui_animator.h"

namespace {

TEST(PresentationTypesTest, ContentCanNameTheScreenAndItsAnimation) {
  RegisterPresentationTypes();
  RegisterPresentationTypes();  // a second call changes nothing
  auto& registry = base::TypeRegistry::Instance();
  for (const char* name : {"UIAnimator", "InfoDisplayer", "InfoMessage", "DisableAfterTime", "SOButtonExtension",
                           "PhysiqueButtonExtension", "CustomizationPanel", "Panel", "TabGroup", "TabButton",
                           "Engine.UI.Image", "Engine.UI.LayoutGroup", "Engine.Vector3"}) {
    // Not fatal, so one run lists each name that is absent.
    EXPECT_NE(registry.FindClass(name), nullptr) << name;
  }
  const base::EnumInfo* animation = registry.FindEnum<AnimationType>();
  ASSERT_NE(animation, nullptr);
  EXPECT_EQ(animation->ToText(2), "SlideHorizontal");
}

}  // namespace
