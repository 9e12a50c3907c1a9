// The device side of a run.
#include "device_plugins.h"

#include <exception>

#include "framework/privacy/system_locale_provider.h"
#include "platform/android/java_runtime.h"
#include "platform/engine/debug.h"

namespace app {

DevicePlugins::DevicePlugins() {
  android::JavaRuntime& runtime = android::JavaRuntime::Instance();
  runtime.Reset();
  runtime.SetDefaultLocale(android::JavaRuntime::HostLocale());
  plugins_ = android::plugins::InstallNativePlugins(runtime);
  plugins_.privacyPopup->SetAutoClose(1.0);
  try {
    Pellago::Privacy::SystemLocaleProvider::Initialize();
  } catch (const std::exception& error) {
    // The culture stays invariant: the default addresses apply.
    engine::Debug::LogWarning(std::string("The device locale could not be read: ") + error.what());
  }
}

DevicePlugins::~DevicePlugins() {
  plugins_.WaitForAnswers();
  plugins_ = {};
  android::JavaRuntime::Instance().Reset();
}

bool DevicePlugins::LoadRemoteConfig(const std::string& file, std::string& error) {
  if (std::optional<std::string> failure = plugins_.remoteConfig->LoadValuesFromFile(file)) {
    error = *failure;
    return false;
  }
  return true;
}

}  // namespace app
