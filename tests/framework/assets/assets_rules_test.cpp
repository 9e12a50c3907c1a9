// The assets module's rules that need no server: codes and messages, variant selection,
// address joining, names of cached files and the requests' own bookkeeping.
#include <gtest/gtest.h>

#include <filesystem>

#include "framework/assets/asset_metadata.h"
#include "framework/assets/asset_request.h"
#include "framework/assets/assets_config_node.h"
#include "framework/assets/assets_paths.h"
#include "framework/assets/assets_status_codes.h"
#include "framework/core/exceptions.h"
#include "support/log_recorder.h"

namespace assets_test {
namespace {

using namespace Pellago::Assets;

// Only listed codes have a mapping of their own; the rest become UnknownError. The last entries
// show that the match is exact and not by range: 499 does not become BadWebRequest or
// WebRequestCanceled, though it lies in the 400s.
TEST(AssetsStatusCodeTest, DownloaderCodesMapOntoAssetCodes) {
  const std::vector<std::pair<int, AssetsRequestStatusCode>> table = {
      {0, AssetsRequestStatusCode::Success},        {1, AssetsRequestStatusCode::UnknownError},
      {2, AssetsRequestStatusCode::UnknownError},   {100, AssetsRequestStatusCode::ResourceSaveFailed},
      {101, AssetsRequestStatusCode::NoSpaceOnDisk}, {102, AssetsRequestStatusCode::ResourceSaveFailed},
      {400, AssetsRequestStatusCode::BadWebRequest}, {401, AssetsRequestStatusCode::WebRequestCanceled},
      {500, AssetsRequestStatusCode::ServerError},  {3, AssetsRequestStatusCode::UnknownError},
      {-7, AssetsRequestStatusCode::UnknownError},  {499, AssetsRequestStatusCode::UnknownError}};
  for (const auto& [downloader, asset] : table) {
    EXPECT_EQ(AnalyzeFileDownloaderStatusCode(downloader), asset) << downloader;
  }
  // GetMessage is overloaded for the downloader's codes and the assets codes. UnknownError has an
  // empty text, and so has a number cast to the enum such as 77, so a caller that shows the text
  // must expect "".
  EXPECT_EQ(GetMessage(FileDownloaderStatusCode::Timeout), "Request timed out.");
  EXPECT_EQ(GetMessage(AssetsRequestStatusCode::ClientClosedRequest), "Client closed the request.");
  EXPECT_EQ(GetMessage(AssetsRequestStatusCode::UnknownError), "");
  EXPECT_EQ(GetMessage(static_cast<AssetsRequestStatusCode>(77)), "");
}

// The order of the variants matters to the tests below: selection walks this order. defaultVariant
// is left untouched, so a result can be told apart from it.
AssetsResource ResourceWithVariants() {
  AssetsResource resource;
  resource.identifier = "hero";
  resource.variants.resize(3);
  resource.variants[0].identifier = "xhdpi";
  resource.variants[1].identifier = "hdpi";
  resource.variants[2].identifier = "mdpi";
  return resource;
}

TEST(AssetsResourceTest, TheSelectedVariantIsTheFirstConfiguredOneAmongTheDefaults) {
  AssetsResource resource = ResourceWithVariants();
  // The resource's own order decides, not the order of the names passed in. xhdpi comes first but
  // is not among the names, hdpi is next and is, so hdpi wins although mdpi was named first.
  EXPECT_EQ(resource.GetVariant(std::vector<std::string>{"mdpi", "hdpi"}).identifier, "hdpi");
  EXPECT_EQ(resource.GetVariant(std::vector<std::string>{"mdpi"}).identifier, "mdpi");
  // Comparing addresses proves that a reference into the resource is returned, not a copy.
  // Changing the size of `variants` can therefore leave such a reference dangling.
  EXPECT_EQ(&resource.GetVariant(std::string_view("hdpi")), &resource.variants[1]);
  EXPECT_EQ(resource.GetVariants().size(), 3u);

  // Without variants, defaultVariant answers both an empty list and an empty name, and GetVariants
  // lists it as the one entry, so callers can loop over variants without a special case.
  AssetsResource single;
  single.identifier = "logo";
  single.defaultVariant.serverRelativePath = "logo.png";
  EXPECT_EQ(&single.GetVariant(std::vector<std::string>{}), &single.defaultVariant);
  EXPECT_EQ(&single.GetVariant(std::string_view("")), &single.defaultVariant);
  ASSERT_EQ(single.GetVariants().size(), 1u);
  EXPECT_EQ(single.GetVariants()[0], &single.defaultVariant);
}

TEST(AssetsResourceTest, MissingVariantsAndResourcesAreArgumentErrorsWithTheirTexts) {
  AssetsResource resource = ResourceWithVariants();
  // FAIL() returns from the test and does not throw, so the catch sees only what the call above it
  // throws. An exception of another type would escape and fail the test as well.
  try {
    // Once a resource has variants there is no silent fallback to defaultVariant: a list that
    // matches nothing is an error.
    resource.GetVariant(std::vector<std::string>{});
    FAIL();
  } catch (const Pellago::ArgumentException& e) {
    EXPECT_EQ(e.Message(),
              "Resource with identifier \"hero\" contains at least one variant. None from default variants were "
              "found. Use GetVariant with variantName instead.");
  }
  try {
    resource.GetVariant(std::string_view("ldpi"));
    FAIL();
  } catch (const Pellago::ArgumentException& e) {
    EXPECT_EQ(e.Message(), "Variant with identifier \"ldpi\" does not exist in \"hero\" resource.");
  }
  AssetsConfigNode node;
  // push_back copies the resource, so the lookup is compared with the element inside the node and
  // not with the local object.
  node.resources.push_back(resource);
  EXPECT_EQ(&node.FindResource("hero"), &node.resources[0]);
  try {
    node.FindResource("villain");
    FAIL();
  } catch (const Pellago::ArgumentException& e) {
    EXPECT_EQ(e.Message(), "Could not find resource named \"villain\" in Assets config.");
  }
}

TEST(AssetsPathsTest, CombineUriJoinsWithOneSlash) {
  // Slashes at the end of the base and at the start of the relative part are dropped, then one is
  // put between them: "root///" and "///b.png" give "root/b.png". An empty relative part still
  // leaves the slash at the end, and a base need not look like an address.
  const std::vector<std::tuple<std::string, std::string, std::string>> table = {
      {"https://cdn.example", "a/b.png", "https://cdn.example/a/b.png"},
      {"https://cdn.example/", "/a/b.png", "https://cdn.example/a/b.png"},
      {"https://cdn.example/root///", "///b.png", "https://cdn.example/root/b.png"},
      {"https://cdn.example/v1", "", "https://cdn.example/v1/"},
      {"not a server", "x", "not a server/x"},
  };
  for (const auto& [base, relative, joined] : table) EXPECT_EQ(CombineUri(base, relative), joined) << base;
  // An empty base is the one that is refused, as joining it would give a path with no server.
  try {
    CombineUri("", "a.png");
    FAIL();
  } catch (const Pellago::ArgumentException& e) {
    EXPECT_EQ(e.Message(), "Server url cannot be empty.");
  }
}

TEST(AssetsPathsTest, CachePathsJoinIdentifiersAndRefuseThoseThatLeave) {
  // An empty variant adds no segment. Slashes at the start of either part are dropped and do not
  // cause a refusal.
  EXPECT_EQ(ResourceCachePath("hero", ""), "AssetBundles/hero");
  EXPECT_EQ(ResourceCachePath("hero", "hd"), "AssetBundles/hero/hd");
  EXPECT_EQ(ResourceCachePath("//hero", "/hd"), "AssetBundles/hero/hd");
  EXPECT_EQ(OldResourceCachePath("/v1/hero.png"), "AssetBundles/v1/hero.png");
  // Refused are empty and dot segments, backslashes, an embedded NUL and overlong names. The
  // length 3 keeps the NUL in the string, which would otherwise end at "a". The 256 characters are
  // one more than the 255 that common file systems allow in a name.
  for (const std::string& bad : std::vector<std::string>{"", "..", "../x", "a/..", "a/../b", ".", "a/./b", "a//b", "a/",
                                                         "a\\b", std::string("a\0b", 3), std::string(256, 'x'),
                                                         std::string(1100, 'a') + "/b"}) {
    EXPECT_FALSE(IsSafeRelativePath(bad)) << bad;
    EXPECT_EQ(OldResourceCachePath(bad), std::nullopt) << bad;
  }
  // "hero/.." would still lie inside AssetBundles, but it names the folder itself, so it is
  // refused too.
  EXPECT_EQ(ResourceCachePath("hero", ".."), std::nullopt);
  // Dots are refused only when they make up a whole segment; "..d" and "e..f" are ordinary names.
  EXPECT_TRUE(IsSafeRelativePath("a/b.c/..d/e..f"));
}

TEST(AssetsPathsTest, TemporaryNamesComeFromTheFileNameAndAStableHash) {
  // The name has two dots and a query: only the last extension is cut, giving "intro.final", and
  // the query stays out of the readable part. It still counts in the hash, as the added "d" shows.
  const std::string url = "https://cdn.example/creatives/intro.final.mp4?sig=abc";
  const std::string name = TemporaryCachePath(url);
  EXPECT_TRUE(name.starts_with("Temp/intro.final_")) << name;
  EXPECT_EQ(name, TemporaryCachePath(url)) << "the same every time";
  EXPECT_NE(name, TemporaryCachePath(url + "d")) << "the whole address counts";
  // FNV-1a of a known text: names made by one build are found by the next.
  EXPECT_EQ(StableHash(""), static_cast<std::int32_t>(2166136261u));
  // One step by hand: 0x811c9dc5 xor 0x61 is 0x811c9da4, and times 16777619 modulo 2^32 that is
  // 0xe40c292c. As a signed 32-bit number it is -468965076, so a hash can be negative.
  EXPECT_EQ(StableHash("a"), static_cast<std::int32_t>(0xe40c292cu));
  // An address without a file name uses "file". The hash is written without its sign, and it is
  // widened to 64 bits first because the lowest 32-bit value has no positive counterpart.
  EXPECT_EQ(TemporaryCachePath("https://cdn.example/"), "Temp/file_" + std::to_string(std::llabs(
                                                                           static_cast<std::int64_t>(StableHash("https://cdn.example/")))));
}

TEST(AssetsPathsTest, UnfinishedWritesAreRecognisedByTheirSuffix) {
  // The suffix is a dot, digits, a hyphen, digits and ".part". The second check ties the two
  // functions together: what TemporarySiblingPath makes must be recognised, even for a name that
  // already ends in such a suffix.
  for (const char* name : {"a.png.1-2.part", "x_12.meta.987654-0.part", "b.0-0.part"}) {
    EXPECT_TRUE(IsUnfinishedWrite(name)) << name;
    EXPECT_TRUE(IsUnfinishedWrite(std::filesystem::path(TemporarySiblingPath(name)).filename().string())) << name;
  }
  // A real file that merely ends in ".part" must not be taken for a leftover, so a missing number,
  // a letter or a longer ending is enough to rule a name out.
  for (const char* name : {"movie.part", "a.1.part", "a.-1.part", "a.1-.part", "a.x-1.part", "a.1-2.partial", "a"}) {
    EXPECT_FALSE(IsUnfinishedWrite(name)) << name;
  }
}

TEST(AssetMetadataTest, ContentTypesChooseTheKnownExtensionsOnly) {
  // Case and anything after the semicolon are ignored, but the type itself must match whole:
  // "image/png2" gets no extension. The empty extension counts as known, since files of other
  // types are stored without one.
  const std::vector<std::pair<std::string, std::string>> table = {
      {"video/mp4", ".mp4"},   {"text/html", ".html"},         {"TEXT/HTML; charset=UTF-8", ".html"},
      {"image/png", ".png"},   {"image/gif", ".gif"},          {"image/jpg", ".jpg"},
      {"image/jpeg", ".jpg"},  {"application/octet-stream", ""}, {"", ""},
      {"image/png2", ""},      {"image/webp", ""}};
  for (const auto& [type, extension] : table) {
    EXPECT_EQ(AssetMetadata::ExtensionForContentType(type), extension) << type;
    EXPECT_TRUE(AssetMetadata::IsKnownExtension(extension)) << type;
  }
  // The extension is appended to a cache path, so text that could lead elsewhere must not pass as
  // one.
  EXPECT_FALSE(AssetMetadata::IsKnownExtension("/../x"));
  EXPECT_FALSE(AssetMetadata::IsKnownExtension(".exe"));
}

TEST(AssetRequestTest, FinishingWithoutAnErrorTextReportsAnUnknownErrorOnce) {
  engine::testing::LogRecorder logs;
  std::shared_ptr<TextureRequest> request = TextureRequest::Create();
  int finished = 0;
  std::vector<float> progress;
  request->Finished.Subscribe([&](ITextureRequest&) { ++finished; });
  request->ProgressUpdated.Subscribe([&](ITextureRequest& r) { progress.push_back(r.Progress()); });
  // Finish is called without SetError, so the request has to supply the text and the code itself.
  // It also goes back to Idle and logs the event once.
  request->SetState(AssetRequestState::Loading);
  request->Finish(false);
  EXPECT_TRUE(request->IsDone());
  EXPECT_FALSE(request->IsSuccessful());
  EXPECT_EQ(request->Error(), "Unknown texture request error.");
  EXPECT_EQ(request->StatusCode(), 1);
  EXPECT_EQ(request->State(), AssetRequestState::Idle);
  // A failed request reports full progress too, so a progress display does not stay stuck.
  EXPECT_EQ(progress, std::vector<float>{1.0f});
  EXPECT_EQ(logs.Count("Asset request finished with an unknown error."), 1u);
  // The first Finish settles the result. A later success neither raises Finished again nor turns
  // the failure into a success.
  request->SetError("late");
  request->Finish(true);
  EXPECT_EQ(finished, 1) << "a request ends once";
  EXPECT_FALSE(request->IsSuccessful());
}

TEST(AssetRequestTest, CancellingARequestThatIsNotDownloadingOnlyWarns) {
  engine::testing::LogRecorder logs;
  std::shared_ptr<BundleRequest> request = BundleRequest::Create();
  request->SetState(AssetRequestState::Loading);
  // Only a download can be cancelled. In the Loading state the call leaves the request as it was,
  // so its owner must still wait for it to finish.
  request->CancelDownload();
  EXPECT_FALSE(request->IsDone());
  EXPECT_EQ(request->State(), AssetRequestState::Loading);
  EXPECT_EQ(logs.Count("Cannot cancel request which is currently not downloading file."), 1u);
}

}  // namespace
}  // namespace assets_test
