// Starting the framework with the shipped configuration, against parsing that configuration
// alone:
//   - the first start of a process: each sample is a fresh process (this program, started
//     again with --first-start) that registers the types, brings up an engine and times its
//     one Core.Initialize, so nothing of an earlier start is warm in it;
//   - a restart: Core.Initialize in a process that has started and stopped the framework
//     before (each iteration stops it again outside the timed part), so discovery over the
//     type registry, dependency order, settings nodes and the services' own starts run anew
//     on warm caches;
//   - parsing the configuration document alone.
// Each reports the size of the configuration document the start read (the engine's text
// resource that Core loads).
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "base/register_types.h"
#include "bench_support.h"
#include "framework/core/config/config_tools.h"
#include "framework/core/json/json.h"
#include "framework/core/json/register_types.h"
#include "framework/core/register_types.h"
#include "framework/core/services/core.h"
#include "framework/logging/register_types.h"
#include "platform/engine/debug.h"
#include "platform/engine/engine.h"
#include "platform/engine/resources.h"

extern char** environ;

namespace {

constexpr const char* kFirstStartFlag = "--first-start";

void RegisterTypes() {
  base::RegisterBaseTypes();
  Pellago::FilteredLogger::RegisterLoggingTypes();
  Pellago::RegisterCoreTypes();
  Pellago::RegisterJsonTypes();
}

// The configuration text Core reads, through the same resource.
std::string ConfigText() {
  std::optional<std::string> text =
      engine::Resources::LoadText(Pellago::ConfigTools::ResourceNameOf(Pellago::ConfigTools::ConfigFileName));
  return text.value_or(std::string());
}

// In the child: one first start, its time in nanoseconds and the document's size on stdout.
int FirstStartChild() {
  RegisterTypes();
  engine::Debug::SetStandardErrorEnabled(false);
  auto clock = std::make_shared<engine::ManualClock>();
  engine::Engine host(engine::EngineSettings{ARENA_CONTENT_DIR, {}, {}, clock});
  // The first use of Core starts it when the configuration says so (the shipped one does),
  // and Initialize then only notes that a start is under way; either way the start is over
  // when the call returns.
  const auto begin = std::chrono::steady_clock::now();
  Pellago::Core::Initialize();
  const auto end = std::chrono::steady_clock::now();
  const bool succeeded = Pellago::Core::IsInitialized();
  const std::size_t bytes = ConfigText().size();
  Pellago::Core::ShutDown(true);
  Pellago::Core::ResetForTests();
  if (!succeeded) return 1;
  std::printf("%lld %zu\n", static_cast<long long>(std::chrono::nanoseconds(end - begin).count()), bytes);
  return 0;
}

// Runs this program with --first-start and reads what it measured.
bool SpawnFirstStart(double& seconds, std::size_t& bytes) {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
  std::string self = "/proc/self/exe";
  std::string flag = kFirstStartFlag;
  char* argv[] = {self.data(), flag.data(), nullptr};
  pid_t child = 0;
  const int spawned = posix_spawn(&child, self.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipeEnds[1]);
  std::string out;
  char buffer[256];
  for (ssize_t n; spawned == 0 && (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) out.append(buffer, n);
  close(pipeEnds[0]);
  int status = 0;
  if (spawned != 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
  long long ns = 0;
  if (std::sscanf(out.c_str(), "%lld %zu", &ns, &bytes) != 2) return false;
  seconds = static_cast<double>(ns) * 1e-9;
  return true;
}

void BM_CoreFirstStart(benchmark::State& state) {
  std::size_t bytes = 0;
  for (auto _ : state) {
    double seconds = 0;
    if (!SpawnFirstStart(seconds, bytes)) {
      state.SkipWithError("the first start failed");
      return;
    }
    state.SetIterationTime(seconds);
  }
  state.counters["config_bytes"] = static_cast<double>(bytes);
}

void BM_CoreRestart(benchmark::State& state) {
  engine::Debug::SetStandardErrorEnabled(false);
  auto clock = std::make_shared<engine::ManualClock>();
  engine::Engine host(engine::EngineSettings{ARENA_CONTENT_DIR, {}, {}, clock});
  bool succeeded = true;
  auto start = [&] { Pellago::Core::Initialize([&](bool result) { succeeded = succeeded && result; }); };
  auto stop = [] {
    Pellago::Core::ShutDown(true);
    Pellago::ConfigTools::ClearCache();
  };
  start();  // the first start, not timed
  stop();
  for (auto _ : state) {
    start();
    state.PauseTiming();
    stop();
    state.ResumeTiming();
  }
  state.counters["config_bytes"] = static_cast<double>(ConfigText().size());
  if (!succeeded || !Pellago::ConfigTools::IsConfigFileUnchanged()) state.SkipWithError("the start failed");
  Pellago::Core::ResetForTests();
}

void BM_ParseShippedConfig(benchmark::State& state) {
  auto clock = std::make_shared<engine::ManualClock>();
  engine::Engine host(engine::EngineSettings{ARENA_CONTENT_DIR, {}, {}, clock});
  const std::string text = ConfigText();
  for (auto _ : state) {
    Pellago::PropertyTree::TreePtr tree = Pellago::Json::GetPropertyTreeFromJson(text);
    benchmark::DoNotOptimize(tree);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
  state.counters["config_bytes"] = static_cast<double>(text.size());
}

}  // namespace

BENCHMARK(BM_CoreFirstStart)->UseManualTime()->Iterations(20)->Unit(benchmark::kMicrosecond)->Apply(bench::Spread);
BENCHMARK(BM_CoreRestart)->Unit(benchmark::kMicrosecond)->Apply(bench::Spread);
BENCHMARK(BM_ParseShippedConfig)->Unit(benchmark::kMicrosecond)->Apply(bench::Spread);

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], kFirstStartFlag) == 0) return FirstStartChild();
  RegisterTypes();
  bench::Summary summary;
  if (!bench::Run(argc, argv, summary)) return 1;
  std::printf("\nRatio of medians\n");
  summary.PrintRatio("first start / restart", "BM_CoreFirstStart/iterations:20/manual_time", "BM_CoreRestart");
  summary.PrintRatio("restart / parsing the configuration", "BM_CoreRestart", "BM_ParseShippedConfig");
  return 0;
}
