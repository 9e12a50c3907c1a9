// The device utility stand-in.
#include "platform/android/plugins/device_utility_plugin.h"

#include "platform/android/java_runtime.h"

namespace android::plugins {

// The method's closure holds a shared pointer to the plugin, so the class definition in the
// runtime keeps it alive even when the caller drops the returned handle.
std::shared_ptr<DeviceUtilityPlugin> DeviceUtilityPlugin::Install(JavaRuntime& runtime) {
  auto plugin = std::make_shared<DeviceUtilityPlugin>();
  runtime.DefineClass(kClassName)
      .Method("getISOCountry", JavaType::String, {},
              [plugin](JavaObject&, const JavaArgs&) -> JavaValue {
                std::lock_guard lock(plugin->mutex_);
                // Counted before the failure check, so a call that throws counts as well.
                ++plugin->requests_;
                if (plugin->failure_) throw AndroidJavaException("java.lang.IllegalStateException", *plugin->failure_);
                // An empty optional answers null, while a country set to "" is still returned as a
                // string.
                if (!plugin->country_) return JavaValue();
                return *plugin->country_;
              })
      .StaticField("instance", JavaObjectPtr(std::make_shared<JavaObject>(kClassName)));
  return plugin;
}

void DeviceUtilityPlugin::SetCountry(std::optional<std::string> iso3) {
  std::lock_guard lock(mutex_);
  country_ = std::move(iso3);
}

// Leaves country_ alone: after "DEU" and then a failure, clearing the failure brings "DEU" back.
void DeviceUtilityPlugin::SetFailure(std::optional<std::string> message) {
  std::lock_guard lock(mutex_);
  failure_ = std::move(message);
}

int DeviceUtilityPlugin::CountryRequests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

}  // namespace android::plugins
