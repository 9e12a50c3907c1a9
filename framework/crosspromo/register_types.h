// The cross-promotion module's type registrations, and how other modules add the pieces
// that the cross-promotion service finds through the type registry.
//
// A waterfall source is found by the full name configured in "CrossPromo/waterfallsSource";
// impression and click targets are every registered concrete class of their kind, one
// instance each. A module that brings one registers it from its own register_types.cpp:
//
//   RegisterWaterfallsSource<TavikWaterfallSource>(reg, "Pellago.CrossPromo.Tavik.TavikWaterfallSource",
//                                                  "Pellago.CrossPromo.Tavik");
//   RegisterImpressionTarget<TavikImpressionTarget>(reg, "Pellago.CrossPromo.Tavik.TavikImpressionTarget",
//                                                   "Pellago.CrossPromo.Tavik");
//
// The class needs an argumentless constructor (the service creates it with no arguments).
// The helpers return the class builder, for further settings (former names, fields).
#pragma once

#include <string>
#include <utility>

#include "base/type_registry.h"
#include "framework/crosspromo/i_click_target.h"
#include "framework/crosspromo/i_impression_target.h"
#include "framework/crosspromo/i_waterfalls_source.h"

namespace Pellago::CrossPromo {

// Registers the module's enumerations, settings, interfaces, filters, targets, the empty
// source and the service. Idempotent.
void RegisterCrossPromoTypes();

template <class T>
base::ClassBuilder<T> RegisterWaterfallsSource(base::TypeRegistry& reg, std::string fullName, std::string module) {
  static_assert(std::is_default_constructible_v<T>, "the service creates its source with no arguments");
  return reg.Class<T>(std::move(fullName), std::move(module)).template Interface<IWaterfallsSource>();
}

template <class T>
base::ClassBuilder<T> RegisterImpressionTarget(base::TypeRegistry& reg, std::string fullName, std::string module) {
  static_assert(std::is_default_constructible_v<T>, "the service creates its targets with no arguments");
  return reg.Class<T>(std::move(fullName), std::move(module)).template Interface<IImpressionTarget>();
}

template <class T>
base::ClassBuilder<T> RegisterClickTarget(base::TypeRegistry& reg, std::string fullName, std::string module) {
  static_assert(std::is_default_constructible_v<T>, "the service creates its targets with no arguments");
  return reg.Class<T>(std::move(fullName), std::move(module)).template Interface<IClickTarget>();
}

}  // namespace Pellago::CrossPromo
