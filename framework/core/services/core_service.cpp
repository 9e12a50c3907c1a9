/*
 * Guards the start and stop of services with a flag: starting a running service or stopping a
 * stopped one logs a warning with its class name and skips the subclass's work. CoreService
 * changes the flag once that work returns. AsyncCoreService passes the work a callback, and the
 * flag changes and the closing event is raised when it runs.
 */
#include "framework/core/services/core_service.h"

#include <typeinfo>

#include "base/text.h"
#include "base/type_registry.h"
#include "framework/logging/log.h"

namespace Pellago {

std::string ServiceTypeName(const ICoreServiceBase& service) {
  base::ObjectRef ref = base::TypeRegistry::Instance().DynamicClassOf(&service);
  // The registered name counts only if the class found is the service's exact runtime type;
  // otherwise the implementation-defined typeid name is returned.
  if (ref.classInfo != nullptr && ref.classInfo->Type() == std::type_index(typeid(service))) {
    return ref.classInfo->FullName();
  }
  return typeid(service).name();
}

namespace {

void WarnAlreadyInitialized(const ICoreServiceBase& service) {
  Log::Warning(
      base::Format("Cannot initialize service of type '{0}'. It's already initialized.", ServiceTypeName(service)));
}

void WarnNotInitialized(const ICoreServiceBase& service) {
  Log::Warning(
      base::Format("Cannot deinitialize service of type '{0}'. It is not initialized.", ServiceTypeName(service)));
}

}  // namespace

// ---------------------------------------------------------------------------------------
// CoreService
// ---------------------------------------------------------------------------------------

void CoreService::Initialize() {
  if (isInitialized_) {
    WarnAlreadyInitialized(*this);
    return;
  }
  // The flag is set last, so a start that throws leaves the service not initialized.
  InitializeService();
  isInitialized_ = true;
}

void CoreService::Deinitialize() {
  if (!isInitialized_) {
    WarnNotInitialized(*this);
    return;
  }
  DeinitializeService();
  isInitialized_ = false;
}

// ---------------------------------------------------------------------------------------
// AsyncCoreService
// ---------------------------------------------------------------------------------------

AsyncCoreService::AsyncCoreService() : self_(std::make_shared<AsyncCoreService*>(this)) {}

AsyncCoreService::~AsyncCoreService() { *self_ = nullptr; }

void AsyncCoreService::Initialize() {
  if (isInitialized_) {
    WarnAlreadyInitialized(*this);
    return;
  }
  WillInitialize.Raise();
  // The callback holds the cell weakly: a completion arriving after destruction finds no cell, or
  // a null pointer, and does nothing.
  std::weak_ptr<AsyncCoreService*> weak = self_;
  InitializeService([weak](bool result) {
    if (auto self = weak.lock(); self && *self) (*self)->OnInitializationFinished(result);
  });
}

void AsyncCoreService::Deinitialize() {
  if (!isInitialized_) {
    WarnNotInitialized(*this);
    // Raised although nothing was stopped, so a caller waiting for the event still gets it.
    Deinitialized.Raise();
    return;
  }
  WillDeinitialize.Raise();
  std::weak_ptr<AsyncCoreService*> weak = self_;
  DeinitializeService([weak] {
    if (auto self = weak.lock(); self && *self) (*self)->OnDeinitialized();
  });
}

void AsyncCoreService::OnInitializationFinished(bool result) {
  // Set before the events, so their handlers already see the result in IsInitialized().
  isInitialized_ = result;
  if (result) {
    InitializationSucceeded.Raise();
  } else {
    InitializationFailed.Raise();
  }
}

void AsyncCoreService::OnDeinitialized() {
  isInitialized_ = false;
  Deinitialized.Raise();
}

}  // namespace Pellago
