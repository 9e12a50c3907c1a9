// Graphic, Image and Text: the visible parts of the UI, held as state; the renderer in
// platform/engine/render draws them over the scene, when there is one.
//
// A Graphic has a colour and may be a target of pointer hits (raycastTarget): the event
// system finds the topmost active graphic under a point (see event_system.h). Image shows a
// sprite tinted by its colour; Text shows a string. Each needs a RectTransform on its object
// to be hit; AddComponent does not add one by itself. Main thread only.
#pragma once

#include <memory>
#include <string>

#include "platform/engine/behaviour.h"
#include "platform/engine/graphics/color.h"
#include "platform/engine/graphics/sprite.h"

namespace engine {

class RectTransform;

class Graphic : public Behaviour {
 public:
  Color color = Color::white();
  bool raycastTarget = true;

  RectTransform* rectTransform() const;
  // The colour's alpha times the alpha of every CanvasGroup on the object and its ancestors.
  float EffectiveAlpha() const;

 protected:
  Graphic() = default;
  Graphic(const Graphic&) = default;
};

}  // namespace engine

// Declared in headers of their own, after what they build on here.
#include "platform/engine/ui/image.h"
#include "platform/engine/ui/text.h"
