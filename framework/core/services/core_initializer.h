// CoreInitializer: discovers the framework's services, orders them by their declared
// dependencies, creates them, starts them strictly one after another and stops them in
// reverse order. `Core` owns the one instance; tests may make their own.
//
// Discovery works over the type registry: every registered type that implements
// ICoreService is considered. Interfaces carrying ServiceIdentifyingTypeAttribute /
// ServiceTypeKeyAttribute are identifying types: each gets one service, of the class the
// configuration names at the interface's TypeKey, else of its DefaultType. Every concrete
// class that implements no identifying interface is a service of its own. Services then
// come in a depth-first topological order of their required and initialise-after
// dependencies (discovery order otherwise).
//
// The `Core` facade is described to the initializer by a CoreFacadeDescription: its type
// name and its static properties, each with the full name of the type it holds. The
// initializer fills the property whose type is a service's identifying type with the
// service's instance, and the IRemoteConfigHandler property with the handler.
//
// Threads: main thread only. Asynchronous services may finish elsewhere but report on the
// main thread.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/event.h"
#include "base/type_registry.h"
#include "framework/core/config/config.h"
#include "framework/core/config/framework_config_nodes.h"
#include "framework/core/services/core_service.h"
#include "framework/core/services/identifying_services.h"

namespace Pellago {

// One static property of the facade: its name, the full name of its type, and its storage
// (the object as that type).
struct CoreStaticProperty {
  std::string name;
  std::string typeName;
  std::function<void(base::SharedObject)> set;
  std::function<base::SharedObject()> get;
};

struct CoreFacadeDescription {
  std::string typeName;
  std::vector<CoreStaticProperty> properties;

  // The property of type `typeName`, or null.
  const CoreStaticProperty* FindProperty(std::string_view propertyTypeName) const;
};

// One service to run: its identifying type, its class and instance, its dependencies and
// its part in the start and stop sequences.
class CoreServiceInitializer {
 public:
  virtual ~CoreServiceInitializer();

  const base::ClassInfo* IdentifyingType() const { return identifyingType_; }
  const base::ClassInfo* ServiceType() const { return serviceType_; }
  // The configuration tree the class was resolved from (the root), or null.
  const PropertyTree::TreePtr& ConfigTree() const { return configTree_; }
  // The instance as its own class; empty until created.
  const base::SharedObject& Instance() const { return instance_; }
  ICoreServiceBase* Service() const { return service_; }
  IAsyncCoreService* AsyncService() const { return asyncService_; }
  const CoreStaticProperty* CoreProperty() const { return coreProperty_; }
  const std::vector<const base::ClassInfo*>& RequiredServices() const { return requiredServices_; }
  const std::vector<const base::ClassInfo*>& InitializeAfterServices() const { return initializeAfterServices_; }
  // Names of required services that name no registered type.
  const std::vector<std::string>& UnresolvedRequiredServices() const { return unresolvedRequired_; }
  bool IsServiceInitialized() const { return service_ != nullptr && service_->IsInitialized(); }

  // Whether this service's class is `type` or derives from or implements it.
  bool Matches(const base::ClassInfo& type) const;
  // Whether a failed start of this service fails the start-up (its identifying type asks
  // for it).
  bool FailsCoreOnFailure() const;

 protected:
  CoreServiceInitializer(const base::ClassInfo* identifyingType, const base::ClassInfo* serviceType,
                         PropertyTree::TreePtr configTree);

 private:
  friend class CoreInitializer;

  void ResolveDependencies();
  // Creates the instance; false (reported through Exceptions::Throw) when the class does
  // not implement the identifying type.
  bool CreateInstance(const CoreFacadeDescription& core);
  void Start(std::function<void(bool)> done);
  void Stop(std::function<void()> done);
  void Clear();

  const base::ClassInfo* identifyingType_;
  const base::ClassInfo* serviceType_;
  PropertyTree::TreePtr configTree_;
  base::SharedObject instance_;
  ICoreServiceBase* service_ = nullptr;
  IAsyncCoreService* asyncService_ = nullptr;
  const CoreStaticProperty* coreProperty_ = nullptr;
  std::vector<const base::ClassInfo*> requiredServices_;
  std::vector<const base::ClassInfo*> initializeAfterServices_;
  std::vector<std::string> unresolvedRequired_;
  std::function<void(bool)> pendingStart_;
  std::function<void()> pendingStop_;
};

// A service whose class is chosen by the configuration: the value at the identifying
// type's TypeKey, else its DefaultType.
class TypeConfigurableCoreServiceInitializer : public CoreServiceInitializer {
 public:
  // The class for `identifyingType` (see above); null, with the reasons logged, when there
  // is none.
  static const base::ClassInfo* ResolveServiceType(const base::ClassInfo& identifyingType,
                                                   const PropertyTree::TreePtr& configTree);

  TypeConfigurableCoreServiceInitializer(const base::ClassInfo* identifyingType, const base::ClassInfo* serviceType,
                                         PropertyTree::TreePtr configTree)
      : CoreServiceInitializer(identifyingType, serviceType, std::move(configTree)) {}
};

class CoreInitializer {
 public:
  static constexpr std::string_view AlreadyDeinitializingWarning =
      "Core is being deinitialized. Cannot start another deinitialization process until current one is finished.";

  explicit CoreInitializer(CoreFacadeDescription core);
  ~CoreInitializer();
  CoreInitializer(const CoreInitializer&) = delete;
  CoreInitializer& operator=(const CoreInitializer&) = delete;

  // Fails with InvalidOperationException "Type '{0}' does not contain public static Config
  // property and as such is not fit to be treated as 'Core' class." when the facade has no
  // property of type Pellago.Config.
  static void CheckCoreType(const CoreFacadeDescription& core);

  // Starts every service (see the header comment); `callback(result)` when done. Logs a
  // warning and returns when already initialized or initializing (the callback is not
  // called). A cycle among the dependencies throws InvalidOperationException (with the
  // sort's CyclicDependencyException inside); the initializer is then not initializing.
  void Initialize(std::shared_ptr<Pellago::Config> config, std::function<void(bool)> callback);
  // Stops every started service in reverse order, then the remote-configuration handler;
  // with `clearServiceInstances`, drops the instances and empties their properties. The
  // service list and the configuration are dropped in any case. Logs and calls `callback`
  // at once when already stopping or not initialized.
  void Deinitialize(bool clearServiceInstances, std::function<void()> callback);

  bool IsInitialized() const { return isInitialized_; }
  bool IsInitializing() const { return isInitializing_; }
  bool IsDeinitializing() const { return isDeinitializing_; }
  const std::shared_ptr<Pellago::Config>& GetConfig() const { return config_; }
  const std::shared_ptr<ServicesFacadeConfigNode>& FacadeConfig() const { return facadeConfig_; }
  const CoreFacadeDescription& Core() const { return core_; }
  IRemoteConfigHandler* RemoteConfigHandler() const { return remoteConfigHandler_.get(); }

  // The services in start order (after creation; empty before and after a stop).
  const std::vector<std::unique_ptr<CoreServiceInitializer>>& Services() const { return services_; }
  int CurrentlyInitializedServiceIndex() const { return currentlyInitializedServiceIndex_; }

  // The first service in start order whose class is `type` or derives from or implements
  // it, as `type`; empty when none.
  base::SharedObject FindService(const base::ClassInfo& type) const;

  // The services that would run for `config`, in discovery order (not yet sorted).
  static std::vector<std::unique_ptr<CoreServiceInitializer>> DiscoverServices(const PropertyTree::TreePtr& config);

 private:
  void ContinueAfterRemoteConfig();
  void StartServices();
  // An asynchronous completion of the service at `index`.
  void OnServiceInitialized(std::size_t index, bool result);
  // Logs the completion and applies the failure rule; true when the start goes on.
  bool OnServiceCompleted(std::size_t index, bool result);
  void Finish(bool result);
  void StopNext(std::size_t remaining, bool clearServiceInstances);
  void FinishStop(bool clearServiceInstances);
  // The message about missing or ambiguous required services; empty when all is well.
  std::string CheckRequiredServices() const;
  void Sort();

  CoreFacadeDescription core_;
  std::shared_ptr<Pellago::Config> config_;
  std::shared_ptr<ServicesFacadeConfigNode> facadeConfig_;
  std::shared_ptr<IRemoteConfigHandler> remoteConfigHandler_;
  const CoreStaticProperty* remoteConfigHandlerProperty_ = nullptr;
  std::vector<std::unique_ptr<CoreServiceInitializer>> services_;
  std::function<void(bool)> initializeCallback_;
  std::function<void()> deinitializeCallback_;
  int currentlyInitializedServiceIndex_ = 0;
  bool isInitialized_ = false;
  bool isInitializing_ = false;
  bool isDeinitializing_ = false;
  // Lets callbacks that outlive the initializer see that it is gone.
  std::shared_ptr<CoreInitializer*> self_;
};

}  // namespace Pellago
