// Core: the static facade of the framework's services.
//
// The first use of Core creates its CoreInitializer, loads the configuration and, when the
// "servicesFacade" node says initializeCoreAutomatically, starts every service. The host
// engine makes that first use once its first scene has loaded (InstallStartupHook).
// Initialize starts the services one after another (see CoreInitializer), Deinitialize and
// ShutDown stop them in reverse order, GetService<T>() finds one by class or interface,
// and the typed properties give the instance that stands for each identifying interface
// (empty when this build has no such service, and before the services were created).
//
// Events, in order, for a start: WillInitialize, (each service's own events),
// InitializationSucceeded or InitializationFailed, then the caller's callback. For a stop:
// WillDeinitialize, (the services' events, last started first), Deinitialized, then the
// caller's callback. The events are plain members: subscribing does not count as a use.
//
// Threads: main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "base/event.h"
#include "base/type_registry.h"

namespace engine {
class Engine;
class Scene;
}  // namespace engine

namespace Pellago {

class Config;
class CoreInitializer;
class IRemoteConfigHandler;
class IActivityService;
class ITolvaneHostService;
namespace Data {
class IDataService;
}
namespace TestPlugins {
class IPluginsService;
}
namespace Store {
class IStoreService;
}
namespace States {
class IStateService;
}
namespace UI {
class IUIService;
}
namespace FilteredLoggerConfigurator {
class ILoggerConfiguratorService;
}
namespace Localization {
class ILocalizationService;
}
namespace Input {
class IInputService;
}
namespace Audio {
class IAudioService;
}
namespace Assets {
class IAssetsService;
}
namespace Advertisements {
class IAdvertsService;
}

class Core {
 public:
  Core() = delete;

  static constexpr std::string_view TypeName = "Pellago.Core";
  static constexpr std::string_view SceneName = "Core";

  static inline base::Event<> WillInitialize;
  static inline base::Event<> InitializationSucceeded;
  static inline base::Event<> InitializationFailed;
  static inline base::Event<> WillDeinitialize;
  static inline base::Event<> Deinitialized;

  // Starts every service; `callback(result)` once the start has finished. When Core is
  // already started or starting, only the initializer's warning is logged and the callback
  // is never called. A cycle among the services' dependencies throws
  // InvalidOperationException.
  static void Initialize(std::function<void(bool)> callback = {});
  // Stops every service and drops the instances, the service list and the configuration,
  // so that a later Initialize discovers, loads and creates everything anew.
  static void Deinitialize(std::function<void()> callback = {});
  // Stops every service without asking the state service or clearing the "Core" scene; the
  // instances and their properties are dropped only with `clearServiceInstances`.
  static void ShutDown(bool clearServiceInstances, std::function<void()> callback = {});
  // Forwards a back-button request to the state service, when there is one.
  static void RequestBack();

  // The first service, in start order, whose class is T or derives from or implements T.
  template <class T>
  static std::shared_ptr<T> GetService();
  static base::SharedObject GetService(const base::ClassInfo& type);

  static bool IsInitialized();
  static bool IsInitializing();
  static bool IsShuttingDown();
  static bool IsDeinitializing();

  static std::shared_ptr<::Pellago::Config> Config();
  // The engine scene where framework objects live, created empty when no loaded scene of
  // that name exists. Needs a live engine.
  static engine::Scene& Scene();
  static CoreInitializer& Initializer();

  static std::shared_ptr<::Pellago::Data::IDataService> Data();
  static std::shared_ptr<::Pellago::TestPlugins::IPluginsService> Plugins();
  static std::shared_ptr<::Pellago::IActivityService> Activity();
  static std::shared_ptr<::Pellago::Store::IStoreService> Store();
  static std::shared_ptr<::Pellago::States::IStateService> States();
  static std::shared_ptr<::Pellago::UI::IUIService> UI();
  static std::shared_ptr<::Pellago::ITolvaneHostService> TolvaneHost();
  static std::shared_ptr<::Pellago::FilteredLoggerConfigurator::ILoggerConfiguratorService> LoggerConfigurator();
  static std::shared_ptr<::Pellago::Localization::ILocalizationService> Localization();
  static std::shared_ptr<::Pellago::Input::IInputService> Input();
  static std::shared_ptr<::Pellago::Audio::IAudioService> Audio();
  static std::shared_ptr<::Pellago::Assets::IAssetsService> Assets();
  static std::shared_ptr<::Pellago::Advertisements::IAdvertsService> Adverts();
  static std::shared_ptr<::Pellago::IRemoteConfigHandler> RemoteConfigHandler();

  // Makes the engine's first scene load the first use of Core, and lets the logger read its
  // configuration node at its first use (see LoggerConfiguratorService::InstallNodeSource):
  // register the framework's types before the first log line.
  static base::Subscription InstallStartupHook(engine::Engine& engine);

  // Forgets everything (the initializer, the instances, the configuration) without
  // stopping anything, so that the next use starts from scratch. Tests only.
  static void ResetForTests();

 private:
  static void EnsureCreated();
  static void TryInitializeAutomatically();
  static base::SharedObject Property(std::string_view name);
  template <class T>
  static std::shared_ptr<T> TypedProperty(std::string_view name) {
    base::SharedObject object = Property(name);
    return std::static_pointer_cast<T>(object.object);
  }
  static void Stop(bool shutDown, bool clearServiceInstances, std::function<void()> callback);
};

template <class T>
std::shared_ptr<T> Core::GetService() {
  const base::ClassInfo* type = base::TypeRegistry::Instance().FindClass<T>();
  if (type == nullptr) return nullptr;
  base::SharedObject found = GetService(*type);
  if (!found.object) return nullptr;
  return std::shared_ptr<T>(found.object, static_cast<T*>(found.object.get()));
}

}  // namespace Pellago
