// The privacy-policy view, its receiver object, application metadata and the locale.
#include "framework/privacy/privacy_policy_view.h"

#include <gtest/gtest.h>

#include "framework/privacy/application_metadata_service.h"
#include "framework/privacy/native_proxy_utility.h"
#include "framework/privacy/system_locale_provider.h"
#include "framework_fixture.h"
#include "platform/android/android_java.h"
#include "platform/engine/game_object.h"
#include "platform/engine/transform.h"

namespace framework_test {
namespace {

using namespace Pellago;
using namespace Pellago::Privacy;

// Checks how a privacy-policy show runs from the configuration and device language to the native
// popup and back to a consent result. Show picks addresses by the current culture, hands them with
// the texts to the popup plugin, and leaves a named receiver object that ends the task when the
// popup closes. The remaining tests take the pieces singly: the metadata service and its node
// upgrade, the locale lookup, and the registry that keeps receivers. The culture and the receivers
// are static state, which the fixture resets around each test. This text is a bare member without
// outer braces, so that WriteConfig can append it and a test can add more nodes after a comma.
const char* kMetadata = R"("core_applicationMetadata": {
  "privacyPolicyUrl": "https://example.com/pp",
  "termsOfServiceUrl": "https://example.com/tos",
  "localizedUrls": [
    {"isoLanguageCode": "en", "privacyPolicyUrl": "https://example.com/en/pp", "termsOfServiceUrl": "https://example.com/en/tos"},
    {"isoLanguageCode": "DE", "privacyPolicyUrl": "https://example.com/de/pp", "termsOfServiceUrl": "https://example.com/de/tos"},
    {"isoLanguageCode": "it", "privacyPolicyUrl": "", "termsOfServiceUrl": ""}
  ],
  "appStoreId": "should not be read",
  "advertisingAttributionReportEndpoint": "https://elsewhere.example/report"
})";

class PrivacyViewTest : public FrameworkTest {
 protected:
  std::shared_ptr<PrivacyPolicyView> MakeView() { return std::make_shared<PrivacyPolicyView>(); }
  // The order counts: the result is expected to list the granted states in the order asked.
  const std::vector<ConsentState> kAsked = {{ConsentType::PrivacyPolicy, ConsentStatus::Unknown},
                                            {ConsentType::Analytics, ConsentStatus::Unknown}};
};

TEST_F(PrivacyViewTest, AddressesFollowTheDeviceLanguage) {
  WriteConfig(kMetadata);
  ASSERT_TRUE(StartCore());
  auto metadata = Core::GetService<IApplicationMetadataService>();
  ASSERT_TRUE(metadata);
  EXPECT_EQ(metadata->StoreApplicationIdentifier(), "com.ostrevan.arena.test");
  // Only the language part is matched, and without regard to case: "de-AT" finds the entry "DE"
  // although no entry names Austria. "fr-FR" and the empty culture match no entry and get the
  // top-level addresses.
  struct Case {
    const char* culture;
    const char* privacy;
    const char* terms;
  } cases[] = {{"de-DE", "https://example.com/de/pp", "https://example.com/de/tos"},
               {"de-AT", "https://example.com/de/pp", "https://example.com/de/tos"},
               {"en-GB", "https://example.com/en/pp", "https://example.com/en/tos"},
               {"fr-FR", "https://example.com/pp", "https://example.com/tos"},
               {"it-IT", "", ""},  // a matching entry wins even when empty
               {"", "https://example.com/pp", "https://example.com/tos"}};
  for (const Case& c : cases) {
    // The service is already running when the culture changes, so the addresses have to be chosen
    // on each call and can't be fixed at start.
    SystemLocaleProvider::SetCultureInfo(Utility::CultureInfo(c.culture));
    EXPECT_EQ(metadata->GetPrivacyPolicyUrl(), c.privacy) << c.culture;
    EXPECT_EQ(metadata->GetTermsOfServiceUrl(), c.terms) << c.culture;
  }
  // Fields kept out of the document keep their defaults.
  auto node = Core::GetService<ApplicationMetadataService>()->ConfigNode();
  // kMetadata does give values for both fields, so finding the defaults shows that the document
  // can't set them.
  EXPECT_EQ(node->appStoreId, "");
  EXPECT_EQ(node->advertisingAttributionReportEndpoint, kAttributionReportEndpoint);
}

TEST_F(PrivacyViewTest, UpgradeReplacesOnlyTheFormerEndpoint) {
  ApplicationMetadataConfigNode node;
  // The result tells whether the node was changed: a new node already holds the current endpoint,
  // so there is nothing to replace.
  EXPECT_FALSE(node.UpgradeVersion());
  node.advertisingAttributionReportEndpoint = kFormerAttributionReportEndpoint;
  EXPECT_TRUE(node.UpgradeVersion());
  EXPECT_EQ(node.advertisingAttributionReportEndpoint, kAttributionReportEndpoint);
  node.advertisingAttributionReportEndpoint = "https://custom.example";
  EXPECT_FALSE(node.UpgradeVersion());
  EXPECT_EQ(node.advertisingAttributionReportEndpoint, "https://custom.example");
}

TEST_F(PrivacyViewTest, LocaleComesFromTheDeviceWithFallbacks) {
  auto& runtime = android::JavaRuntime::Instance();
  EXPECT_TRUE(SystemLocaleProvider::CultureInfo().IsInvariant()) << "before initialisation";

  runtime.SetDefaultLocale(android::DeviceLocale{"de", "AT"});
  SystemLocaleProvider::Initialize();
  EXPECT_EQ(SystemLocaleProvider::CultureInfo().Name(), "de-AT");
  EXPECT_EQ(SystemLocaleProvider::RegionInfo().Name, "AT");

  runtime.SetDefaultLocale(android::DeviceLocale{"fr", ""});
  // Language and region fall back separately: without a country the culture is still "fr" from the
  // device, while the region comes from the process.
  SystemLocaleProvider::Initialize();
  EXPECT_EQ(SystemLocaleProvider::CultureInfo().Name(), "fr") << "the bare language when language-country names none";
  EXPECT_EQ(SystemLocaleProvider::RegionInfo(), RegionInfo::CurrentRegion());

  runtime.SetDefaultLocale(android::DeviceLocale{"x1", "DE"});
  EXPECT_THROW(SystemLocaleProvider::Initialize(), std::invalid_argument);
  EXPECT_EQ(SystemLocaleProvider::CultureInfo().Name(), "fr") << "a failed lookup keeps the earlier culture";

  runtime.SetDefaultLocale(std::nullopt);
  // With no device locale at all, nothing is thrown and the process's current culture replaces
  // "fr".
  SystemLocaleProvider::Initialize();
  EXPECT_EQ(SystemLocaleProvider::CultureInfo(), Utility::CultureInfo::CurrentCulture());
  // The totals cover all four Initialize calls, including the one that threw.
  EXPECT_EQ(runtime.HandlesCreated("java.util.Locale"), runtime.HandlesReleased("java.util.Locale"))
      << "every handle is released, on the failing path too";
  EXPECT_EQ(SystemLocaleProvider::TwoLetterISOLanguageName(Utility::CultureInfo()), "iv");
}

TEST_F(PrivacyViewTest, ShowGrantsTheAskedTypesInOrderOnceThePopupCloses) {
  WriteConfig(kMetadata);
  ASSERT_TRUE(StartCore());
  SystemLocaleProvider::SetCultureInfo(Utility::CultureInfo("de-DE"));
  auto view = MakeView();
  auto task = view->Show(kAsked);
  view.reset();  // the receiver keeps the view while the popup is on screen
  ASSERT_EQ(plugins.privacyPopup->Shows().size(), 1u);
  auto shown = plugins.privacyPopup->Shows()[0];
  EXPECT_EQ(shown.privacyPolicyUrl, "https://example.com/de/pp");
  EXPECT_EQ(shown.termsOfServiceUrl, "https://example.com/de/tos");
  // The configuration has no node for the view here, so this is the default of the pause setting;
  // the next test turns it off and expects false.
  EXPECT_EQ(plugins.privacyPopup->ConfigureCalls(), (std::vector<bool>{true}));

  engine::GameObject* receiver = engine::GameObject::Find("core_default_pp_tos_view");
  ASSERT_NE(receiver, nullptr);
  EXPECT_EQ(receiver->transform()->parent(), NativeProxyUtility::NativeProxyParent().transform());
  EXPECT_EQ(NativeProxyUtility::NativeProxyParent().name(), "NativeProxyParent");

  Ticks(3);
  // Frames alone never finish the task; it takes the popup's closing.
  EXPECT_FALSE(task.IsCompleted());
  plugins.privacyPopup->Close();
  ConsentViewResult result = Await(task);
  EXPECT_EQ(result.ConsentsStates(), (std::vector<ConsentState>{{ConsentType::PrivacyPolicy, ConsentStatus::Granted},
                                                                {ConsentType::Analytics, ConsentStatus::Granted}}));
  EXPECT_EQ(engine::GameObject::Find("core_default_pp_tos_view"), nullptr);
}

TEST_F(PrivacyViewTest, TextsAreTheNodesOwnWithoutALocalizationService) {
  // The leading comma joins a second node to the metadata. It asks for the localization module,
  // which isn't configured, and sets only the title, so the other texts expected below are the
  // node's defaults.
  WriteConfig(std::string(kMetadata) + R"(, "core.default_pp_screen": {"pauseVessenWhenDisplayingPopup": false,
      "useLocalizationModule": true, "popupTitleText": "Hello"})");
  ASSERT_TRUE(StartCore());
  const std::string missing = "There is no Localization module in the project. Check your Privacy Policy View Config Node.";
  auto view = MakeView();
  auto task = view->Show(kAsked);
  EXPECT_EQ(logs.Count(missing), 1u);
  auto shown = plugins.privacyPopup->Shows().at(0);
  EXPECT_EQ(shown.title, "Hello");
  EXPECT_EQ(shown.description, "I confirm I have read and accept the Privacy Policy and Terms of Service.");
  EXPECT_EQ(shown.termsOfServiceButtonLabel, "Terms of Service");
  EXPECT_EQ(shown.privacyPolicyButtonLabel, "Privacy Policy");
  EXPECT_EQ(shown.acknowledgeButtonLabel, "Accept & Continue");
  EXPECT_EQ(shown.cancelMessage, "You need to accept the privacy policy first.");
  EXPECT_EQ(plugins.privacyPopup->ConfigureCalls(), (std::vector<bool>{false}));

  // A second show on the same view while the first is pending is refused.
  auto second = view->Show(kAsked);
  ASSERT_TRUE(second.IsCompleted());
  // A refused show is an ordinary result carrying an error, not a faulted task, and it leaves the
  // first popup and its task alone.
  EXPECT_EQ(second.Result().Error(), "Can't show multiple consent screens at once");
  EXPECT_EQ(plugins.privacyPopup->Shows().size(), 1u);
  plugins.privacyPopup->Close();
  EXPECT_FALSE(Await(task).HasError());
  EXPECT_EQ(logs.Count(missing), 1u) << "once per show";
}

// The written configuration turns automatic start off, so the view's use of Core doesn't bring the
// services up either.
TEST_F(PrivacyViewTest, WithoutMetadataTheShowFailsAndNoPopupAppears) {
  // Core never started: no services at all.
  WriteConfig("");
  auto view = MakeView();
  auto task = view->Show(kAsked);
  ASSERT_TRUE(task.IsCompleted());
  EXPECT_TRUE(task.IsFaulted());
  EXPECT_TRUE(plugins.privacyPopup->Shows().empty());
  // The failure must also clear the pending state, or the view would refuse every later show.
  EXPECT_FALSE(view->IsPending());
  Ticks(1);
  EXPECT_EQ(engine::GameObject::Find("core_default_pp_tos_view"), nullptr);
}

// Empty on purpose: a type of its own is all that GetComponent needs to find it.
class Extra : public engine::Behaviour {};

TEST_F(PrivacyViewTest, ReceiversAreKeptByClassAndName) {
  int initialized = 0;
  // The initializer runs while the object is still inactive but already has all its components, so
  // it can set up the receiver before activation; the object is active once the call returns.
  auto& a = NativeProxyUtility::GetOrAddNativeProxy<PrivacyPolicyViewController>(
      "receiver",
      [&](PrivacyPolicyViewController& c, const std::vector<engine::Component*>& all) {
        ++initialized;
        EXPECT_FALSE(c.gameObject()->activeSelf()) << "initialised before activation";
        EXPECT_EQ(all.size(), 3u) << "transform, receiver, extra";
      },
      {NativeProxyUtility::Component<Extra>()});
  EXPECT_TRUE(a.gameObject()->activeSelf());
  EXPECT_NE(a.GetComponent<Extra>(), nullptr);
  // The pair of class and name already exists, so the same receiver comes back and the counter
  // stays at 1.
  auto& b = NativeProxyUtility::GetOrAddNativeProxy<PrivacyPolicyViewController>("receiver");
  EXPECT_EQ(&a, &b);
  EXPECT_EQ(initialized, 1);
  EXPECT_EQ(NativeProxyUtility::GetNativeProxy<PrivacyPolicyViewController>("receiver"), &a);
  // A plain get doesn't create anything for an unknown name.
  EXPECT_EQ(NativeProxyUtility::GetNativeProxy<PrivacyPolicyViewController>("other"), nullptr);

  // The registry forgets the receiver at once, before any frame runs. From here on a and b name a
  // removed object and must not be used.
  NativeProxyUtility::RemoveNativeProxy<PrivacyPolicyViewController>("receiver");
  EXPECT_EQ(NativeProxyUtility::GetNativeProxy<PrivacyPolicyViewController>("receiver"), nullptr);
  Ticks(1);
  auto& c = NativeProxyUtility::GetOrAddNativeProxy<PrivacyPolicyViewController>("receiver");
  // The new receiver isn't compared with a by address, since freed memory may be handed out again;
  // a live id and a successful lookup are checked instead.
  EXPECT_NE(c.GetInstanceID(), 0);
  EXPECT_EQ(NativeProxyUtility::GetNativeProxy<PrivacyPolicyViewController>("receiver"), &c);
}

}  // namespace
}  // namespace framework_test
