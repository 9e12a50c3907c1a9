// IDataContainerService, in a header named after it; consent_status_data.h tells how it fits with the rest.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/event.h"
#include "base/task.h"
#include "framework/core/services/identifying_services.h"
#include "framework/core/smart_property.h"
#include "framework/privacy/consent_types.h"

namespace Pellago::Data {

// The data service's container and property operations.
class IDataContainerService : public virtual IDataService {
 public:
  virtual std::string DefaultLocalContainerKey() const = 0;
  virtual bool IsContainerInitialized(const std::string& containerKey) const = 0;
  // The observable property `key` of the container, made with `defaultValue` when new.
  virtual std::shared_ptr<SmartProperty<Privacy::ConsentStatus>> GetProperty(const std::string& key,
                                                                              Privacy::ConsentStatus defaultValue,
                                                                              const std::string& containerKey) = 0;
  // Saves the container; `callback(containerKey, success)` when done.
  virtual void Save(const std::string& containerKey, std::function<void(const std::string&, bool)> callback) = 0;

  // Raised with the container key when a container has finished loading.
  base::Event<const std::string&> ContainerInitializationSucceeded;
};

}  // namespace Pellago::Data
