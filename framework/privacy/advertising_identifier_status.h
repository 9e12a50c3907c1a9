// IAdvertisingIdentifierStatus, in a header named after it; advertisements_service.h tells how it fits with the rest.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "base/task.h"
#include "framework/core/config/config_node.h"
#include "framework/core/services/core_service.h"
#include "platform/android/android_java.h"

namespace Pellago::Privacy {

// Carries the outcome of one identifier query: support, identifier and error text. Code that reads
// it goes through the read-only interface, while the concrete class keeps the values in public
// fields, set by its constructor or afterwards. No lock guards them, so they must be final before
// another thread reads the object.
class IAdvertisingIdentifierStatus {
 public:
  // Lets an object be destroyed through a pointer to the interface.
  virtual ~IAdvertisingIdentifierStatus() = default;
  virtual bool IsSupported() const = 0;
  virtual std::string AdvertisingIdentifier() const = 0;
  virtual std::string ErrorMessage() const = 0;
};

class AdvertisingIdentifierStatus : public IAdvertisingIdentifierStatus {
 public:
  AdvertisingIdentifierStatus() = default;
  AdvertisingIdentifierStatus(std::string identifier, std::string error, bool supported)
      : advertisingIdentifier(std::move(identifier)), errorMessage(std::move(error)), isSupported(supported) {}
  bool IsSupported() const override { return isSupported; }
  // Returns a copy, which stays valid after the object is gone.
  std::string AdvertisingIdentifier() const override { return advertisingIdentifier; }
  std::string ErrorMessage() const override { return errorMessage; }

  std::string advertisingIdentifier;
  std::string errorMessage;
  bool isSupported = false;
};

}  // namespace Pellago::Privacy
