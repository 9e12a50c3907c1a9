// The privacy module's type registrations.
#include "framework/privacy/register_types.h"

#include "base/settings_declarations.h"
#include "base/type_registry.h"
#include "framework/core/config/config_node.h"
#include "framework/core/services/core_service.h"
#include "framework/core/services/identifying_services.h"
#include "framework/core/services/service_declarations.h"
#include "framework/privacy/advertisements_service.h"
#include "framework/privacy/advertising_id_service.h"
#include "framework/privacy/application_metadata_service.h"
#include "framework/privacy/consent_service.h"
#include "framework/privacy/consent_status_data.h"
#include "framework/privacy/privacy_policy_view.h"

namespace Pellago::Privacy {

// Describes the module's enums, consent views, stores, settings and services to the shared type
// registry, so they can be found by name and their fields reached by name. Each chain starts with
// a class and its registered name, then adds bases, interfaces, fields and attributes. The
// registered names also serve as references: attributes further down name interfaces by the same
// strings, so a renamed type must be changed in both places. A module mark at the top lets the
// body run once.
void RegisterPrivacyTypes() {
  base::TypeRegistry& reg = base::TypeRegistry::Instance();
  constexpr const char* kModule = "Pellago.Privacy";
  // The mark is set and tested in one call, so a repeated call returns before anything is
  // registered twice.
  if (!reg.MarkModuleRegistered(kModule)) return;

  // Each single type has its own bit, and All is their sum: 1 + 2 + 4 + 8 + 16 = 31. A new type
  // would take 32 and raise All to 63. As flags, values combine: the types PrivacyPolicyView
  // supports are 1 | 2 | 4 | 16 = 23, which leaves out AdvertisingIdentifier.
  reg.Enum<ConsentType>("Pellago.Privacy.ConsentType",
                        {{"None", 0},
                         {"PrivacyPolicy", 1},
                         {"Analytics", 2},
                         {"Profiling", 4},
                         {"AdvertisingIdentifier", 8},
                         {"Over16YearsOld", 16},
                         {"All", 31}},
                        /*isFlags=*/true, kModule);
  // These values exclude one another, so they are not flags: 1 | 2 would be 3, which names no
  // status.
  reg.Enum<ConsentStatus>("Pellago.Privacy.ConsentStatus", {{"Unknown", 0}, {"Granted", 1}, {"Denied", 2}},
                          /*isFlags=*/false, kModule);

  // Consent views and stores, created by configured class name.
  reg.Class<IConsentView>("Pellago.Privacy.IConsentView", kModule).AsInterface();
  // The string is what a consentViewTypeName setting has to contain to select this view, so
  // renaming it breaks existing configurations. The interface entry ties the class to the
  // IConsentView named by the attributes on those settings.
  reg.Class<PrivacyPolicyView>("Pellago.Privacy.PrivacyPolicyView", kModule).Interface<IConsentView>();
  reg.Class<AdvertisingIdentifierConsentView>("Pellago.Privacy.AdvertisingIdentifierConsentView", kModule)
      .Interface<IConsentView>();
  reg.Class<IConsentStatusData>("Pellago.Privacy.IConsentStatusData", kModule).AsInterface();
  // One of two stores that consentStatusDataTypeName can name; both declare IConsentStatusData,
  // the interface that setting's attribute asks for.
  reg.Class<PreferencesConsentStatusData>("Pellago.Privacy.PreferencesConsentStatusData", kModule)
      .Interface<IConsentStatusData>();
  reg.Class<DataServiceConsentStatusData>("Pellago.Privacy.DataServiceConsentStatusData", kModule)
      .Interface<IConsentStatusData>();
  // Registered under the Pellago.Data name but marked as belonging to this module. Listing
  // IDataService as its interface records that a container service is also a data service.
  reg.Class<Data::IDataContainerService>("Pellago.Data.IDataContainerService", kModule)
      .AsInterface()
      .Interface<Data::IDataService>();
  // PrivacyPolicyView asks the core for ILocalizationService and casts the answer to this
  // interface, so an implementation has to provide both.
  reg.Class<Localization::ILocalizedStringsService>("Pellago.Localization.ILocalizedStringsService", kModule)
      .AsInterface()
      .Interface<Localization::ILocalizationService>();

  // Settings.
  reg.Class<ConsentTypeViewConfiguration>("Pellago.Privacy.ConsentTypeViewConfiguration", kModule)
      .Field("consentType", &ConsentTypeViewConfiguration::consentType)
      .Field("consentViewTypeName", &ConsentTypeViewConfiguration::consentViewTypeName)
      .Declare(base::TypeNameFieldAttribute{"Pellago.Privacy.IConsentView"})
      .Field("askForConsentAutomatically", &ConsentTypeViewConfiguration::askForConsentAutomatically);
  // Position matters in this chain: the required-node attribute precedes the first field and
  // concerns the class, while each later attribute follows the field it qualifies. The status
  // store name therefore carries two, a type restriction and a required value; the management view
  // name carries only the type restriction.
  reg.Class<ConsentConfigNode>("Pellago.Privacy.ConsentConfigNode", kModule)
      .Base<ConfigNode>()
      .Declare(base::RequiredConfigNodeAttribute{"ConsentService"})
      .Field("consentTypeViewConfigurations", &ConsentConfigNode::consentTypeViewConfigurations)
      .Field("consentManagementViewTypeName", &ConsentConfigNode::consentManagementViewTypeName)
      .Declare(base::TypeNameFieldAttribute{"Pellago.Privacy.IConsentView"})
      .Field("consentStatusDataTypeName", &ConsentConfigNode::consentStatusDataTypeName)
      .Declare(base::TypeNameFieldAttribute{"Pellago.Privacy.IConsentStatusData"})
      .Declare(base::RequiredConfigValueAttribute{});
  // Element type of the localizedUrls lists in the two nodes below. Its field names are the keys
  // of each entry, so they have to match the member names used in the configuration.
  reg.Class<LocalizedPrivacyPolicyUrls>("Pellago.Privacy.LocalizedPrivacyPolicyUrls", kModule)
      .Field("isoLanguageCode", &LocalizedPrivacyPolicyUrls::isoLanguageCode)
      .Field("privacyPolicyUrl", &LocalizedPrivacyPolicyUrls::privacyPolicyUrl)
      .Field("termsOfServiceUrl", &LocalizedPrivacyPolicyUrls::termsOfServiceUrl);
  // DontSerializeToJson applies to the field just before it. Here it marks companyIndex,
  // advertisingAttributionReportEndpoint and appStoreId, while the two addresses and localizedUrls
  // stay in the JSON. Inserting a field between a marked one and its marker would move the
  // exclusion to the new field.
  reg.Class<ApplicationMetadataConfigNode>("Pellago.Privacy.ApplicationMetadataConfigNode", kModule)
      .Base<ConfigNode>()
      .Interface<IVersionedConfigNode>()
      .Field("companyIndex", &ApplicationMetadataConfigNode::companyIndex)
      .DontSerializeToJson()
      .Field("termsOfServiceUrl", &ApplicationMetadataConfigNode::termsOfServiceUrl)
      .Field("privacyPolicyUrl", &ApplicationMetadataConfigNode::privacyPolicyUrl)
      .Field("localizedUrls", &ApplicationMetadataConfigNode::localizedUrls)
      .Field("advertisingAttributionReportEndpoint", &ApplicationMetadataConfigNode::advertisingAttributionReportEndpoint)
      .DontSerializeToJson()
      .Field("appStoreId", &ApplicationMetadataConfigNode::appStoreId)
      .DontSerializeToJson();
  // The first four fields share their names with fields of ApplicationMetadataConfigNode, but here
  // all four are kept out of the JSON; the view takes its addresses from the metadata service. The
  // remaining fourteen are serialized, and each has to be listed here as well as declared in the
  // class.
  reg.Class<PrivacyPolicyViewConfigNode>("Pellago.Privacy.PrivacyPolicyViewConfigNode", kModule)
      .Base<ConfigNode>()
      .Field("termsOfServiceUrl", &PrivacyPolicyViewConfigNode::termsOfServiceUrl)
      .DontSerializeToJson()
      .Field("privacyPolicyUrl", &PrivacyPolicyViewConfigNode::privacyPolicyUrl)
      .DontSerializeToJson()
      .Field("localizedUrls", &PrivacyPolicyViewConfigNode::localizedUrls)
      .DontSerializeToJson()
      .Field("companyIndex", &PrivacyPolicyViewConfigNode::companyIndex)
      .DontSerializeToJson()
      .Field("pauseVessenWhenDisplayingPopup", &PrivacyPolicyViewConfigNode::pauseVessenWhenDisplayingPopup)
      .Field("useLocalizationModule", &PrivacyPolicyViewConfigNode::useLocalizationModule)
      .Field("popupTitleKey", &PrivacyPolicyViewConfigNode::popupTitleKey)
      .Field("popupContentKey", &PrivacyPolicyViewConfigNode::popupContentKey)
      .Field("privacyPolicyButtonLabelKey", &PrivacyPolicyViewConfigNode::privacyPolicyButtonLabelKey)
      .Field("termsOfServiceButtonLabelKey", &PrivacyPolicyViewConfigNode::termsOfServiceButtonLabelKey)
      .Field("acknowledgeButtonLabelKey", &PrivacyPolicyViewConfigNode::acknowledgeButtonLabelKey)
      .Field("cancelMessageKey", &PrivacyPolicyViewConfigNode::cancelMessageKey)
      .Field("popupTitleText", &PrivacyPolicyViewConfigNode::popupTitleText)
      .Field("popupContentText", &PrivacyPolicyViewConfigNode::popupContentText)
      .Field("privacyPolicyButtonLabelText", &PrivacyPolicyViewConfigNode::privacyPolicyButtonLabelText)
      .Field("termsOfServiceButtonLabelText", &PrivacyPolicyViewConfigNode::termsOfServiceButtonLabelText)
      .Field("acknowledgeButtonLabelText", &PrivacyPolicyViewConfigNode::acknowledgeButtonLabelText)
      .Field("cancelMessageText", &PrivacyPolicyViewConfigNode::cancelMessageText);
  reg.Class<AdvertisingIdConfigNode>("Pellago.Privacy.AdvertisingIdConfigNode", kModule)
      .Base<ConfigNode>()
      .Field("maskAdvertisingIdConsentValueWhenNotRequired",
             &AdvertisingIdConfigNode::maskAdvertisingIdConsentValueWhenNotRequired)
      .Field("editorAdvertisingIdConsentStatus", &AdvertisingIdConfigNode::editorAdvertisingIdConsentStatus)
      .Field("editorAdvertisingId", &AdvertisingIdConfigNode::editorAdvertisingId);
  // A plain value class: it declares no base and no interface, only its three fields.
  reg.Class<AdvertisingIdentifierStatus>("Pellago.Privacy.AdvertisingIdentifierStatus", kModule)
      .Field("advertisingIdentifier", &AdvertisingIdentifierStatus::advertisingIdentifier)
      .Field("errorMessage", &AdvertisingIdentifierStatus::errorMessage)
      .Field("isSupported", &AdvertisingIdentifierStatus::isSupported);
  reg.Class<AdvertisementsConfigNode>("Pellago.Privacy.AdvertisementsConfigNode", kModule)
      .Base<ConfigNode>()
      .Field("editorAdvertisementIdentifierStatus", &AdvertisementsConfigNode::editorAdvertisementIdentifierStatus);

  // Services: each is its own identifying type.
  reg.Class<IConsentService>("Pellago.Privacy.IConsentService", kModule).AsInterface().Interface<ICoreService>();
  // The consent service starts after these three. PrivacyPolicyView::Show fails without the
  // metadata service and looks up localization for its texts. The strings name the general
  // IDataService and ILocalizationService, not the narrower interfaces registered above.
  reg.Class<ConsentService>("Pellago.Privacy.ConsentService", kModule)
      .Base<CoreService>()
      .Interface<IConsentService>()
      .Declare(InitializeAfterServicesAttribute{"Pellago.Privacy.IApplicationMetadataService",
                                                "Pellago.Data.IDataService",
                                                "Pellago.Localization.ILocalizationService"});
  reg.Class<IApplicationMetadataService>("Pellago.Privacy.IApplicationMetadataService", kModule)
      .AsInterface()
      .Interface<ICoreService>();
  // This interface is the one PrivacyPolicyView::Show requests from the core to get both
  // addresses.
  reg.Class<ApplicationMetadataService>("Pellago.Privacy.ApplicationMetadataService", kModule)
      .Base<CoreService>()
      .Interface<IApplicationMetadataService>();
  reg.Class<IAdvertisingIdService>("Pellago.Privacy.IAdvertisingIdService", kModule).AsInterface().Interface<ICoreService>();
  reg.Class<AdvertisingIdService>("Pellago.Privacy.AdvertisingIdService", kModule)
      .Base<CoreService>()
      .Interface<IAdvertisingIdService>();
  // Names only its base; IAdvertisingIdService comes through AdvertisingIdService, registered just
  // above.
  reg.Class<AndroidAdvertisingIdService>("Pellago.Privacy.AndroidAdvertisingIdService", kModule)
      .Base<AdvertisingIdService>();
  reg.Class<IAdvertisementsService>("Pellago.Privacy.IAdvertisementsService", kModule)
      .AsInterface()
      .Interface<ICoreService>();
  reg.Class<AdvertisementsService>("Pellago.Privacy.AdvertisementsService", kModule)
      .Base<CoreService>()
      .Interface<IAdvertisementsService>();
  // Unlike the services above, the provider declares neither CoreService nor a service interface;
  // the Android class below is tied to it by its base alone.
  reg.Class<AdvertisingIdentifierStatusProvider>("Pellago.Privacy.AdvertisingIdentifierStatusProvider", kModule);
  reg.Class<AndroidAdvertisingIdentifierStatusProvider>("Pellago.Privacy.AndroidAdvertisingIdentifierStatusProvider",
                                                        kModule)
      .Base<AdvertisingIdentifierStatusProvider>();
}

}  // namespace Pellago::Privacy
