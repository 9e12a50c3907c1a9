// The consent store over a data service, and the privacy-policy texts from a localization
// service: both modules are outside this application, so the tests bring their own.
#include <gtest/gtest.h>

#include <map>

#include "base/type_registry.h"
#include "framework/core/exceptions.h"
#include "framework/core/services/core_service.h"
#include "framework/privacy/consent_status_data.h"
#include "framework/privacy/privacy_policy_view.h"
#include "framework_fixture.h"

namespace framework_test {
namespace {

using namespace Pellago;
using namespace Pellago::Privacy;

// Runs the data-backed consent store and the popup's localized texts against two small fakes,
// registered under type names that a test's configuration can select. The data fake acts only when
// told: a test sets initialized, raises ContainerInitializationSucceeded and calls pendingSave
// itself, so it can check the state before and after each step. A status travels from the store
// through GetProperty into properties, while SaveConsentStatuses ends in Save, which records the
// container and parks the callback. The core must be started before a test asks it for a fake.
class FakeDataService : public CoreService, public virtual Data::IDataContainerService {
 public:
  std::string DefaultLocalContainerKey() const override { return containerKey; }
  bool IsContainerInitialized(const std::string& key) const override { return key == containerKey && initialized; }
  std::shared_ptr<SmartProperty<ConsentStatus>> GetProperty(const std::string& key, ConsentStatus defaultValue,
                                                            const std::string& container) override {
    // The first request for a container and key inserts an empty slot, which is then filled with
    // the caller's default; later requests get the same property and their default is ignored.
    auto& slot = properties[container + "/" + key];
    if (!slot) slot = std::make_shared<SmartProperty<ConsentStatus>>(defaultValue);
    return slot;
  }
  void Save(const std::string& container, std::function<void(const std::string&, bool)> callback) override {
    saves.push_back(container);
    // Only the latest callback is held, so a second Save before the test answers replaces the
    // first one.
    pendingSave = std::move(callback);
  }

  std::string containerKey = "local";
  bool initialized = false;
  std::map<std::string, std::shared_ptr<SmartProperty<ConsentStatus>>> properties;
  std::vector<std::string> saves;
  std::function<void(const std::string&, bool)> pendingSave;

 protected:
  void InitializeService() override {}
  void DeinitializeService() override {}
};

class FakeLocalization : public CoreService, public virtual Localization::ILocalizedStringsService {
 public:
  std::string GetString(const std::string& key) override { return "L:" + key; }

 protected:
  void InitializeService() override {}
  void DeinitializeService() override {}
};

class OutsideServicesTest : public FrameworkTest {
 protected:
  OutsideServicesTest() {
    auto& reg = base::TypeRegistry::Instance();
    // The registry outlives a single test while this constructor runs for every one, so the mark
    // lets the classes be registered just once per process.
    if (reg.MarkModuleRegistered("Tests.OutsideServices")) {
      reg.Class<FakeDataService>("Tests.FakeDataService", "Tests")
          .Base<CoreService>()
          .Interface<Data::IDataContainerService>();
      reg.Class<FakeLocalization>("Tests.FakeLocalization", "Tests")
          .Base<CoreService>()
          .Interface<Localization::ILocalizedStringsService>();
    }
    wasThrowing_ = Exceptions::ThrowExceptions();
  }
  // Runs before the base fixture's destructor, so the core is stopped under the restored setting.
  ~OutsideServicesTest() override { Exceptions::SetThrowExceptions(wasThrowing_); }

  // Uses EXPECT because ASSERT can't leave a function that returns a value; a failed start is
  // reported, but the lookup still runs.
  std::shared_ptr<FakeDataService> StartWithData() {
    WriteConfig("", R"("dataServiceType": "Tests.FakeDataService")");
    EXPECT_TRUE(StartCore());
    return Core::GetService<FakeDataService>();
  }

 private:
  bool wasThrowing_ = true;
};

TEST_F(OutsideServicesTest, DataStoreWithoutADataServiceReportsItself) {
  WriteConfig("");
  ASSERT_TRUE(StartCore());
  Exceptions::SetThrowExceptions(true);
  try {
    DataServiceConsentStatusData store;
    FAIL() << "expected the failure policy to throw";
  } catch (const std::exception& e) {
    EXPECT_EQ(std::string(e.what()),
              "DataServiceConsentStatusData requires Data module that is not installed. Either install Data module or "
              "change '$consentStatusDataTypeName' in '$ConsentConfigNode'.");
  }
  // With throwing off the same construction succeeds and the missing service shows up on use: a
  // read logs and answers Unknown, a save ends in false.
  Exceptions::SetThrowExceptions(false);
  DataServiceConsentStatusData store;
  logs.Clear();
  EXPECT_EQ(store.GetConsentStatus(ConsentType::Analytics), ConsentStatus::Unknown);
  EXPECT_EQ(logs.Count("IDataService not found. Make sure Data module is installed when using "
                       "'DataServiceConsentStatusData'."),
            1u);
  EXPECT_FALSE(Await(store.SaveConsentStatuses()));
}

TEST_F(OutsideServicesTest, DataStoreWaitsForItsContainerAndKeepsPropertiesThere) {
  auto data = StartWithData();
  ASSERT_TRUE(data);
  DataServiceConsentStatusData store;
  auto ready = store.WaitForInitialization();
  EXPECT_FALSE(ready.IsCompleted());
  data->ContainerInitializationSucceeded.Raise(std::string("other"));
  EXPECT_FALSE(ready.IsCompleted()) << "another container does not count";
  // The flag goes up before the event, so a listener that checks IsContainerInitialized during the
  // raise finds it true; the later wait gets no event of its own and depends on the flag.
  data->initialized = true;
  data->ContainerInitializationSucceeded.Raise(std::string("local"));
  EXPECT_TRUE(ready.IsCompleted());
  EXPECT_TRUE(store.WaitForInitialization().IsCompleted()) << "an initialised container completes at once";

  EXPECT_EQ(store.GetConsentStatus(ConsentType::Profiling), ConsentStatus::Unknown);
  store.SetConsentStatus(ConsentType::Profiling, ConsentStatus::Denied);
  // The path is the container, a slash and the store's own key: "local" + "/" +
  // "consent_status_Profiling".
  EXPECT_EQ(data->properties.at("local/consent_status_Profiling")->Value(), ConsentStatus::Denied);
  EXPECT_EQ(store.GetConsentStatus(ConsentType::Profiling), ConsentStatus::Denied);

  auto saved = store.SaveConsentStatuses();
  EXPECT_EQ(data->saves, (std::vector<std::string>{"local"}));
  EXPECT_FALSE(saved.IsCompleted());
  // False is the telling answer: a store that reported success by itself would also pass with
  // true.
  data->pendingSave("local", false);
  EXPECT_FALSE(Await(saved)) << "the data service's own verdict";
}

TEST_F(OutsideServicesTest, DataStoreWithoutAContainerKeyDoesNothing) {
  auto data = StartWithData();
  data->containerKey.clear();
  DataServiceConsentStatusData store;
  logs.Clear();
  store.SetConsentStatus(ConsentType::Analytics, ConsentStatus::Granted);
  EXPECT_EQ(store.GetConsentStatus(ConsentType::Analytics), ConsentStatus::Unknown);
  EXPECT_TRUE(data->properties.empty());
  // One message for the set and one for the get.
  EXPECT_EQ(logs.Count("DataServiceConsentStatusData requires 'DefaultLocalContainerKey' to be set. Setting/Getting "
                       "status of consents will not work."),
            2u);
}

TEST_F(OutsideServicesTest, ConsentServiceKeepsStatusesInTheDataService) {
  WriteConfig(R"("consent": {
    "consentTypeViewConfigurations": [{"consentType": 1, "consentViewTypeName": "Pellago.Privacy.PrivacyPolicyView", "askForConsentAutomatically": true}],
    "consentStatusDataTypeName": "Pellago.Privacy.DataServiceConsentStatusData"})",
              R"("dataServiceType": "Tests.FakeDataService")");
  // The advertising id is answered within the call and not from a plugin thread, so the fixed
  // frame counts below don't depend on thread timing.
  plugins.advertisingId->SetMode(android::plugins::AnswerMode::Immediately);
  ASSERT_TRUE(StartCore());
  auto data = Core::GetService<FakeDataService>();
  Ticks(2);
  EXPECT_TRUE(plugins.privacyPopup->Shows().empty()) << "the automatic request waits for the container";
  data->initialized = true;
  data->ContainerInitializationSucceeded.Raise(std::string("local"));
  Ticks(1);
  ASSERT_EQ(plugins.privacyPopup->Shows().size(), 1u);
  plugins.privacyPopup->Close();
  Ticks(2);
  EXPECT_EQ(data->properties.at("local/consent_status_PrivacyPolicy")->Value(), ConsentStatus::Granted);
  // The parked callback is never answered here, so this counts saves asked for, not saves
  // finished.
  EXPECT_EQ(data->saves.size(), 1u) << "a change is saved";
}

TEST_F(OutsideServicesTest, PopupTextsComeFromTheLocalizationService) {
  WriteConfig("", R"("localizationServiceType": "Tests.FakeLocalization")");
  ASSERT_TRUE(StartCore());
  logs.Clear();
  auto view = std::make_shared<PrivacyPolicyView>();
  auto task = view->Show({{ConsentType::PrivacyPolicy, ConsentStatus::Unknown}});
  // No frame has passed: Show reaches the plugin within the call.
  ASSERT_EQ(plugins.privacyPopup->Shows().size(), 1u);
  auto shown = plugins.privacyPopup->Shows()[0];
  EXPECT_EQ(shown.title, "L:pp_popup_title");
  EXPECT_EQ(shown.description, "L:pp_popup_contents_both");
  EXPECT_EQ(shown.termsOfServiceButtonLabel, "L:pp_tos_button_label");
  EXPECT_EQ(shown.privacyPolicyButtonLabel, "L:pp_privacy_policy_button_label");
  EXPECT_EQ(shown.acknowledgeButtonLabel, "L:pp_ack_button_label");
  EXPECT_EQ(shown.cancelMessage, "L:pp_cancel_label");
  EXPECT_EQ(logs.Texts(engine::LogType::Error), std::vector<std::string>{});
  // The popup has to close before the wait, because the task stays open as long as it is on
  // screen.
  plugins.privacyPopup->Close();
  EXPECT_FALSE(Await(task).HasError());
}

}  // namespace
}  // namespace framework_test
