// Parsing JSON text into a walkable tree: the framework's reader against nlohmann::json and
// RapidJSON (DOM, Document::Parse with its default allocator), each used the way its own
// users use it, on three kinds of document:
//   - Answers: queue-server answers, an array of advert records whose members are strings and
//     one nested object of strings (about 440 bytes a record);
//   - Numbers: an array of records of ten members, half of them numbers (integers and
//     decimals), half strings (about 150 bytes a record);
//   - Config: the configuration shipped with the game.
// The record documents come in sizes from 10 KiB to 10 MiB, so the curve shows where the
// tree outgrows the caches.
//
// Every case parses the text and then walks the whole result, touching every key and every
// scalar's text, since a tree that is never read is not what the framework pays for. Beside
// each time: the peak heap held above what was held before the parse, while parsing and
// walking (measured in a pass of its own, outside the timed loop), as bytes and as a multiple
// of the document's size. After the run: the ratios of our medians to each peer's, and our time
// per byte at each size.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <rapidjson/document.h>
#include <sstream>
#include <string>
#include <vector>

#include "alloc_tracker.h"
#include "bench_support.h"
#include "framework/core/json/json.h"
#include "framework/core/property_tree.h"

namespace {

// ---- documents ----------------------------------------------------------------------------

// One element of a queue-server answer (every member a string, the assets an object).
std::string AnswerRecord(int i) {
  const std::string n = std::to_string(i);
  const std::string app = "com.ostrevan.arena" + n;
  return R"({"app_id":")" + app + R"(","app_store_product_page_id":"page-)" + n +
         R"(","alternative_click_url":"https://play.example.test/store/apps/details?id=)" + app +
         R"(","app_name":"Arena Legends )" + n + R"( \u2013 \"Night\"","click_url":"https://tavik.example.test/api/click?ad=)" +
         n + R"(&unit=interstitial","impression_url":"","app_type":"game","assets":{"html":"https://cdn.example.test/c/)" +
         n + R"(/index.html","video":"https://cdn.example.test/c/)" + n + R"(/video.mp4"}})";
}

// Ten members, five of them numbers.
std::string NumberRecord(int i) {
  const unsigned h = static_cast<unsigned>(i) * 2654435761u;
  const std::string n = std::to_string(i);
  return R"({"id":)" + n + R"(,"name":"player-)" + n + R"(","level":)" + std::to_string(h % 90 + 1) +
         R"(,"score":)" + std::to_string(h % 100000) + "." + std::to_string(h % 97) + R"(,"region":")" +
         (h % 3 == 0 ? "eu-west" : h % 3 == 1 ? "us-east" : "ap-south") + R"(","wins":)" + std::to_string(h % 5000) +
         R"(,"team":")" + (h % 2 == 0 ? "red" : "blue") + R"(","ratio":0.)" + std::to_string(h % 1000003) +
         R"(,"tag":"t)" + std::to_string(h % 65536) + R"(","rank":)" + std::to_string(h % 100) + "}";
}

// An array of records, as many as fit in `bytes`.
std::string Records(std::string (*record)(int), std::size_t bytes) {
  std::string out = "[";
  for (int i = 0;; ++i) {
    std::string next = record(i);
    if (out.size() + next.size() + 2 > bytes && i > 0) break;
    if (i != 0) out += ',';
    out += next;
  }
  out += "]";
  return out;
}

// The configuration shipped with the game, as the framework loads it.
std::string ConfigDocument() {
  std::ifstream file(ARENA_CONTENT_DIR "/Core/config.json", std::ios::binary);
  std::ostringstream out;
  out << file.rdbuf();
  return out.str();
}

// ---- walks: touch every key and scalar text -------------------------------------------------

std::size_t Walk(const Pellago::PropertyTree& tree) {
  std::size_t sum = 0;
  for (const auto& leaf : tree.Properties()) sum += leaf.Key().size() + leaf.Value().size();
  for (const auto& child : tree.PropertyTrees()) sum += child.Key().size() + Walk(child.Node());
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

// ---- the three readers, used as their users use them ----------------------------------------

struct Ours {
  static std::size_t ParseAndWalk(const std::string& text) {
    const Pellago::PropertyTree::TreePtr tree = Pellago::Json::GetPropertyTreeFromJson(text);
    return Walk(*tree);
  }
};

struct Nlohmann {
  static std::size_t ParseAndWalk(const std::string& text) {
    const nlohmann::json value = nlohmann::json::parse(text);
    return Walk(value);
  }
};

struct RapidJson {
  static std::size_t ParseAndWalk(const std::string& text) {
    rapidjson::Document document;
    document.Parse(text.data(), text.size());
    if (document.HasParseError()) return 0;
    return Walk(document);
  }
};

template <class Reader>
void Parse(benchmark::State& state, const std::string* text) {
  const std::size_t peak = bench::alloc::PeakDuring([&] { benchmark::DoNotOptimize(Reader::ParseAndWalk(*text)); });
  for (auto _ : state) benchmark::DoNotOptimize(Reader::ParseAndWalk(*text));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text->size()));
  state.counters["doc_bytes"] = static_cast<double>(text->size());
  state.counters["peak_bytes"] = static_cast<double>(peak);
  state.counters["peak_x_doc"] = static_cast<double>(peak) / static_cast<double>(text->size());
}

constexpr std::size_t kSizes[] = {10u << 10, 30u << 10, 100u << 10, 300u << 10, 1u << 20, 3u << 20, 10u << 20};

struct Document {
  std::string shape;
  std::size_t nominal = 0;
  std::string text;
  std::string Name(const char* reader) const {
    return shape + "/" + reader + (nominal == 0 ? std::string() : "/" + std::to_string(nominal));
  }
};

std::vector<Document>& Documents() {
  static std::vector<Document> documents = [] {
    std::vector<Document> out;
    for (std::size_t size : kSizes) out.push_back({"Answers", size, Records(AnswerRecord, size)});
    for (std::size_t size : kSizes) out.push_back({"Numbers", size, Records(NumberRecord, size)});
    out.push_back({"Config", 0, ConfigDocument()});
    return out;
  }();
  return documents;
}

}  // namespace

int main(int argc, char** argv) {
  for (const Document& d : Documents()) {
    if (d.text.empty()) {
      std::fprintf(stderr, "document %s missing\n", d.shape.c_str());
      return 1;
    }
    benchmark::RegisterBenchmark(d.Name("Ours").c_str(), Parse<Ours>, &d.text)->Apply(bench::Spread);
    benchmark::RegisterBenchmark(d.Name("Nlohmann").c_str(), Parse<Nlohmann>, &d.text)->Apply(bench::Spread);
    benchmark::RegisterBenchmark(d.Name("RapidJson").c_str(), Parse<RapidJson>, &d.text)->Apply(bench::Spread);
  }
  bench::Summary summary;
  if (!bench::Run(argc, argv, summary, 5)) return 1;

  std::printf("\nRatio of medians, ours / peer (below 1: ours is faster); ours in ns per byte\n");
  std::printf("%-22s %10s %12s %13s %12s %14s\n", "document", "bytes", "/ nlohmann", "/ RapidJSON", "ns/byte",
              "peak x doc");
  for (const Document& d : Documents()) {
    const bench::Figure* ours = summary.Find(d.Name("Ours"));
    if (ours == nullptr) continue;
    const double perByte = ours->median / static_cast<double>(d.text.size());  // the unit is ns
    auto counter = [&](const char* name) {
      auto it = ours->counters.find(name);
      return it == ours->counters.end() ? 0.0 : it->second;
    };
    std::printf("%-22s %10zu %12.2f %13.2f %12.3f %14.2f\n",
                (d.shape + (d.nominal ? "/" + std::to_string(d.nominal >> 10) + "K" : "")).c_str(), d.text.size(),
                summary.Ratio(d.Name("Ours"), d.Name("Nlohmann")), summary.Ratio(d.Name("Ours"), d.Name("RapidJson")),
                perByte, counter("peak_x_doc"));
  }
  return 0;
}
