/*
 * Publishes each UI component to the type registry under a string name, pairing field names with
 * member pointers. One pass runs per registry: the module mark at the top stops a repeat. After
 * that each type gets its own chain, and Image and Text point back to Graphic for the fields they
 * share.
 */
#include "platform/engine/ui/register_ui_types.h"

#include "base/type_registry.h"
#include "platform/engine/assets/object_fields.h"
#include "platform/engine/ui/button.h"
#include "platform/engine/ui/canvas_group.h"
#include "platform/engine/ui/event_system.h"
#include "platform/engine/ui/graphic.h"
#include "platform/engine/ui/layout_group.h"
#include "platform/engine/ui/rect_transform.h"

namespace engine {

void RegisterUITypes() {
  base::TypeRegistry& registry = base::TypeRegistry::Instance();
  // The mark is taken before anything is registered, so a second call leaves here without adding
  // the same names again.
  if (!registry.MarkModuleRegistered("Engine.UI")) return;
  constexpr const char* kModule = "Engine.UI";

  RegisterComponent<RectTransform>(registry, "Engine.UI.RectTransform", kModule)
      .Field("width", &RectTransform::width)
      .Field("height", &RectTransform::height)
      .Field("pivotX", &RectTransform::pivotX)
      .Field("pivotY", &RectTransform::pivotY);
  // Marked abstract because it serves as a base: color and raycastTarget are listed once here, and
  // Image and Text refer to them through Base<Graphic>.
  RegisterComponent<Graphic>(registry, "Engine.UI.Graphic", kModule)
      .Abstract()
      .Field("color", &Graphic::color)
      .Field("raycastTarget", &Graphic::raycastTarget);
  RegisterComponent<Image>(registry, "Engine.UI.Image", kModule).Base<Graphic>().Field("sprite", &Image::sprite);
  RegisterComponent<Text>(registry, "Engine.UI.Text", kModule)
      .Base<Graphic>()
      .Field("text", &Text::text)
      .Field("fontSize", &Text::fontSize);
  RegisterComponent<Button>(registry, "Engine.UI.Button", kModule).Field("interactable", &Button::interactable);
  RegisterComponent<CanvasGroup>(registry, "Engine.UI.CanvasGroup", kModule)
      .Field("alpha", &CanvasGroup::alpha)
      .Field("interactable", &CanvasGroup::interactable)
      .Field("blocksRaycasts", &CanvasGroup::blocksRaycasts);
  // The numbers must equal those of LayoutGroup::Axis, so a new enumerator needs its pair here
  // too.
  registry.Enum<LayoutGroup::Axis>("Engine.UI.LayoutGroup.Axis", {{"Horizontal", 0}, {"Vertical", 1}}, false, kModule);
  RegisterComponent<LayoutGroup>(registry, "Engine.UI.LayoutGroup", kModule)
      .Field("axis", &LayoutGroup::axis)
      .Field("columns", &LayoutGroup::columns)
      .Field("spacing", &LayoutGroup::spacing)
      .Field("padding", &LayoutGroup::padding)
      .Field("cellWidth", &LayoutGroup::cellWidth)
      .Field("cellHeight", &LayoutGroup::cellHeight);
  RegisterComponent<EventSystem>(registry, "Engine.UI.EventSystem", kModule);
}

}  // namespace engine
