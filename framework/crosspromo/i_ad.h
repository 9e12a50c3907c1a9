// IAd: a cross-promotion ad handed to a caller, which shows it, forwards clicks and ends it.
//
// The events carry no arguments; subscribing and unsubscribing are safe from any thread
// (base::Event), and an ad may raise them on the thread its native plugin calls back on.
#pragma once

#include "base/event.h"

namespace Pellago::CrossPromo {

class IAd {
 public:
  virtual ~IAd() = default;

  base::Event<> Shown;
  base::Event<> Hidden;
  base::Event<> ShowFailed;
  base::Event<> Clicked;

  virtual void Show() = 0;
  virtual void Click() = 0;
  virtual void Hide() = 0;
  virtual void Destroy() = 0;
  virtual void Impress() = 0;
};

}  // namespace Pellago::CrossPromo
