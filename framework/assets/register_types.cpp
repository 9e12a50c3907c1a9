// The assets module's type registrations.
#include "framework/assets/register_types.h"

#include "base/type_registry.h"
#include "framework/assets/asset_metadata.h"
#include "framework/assets/assets_config_node.h"
#include "framework/assets/assets_service.h"
#include "framework/assets/i_assets_service.h"
#include "framework/core/config/config_node.h"
#include "framework/core/services/identifying_services.h"
#include "framework/core/services/service_declarations.h"

namespace Pellago::Assets {

// Describes the module's service, its settings classes and their fields to the type registry.
// ConfigChecker compares JSON keys with the fields a class has, so a new settings member that
// should be read from the configuration needs a Field entry here as well as its declaration in the
// struct.
void RegisterAssetsTypes() {
  base::TypeRegistry& reg = base::TypeRegistry::Instance();
  constexpr const char* kModule = "Pellago.Assets";
  // A repeated call ends here once the module name is marked, so the classes below are not
  // declared a second time.
  if (!reg.MarkModuleRegistered(kModule)) return;

  RegisterIdentifyingService<IAssetsService>(reg, "Pellago.Assets.IAssetsService", kModule);
  // Bundles load through the host service's frame routines.
  reg.Class<AssetsService>(std::string(AssetsService::TypeName), kModule)
      .Base<CoreService>()
      .Interface<IAssetsService>()
      .Declare(InitializeAfterServicesAttribute{"Pellago.Vessen.ITolvaneHostService"});

  // Each Field pairs a name as text with a member pointer. The two are not tied together by the
  // compiler, so renaming a member leaves the text as it was.
  reg.Class<AssetMetadata>("Pellago.Assets.AssetMetadata", kModule)
      .Field("fileVersion", &AssetMetadata::fileVersion)
      .Field("mimeType", &AssetMetadata::mimeType)
      .Field("fileExtension", &AssetMetadata::fileExtension);

  reg.Class<AssetsServerConfig>("Pellago.Assets.AssetsServerConfig", kModule).Field("url", &AssetsServerConfig::url);
  reg.Class<AssetsResourceVariant>("Pellago.Assets.AssetsResourceVariant", kModule)
      .Field("identifier", &AssetsResourceVariant::identifier)
      .Field("resourceName", &AssetsResourceVariant::resourceName)
      .Field("requiredVersion", &AssetsResourceVariant::requiredVersion)
      .Field("serverRelativePath", &AssetsResourceVariant::serverRelativePath)
      .Field("customServerConfig", &AssetsResourceVariant::customServerConfig)
      .Field("streamingAssetsPath", &AssetsResourceVariant::streamingAssetsPath)
      .Field("versionInStreamingAssets", &AssetsResourceVariant::versionInStreamingAssets);
  reg.Class<AssetsResource>("Pellago.Assets.AssetsResource", kModule)
      .Field("identifier", &AssetsResource::identifier)
      .Field("defaultVariant", &AssetsResource::defaultVariant)
      .Field("variants", &AssetsResource::variants);
  // The Base entry matters beyond description: Config::Update tests each patched object for being
  // a ConfigNode before it calls OnContentExternallyUpdated, and ConfigChecker::NodeTypes uses the
  // same test to find the key of a class that declares none.
  reg.Class<AssetsConfigNode>("Pellago.Assets.AssetsConfigNode", kModule)
      .Base<ConfigNode>()
      .Field("timeout", &AssetsConfigNode::timeout)
      .Field("temporaryResourcesRetention", &AssetsConfigNode::temporaryResourcesRetention)
      .Field("temporaryResourcesMaxBytes", &AssetsConfigNode::temporaryResourcesMaxBytes)
      .Field("serverConfig", &AssetsConfigNode::serverConfig)
      .Field("resources", &AssetsConfigNode::resources);
}

}  // namespace Pellago::Assets
