// WhitelistMechanism: answers whether given Android applications are installed.
//
//   if (WhitelistMechanism::instance->IsFbInstalled()) ...
//
// The facade creates it on its child object "WhitelistMechanism" at start-up and makes it the
// class-wide instance. An application counts as installed when the device's package manager
// has a launch intent for its package; the question goes through the engine's Java bridge
// (the current activity, its package manager), and any failure of the bridge answers false.
//
// Main thread only.
#pragma once

#include <string>

#include "platform/engine/behaviour.h"
#include "platform/engine/ref.h"

class WhitelistMechanism : public engine::Behaviour {
 public:
  // The facade's mechanism; empty before it started and once it is destroyed.
  static inline engine::Ref<WhitelistMechanism> instance;

  // The packages of the social network's apps, asked in this order.
  static constexpr const char* FacebookPackages[] = {"com.facebook.orca", "com.facebook.mlite", "com.facebook.lite",
                                                     "com.facebook.katana"};

  // Whether the application with the package name `productName` can be launched.
  bool HasApp(const std::string& productName) const;
  // Whether one of the social network's apps is installed; stops at the first found.
  bool IsFbInstalled() const;
};
