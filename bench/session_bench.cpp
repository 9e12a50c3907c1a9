// The host program's main job: wall time of a play session per minute of game time, from 1 to
// 30 minutes, against its lower bound, the same number of game frames with no session on top
// (`--frames` under the same remote pacing: the engine, the scene, the framework, the SDK and
// the game's flow with its fights and adverts, but none of the session's watching, steps,
// summary or report).
//
// Each iteration starts the built program on a fresh data folder (a cold start) and times it
// from start to exit, so start-up is in every figure; the counters give the time per game
// minute and the child's peak resident memory. A session whose cost grows faster than its game
// time shows as a per-minute figure that climbs with the length.
//
//   taskset -c 3 build/bench/bench/session_bench
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_support.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct ChildRun {
  double seconds = 0;
  long maxRssKiB = 0;
  int status = -1;
};

ChildRun RunArena(const std::vector<std::string>& args) {
  std::vector<std::string> all{ARENA_PROGRAM, "--quiet", "--no-render", "--content", ARENA_CONTENT_DIR};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  ChildRun run;
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, ARENA_PROGRAM, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return run;
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.maxRssKiB = usage.ru_maxrss;
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

const std::string kRemotePacing = std::string(ARENA_CONTENT_DIR) + "/Session/remote-config.json";

void Play(benchmark::State& state, bool session) {
  const long long minutes = state.range(0);
  double seconds = 0;
  long rss = 0;
  for (auto _ : state) {
    state.PauseTiming();
    char pattern[] = "/tmp/arena-session-bench-XXXXXX";
    const fs::path data = ::mkdtemp(pattern);
    state.ResumeTiming();
    const std::vector<std::string> args =
        session ? std::vector<std::string>{"--data", data.string(), "--minutes", std::to_string(minutes)}
                // The session's remote pacing too, so that both play the same game: without it
                // the flow paces its adverts otherwise and the two do different work.
                : std::vector<std::string>{"--data", data.string(), "--frames", std::to_string(minutes * 3600),
                                           "--remote-config", kRemotePacing};
    const ChildRun run = RunArena(args);
    state.PauseTiming();
    std::error_code ec;
    fs::remove_all(data, ec);
    state.ResumeTiming();
    if (run.status != 0) {
      state.SkipWithError("the host program failed");
      return;
    }
    state.SetIterationTime(run.seconds);
    seconds += run.seconds;
    rss = std::max(rss, run.maxRssKiB);
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["s_per_game_minute"] = seconds / runs / static_cast<double>(minutes);
  state.counters["peak_rss_MiB"] = static_cast<double>(rss) / 1024.0;
}

void BM_Session(benchmark::State& state) { Play(state, true); }
void BM_FramesOnly(benchmark::State& state) { Play(state, false); }

void Lengths(benchmark::internal::Benchmark* b) {
  for (int minutes : {1, 2, 5, 10, 20, 30}) b->Arg(minutes);
  b->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Apply(bench::Spread);
}

BENCHMARK(BM_Session)->Apply(Lengths);
BENCHMARK(BM_FramesOnly)->Apply(Lengths);

}  // namespace

int main(int argc, char** argv) {
  bench::Summary summary;
  // Each repetition is a whole program run of up to half a minute: three of each are enough
  // for a median with its spread.
  if (!bench::Run(argc, argv, summary, /*repetitions=*/3)) return 1;
  summary.PrintFigures();
  std::printf("\nsession against the same frames alone (median wall time):\n");
  for (int minutes : {1, 2, 5, 10, 20, 30}) {
    const std::string suffix = "/" + std::to_string(minutes) + "/iterations:1/manual_time";
    summary.PrintRatio((std::to_string(minutes) + (minutes == 1 ? " minute" : " minutes") + " of game time").c_str(), "BM_Session" + suffix,
                       "BM_FramesOnly" + suffix);
  }
  return 0;
}
