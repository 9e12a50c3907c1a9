// The queue server's answer, from its JSON text to the waterfall entries the cross-promotion
// units queue (TavikWaterfallSource::ParseQueueResponse, then ToWaterfallEntries).
//
// The reader's only failures are InvalidJsonFormatException (not JSON) and
// QueueResponseFormatException (JSON of another shape). Every element of every unit becomes
// one entry, in order, with its creative under "video" (and as its creation id) and its
// texts where the units expect them. The answer written again reads back to the same
// entries.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/adapters/register_types.h"
#include "framework/assets/register_types.h"
#include "framework/core/json/invalid_json_format_exception.h"
#include "framework/core/json/json.h"
#include "framework/crosspromo/register_types.h"
#include "framework/crosspromo/tavik/register_types.h"
#include "framework/crosspromo/tavik/tavik_payloads.h"
#include "framework/crosspromo/tavik/tavik_waterfall_source.h"
#include "framework/privacy/register_types.h"
#include "framework_types.h"
#include "fuzz_support.h"

namespace {

using Pellago::InvalidJsonFormatException;
using Pellago::CrossPromo::WaterfallEntry;
using namespace Pellago::CrossPromo::Tavik;

// Given to both banner conversions and compared with each banner's hostAssetUrl afterwards, so any
// non-empty text would serve as long as both places use the same one.
constexpr const char* kContainer = "container.html";

// Both handlers are empty and fall through to the null return, so the two ways of rejecting text
// look alike to the caller. An exception of another type passes through and ends the run.
std::shared_ptr<QueueResponse> Read(std::string_view text) {
  try {
    return TavikWaterfallSource::ParseQueueResponse(text);
  } catch (const InvalidJsonFormatException&) {
  } catch (const QueueResponseFormatException&) {
  }
  return nullptr;
}

// Every unit's entries, banners in both of their sizes.
std::vector<std::vector<WaterfallEntry>> Entries(const QueueAdUnits& units) {
  // The order is a contract with LLVMFuzzerTestOneInput, which picks the lists by fixed index: 0
  // standard banners, 1 iPad banners, 2 interstitials, 3 rewarded, 4 embedded squares. An answer
  // with 2 banners and 1 interstitial gives lists of 2, 2, 1, 0 and 0 entries.
  return {TavikWaterfallSource::ToWaterfallEntries(units.banners, kContainer, false),
          TavikWaterfallSource::ToWaterfallEntries(units.banners, kContainer, true),
          TavikWaterfallSource::ToWaterfallEntries(units.interstitials),
          TavikWaterfallSource::ToWaterfallEntries(units.rewarded),
          TavikWaterfallSource::ToWaterfallEntries(units.embeddedSquares)};
}

// A template, so that it takes any element type with the fields named here. What differs between
// units, the URLs under assets, is left to the caller.
template <class TElement>
void CheckCommon(const std::vector<TElement>& elements, const std::vector<WaterfallEntry>& entries) {
  // Has to come before the loop, which counts up to entries.size() and uses the same index on
  // elements.
  FUZZ_CHECK(entries.size() == elements.size(), "an element without its entry, or one too many");
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const WaterfallEntry& entry = entries[i];
    const TElement& element = elements[i];
    // targetPlacement is compared with a constant because it has no counterpart in the element.
    FUZZ_CHECK(entry.internalId == element.appId && entry.displayName == element.appName &&
                   entry.clickUrl == element.clickUrl && entry.impressionUrl == element.impressionUrl &&
                   entry.mediaType == element.mediaType && entry.appStoreProductPageId == element.appStoreProductPageId &&
                   entry.alternativeClickUrl == element.alternativeClickUrl && entry.targetPlacement == "default",
               "an entry's texts are not its element's: " + element.appId);
    auto video = entry.contentAssetsUrl.find(std::string(WaterfallEntry::kVideoContentKey));
    // The end test also guards the next check, which dereferences video.
    FUZZ_CHECK(video != entry.contentAssetsUrl.end() && entry.contentAssetsUrl.size() == 1,
               "an entry without its one creative");
    // Ties the map's value to creationId, so the caller covers both by comparing creationId alone
    // with the element's URL.
    FUZZ_CHECK(video->second == entry.creationId, "the creation id is not the creative");
  }
}

}  // namespace

// libFuzzer calls this once, before the first input, so registration is not repeated for each
// input.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::FuzzEngine::Instance();
  fuzz::RegisterFrameworkCoreTypes();
  Pellago::Privacy::RegisterPrivacyTypes();
  Pellago::Assets::RegisterAssetsTypes();
  Pellago::Firebase::RegisterAdapterTypes();
  Pellago::CrossPromo::RegisterCrossPromoTypes();
  Pellago::CrossPromo::Tavik::RegisterTavikTypes();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::shared_ptr<QueueResponse> response = Read(fuzz::AsText(data, size));
  // An answer can parse and still hold no units; leaving here keeps the dereference below valid.
  if (!response || !response->queueAdUnits) return 0;
  // Refers into response, which therefore has to stay alive until the last comparison.
  const QueueAdUnits& units = *response->queueAdUnits;
  const std::vector<std::vector<WaterfallEntry>> entries = Entries(units);

  CheckCommon(units.banners, entries[0]);
  CheckCommon(units.banners, entries[1]);
  for (std::size_t i = 0; i < units.banners.size(); ++i) {
    // Indexing both lists by the banner index relies on the two CheckCommon calls above, which
    // established that each has one entry per banner.
    FUZZ_CHECK(entries[0][i].hostAssetUrl == kContainer && entries[1][i].hostAssetUrl == kContainer,
               "a banner outside the banner container");
    FUZZ_CHECK(entries[0][i].creationId == units.banners[i].assets.standardBannerUrl &&
                   entries[1][i].creationId == units.banners[i].assets.ipadBannerUrl,
               "a banner shows the other size's creative");
  }
  CheckCommon(units.interstitials, entries[2]);
  CheckCommon(units.rewarded, entries[3]);
  CheckCommon(units.embeddedSquares, entries[4]);
  for (std::size_t i = 0; i < units.interstitials.size(); ++i)
    FUZZ_CHECK(entries[2][i].hostAssetUrl == units.interstitials[i].assets.htmlUrl &&
                   entries[2][i].creationId == units.interstitials[i].assets.videoUrl,
               "an interstitial's page or video is not its element's");
  // The squares were converted without a container argument, so no host page is expected.
  for (const WaterfallEntry& square : entries[4]) FUZZ_CHECK(square.hostAssetUrl.empty(), "a hosted embedded square");

  // Writes the whole response and not just its units, which lets the app id be compared after the
  // second read.
  const std::string written = Pellago::Json::SerializeToString(*response);
  std::shared_ptr<QueueResponse> again;
  try {
    // Calls the parser directly instead of Read, because here a rejection is a finding and its
    // message is wanted.
    again = TavikWaterfallSource::ParseQueueResponse(written);
  } catch (const std::exception& error) {
    fuzz::Fail(std::string("the written answer does not read back: ") + error.what() + "\nwritten: " + written);
  }
  FUZZ_CHECK(again && again->queueAdUnits, "the written answer reads as nothing: " + written);
  FUZZ_CHECK(again->appId == response->appId, "the app changed");
  // Compares converted entries, list by list and in order, so a difference that never reaches an
  // entry does not count.
  FUZZ_CHECK(Entries(*again->queueAdUnits) == entries, "the written answer reads as other entries: " + written);
  return 0;
}
