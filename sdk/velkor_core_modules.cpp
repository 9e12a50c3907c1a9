// The built-in module list.
#include "sdk/velkor_core_modules.h"

#include "platform/engine/application.h"

// Builds the module table anew on each call, because its last three entries are read from
// engine::Application at that moment while the others are fixed text. The version lookup walks
// that same list from the top, so the application's entries can be asked for by name just like a
// module's.
std::vector<VelkorCoreModules::Module> VelkorCoreModules::Modules() {
  return {
      {"advertisements", "0.1.6.0/beta"},
      {"advertisements_interface", "0.1.1.0/beta"},
      {"apple_build_tools", "1.3.13.0/beta"},
      {"application_metadata", "1.0.6.1/beta"},
      {"application_metadata_interface", "1.0.0.0/beta"},
      {"build_defines", "3.0.1.1/beta"},
      {"consent", "2.0.4.0/beta"},
      {"consent_interface", "2.0.0.0/beta"},
      {"core_android_build_tools", "1.9.21.0/beta"},
      {"core_android_main_activity", "1.5.0.0/beta"},
      {"core_assets", "0.7.5.0/beta"},
      {"core_json_serializer", "0.17.1.0/beta"},
      {"core_logger_configurator", "2.0.1.2/beta"},
      {"core_main", "3.4.1.0/beta"},
      {"core_modules_facade", "0.85.0.2/beta"},
      {"core_tolvane_host", "0.16.7.1/beta"},
      {"core_native_utilities", "0.4.0.1/beta"},
      {"core_vessen", "4.5.0.0/beta"},
      {"cross_promo_tavik", "2.0.5.0/beta"},
      {"data_interface", "0.6.0.1/beta"},
      {"decoreator_cross_promotion", "1.5.13.5/beta"},
      {"firebase_crashlytics", "1.0.0.0/beta"},
      {"firebase_remote_config", "1.0.7.0/beta"},
      {"firebase_sdk", "1.0.6.0/beta"},
      {"idfa_consent_native", "3.0.13.0/beta"},
      {"inapp_purchases_interface", "1.1.4.0/beta"},
      {"logger", "3.0.0.1/beta"},
      {"plugins_interface", "0.33.0.0/beta"},
      {"pptos_consent_native", "3.0.12.0/beta"},
      {"skadnetwork_support", "1.0.0.25/beta"},
      {"advertising_id", "1.0.2.0/beta"},
      {"Bundle Version", engine::Application::version()},
      {"Product Name", engine::Application::productName()},
      {"Application Identifier", engine::Application::identifier()},
  };
}

std::string VelkorCoreModules::ModuleVersion(std::string_view name) {
  // The temporary list lives until the loop ends, and substr makes a string of its own, so the
  // result doesn't depend on it.
  for (const Module& module : Modules())
    if (module.first == name) return module.second.substr(0, module.second.find('/'));
  return {};
}
