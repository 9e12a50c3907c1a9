// Reading a queue-server answer into waterfall entries: the client's own path (the JSON
// layer's parse, the type check, the registered-field reader, the conversion) against the
// same work written directly over RapidJSON's DOM, in the same run.
//
// Equal work: both take the answer's text and end with the four units' WaterfallEntry lists
// the controllers receive, refusing members of the wrong type (the peer checks each member's
// type as its users would, with IsString / IsArray / IsObject). The answer holds N ads spread
// over the four units in turn (banner, video, interstitial, rewarded), N from 125 to 8000;
// 500 is the size the goal is stated for. Time and the memory allocated per answer (bytes and
// allocations, counted by a replaced global operator new) are reported per case; after the
// run the ratios of our time to RapidJSON's are printed.
//
//   taskset -c 3 build/bench/bench/tavik_bench --benchmark_repetitions=7
//     --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>
#include <rapidjson/document.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "base/register_types.h"
#include "framework/core/json/register_types.h"
#include "framework/core/register_types.h"
#include "framework/crosspromo/register_types.h"
#include "framework/crosspromo/tavik/register_types.h"
#include "framework/crosspromo/tavik/tavik_waterfall_source.h"
#include "framework/logging/register_types.h"
#include "bench_support.h"

// ---- allocation counting --------------------------------------------------------------------

// The replacements are malloc and free underneath; the compiler, seeing new inlined next to
// free, would take that pairing for a mistake. Array forms go through these by default.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {
std::atomic<std::size_t> allocatedBytes{0};
std::atomic<std::size_t> allocations{0};
}  // namespace

void* operator new(std::size_t size) {
  allocatedBytes.fetch_add(size, std::memory_order_relaxed);
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using Pellago::CrossPromo::WaterfallEntry;
using Pellago::CrossPromo::Tavik::TavikWaterfallSource;

constexpr const char* kUnits[] = {"banner", "video", "interstitial", "rewarded"};

// ---- the answer ------------------------------------------------------------------------------

std::string Element(int i, const char* unit) {
  const std::string n = std::to_string(i);
  const std::string app = "com.ostrevan.promoted" + n;
  std::string assets;
  if (std::string(unit) == "banner") {
    assets = R"({"standard":"https://cdn.ostrevan.com/c/)" + n + R"(/banner_320x50.png","ipad":"https://cdn.ostrevan.com/c/)" +
             n + R"(/banner_728x90.png"})";
  } else if (std::string(unit) == "video") {
    assets = R"({"video":"https://cdn.ostrevan.com/c/)" + n + R"(/video.mp4"})";
  } else {
    assets = R"({"html":"https://cdn.ostrevan.com/c/)" + n + R"(/index.html","video":"https://cdn.ostrevan.com/c/)" + n +
             R"(/video.mp4"})";
  }
  return R"({"app_id":")" + app + R"(","app_store_product_page_id":"page-)" + n +
         R"(","alternative_click_url":"","app_name":"Promoted \u2013 \"Game\" )" + n +
         R"(","click_url":"https://queue.ostrevan.com/api/click?ad=)" + n + R"(","impression_url":"","app_type":"game","assets":)" +
         assets + "}";
}

std::string Answer(int ads) {
  std::vector<std::string> units(4);
  for (int i = 0; i < ads; ++i) {
    std::string& list = units[i % 4];
    list += list.empty() ? "[" : ",";
    list += Element(i, kUnits[i % 4]);
  }
  std::string out = R"({"app":"com.ostrevan.arena","ad_units":{)";
  for (int u = 0; u < 4; ++u) {
    if (u != 0) out += ',';
    out += std::string("\"") + kUnits[u] + "\":" + (units[u].empty() ? "[" : units[u]) + "]";
  }
  return out + "}}";
}

struct Result {
  std::vector<WaterfallEntry> banner, video, interstitial, rewarded;
  std::size_t Size() const { return banner.size() + video.size() + interstitial.size() + rewarded.size(); }
};

// ---- ours ------------------------------------------------------------------------------------

Result Ours(const std::string& text) {
  auto response = TavikWaterfallSource::ParseQueueResponse(text);
  auto& units = *response->queueAdUnits;
  Result result;
  result.banner =
      TavikWaterfallSource::ToWaterfallEntries(std::move(units.banners), "https://cdn.ostrevan.com/banner.html", false);
  result.video = TavikWaterfallSource::ToWaterfallEntries(std::move(units.embeddedSquares));
  result.interstitial = TavikWaterfallSource::ToWaterfallEntries(std::move(units.interstitials));
  result.rewarded = TavikWaterfallSource::ToWaterfallEntries(std::move(units.rewarded));
  return result;
}

// ---- the peer: the same over RapidJSON's DOM --------------------------------------------------

struct Refused {};

std::string Text(const rapidjson::Value& object, const char* key) {
  auto member = object.FindMember(key);
  if (member == object.MemberEnd() || member->value.IsNull()) return {};
  if (!member->value.IsString()) throw Refused{};
  return std::string(member->value.GetString(), member->value.GetStringLength());
}

template <class Assets>
std::vector<WaterfallEntry> Entries(const rapidjson::Value& units, const char* unit, Assets assets) {
  std::vector<WaterfallEntry> entries;
  auto list = units.FindMember(unit);
  if (list == units.MemberEnd() || list->value.IsNull()) return entries;
  if (!list->value.IsArray()) throw Refused{};
  entries.reserve(list->value.Size());
  for (const rapidjson::Value& element : list->value.GetArray()) {
    if (!element.IsObject()) throw Refused{};
    WaterfallEntry& entry = entries.emplace_back();
    entry.internalId = Text(element, "app_id");
    entry.targetPlacement = "default";
    entry.appStoreProductPageId = Text(element, "app_store_product_page_id");
    entry.alternativeClickUrl = Text(element, "alternative_click_url");
    entry.displayName = Text(element, "app_name");
    entry.clickUrl = Text(element, "click_url");
    entry.impressionUrl = Text(element, "impression_url");
    entry.mediaType = Text(element, "app_type");
    static const rapidjson::Value kNoAssets(rapidjson::kObjectType);
    auto found = element.FindMember("assets");
    const rapidjson::Value& a = found == element.MemberEnd() || found->value.IsNull() ? kNoAssets : found->value;
    if (!a.IsObject()) throw Refused{};
    assets(a, entry);
  }
  return entries;
}

Result Peer(const std::string& text) {
  rapidjson::Document document;
  document.Parse(text.data(), text.size());
  if (document.HasParseError() || !document.IsObject()) throw Refused{};
  if (document.HasMember("app") && !document["app"].IsString()) throw Refused{};
  auto units = document.FindMember("ad_units");
  if (units == document.MemberEnd() || !units->value.IsObject()) throw Refused{};
  auto htmlVideo = [](const rapidjson::Value& a, WaterfallEntry& entry) {
    entry.hostAssetUrl = Text(a, "html");
    entry.creationId = Text(a, "video");
    entry.contentAssetsUrl.emplace("video", entry.creationId);
  };
  Result result;
  result.banner = Entries(units->value, "banner", [](const rapidjson::Value& a, WaterfallEntry& entry) {
    entry.hostAssetUrl = "https://cdn.ostrevan.com/banner.html";
    entry.creationId = Text(a, "standard");
    entry.contentAssetsUrl.emplace("video", entry.creationId);
  });
  result.video = Entries(units->value, "video", [](const rapidjson::Value& a, WaterfallEntry& entry) {
    entry.creationId = Text(a, "video");
    entry.contentAssetsUrl.emplace("video", entry.creationId);
  });
  result.interstitial = Entries(units->value, "interstitial", htmlVideo);
  result.rewarded = Entries(units->value, "rewarded", htmlVideo);
  return result;
}

// ---- cases -----------------------------------------------------------------------------------

template <Result (*Read)(const std::string&)>
void Case(benchmark::State& state) {
  const int ads = static_cast<int>(state.range(0));
  const std::string text = Answer(ads);
  if (Read(text).Size() != static_cast<std::size_t>(ads)) {
    state.SkipWithError("the answer did not read back whole");
    return;
  }
  const std::size_t bytesBefore = allocatedBytes.load();
  const std::size_t countBefore = allocations.load();
  for (auto _ : state) {
    Result result = Read(text);
    benchmark::DoNotOptimize(result);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["alloc_KiB"] = static_cast<double>(allocatedBytes.load() - bytesBefore) / n / 1024.0;
  state.counters["allocs"] = static_cast<double>(allocations.load() - countBefore) / n;
  state.counters["answer_KiB"] = static_cast<double>(text.size()) / 1024.0;
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

BENCHMARK(Case<Ours>)->Name("QueueAnswer/Ours")->Arg(125)->Arg(500)->Arg(2000)->Arg(8000)->Apply(bench::Spread);
BENCHMARK(Case<Peer>)->Name("QueueAnswer/RapidJson")->Arg(125)->Arg(500)->Arg(2000)->Arg(8000)->Apply(bench::Spread);

}  // namespace

int main(int argc, char** argv) {
  base::RegisterBaseTypes();
  Pellago::FilteredLogger::RegisterLoggingTypes();
  Pellago::RegisterCoreTypes();
  Pellago::RegisterJsonTypes();
  Pellago::CrossPromo::RegisterCrossPromoTypes();
  Pellago::CrossPromo::Tavik::RegisterTavikTypes();
  bench::Summary reporter;
  if (!bench::Run(argc, argv, reporter, 9)) return 1;
  std::printf("\nRatio of times, ours / RapidJSON (goal: at most 3 at 500 ads)\n");
  for (const char* ads : {"125", "500", "2000", "8000"}) {
    const std::string what = std::string(ads) + " ads";
    reporter.PrintRatio(what.c_str(), std::string("QueueAnswer/Ours/") + ads, std::string("QueueAnswer/RapidJson/") + ads);
  }
  return 0;
}
