/*
 * Implements the static facade over one lazily built state object: an initializer, a map of named
 * instances and the stop flags. Public calls first make sure that state exists, which loads the
 * configuration and may start the services. The initializer gets a description whose accessors
 * read and write the map, and the typed getters read the same map. Starting and stopping both
 * finish in callbacks, so the events and the flag changes that end them sit inside lambdas that
 * may run after the call has returned.
 */
#include "framework/core/services/core.h"

#include <unordered_map>
#include <utility>
#include <vector>

#include "framework/core/config/config.h"
#include "framework/core/config/config_tools.h"
#include "framework/core/config/framework_config_nodes.h"
#include "framework/core/services/core_initializer.h"
#include "framework/core/services/identifying_services.h"
#include "framework/core/services/input_service.h"
#include "framework/core/services/logger_configurator_service.h"
#include "framework/logging/log.h"
#include "framework/logging/logger_configurator_output_loader.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/object.h"
#include "platform/engine/scene.h"
#include "platform/engine/scene_manager.h"

namespace Pellago {
namespace {

constexpr std::string_view kConfigProperty = "Config";
constexpr std::string_view kRemoteConfigHandlerProperty = "RemoteConfigHandler";

// A name missing from properties means that there is no instance; empty objects are not stored.
// The two flags differ: isDeinitializing covers both kinds of stop, isShuttingDown only a
// shut-down.
struct CoreState {
  bool created = false;
  std::unique_ptr<CoreInitializer> initializer;
  std::unordered_map<std::string, base::SharedObject> properties;
  bool isShuttingDown = false;
  bool isDeinitializing = false;
};

// A function-local static is built at the first call, so Core can be used whatever the order of
// static initialization.
CoreState& State() {
  static CoreState state;
  return state;
}

// The accessors capture the name and look the map up at each call, so they keep working after
// entries are erased or replaced. TypedProperty later casts the stored void pointer without a
// check, so the pointer set here must already point to the type the getter asks for.
CoreStaticProperty MakeProperty(std::string name, std::string typeName) {
  CoreStaticProperty property;
  property.name = name;
  property.typeName = std::move(typeName);
  property.set = [name](base::SharedObject value) {
    if (value.object) {
      State().properties[name] = std::move(value);
    } else {
      State().properties.erase(name);
    }
  };
  property.get = [name]() -> base::SharedObject {
    auto& properties = State().properties;
    auto found = properties.find(name);
    return found == properties.end() ? base::SharedObject{} : found->second;
  };
  return property;
}

CoreFacadeDescription Description() {
  CoreFacadeDescription core;
  core.typeName = std::string(Core::TypeName);
  core.properties.push_back(MakeProperty(std::string(kConfigProperty), "Pellago.Config"));
  core.properties.push_back(MakeProperty(std::string(kRemoteConfigHandlerProperty), "Pellago.IRemoteConfigHandler"));
  for (const IdentifyingServiceInfo& service : kIdentifyingServices) {
    // An identifying service without a property name gets no entry here.
    if (service.coreProperty.empty()) continue;
    core.properties.push_back(MakeProperty(std::string(service.coreProperty), std::string(service.typeName)));
  }
  return core;
}

void SetConfigProperty(const std::shared_ptr<Config>& config) {
  if (config) {
    State().properties[std::string(kConfigProperty)] = {config, base::TypeRegistry::Instance().FindClass<Config>()};
  } else {
    State().properties.erase(std::string(kConfigProperty));
  }
}

// Looks the scene up instead of calling Core::Scene(), which would create it just to empty it.
void DestroyCoreSceneObjects() {
  if (engine::Engine::Current() == nullptr) return;
  engine::Scene* scene = engine::SceneManager::GetSceneByName(Core::SceneName);
  if (scene == nullptr) return;
  for (engine::GameObject* root : scene->GetRootGameObjects()) engine::Object::Destroy(root);
}

}  // namespace

void Core::EnsureCreated() {
  CoreState& state = State();
  if (state.created) return;
  // Set before the rest because an automatic start calls Initialize, which comes back into this
  // function; with the flag still false it would recurse and build a second initializer.
  state.created = true;
  state.initializer = std::make_unique<CoreInitializer>(Description());
  TryInitializeAutomatically();
}

void Core::TryInitializeAutomatically() {
  std::shared_ptr<::Pellago::Config> config;
  try {
    config = ConfigTools::LoadConfig();
  } catch (const std::exception&) {
    // Already reported by the loader; an explicit Initialize will try again.
    return;
  }
  // Kept even when nothing starts automatically, so that a later Initialize uses this
  // configuration instead of loading it again. After a failed load the property stays empty, and
  // Initialize then loads for itself.
  SetConfigProperty(config);
  std::shared_ptr<ServicesFacadeConfigNode> facade = config->GetConfigNode<ServicesFacadeConfigNode>();
  if (facade && facade->initializeCoreAutomatically) Initialize();
}

// The reference stays valid across stops and restarts; only ResetForTests destroys the
// initializer.
CoreInitializer& Core::Initializer() {
  EnsureCreated();
  return *State().initializer;
}

void Core::Initialize(std::function<void(bool)> callback) {
  EnsureCreated();
  CoreInitializer& initializer = *State().initializer;
  if (initializer.IsInitialized() || initializer.IsInitializing()) {
    initializer.Initialize(nullptr, nullptr);  // logs why nothing happens
    return;
  }
  WillInitialize.Raise();
  std::shared_ptr<::Pellago::Config> config = Config();
  if (!config) {
    config = ConfigTools::LoadConfig();
    SetConfigProperty(config);
  }
  const CoreFacadeDescription& core = initializer.Core();
  CoreInitializer::CheckCoreType(core);
  initializer.Initialize(config, [callback = std::move(callback)](bool result) {
    if (result) {
      // Looked up here and not before the start, because the instance may only exist once the
      // services have been created. StartUp is called before the event, so subscribers run after
      // the state service was told to start.
      if (std::shared_ptr<::Pellago::States::IStateService> states = States()) states->StartUp();
      InitializationSucceeded.Raise();
    } else {
      InitializationFailed.Raise();
    }
    if (callback) callback(result);
  });
}

void Core::Stop(bool shutDown, bool clearServiceInstances, std::function<void()> callback) {
  EnsureCreated();
  CoreState& state = State();
  if (state.isDeinitializing) {
    // One stop at a time; this one would otherwise clear the flags of the stop under way.
    Log::Warning(CoreInitializer::AlreadyDeinitializingWarning);
    // Called at once, so it does not mean that the stop under way has finished.
    if (callback) callback();
    return;
  }
  // A shut-down is one for its whole duration, WillDeinitialize included.
  if (shutDown) state.isShuttingDown = true;
  WillDeinitialize.Raise();
  // Set only after the event: its handlers still see IsDeinitializing() as false, while in a
  // shut-down IsShuttingDown() is already true.
  state.isDeinitializing = true;

  // Captures by value because the state service may call it after Stop has returned.
  auto proceed = [shutDown, clearServiceInstances, callback = std::move(callback)] {
    if (!shutDown) DestroyCoreSceneObjects();
    CoreInitializer& initializer = *State().initializer;
    // Read before the stop begins, since the completion can no longer tell whether services were
    // running. When none were, the configuration and its cache are kept; when some were, both go,
    // even in a shut-down that keeps the service instances.
    const bool stopping = initializer.IsInitialized() && !initializer.IsDeinitializing();
    initializer.Deinitialize(shutDown ? clearServiceInstances : true, [stopping, shutDown, callback] {
      CoreState& current = State();
      if (stopping) {
        SetConfigProperty(nullptr);
        ConfigTools::ClearCache();
      }
      // Both flags are cleared before the event and the callback, so either may begin a new start
      // or stop. With isDeinitializing still true, a stop requested there would only log the
      // warning.
      current.isDeinitializing = false;
      if (shutDown) current.isShuttingDown = false;
      Deinitialized.Raise();
      if (callback) callback();
    });
  };

  // A shut-down does not wait for the state service. Otherwise the services stop only once that
  // service calls proceed, and until then isDeinitializing stays true and further stops are turned
  // away.
  std::shared_ptr<::Pellago::States::IStateService> states = shutDown ? nullptr : States();
  if (states) {
    states->ShutDown(proceed);
  } else {
    proceed();
  }
}

void Core::Deinitialize(std::function<void()> callback) { Stop(false, true, std::move(callback)); }

void Core::ShutDown(bool clearServiceInstances, std::function<void()> callback) {
  Stop(true, clearServiceInstances, std::move(callback));
}

void Core::RequestBack() {
  EnsureCreated();
  if (std::shared_ptr<::Pellago::States::IStateService> states = States()) states->RequestBack();
}

base::SharedObject Core::GetService(const base::ClassInfo& type) {
  EnsureCreated();
  return State().initializer->FindService(type);
}

// Even this query counts as a use: the first call may load the configuration and start the
// services before it answers.
bool Core::IsInitialized() {
  EnsureCreated();
  return State().initializer->IsInitialized();
}

bool Core::IsInitializing() {
  EnsureCreated();
  return State().initializer->IsInitializing();
}

bool Core::IsShuttingDown() {
  EnsureCreated();
  return State().isShuttingDown;
}

bool Core::IsDeinitializing() {
  EnsureCreated();
  return State().isDeinitializing;
}

// Inside Core, Config names this function, so the class has to be written ::Pellago::Config there.
// The same goes for namespaces such as Data and States that share a getter's name.
std::shared_ptr<Config> Core::Config() { return TypedProperty<::Pellago::Config>(kConfigProperty); }

// The scene is looked up by name each time and not cached, so one that has since been unloaded is
// created again.
engine::Scene& Core::Scene() {
  EnsureCreated();
  if (engine::Scene* scene = engine::SceneManager::GetSceneByName(SceneName)) return *scene;
  return engine::SceneManager::CreateScene(std::string(SceneName));
}

// An unknown name and a property that is not set both give an empty object, so a misspelt name
// shows up only as a null service.
base::SharedObject Core::Property(std::string_view name) {
  EnsureCreated();
  auto& properties = State().properties;
  auto found = properties.find(std::string(name));
  return found == properties.end() ? base::SharedObject{} : found->second;
}

// The string in each service getter must equal the coreProperty listed for that interface in
// kIdentifyingServices, as that is the key its instance is stored under.
std::shared_ptr<Data::IDataService> Core::Data() { return TypedProperty<::Pellago::Data::IDataService>("Data"); }
std::shared_ptr<TestPlugins::IPluginsService> Core::Plugins() {
  return TypedProperty<::Pellago::TestPlugins::IPluginsService>("Plugins");
}
std::shared_ptr<IActivityService> Core::Activity() { return TypedProperty<IActivityService>("Activity"); }
std::shared_ptr<Store::IStoreService> Core::Store() { return TypedProperty<::Pellago::Store::IStoreService>("Store"); }
std::shared_ptr<States::IStateService> Core::States() {
  return TypedProperty<::Pellago::States::IStateService>("States");
}
std::shared_ptr<UI::IUIService> Core::UI() { return TypedProperty<::Pellago::UI::IUIService>("UI"); }
std::shared_ptr<ITolvaneHostService> Core::TolvaneHost() { return TypedProperty<ITolvaneHostService>("TolvaneHost"); }
std::shared_ptr<FilteredLoggerConfigurator::ILoggerConfiguratorService> Core::LoggerConfigurator() {
  return TypedProperty<::Pellago::FilteredLoggerConfigurator::ILoggerConfiguratorService>("LoggerConfigurator");
}
std::shared_ptr<Localization::ILocalizationService> Core::Localization() {
  return TypedProperty<::Pellago::Localization::ILocalizationService>("Localization");
}
std::shared_ptr<Input::IInputService> Core::Input() { return TypedProperty<::Pellago::Input::IInputService>("Input"); }
std::shared_ptr<Audio::IAudioService> Core::Audio() { return TypedProperty<::Pellago::Audio::IAudioService>("Audio"); }
std::shared_ptr<Assets::IAssetsService> Core::Assets() {
  return TypedProperty<::Pellago::Assets::IAssetsService>("Assets");
}
std::shared_ptr<Advertisements::IAdvertsService> Core::Adverts() {
  return TypedProperty<::Pellago::Advertisements::IAdvertsService>("Adverts");
}
std::shared_ptr<IRemoteConfigHandler> Core::RemoteConfigHandler() {
  return TypedProperty<IRemoteConfigHandler>(kRemoteConfigHandlerProperty);
}

base::Subscription Core::InstallStartupHook(engine::Engine& engine) {
  // The logger filters by its configuration node from its first line on, not only while the
  // framework runs.
  FilteredLoggerConfigurator::LoggerConfiguratorService::InstallNodeSource();
  // Further raises of the event do nothing, because EnsureCreated returns at once when the state
  // exists.
  return engine.FirstSceneLoaded.Subscribe([] { EnsureCreated(); });
}

// Subscriptions to Core's static events are not touched, so a test has to drop its own. The
// logger's node source is removed as well and returns only when it is installed again.
void Core::ResetForTests() {
  CoreState& state = State();
  state.initializer.reset();
  state.properties.clear();
  state.created = false;
  state.isShuttingDown = false;
  state.isDeinitializing = false;
  ConfigTools::ClearCache();
  // The logger outlives every test; its node must not carry over from one to the next.
  FilteredLoggerConfigurator::LoggerConfiguratorOutputLoader::SetNodeSource(nullptr);
  FilteredLoggerConfigurator::LoggerConfiguratorOutputLoader::SetNode(nullptr);
}

}  // namespace Pellago
