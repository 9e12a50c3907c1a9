// The attribution SDK's conversion data, from its JSON text to the provider's map.
//
// The text goes the way a phone sends it: as the message "onConversionDataSuccess" to the
// provider's object, delivered at the next frame. Parsing alone
// (AttributionSdk::ParseCallbackData) fails only with std::invalid_argument. Whatever the
// text, the provider then knows the outcome; it holds exactly the parsed map when the text
// parsed, and logs one warning (keeping what it held) when it did not. When the data has an "af_status", the
// preference "Velkor_ad_source" is the media source of a non-organic install and "organic"
// otherwise.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

#include "framework/adapters/register_types.h"
#include "framework/privacy/register_types.h"
#include "framework_types.h"
#include "fuzz_support.h"
#include "platform/engine/game_object.h"
#include "platform/engine/message_delivery.h"
#include "platform/engine/player_prefs.h"
#include "sdk/apps_flyer_provider.h"

namespace {

constexpr const char* kObjectName = "AppsFlyerProvider";
constexpr const char* kAdSourceKey = "Velkor_ad_source";

AppsFlyerProvider* g_provider = nullptr;

const vendor::CallbackValue* Present(const vendor::CallbackData& data, const std::string& key) {
  auto it = data.find(key);
  return it == data.end() || vendor::IsNull(it->second) ? nullptr : &it->second;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::FuzzEngine::Instance();
  fuzz::RegisterFrameworkCoreTypes();
  Pellago::Privacy::RegisterPrivacyTypes();
  Pellago::Firebase::RegisterAdapterTypes();
  g_provider = engine::GameObject::Create(kObjectName)->AddComponent<AppsFlyerProvider>();
  fuzz::FuzzEngine::Instance().Tick();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(fuzz::AsText(data, size));
  std::optional<vendor::CallbackData> parsed;
  try {
    parsed = vendor::AttributionSdk::ParseCallbackData(text);
  } catch (const std::invalid_argument&) {
  }
  if (parsed) {
    for (const auto& [key, value] : *parsed) (void)vendor::CallbackValueText(value);
  }

  fuzz::FuzzEngine& fuzzEngine = fuzz::FuzzEngine::Instance();
  engine::PlayerPrefs::SetString(kAdSourceKey, "(unset)");
  const std::size_t warningsBefore = fuzzEngine.Warnings();
  engine::SendMessageToObject(kObjectName, "onConversionDataSuccess", text);
  fuzzEngine.Tick();

  FUZZ_CHECK(g_provider->HasConversionData(), "the outcome is not known");
  const std::string adSource = engine::PlayerPrefs::GetString(kAdSourceKey);
  if (!parsed) {
    FUZZ_CHECK(fuzzEngine.Warnings() == warningsBefore + 1, "malformed data is not one warning");
    FUZZ_CHECK(adSource == "(unset)", "malformed data set the ad source to " + adSource);
    return 0;
  }
  FUZZ_CHECK(g_provider->ConversionData() == parsed, "the provider's map differs from the parsed one");
  if (const vendor::CallbackValue* status = Present(*parsed, "af_status")) {
    const vendor::CallbackValue* source = Present(*parsed, "media_source");
    const std::string expected = vendor::CallbackValueText(*status) == "Non-organic" && source != nullptr
                                     ? vendor::CallbackValueText(*source)
                                     : std::string("organic");
    FUZZ_CHECK(adSource == expected, "ad source " + adSource + ", expected " + expected);
  } else {
    FUZZ_CHECK(adSource == "(unset)", "data without a status set the ad source to " + adSource);
  }
  return 0;
}
