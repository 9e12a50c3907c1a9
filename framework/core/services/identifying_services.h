// The identifying service interfaces that the framework itself knows, and the remote
// configuration handler.
//
// An identifying interface stands for exactly one service instance, whose class the
// configuration names (see ServiceTypeKeyAttribute); `Core` has one property per interface.
// Most of these services are not part of this application: the interfaces exist so that
// the configuration keys, defaults and `Core` properties are in place, and so that Core can
// use the state and plugins services when a build brings them. Interfaces of services that
// live in higher modules (IAssetsService, ITolvaneHostService) are declared by those modules.
//
// Threads: main thread only, like every service.
#pragma once

#include <functional>
#include <string>

#include "framework/core/services/core_service.h"

namespace Pellago {

class IActivityService : public virtual ICoreService {};

class IDateTimeProviderService : public virtual ICoreService {};

// Receives remote configuration for the framework.
class IRemoteConfigHandler {
 public:
  virtual ~IRemoteConfigHandler() = default;
  // Starts the handler; `configDownloaded` (may be empty) is called once the remote
  // settings have arrived.
  virtual void Initialize(std::function<void()> configDownloaded) = 0;
  virtual void Deinitialize(std::function<void()> callback) = 0;
};

namespace Data {
class IDataService : public virtual ICoreService {};
}  // namespace Data

namespace TestPlugins {
// The plugins service: the outside SDKs of a build, and their analytics tracking.
class IPluginsService : public virtual ICoreService {
 public:
  virtual void TrackEvent(const std::string& eventName) = 0;
};
}  // namespace TestPlugins

namespace Store {
class IStoreService : public virtual ICoreService {};
}  // namespace Store

namespace States {
// The application's state machine of screens.
class IStateService : public virtual ICoreService {
 public:
  // Enters the first state once the framework has started.
  virtual void StartUp() = 0;
  // Leaves every state; `done` is called when that has finished.
  virtual void ShutDown(std::function<void()> done) = 0;
  // A back-button request.
  virtual void RequestBack() = 0;
};
}  // namespace States

namespace UI {
class IUIService : public virtual ICoreService {};
}  // namespace UI

namespace FilteredLoggerConfigurator {
class ILoggerConfiguratorService : public virtual ICoreService {};
}  // namespace FilteredLoggerConfigurator

namespace Localization {
class ILocalizationService : public virtual ICoreService {};
}  // namespace Localization

namespace Input {
class IInputService : public virtual ICoreService {};
}  // namespace Input

namespace Audio {
class IAudioService : public virtual ICoreService {};
}  // namespace Audio

namespace Advertisements {
class IAdvertsService : public virtual ICoreService {};
}  // namespace Advertisements

}  // namespace Pellago
