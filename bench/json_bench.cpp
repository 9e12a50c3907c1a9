// Parsing JSON text into a walkable tree: the framework's reader against nlohmann::json and
// RapidJSON, on the two kinds of document the framework reads most: the shipped
// configuration and a queue-server answer (an array of 500 advert records, about 200 KB).
//
// Every case parses the text and then walks the whole result, touching every key and every
// scalar's text, since a tree that is never read is not what the framework pays for.
// Throughput is reported as the text's bytes per second; after the run the ratios of our time
// to each peer's are printed (below 1: ours is faster).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <rapidjson/document.h>
#include <sstream>
#include <string>
#include <vector>

#include "framework/core/json/json.h"
#include "framework/core/property_tree.h"
#include "ratio_reporter.h"

namespace {

// ---- documents ----------------------------------------------------------------------------

// One element of a queue-server answer (every member a string, the assets an object).
std::string Record(int i) {
  const std::string n = std::to_string(i);
  const std::string app = "com.ostrevan.arena" + n;
  return R"({"app_id":")" + app + R"(","app_store_product_page_id":"page-)" + n +
         R"(","alternative_click_url":"https://play.example.test/store/apps/details?id=)" + app +
         R"(","app_name":"Arena Legends )" + n + R"( \u2013 \"Night\"","click_url":"https://tavik.example.test/api/click?ad=)" +
         n + R"(&unit=interstitial","impression_url":"","app_type":"game","assets":{"html":"https://cdn.example.test/c/)" +
         n + R"(/index.html","video":"https://cdn.example.test/c/)" + n + R"(/video.mp4"}})";
}

const std::string& RecordsDocument() {
  static const std::string text = [] {
    std::string out = "[";
    for (int i = 0; i < 500; ++i) {
      if (i != 0) out += ',';
      out += Record(i);
    }
    out += "]";
    return out;
  }();
  return text;
}

// The configuration shipped with the game, as the framework loads it.
const std::string& ConfigDocument() {
  static const std::string text = [] {
    std::ifstream file(ARENA_CONTENT_DIR "/Core/config.json", std::ios::binary);
    std::ostringstream out;
    out << file.rdbuf();
    return out.str();
  }();
  return text;
}

// ---- walks: touch every key and scalar text -------------------------------------------------

std::size_t Walk(const Pellago::PropertyTree& tree) {
  std::size_t sum = 0;
  for (const auto& leaf : tree.Properties()) sum += leaf.key.size() + leaf.property->Value().size();
  for (const auto& child : tree.PropertyTrees()) sum += child.key.size() + Walk(*child.tree);
  return sum;
}

std::size_t Walk(const nlohmann::json& value) {
  std::size_t sum = 0;
  if (value.is_object()) {
    for (const auto& [key, member] : value.items()) sum += key.size() + Walk(member);
  } else if (value.is_array()) {
    for (const auto& element : value) sum += Walk(element);
  } else if (value.is_string()) {
    sum += value.get_ref<const std::string&>().size();
  } else {
    sum += 1;
  }
  return sum;
}

std::size_t Walk(const rapidjson::Value& value) {
  std::size_t sum = 0;
  if (value.IsObject()) {
    for (const auto& member : value.GetObject()) sum += member.name.GetStringLength() + Walk(member.value);
  } else if (value.IsArray()) {
    for (const auto& element : value.GetArray()) sum += Walk(element);
  } else if (value.IsString()) {
    sum += value.GetStringLength();
  } else {
    sum += 1;
  }
  return sum;
}

// ---- cases ----------------------------------------------------------------------------------

template <const std::string& (*Document)()>
void Ours(benchmark::State& state) {
  const std::string& text = Document();
  if (text.empty()) {
    state.SkipWithError("document missing");
    return;
  }
  for (auto _ : state) {
    const Pellago::PropertyTree::TreePtr tree = Pellago::Json::GetPropertyTreeFromJson(text);
    benchmark::DoNotOptimize(Walk(*tree));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.counters["document_bytes"] = static_cast<double>(text.size());
}

template <const std::string& (*Document)()>
void Nlohmann(benchmark::State& state) {
  const std::string& text = Document();
  if (text.empty()) {
    state.SkipWithError("document missing");
    return;
  }
  for (auto _ : state) {
    const nlohmann::json value = nlohmann::json::parse(text);
    benchmark::DoNotOptimize(Walk(value));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.counters["document_bytes"] = static_cast<double>(text.size());
}

template <const std::string& (*Document)()>
void RapidJson(benchmark::State& state) {
  const std::string& text = Document();
  if (text.empty()) {
    state.SkipWithError("document missing");
    return;
  }
  for (auto _ : state) {
    rapidjson::Document document;
    document.Parse(text.data(), text.size());
    benchmark::DoNotOptimize(Walk(document));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.counters["document_bytes"] = static_cast<double>(text.size());
}

BENCHMARK(Ours<RecordsDocument>)->Name("Records/Ours");
BENCHMARK(Nlohmann<RecordsDocument>)->Name("Records/Nlohmann");
BENCHMARK(RapidJson<RecordsDocument>)->Name("Records/RapidJson");
BENCHMARK(Ours<ConfigDocument>)->Name("Config/Ours");
BENCHMARK(Nlohmann<ConfigDocument>)->Name("Config/Nlohmann");
BENCHMARK(RapidJson<ConfigDocument>)->Name("Config/RapidJson");

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nRatio of times, ours / peer (below 1: ours is faster)\n");
  reporter.PrintRatio("records, ours / nlohmann::json", "Records/Ours", "Records/Nlohmann");
  reporter.PrintRatio("records, ours / RapidJSON", "Records/Ours", "Records/RapidJson");
  reporter.PrintRatio("configuration, ours / nlohmann::json", "Config/Ours", "Config/Nlohmann");
  reporter.PrintRatio("configuration, ours / RapidJSON", "Config/Ours", "Config/RapidJson");
  benchmark::Shutdown();
  return 0;
}
