// The host program killed (SIGKILL) at seeded moments of a session and started again on the
// same data folder each time, as a phone's system ends an app whenever it likes.
//
// A moment is a count of output lines: the test reads the program's output as it comes and
// kills it once that many lines have been printed after its start-up block, so every kill
// lands inside the work (start-up, fights, prizes, adverts) rather than wherever the
// clock happens to be. After each kill the next session starts on the same folder and must
// find every preference the killed one reported as stored (--trace-preferences), the cache
// must hold no partial file under a final name, and, after the last kill, a session must run
// to its end.
//
// ARENA_KILLS sets the number of kills (default 5, which CI runs; 2 in the sanitizer builds,
// where a session takes seconds); ARENA_KILL_SEED the seed of the list of moments.
// docs/reliability.md records the figure of the long run:
//
//   ARENA_KILLS=100 build/default/tests/app_tests --gtest_filter='HostKillTest.*'
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "arena_process.h"

namespace app {
namespace {

// What a session does: the host program's main job, the seeded play session (start-up,
// fights, level prizes, adverts), four minutes of game time without pictures.
const std::vector<std::string> kSession = {"--no-render", "--trace-preferences", "--minutes", "4"};

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr int kDefaultKills = 2;
#else
constexpr int kDefaultKills = 5;
#endif

int EnvironmentNumber(const char* name, int fallback) {
  const char* text = std::getenv(name);
  if (text == nullptr || *text == '\0') return fallback;
  return std::atoi(text);
}

struct SessionRun {
  std::vector<std::string> lines;  // everything printed, standard output and error together
  bool killed = false;             // ended by our SIGKILL
  int status = -1;                 // the exit status when it ended by itself
};

// Runs the host program on `data`; with `killAfter`, kills it once that many lines have been
// printed after the line "preferences found: N" and its N lines. Gives up after a minute.
SessionRun RunSession(const fs::path& data, std::optional<std::size_t> killAfter) {
  int pipeEnds[2];
  if (::pipe2(pipeEnds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 2);
  std::vector<std::string> args{"--data", data.string()};
  args.insert(args.end(), kSession.begin(), kSession.end());
  pid_t pid = 0;
  try {
    pid = SpawnArena(args, &actions);
  } catch (...) {
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    throw;
  }
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeEnds[1]);

  SessionRun run;
  std::string pending;
  std::optional<std::size_t> startUpEnds;  // the index of the first line after the start-up block
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  bool open = true;
  while (open) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ADD_FAILURE() << "the host program did not end within a minute";
      break;
    }
    pollfd p{pipeEnds[0], POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0) continue;
    char buffer[4096];
    const ssize_t n = ::read(pipeEnds[0], buffer, sizeof buffer);
    if (n <= 0) {
      open = n < 0 && errno == EINTR;
      continue;
    }
    pending.append(buffer, static_cast<std::size_t>(n));
    for (std::size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1)) {
      run.lines.push_back(pending.substr(0, end));
      const std::string& line = run.lines.back();
      if (!startUpEnds && line.starts_with("preferences found: ")) {
        startUpEnds = run.lines.size() + std::stoul(line.substr(19));
      }
      if (killAfter && !run.killed && startUpEnds && run.lines.size() >= *startUpEnds + *killAfter) {
        ::kill(pid, SIGKILL);
        run.killed = true;  // what is still in the pipe was printed before the kill: read on
      }
    }
  }
  ::close(pipeEnds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (run.killed) {
    run.killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
  } else {
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  if (!pending.empty()) run.lines.push_back(pending);
  return run;
}

// What a session's lines say about the preferences: for each key, the value last reported
// stored (none: deleted or never there) and the values that were on their way when it ended.
class PreferenceModel {
 public:
  // Applies a run's lines: its start-up block replaces everything known.
  void Apply(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
      if (line.starts_with("preferences found: ")) {
        keys_.clear();
      } else if (Take(line, "preference found: ") || Take(line, "preference set: ")) {
        Key& key = keys_[key_];
        key.stored = value_;
        key.inFlight.erase(value_);
      } else if (Take(line, "preference setting: ")) {
        keys_[key_].inFlight.insert(value_);
      } else if (TakeDeletion(line, "preference deleted: ")) {
        if (key_ == "*") {
          for (auto& [name, key] : keys_) key.stored.reset();
        } else {
          keys_[key_].stored.reset();
          keys_[key_].inFlight.erase(std::nullopt);
        }
      } else if (TakeDeletion(line, "preference deleting: ")) {
        keys_[key_].inFlight.insert(std::nullopt);
      }
    }
  }

  // Why what a new session found (its "preference found" lines) is not what the last one
  // left; empty when it is.
  std::string Check(const std::vector<std::string>& nextSession) const {
    std::map<std::string, std::string> found;
    for (const std::string& line : nextSession) {
      PreferenceModel* self = const_cast<PreferenceModel*>(this);
      if (self->Take(line, "preference found: ")) found[key_] = *value_;
    }
    std::string problems;
    for (const auto& [name, key] : keys_) {
      auto it = found.find(name);
      const std::optional<std::string> now = it == found.end() ? std::nullopt : std::optional(it->second);
      if (now != key.stored && !key.inFlight.contains(now)) {
        problems += name + " is " + now.value_or("(missing)") + ", stored was " + key.stored.value_or("(missing)") + "; ";
      }
    }
    for (const auto& [name, value] : found) {
      if (!keys_.contains(name)) problems += name + " = " + value + " appeared from nowhere; ";
    }
    return problems;
  }

  std::size_t StoredCount() const {
    std::size_t n = 0;
    for (const auto& [name, key] : keys_) n += key.stored.has_value();
    return n;
  }

 private:
  struct Key {
    std::optional<std::string> stored;
    std::set<std::optional<std::string>> inFlight;
  };
  bool Take(const std::string& line, const std::string& prefix) {
    if (!line.starts_with(prefix)) return false;
    const std::size_t equals = line.find(" = ", prefix.size());
    if (equals == std::string::npos) return false;
    key_ = line.substr(prefix.size(), equals - prefix.size());
    value_ = line.substr(equals + 3);
    return true;
  }
  bool TakeDeletion(const std::string& line, const std::string& prefix) {
    if (!line.starts_with(prefix)) return false;
    key_ = line.substr(prefix.size());
    return true;
  }

  std::map<std::string, Key> keys_;
  mutable std::string key_;
  mutable std::optional<std::string> value_;
};

// Every file of the assets cache under its final name (no unfinished ".part" sibling), by
// path relative to the persistent folder.
std::map<std::string, std::string> CacheFiles(const fs::path& persistent) {
  std::map<std::string, std::string> files;
  for (const char* folder : {"AssetBundles", "Temp"}) {
    std::error_code ec;
    for (fs::recursive_directory_iterator it(persistent / folder, ec), end; !ec && it != end; it.increment(ec)) {
      if (!it->is_regular_file() || it->path().filename().string().ends_with(".part")) continue;
      files[it->path().lexically_relative(persistent).generic_string()] = ReadFile(it->path());
    }
  }
  return files;
}

class HostKillTest : public ::testing::Test {
 protected:
  TempFolder root{"arena-kill"};
};

TEST_F(HostKillTest, KilledAtSeededMomentsTheNextSessionFindsEveryStoredValueAndNoPartialFile) {
  const int kills = EnvironmentNumber("ARENA_KILLS", kDefaultKills);
  const int seed = EnvironmentNumber("ARENA_KILL_SEED", 20261224);

  // Two sessions run to their end on a folder of their own, the first of an install and a
  // later one: how many lines a session prints after its start-up block (moments are drawn
  // below the shorter, so every one lands inside the session), and the cache files a
  // complete session leaves.
  const fs::path reference = root / "reference";
  std::size_t sessionLines = 0;
  for (int session = 0; session < 2; ++session) {
    const SessionRun whole = RunSession(reference, std::nullopt);
    ASSERT_EQ(whole.status, 0) << testing::PrintToString(whole.lines);
    std::size_t startUp = 0;
    for (std::size_t i = 0; i < whole.lines.size(); ++i)
      if (whole.lines[i].starts_with("preferences found: ")) startUp = i + 1;
    ASSERT_GT(whole.lines.size(), startUp + 20) << "a session prints enough to choose moments in";
    const std::size_t lines = whole.lines.size() - startUp;
    sessionLines = session == 0 ? lines : std::min(sessionLines, lines);
  }
  // What complete files look like: every file the in-process servers serve (the creatives
  // and pages beside the cross-promotion catalogue) and whatever the reference sessions
  // cached. A temporary file is named after its address, and the servers' port changes from
  // run to run, so files are matched by content: one cut short is a prefix of a complete
  // one, never equal to it.
  std::set<std::string> completeFiles;
  for (const auto& entry : fs::recursive_directory_iterator(fs::path(ARENA_CONTENT_DIR) / "CrossPromo" / "files"))
    if (entry.is_regular_file()) completeFiles.insert(ReadFile(entry.path()));
  for (const auto& [path, content] : CacheFiles(reference / "persistent")) completeFiles.insert(content);

  std::mt19937 random(static_cast<std::uint32_t>(seed));
  // The last lines of a session (its summary) come in one burst that can end the program
  // before a kill lands; moments stay in the first nine tenths.
  std::uniform_int_distribution<std::size_t> moment(1, sessionLines * 9 / 10);
  const fs::path data = root / "data";
  PreferenceModel preferences;
  int tried = 0, survived = 0, missed = 0;
  std::size_t cachedFiles = 0;  // files found in the cache after the kills, all checked
  std::vector<std::string> failures;
  for (int k = 0; k < kills; ++k) {
    const std::size_t after = moment(random);
    const SessionRun killed = RunSession(data, after);
    if (!killed.killed) {
      // The session ended by itself before the kill landed: no kill, but it must have ended well.
      ++missed;
      EXPECT_EQ(killed.status, 0) << "moment " << after;
      preferences.Apply(killed.lines);
      continue;
    }
    ++tried;
    preferences.Apply(killed.lines);
    std::string problems;
    for (const auto& [path, content] : CacheFiles(data / "persistent")) {
      if (path.ends_with(".meta")) continue;  // written whole and renamed into place, or absent
      if (!completeFiles.contains(content)) {
        const bool cut = std::any_of(completeFiles.begin(), completeFiles.end(),
                                     [&](const std::string& whole) { return whole.starts_with(content); });
        problems += path + " (" + std::to_string(content.size()) + " bytes) " +
                    (cut ? "is a complete file cut short; " : "is like no file the servers serve; ");
      }
      ++cachedFiles;
    }
    // The next session: its start-up block is what the store kept.
    const SessionRun next = RunSession(data, std::nullopt);
    problems += preferences.Check(next.lines);
    if (next.status != 0) problems += "the next session ended with status " + std::to_string(next.status) + "; ";
    preferences.Apply(next.lines);
    if (problems.empty()) {
      ++survived;
    } else {
      failures.push_back("kill " + std::to_string(k) + " after line " + std::to_string(after) + ": " + problems);
    }
  }
  EXPECT_TRUE(failures.empty()) << testing::PrintToString(failures);
  EXPECT_GT(preferences.StoredCount(), 0u) << "the sessions stored something to check";
  EXPECT_GT(completeFiles.size(), 0u) << "a session caches files to check";
  EXPECT_GT(tried, 0);
  std::printf("kills survived: %d / %d (seed %d, %zu lines a session, %d sessions ended before their moment, "
              "%zu cached files checked)\n",
              survived, tried, seed, sessionLines, missed, cachedFiles);
  RecordProperty("kills_survived", survived);
  RecordProperty("kills_tried", tried);
}

}  // namespace
}  // namespace app
