/*
 * Turns a configuration tree into a running set of services and later takes that set down again.
 * Initialize may wait for a remote configuration handler first, then passes control to
 * ContinueAfterRemoteConfig, which discovers, checks, sorts and creates the services before
 * StartServices runs them one by one. Each CoreServiceInitializer wraps one service object and
 * turns its events or exceptions into a single completion callback. The sequences share services_,
 * the current index and the three state flags, and a waiting step resumes through a weak handle
 * that shows whether the CoreInitializer still exists.
 */
#include "framework/core/services/core_initializer.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <stdexcept>
#include <utility>

#include "base/text.h"
#include "framework/core/config/config_tools.h"
#include "framework/core/exceptions.h"
#include "framework/core/reflection_utility.h"
#include "framework/core/services/service_declarations.h"
#include "framework/core/services/topological_sort.h"
#include "framework/logging/log.h"

namespace Pellago {
namespace {

using Utility::ReflectionUtility;

// These names are compared as text with CoreStaticProperty::typeName, so the facade description
// must spell them exactly so. CheckCoreType throws when the Config property is not found; the
// handler and plugins steps are simply left out without theirs.
constexpr std::string_view kConfigTypeName = "Pellago.Config";
constexpr std::string_view kRemoteConfigHandlerTypeName = "Pellago.IRemoteConfigHandler";
constexpr std::string_view kPluginsServiceTypeName = "Pellago.TestPlugins.IPluginsService";
constexpr std::string_view kConfigHashMismatchEvent = "core_config_hash_mismatch";

// The leaf text at `path`, without the property tree's warning for paths that do not
// resolve: an unconfigured key is an expected answer.
std::optional<std::string> FindValue(const PropertyTree::TreePtr& root, std::string_view path) {
  PropertyTree::TreePtr node = root;
  while (node) {
    // Each pass takes one segment off the front and goes down one tree; the last segment is read
    // as a property. A path of three segments therefore goes down twice and reads the third in the
    // tree it reached.
    std::size_t separator = path.find(PropertyTree::ConfigTreeSeparatorChar);
    if (separator == std::string_view::npos) {
      if (!node->ContainsPropertyKey(path)) return std::nullopt;
      return node->GetPropertyValue(path);
    }
    std::string_view segment = path.substr(0, separator);
    if (!node->ContainsPropertyTreeKey(segment)) return std::nullopt;
    node = node->GetPropertyTree(segment);
    path.remove_prefix(separator + 1);
  }
  // Reached when the root is null or a child tree comes back null, which counts as not configured.
  return std::nullopt;
}

// Either attribute is enough here, but ResolveServiceType also needs ServiceTypeKeyAttribute. An
// interface without that one gets a logged error and no service, and it still keeps its
// implementing classes from becoming services of their own.
bool IsIdentifyingType(const base::ClassInfo& type) {
  return type.IsInterface() &&
         (type.HasDeclaration<ServiceIdentifyingTypeAttribute>() || type.HasDeclaration<ServiceTypeKeyAttribute>());
}

std::string Join(const std::vector<std::string>& parts, std::string_view separator) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += separator;
    out += parts[i];
  }
  return out;
}

// Rethrows the exception being handled to find its type, so it must be called from inside a catch
// block; with no active exception the bare throw would end the program.
std::string DescribeCurrentException() {
  try {
    throw;
  } catch (const std::exception& error) {
    return error.what();
  } catch (...) {
    return "unknown exception";
  }
}

}  // namespace

// =======================================================================================
// CoreFacadeDescription
// =======================================================================================

const CoreStaticProperty* CoreFacadeDescription::FindProperty(std::string_view propertyTypeName) const {
  // The first match wins. The pointer leads into `properties`, so it holds only while that vector
  // keeps its elements in place; the initializers store such pointers for their whole life.
  for (const CoreStaticProperty& property : properties) {
    if (property.typeName == propertyTypeName) return &property;
  }
  return nullptr;
}

// =======================================================================================
// CoreServiceInitializer
// =======================================================================================

CoreServiceInitializer::CoreServiceInitializer(const base::ClassInfo* identifyingType,
                                               const base::ClassInfo* serviceType, PropertyTree::TreePtr configTree)
    : identifyingType_(identifyingType), serviceType_(serviceType), configTree_(std::move(configTree)) {}

// The event handlers capture a raw `this`, and the service object may outlive this initializer if
// someone else shares it, so they have to go first. After Clear() asyncService_ is null and there
// is nothing left to do.
CoreServiceInitializer::~CoreServiceInitializer() {
  if (asyncService_ != nullptr) {
    asyncService_->InitializationSucceeded.UnsubscribeAll(this);
    asyncService_->InitializationFailed.UnsubscribeAll(this);
    asyncService_->Deinitialized.UnsubscribeAll(this);
  }
}

bool CoreServiceInitializer::Matches(const base::ClassInfo& type) const {
  return serviceType_ != nullptr && serviceType_->IsAssignableTo(type);
}

// The attribute is read from the identifying type, not from the implementing class. For a service
// found without an identifying interface the two are the same. No attribute means that a failure
// is tolerated.
bool CoreServiceInitializer::FailsCoreOnFailure() const {
  const auto* declaration = identifyingType_->GetDeclaration<ServiceInitializationConfigurationAttribute>();
  return declaration != nullptr && declaration->FailCoreInitializationOnServiceInitializationFail;
}

// Must run before CheckRequiredServices and Sort, which read these lists. Required names that
// resolve to no type are kept as text, because there is no ClassInfo to match them with, and are
// later reported as missing.
void CoreServiceInitializer::ResolveDependencies() {
  requiredServices_.clear();
  initializeAfterServices_.clear();
  unresolvedRequired_.clear();
  if (const auto* required = serviceType_->GetDeclaration<RequiredServicesAttribute>()) {
    for (const ServiceTypeReference& reference : required->types) {
      if (const base::ClassInfo* type = reference.Resolve()) {
        requiredServices_.push_back(type);
      } else {
        unresolvedRequired_.push_back(reference.FullName());
      }
    }
  }
  if (const auto* after = serviceType_->GetDeclaration<InitializeAfterServicesAttribute>()) {
    for (const ServiceTypeReference& reference : after->types) {
      // A soft dependency on a type this build does not have is no error.
      if (const base::ClassInfo* type = reference.Resolve()) initializeAfterServices_.push_back(type);
    }
  }
}

// Exceptions::Throw may return instead of throwing, depending on the configured policy; false then
// tells the caller to drop this service and go on with the others.
bool CoreServiceInitializer::CreateInstance(const CoreFacadeDescription& core) {
  if (!serviceType_->IsAssignableTo(*identifyingType_)) {
    Exceptions::Throw(InvalidOperationException(
        base::Format("'{0}' is not an implementation of '{1}'. Invalid 'Services Facade Config'.",
                     serviceType_->FullName(), identifyingType_->FullName())));
    return false;
  }
  const base::TypeRegistry& registry = serviceType_->Registry();
  const base::ClassInfo* coreServiceClass = registry.FindClass<ICoreService>();
  if (coreServiceClass == nullptr) return false;
  try {
    instance_ = ReflectionUtility::CreateInstance(*serviceType_);
  } catch (...) {
    Exceptions::Throw(std::current_exception());
    return false;
  }
  // CastTo hands back an untyped pointer to the class asked for, so the static_cast must name that
  // same class. service_ and asyncService_ merely point into the object that instance_ holds and
  // must not be used once it is released.
  service_ = static_cast<ICoreService*>(serviceType_->CastTo(instance_.object.get(), *coreServiceClass));
  if (service_ == nullptr) {
    instance_ = {};
    return false;
  }
  if (const base::ClassInfo* asyncClass = registry.FindClass<IAsyncCoreService>();
      asyncClass != nullptr && serviceType_->IsAssignableTo(*asyncClass)) {
    asyncService_ = static_cast<IAsyncCoreService*>(serviceType_->CastTo(instance_.object.get(), *asyncClass));
    // The callback is taken out before it is called, so a repeated event, or one raised while no
    // start is pending, does nothing, and the callback finds pendingStart_ already empty.
    asyncService_->InitializationSucceeded.Subscribe(this, [this] {
      if (auto done = std::exchange(pendingStart_, nullptr)) done(true);
    });
    asyncService_->InitializationFailed.Subscribe(this, [this] {
      if (auto done = std::exchange(pendingStart_, nullptr)) done(false);
    });
    asyncService_->Deinitialized.Subscribe(this, [this] {
      if (auto done = std::exchange(pendingStop_, nullptr)) done();
    });
  }
  // The property is matched by the identifying type's full name and receives the object cast to
  // that type, not to its own class. ContinueAfterRemoteConfig creates all instances before the
  // first start, so a service can be visible on the facade before it is initialized.
  coreProperty_ = core.FindProperty(identifyingType_->FullName());
  if (coreProperty_ != nullptr && coreProperty_->set) {
    coreProperty_->set({serviceType_->CastTo(instance_.object, *identifyingType_), identifyingType_});
  }
  return true;
}

void CoreServiceInitializer::Start(std::function<void(bool)> done) {
  const std::string& name = serviceType_->FullName();
  // A service that is already initialized counts as a success and is not initialized a second
  // time.
  if (service_->IsInitialized()) {
    done(true);
    return;
  }
  try {
    if (asyncService_ != nullptr) {
      Log::InfoFormat("Will initialize service asynchronously: {0}", name);
      // The callback must be stored before Initialize(), since the service may raise its event
      // inside that call. Returning here leaves the report to the event handlers.
      pendingStart_ = std::move(done);
      service_->Initialize();
      return;
    }
    if (serviceType_->Name() != "EditorLoggerConfiguratorService") {
      Log::InfoFormat("Will initialize service synchronously: {0}", name);
    }
    service_->Initialize();
  } catch (...) {
    // A service whose start throws has failed to start; the failure rule decides the rest.
    Log::ErrorFormat("Service '{0}' failed while initializing: {1}", name, DescribeCurrentException());
    // An asynchronous start has parked its callback in pendingStart_. Taking it back reports the
    // failure now and keeps a late event from reporting the same start again.
    if (auto pending = std::exchange(pendingStart_, nullptr)) done = std::move(pending);
    if (done) done(false);
    return;
  }
  if (done) done(true);
}

// An asynchronous service reports through its Deinitialized event, a synchronous one on return. A
// throw is logged and still counts as stopped, so one failing service does not hold up the rest of
// the shutdown.
void CoreServiceInitializer::Stop(std::function<void()> done) {
  try {
    if (asyncService_ != nullptr) {
      pendingStop_ = std::move(done);
      service_->Deinitialize();
      return;
    }
    service_->Deinitialize();
  } catch (...) {
    Log::ErrorFormat("Service '{0}' failed while deinitializing: {1}", serviceType_->FullName(),
                     DescribeCurrentException());
    if (auto pending = std::exchange(pendingStop_, nullptr)) done = std::move(pending);
  }
  if (done) done();
}

// Empties the facade property before letting go of the instance, so the facade no longer hands out
// a service that is being dropped. The handlers are removed while asyncService_ still points to a
// live object.
void CoreServiceInitializer::Clear() {
  if (coreProperty_ != nullptr && coreProperty_->set) coreProperty_->set({});
  if (asyncService_ != nullptr) {
    asyncService_->InitializationSucceeded.UnsubscribeAll(this);
    asyncService_->InitializationFailed.UnsubscribeAll(this);
    asyncService_->Deinitialized.UnsubscribeAll(this);
  }
  asyncService_ = nullptr;
  service_ = nullptr;
  instance_ = {};
}

const base::ClassInfo* TypeConfigurableCoreServiceInitializer::ResolveServiceType(
    const base::ClassInfo& identifyingType, const PropertyTree::TreePtr& configTree) {
  const auto* key = identifyingType.GetDeclaration<ServiceTypeKeyAttribute>();
  if (key == nullptr) {
    Log::ErrorFormat("Cannot Initialize Service of type {0}. No 'ServiceTypeKeyAttribute' found on it.",
                     identifyingType.FullName());
    return nullptr;
  }
  // A missing or empty value falls through to DefaultType. A value that names an unknown type does
  // not: the error is logged and null is returned, so a misspelt class leaves the service out
  // instead of quietly running the default.
  std::optional<std::string> configured = configTree ? FindValue(configTree, key->TypeKey) : std::nullopt;
  if (configured && !configured->empty()) {
    const base::ClassInfo* type = ReflectionUtility::GetTypeIncludingFormerNames(*configured);
    if (type == nullptr) {
      Log::ErrorFormat(
          "The reflected type {0} was not found in Assembly. This might have happened because of namespace change. Please verify your 'Services Facade Config'",
          *configured);
    }
    return type;
  }
  if (key->DefaultType.empty()) return nullptr;
  return ReflectionUtility::GetTypeIncludingFormerNames(key->DefaultType);
}

// =======================================================================================
// CoreInitializer
// =======================================================================================

CoreInitializer::CoreInitializer(CoreFacadeDescription core)
    : core_(std::move(core)), self_(std::make_shared<CoreInitializer*>(this)) {
  // Looked up in core_ and not in the parameter, which has been moved from. The stored pointer
  // leads into core_.
  remoteConfigHandlerProperty_ = core_.FindProperty(kRemoteConfigHandlerTypeName);
}

// Callbacks hold a weak pointer to this cell. Clearing its content also covers a callback that has
// locked the cell and would keep it alive beyond the destructor.
CoreInitializer::~CoreInitializer() { *self_ = nullptr; }

void CoreInitializer::CheckCoreType(const CoreFacadeDescription& core) {
  if (core.FindProperty(kConfigTypeName) == nullptr) {
    throw InvalidOperationException(base::Format(
        "Type '{0}' does not contain public static Config property and as such is not fit to be treated as 'Core' class.",
        core.typeName));
  }
}

std::vector<std::unique_ptr<CoreServiceInitializer>> CoreInitializer::DiscoverServices(
    const PropertyTree::TreePtr& config) {
  std::vector<std::unique_ptr<CoreServiceInitializer>> services;
  const base::ClassInfo* coreService = base::TypeRegistry::Instance().FindClass<ICoreService>();
  if (coreService == nullptr) return services;
  const std::vector<const base::ClassInfo*> types =
      ReflectionUtility::GetInheritingTypes(*coreService, /*includeAbstract=*/true, /*includeInterfaces=*/true);

  // The identifying interfaces are gathered in a pass of their own, because a concrete class may
  // come before its interface in `types`.
  std::vector<const base::ClassInfo*> identifying;
  for (const base::ClassInfo* type : types) {
    if (IsIdentifyingType(*type)) identifying.push_back(type);
  }
  for (const base::ClassInfo* type : types) {
    if (IsIdentifyingType(*type)) {
      if (const base::ClassInfo* serviceType =
              TypeConfigurableCoreServiceInitializer::ResolveServiceType(*type, config)) {
        services.push_back(std::make_unique<TypeConfigurableCoreServiceInitializer>(type, serviceType, config));
      }
      continue;
    }
    if (type->IsAbstract()) continue;
    // A class behind an identifying interface runs only through that interface. If A and B both
    // implement it and the configuration names B, the interface's entry yields one service of
    // class B, and A is passed over here.
    bool implementsIdentifying = std::any_of(identifying.begin(), identifying.end(),
                                             [&](const base::ClassInfo* id) { return type->IsAssignableTo(*id); });
    if (!implementsIdentifying) {
      services.push_back(std::make_unique<TypeConfigurableCoreServiceInitializer>(type, type, config));
    }
  }
  return services;
}

void CoreInitializer::Initialize(std::shared_ptr<Pellago::Config> config, std::function<void(bool)> callback) {
  if (isInitialized_) {
    Log::Warning("Core is already initialized. Cannot initialize it again until it's deinitialized.");
    return;
  }
  if (isInitializing_) {
    Log::Warning(
        "Core is in process of initialization. Cannot Initialize it again until current initialization process fails or until it's deinitialized.");
    return;
  }
  isInitializing_ = true;
  initializeCallback_ = std::move(callback);
  config_ = config ? std::move(config) : std::make_shared<Pellago::Config>();
  facadeConfig_ = config_->GetConfigNode<ServicesFacadeConfigNode>();
  if (!facadeConfig_) facadeConfig_ = std::make_shared<ServicesFacadeConfigNode>();

  // A handler needs both a property on the facade and a type name in the configuration. If the
  // type is unknown, does not implement the interface or cannot be created, the error is logged
  // and the start goes on without a handler.
  remoteConfigHandler_.reset();
  if (remoteConfigHandlerProperty_ != nullptr && !facadeConfig_->remoteConfigHandlerTypeName.empty()) {
    const base::ClassInfo* handlerClass = base::TypeRegistry::Instance().FindClass<IRemoteConfigHandler>();
    const base::ClassInfo* type =
        ReflectionUtility::GetTypeIncludingFormerNames(facadeConfig_->remoteConfigHandlerTypeName);
    if (handlerClass != nullptr && type != nullptr && type->IsAssignableTo(*handlerClass) && type->CanCreate()) {
      base::SharedObject handler = ReflectionUtility::CreateInstance(*type);
      std::shared_ptr<void> asHandler = type->CastTo(handler.object, *handlerClass);
      // The aliasing constructor shares ownership with asHandler while exposing the typed pointer.
      remoteConfigHandler_ =
          std::shared_ptr<IRemoteConfigHandler>(asHandler, static_cast<IRemoteConfigHandler*>(asHandler.get()));
      if (remoteConfigHandlerProperty_->set) remoteConfigHandlerProperty_->set({asHandler, handlerClass});
    } else {
      Log::ErrorFormat("The reflected type {0} was not found in Assembly. This might have happened because of namespace change. Please verify your 'Services Facade Config'",
                       facadeConfig_->remoteConfigHandlerTypeName);
    }
  }

  if (remoteConfigHandler_ && facadeConfig_->waitForRemoteConfig) {
    std::weak_ptr<CoreInitializer*> weak = self_;
    // Shared with the callback so that only its first call continues the start; the handler may
    // call back more than once or after this object is gone.
    auto continued = std::make_shared<bool>(false);
    remoteConfigHandler_->Initialize([weak, continued] {
      auto self = weak.lock();
      if (!self || *self == nullptr || *continued) return;
      *continued = true;
      (*self)->ContinueAfterRemoteConfig();
    });
    return;
  }
  // Without waiting, the handler is started with no callback and the services start at once,
  // whether or not remote values have arrived.
  if (remoteConfigHandler_) remoteConfigHandler_->Initialize(nullptr);
  ContinueAfterRemoteConfig();

  // Comes after ContinueAfterRemoteConfig because the plugins property is filled when that service
  // is created. The static_cast relies on the property holding the object as IPluginsService,
  // which is how CreateInstance sets it.
  if (!ConfigTools::IsConfigFileUnchanged()) {
    if (const CoreStaticProperty* plugins = core_.FindProperty(kPluginsServiceTypeName);
        plugins != nullptr && plugins->get) {
      if (base::SharedObject service = plugins->get(); service.object) {
        static_cast<TestPlugins::IPluginsService*>(service.object.get())->TrackEvent(std::string(kConfigHashMismatchEvent));
      }
    }
  }
}

void CoreInitializer::ContinueAfterRemoteConfig() {
  if (!isInitializing_) return;
  // Sets the failure policy from the configuration before CreateInstance can report anything
  // through Exceptions::Throw.
  Exceptions::Configure(*config_->GetPropertyTree());

  services_ = DiscoverServices(config_->GetPropertyTree());
  for (const auto& service : services_) service->ResolveDependencies();
  // The verdict is held back until Sort has run, so a dependency cycle is thrown even if required
  // services are missing as well.
  const bool requiredServicesFine = CheckRequiredServices().empty();

  try {
    Sort();
  } catch (const CyclicDependencyException& cycle) {
    // The state is reset before throwing so that Initialize can be called again. The callback is
    // dropped, since the exception is the report.
    services_.clear();
    isInitializing_ = false;
    initializeCallback_ = nullptr;
    throw InvalidOperationException(
        base::Format("Core initialization failed. Cyclic dependency between services found. Details can be found in inner exception:\n'{0}'",
                     std::string(cycle.what())),
        std::current_exception());
  }

  if (!requiredServicesFine) {
    services_.clear();
    Finish(false);
    return;
  }

  // Collects the services that were created, still in sorted order. Those whose creation returned
  // false stay behind in services_ and vanish when it is replaced below.
  std::vector<std::unique_ptr<CoreServiceInitializer>> created;
  created.reserve(services_.size());
  try {
    for (auto& service : services_) {
      if (service->CreateInstance(core_)) created.push_back(std::move(service));
    }
  } catch (...) {
    // A creation failure the failure policy lets through ends this start as a cycle does: no
    // service is kept, the Core properties are emptied again, and a later start may try anew.
    for (const auto& service : created) service->Clear();
    created.clear();
    services_.clear();
    isInitializing_ = false;
    initializeCallback_ = nullptr;
    throw;
  }
  services_ = std::move(created);
  currentlyInitializedServiceIndex_ = 0;
  StartServices();
}

// Each required type needs exactly one matching service: none makes it missing, two or more make
// it redundant. Initialise-after types are not checked, as they are optional. All services are
// examined, so one run logs every problem.
std::string CoreInitializer::CheckRequiredServices() const {
  std::string all;
  for (const auto& service : services_) {
    std::vector<std::string> missing = service->UnresolvedRequiredServices();
    std::string redundant;
    for (const base::ClassInfo* required : service->RequiredServices()) {
      std::vector<std::string> implementations;
      for (const auto& other : services_) {
        if (other->Matches(*required)) implementations.push_back("'" + other->ServiceType()->FullName() + "'");
      }
      if (implementations.empty()) {
        missing.push_back(required->FullName());
      } else if (implementations.size() > 1) {
        // For a required type X implemented by A and B this adds a line reading 'X': 'A', 'B'.
        redundant += "\n'" + required->FullName() + "': " + Join(implementations, ", ");
      }
    }
    if (missing.empty() && redundant.empty()) continue;
    std::string message = "Cannot Initialize Core. Services required by '" + service->ServiceType()->FullName() +
                          "' are not set up correctly.";
    if (!missing.empty()) message += "\nMissing required services: " + Join(missing, ", ");
    if (!redundant.empty()) message += "\nRedundant implementations found of required service types:" + redundant;
    message += "\nCheck Service Facade Config Node, install missing services or remove redundant implementations of services.";
    Log::Error(message);
    all += message;
  }
  return all;
}

// Sorts indices, not the owning pointers, so the callbacks can read services_ while the sort runs
// and a thrown cycle leaves the list untouched. With A, B, C at 0, 1, 2 and A requiring C, the
// dependencies of 0 are {2}; an order of 2, 0, 1 then gives C, A, B.
void CoreInitializer::Sort() {
  std::vector<std::size_t> source(services_.size());
  for (std::size_t i = 0; i < source.size(); ++i) source[i] = i;
  const std::function<std::vector<std::size_t>(const std::size_t&)> dependencies = [this](const std::size_t& index) {
    std::vector<std::size_t> out;
    auto add = [&](const base::ClassInfo* type) {
      for (std::size_t j = 0; j < services_.size(); ++j) {
        if (services_[j]->Matches(*type)) out.push_back(j);
      }
    };
    for (const base::ClassInfo* type : services_[index]->RequiredServices()) add(type);
    for (const base::ClassInfo* type : services_[index]->InitializeAfterServices()) add(type);
    return out;
  };
  const std::function<std::string(const std::size_t&)> name = [this](const std::size_t& index) {
    return services_[index]->ServiceType()->FullName();
  };
  std::vector<std::size_t> order = TopologicalSort<std::size_t>(source, dependencies, /*throwOnCycle=*/true, name);
  std::vector<std::unique_ptr<CoreServiceInitializer>> sorted;
  sorted.reserve(order.size());
  // Relies on each index appearing once in `order`, as a second move from the same slot would
  // yield a null entry.
  for (std::size_t index : order) sorted.push_back(std::move(services_[index]));
  services_ = std::move(sorted);
}

void CoreInitializer::StartServices() {
  // A service that completes inside its own Initialize() is handled here, in the loop, so
  // that a long chain of synchronous services does not nest one call per service.
  while (isInitializing_ && currentlyInitializedServiceIndex_ < static_cast<int>(services_.size())) {
    const auto index = static_cast<std::size_t>(currentlyInitializedServiceIndex_);
    auto state = std::make_shared<int>(0);  // 0: in Start, 1: completed there, 2: waiting
    auto result = std::make_shared<bool>(false);
    std::weak_ptr<CoreInitializer*> weak = self_;
    // While state is 0 the call comes from inside Start, so it merely records the result for the
    // loop to pick up. Later calls go through OnServiceInitialized, which resumes the loop.
    services_[index]->Start([weak, state, result, index](bool succeeded) {
      if (*state == 0) {
        *state = 1;
        *result = succeeded;
        return;
      }
      auto self = weak.lock();
      if (!self || *self == nullptr) return;
      (*self)->OnServiceInitialized(index, succeeded);
    });
    // Start returned without a completion, so the service is still working. Leaving the loop here
    // is what keeps the next service from starting before this one is done.
    if (*state == 0) {
      *state = 2;
      return;
    }
    if (!OnServiceCompleted(index, *result)) return;
  }
  // Also reached with an empty service list, which counts as a successful start.
  if (isInitializing_) Finish(true);
}

bool CoreInitializer::OnServiceCompleted(std::size_t index, bool result) {
  const std::string& name = services_[index]->ServiceType()->FullName();
  Log::InfoFormat("Initialize service of type '{0}'", name);
  // A failure ends the start only if the identifying type asks for it and the service's class name
  // is not in the configured ignore list. Otherwise the index moves on just as after a success.
  if (!result && services_[index]->FailsCoreOnFailure()) {
    const std::vector<std::string>& ignored = facadeConfig_->ignoredInitializationFailureTypes;
    if (std::find(ignored.begin(), ignored.end(), name) == ignored.end()) {
      Log::ErrorFormat("Core initialization failed. Service that failed to initialize is '{0}'", name);
      Finish(false);
      return false;
    }
  }
  ++currentlyInitializedServiceIndex_;
  return true;
}

void CoreInitializer::OnServiceInitialized(std::size_t index, bool result) {
  // Only the service now being waited for may move the sequence on. A completion for index 1 that
  // arrives when the index is already 2, or after the start has ended, is ignored.
  if (!isInitializing_ || index != static_cast<std::size_t>(currentlyInitializedServiceIndex_)) return;
  if (OnServiceCompleted(index, result)) StartServices();
}

void CoreInitializer::Finish(bool result) {
  Log::InfoFormat("'{0}' initialization finished with {1}.", core_.typeName, std::string(result ? "success" : "failure"));
  // The flags are set and the callback is taken out before it is called, so it sees the final
  // state and may itself call Deinitialize, or Initialize again after a failure.
  isInitializing_ = false;
  isInitialized_ = result;
  if (auto callback = std::exchange(initializeCallback_, nullptr)) callback(result);
}

void CoreInitializer::Deinitialize(bool clearServiceInstances, std::function<void()> callback) {
  if (isDeinitializing_) {
    Log::Warning(AlreadyDeinitializingWarning);
    if (callback) callback();
    return;
  }
  if (!isInitialized_) {
    Log::Warning("Cannot start deinitialization process until Core is initialized.");
    if (callback) callback();
    return;
  }
  Log::InfoFormat("Deinitializing Core class of type '{0}'", core_.typeName);
  isDeinitializing_ = true;
  deinitializeCallback_ = std::move(callback);
  StopNext(services_.size(), clearServiceInstances);
}

// `remaining` counts the services not yet handled, from the front of the list. With three services
// the first call gets 3 and stops index 2; if that one finishes later, its callback calls
// StopNext(2), which goes on with index 1.
void CoreInitializer::StopNext(std::size_t remaining, bool clearServiceInstances) {
  while (remaining > 0) {
    const std::size_t index = remaining - 1;
    CoreServiceInitializer& service = *services_[index];
    // Services that are not initialized, such as one whose failed start was tolerated, are passed
    // over without a Deinitialize call.
    if (!service.IsServiceInitialized()) {
      --remaining;
      continue;
    }
    Log::InfoFormat("Deinitialize service of type '{0}'", service.ServiceType()->FullName());
    auto state = std::make_shared<int>(0);  // 0: in Stop, 1: completed there, 2: waiting
    std::weak_ptr<CoreInitializer*> weak = self_;
    service.Stop([weak, state, index, clearServiceInstances] {
      if (*state == 0) {
        *state = 1;
        return;
      }
      // State 3 marks a waited-for stop as used, so a second report cannot run the remaining stops
      // twice.
      if (*state != 2) return;
      *state = 3;
      auto self = weak.lock();
      if (!self || *self == nullptr) return;
      (*self)->StopNext(index, clearServiceInstances);
    });
    if (*state == 0) {
      *state = 2;
      return;
    }
    --remaining;
  }
  FinishStop(clearServiceInstances);
}

void CoreInitializer::FinishStop(bool clearServiceInstances) {
  std::weak_ptr<CoreInitializer*> weak = self_;
  auto finish = [weak, clearServiceInstances] {
    auto self = weak.lock();
    if (!self || *self == nullptr) return;
    CoreInitializer& me = **self;
    // The first run clears isDeinitializing_ further down, so a handler that calls back twice has
    // no further effect.
    if (!me.isDeinitializing_) return;
    // Without this step the facade properties keep their shared instances alive after the stop,
    // although the initializers themselves are destroyed below and remove their event handlers.
    if (clearServiceInstances) {
      for (const auto& service : me.services_) service->Clear();
      if (me.remoteConfigHandlerProperty_ != nullptr && me.remoteConfigHandlerProperty_->set && me.remoteConfigHandler_) {
        me.remoteConfigHandlerProperty_->set({});
      }
    }
    me.remoteConfigHandler_.reset();
    me.services_.clear();
    me.config_.reset();
    me.facadeConfig_.reset();
    me.currentlyInitializedServiceIndex_ = 0;
    // Both flags are reset before the callback runs, so it may start the core again straight away.
    me.isInitialized_ = false;
    me.isDeinitializing_ = false;
    if (auto callback = std::exchange(me.deinitializeCallback_, nullptr)) callback();
  };
  if (remoteConfigHandler_) {
    // `finish` resets remoteConfigHandler_ and may run inside Deinitialize; this local copy keeps
    // the handler alive until that call returns.
    std::shared_ptr<IRemoteConfigHandler> handler = remoteConfigHandler_;
    handler->Deinitialize(finish);
  } else {
    finish();
  }
}

base::SharedObject CoreInitializer::FindService(const base::ClassInfo& type) const {
  for (const auto& service : services_) {
    const base::SharedObject& instance = service->Instance();
    // Entries without an instance are skipped, as they exist between discovery and creation. The
    // result shares ownership, so it can outlast the initializer's own entry.
    if (!instance.object || !service->Matches(type)) continue;
    return {service->ServiceType()->CastTo(instance.object, type), &type};
  }
  return {};
}

}  // namespace Pellago
