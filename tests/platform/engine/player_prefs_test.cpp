/*
 * Tests the preference store on real files, and the static PlayerPrefs facade on top of it. Most
 * tests write through one store, close it by leaving a block, then open the same file again to see
 * what was really kept. Others damage the file, kill a writing process, take away shared memory or
 * pass a path that cannot be opened, and check both the data and the logged messages. The facade
 * tests add the process-wide store and its change reports, so that store has to be closed after
 * each test.
 */
#include "platform/engine/player_prefs.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <tuple>
#include <thread>

#include "base/text.h"
#include "platform/engine/preference_store.h"
#include "support/log_recorder.h"
#include "support/temp_folder.h"

namespace engine {
namespace {

using testing::LogRecorder;
using testing::ReadFile;
using testing::TempFolder;
using testing::WriteFile;

class PreferenceStoreTest : public ::testing::Test {
 protected:
  std::filesystem::path File() const { return folder / std::string(kPlayerPrefsFileName); }
  std::unique_ptr<PreferenceStore> Open() { return PreferenceStore::Open(File()); }

  LogRecorder log;
  TempFolder folder;
};

TEST_F(PreferenceStoreTest, ValuesOfEachTypeSurviveReopening) {
  const int ints[] = {0, -1, 7, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()};
  // Includes negative zero, the smallest subnormal and an infinity, which a lossy text or number
  // conversion would change.
  const float floats[] = {0.58f, -0.0f, 1e-45f, std::numeric_limits<float>::max(),
                          -std::numeric_limits<float>::infinity()};
  // The split literal keeps the "e" out of the hex escape before it. The explicit length 10 keeps
  // the text after the embedded nul, which would otherwise end the string at 3 characters.
  const std::string strings[] = {"", "plain", "Gr\xC3\xBC\xC3\x9F" "e", std::string("nul\0inside", 10),
                                 std::string(100000, 'x')};
  {
    auto store = Open();
    ASSERT_TRUE(store->IsPersistent());
    for (std::size_t i = 0; i < std::size(ints); ++i) ASSERT_TRUE(store->SetInt("i" + std::to_string(i), ints[i]));
    for (std::size_t i = 0; i < std::size(floats); ++i)
      ASSERT_TRUE(store->SetFloat("f" + std::to_string(i), floats[i]));
    for (std::size_t i = 0; i < std::size(strings); ++i)
      ASSERT_TRUE(store->SetString("s" + std::to_string(i), strings[i]));
    // Kept apart from the array because NaN never equals itself and needs isnan.
    ASSERT_TRUE(store->SetFloat("nan", std::numeric_limits<float>::quiet_NaN()));
  }
  auto store = Open();
  // The default 99 is none of the stored values, so a lost key cannot pass as a match.
  for (std::size_t i = 0; i < std::size(ints); ++i) EXPECT_EQ(store->GetInt("i" + std::to_string(i), 99), ints[i]);
  for (std::size_t i = 0; i < std::size(floats); ++i) {
    float got = store->GetFloat("f" + std::to_string(i), 99.0f);
    EXPECT_EQ(got, floats[i]);
    // -0.0f == 0.0f holds, so equality alone would miss a lost sign.
    EXPECT_EQ(std::signbit(got), std::signbit(floats[i]));
  }
  for (std::size_t i = 0; i < std::size(strings); ++i)
    EXPECT_EQ(store->GetString("s" + std::to_string(i), "default"), strings[i]);
  EXPECT_TRUE(std::isnan(store->GetFloat("nan", 1.0f)));
  EXPECT_TRUE(log.Entries().empty());
}

TEST_F(PreferenceStoreTest, MissingAndWrongTypeKeysAnswerTheDefault) {
  auto store = Open();
  EXPECT_EQ(store->GetInt("missing"), 0);
  EXPECT_EQ(store->GetFloat("missing"), 0.0f);
  EXPECT_EQ(store->GetString("missing"), "");
  EXPECT_EQ(store->GetInt("missing", 5), 5);
  EXPECT_EQ(store->GetString("missing", "fallback"), "fallback");
  EXPECT_FALSE(store->HasKey("missing"));

  store->SetInt("int", 3);
  store->SetFloat("float", 2.5f);
  store->SetString("string", "7");
  // Reading with another type never converts: the integer 3 does not become 3.0, 2.5 is not cut to
  // 2, and the text "7" is not parsed.
  EXPECT_EQ(store->GetFloat("int", -1.0f), -1.0f);
  EXPECT_EQ(store->GetString("int", "d"), "d");
  EXPECT_EQ(store->GetInt("float", -1), -1);
  EXPECT_EQ(store->GetInt("string", -1), -1);
  EXPECT_EQ(store->GetFloat("string", -1.0f), -1.0f);
  // HasKey looks at the key alone, whatever type its value has.
  EXPECT_TRUE(store->HasKey("int") && store->HasKey("float") && store->HasKey("string"));

  // Setting another type replaces the old value and its type.
  store->SetString("int", "now text");
  EXPECT_EQ(store->GetInt("int", -1), -1);
  EXPECT_EQ(store->GetString("int"), "now text");
}

TEST_F(PreferenceStoreTest, EntriesListEveryValueByKeyWithItsTypeAndText) {
  using Kind = PreferenceStore::ValueKind;
  auto store = Open();
  EXPECT_TRUE(store->Entries().empty());
  ASSERT_TRUE(store->SetString("b", "two words"));
  ASSERT_TRUE(store->SetFloat("a", 0.58f));
  ASSERT_TRUE(store->SetInt("c", -7));
  ASSERT_TRUE(store->SetInt("b2", 1));
  // The length 6 covers "nul", the nul itself and "in", so the listing must carry text past an
  // embedded nul.
  ASSERT_TRUE(store->SetString("b2", std::string("nul\0in", 6)));  // a new type replaces the old
  ASSERT_TRUE(store->SetFloat("d", std::numeric_limits<float>::quiet_NaN()));
  ASSERT_TRUE(store->DeleteKey("c"));
  // Sorted by key, not by insertion: "b" was set before "a". The deleted "c" is missing, and "b2"
  // appears once, with its newer type.
  const std::vector<PreferenceStore::Entry> expected = {
      {"a", Kind::Float, "0.58"},
      {"b", Kind::String, "two words"},
      {"b2", Kind::String, std::string("nul\0in", 6)},
      {"d", Kind::Float, "NaN"},
  };
  EXPECT_EQ(store->Entries(), expected);
  EXPECT_EQ(PreferenceStore::OpenInMemory()->Entries().size(), 0u);
}

TEST_F(PreferenceStoreTest, DeletesAreDurableToo) {
  {
    auto store = Open();
    store->SetInt("a", 1);
    store->SetInt("b", 2);
    store->SetString("c", "three");
    EXPECT_TRUE(store->DeleteKey("a"));
    // Deleting a key that does not exist counts as success.
    EXPECT_TRUE(store->DeleteKey("never there"));
    EXPECT_FALSE(store->HasKey("a"));
  }
  {
    // A fresh store shows that the single delete reached the file; the third one below does the
    // same for DeleteAll.
    auto store = Open();
    EXPECT_FALSE(store->HasKey("a"));
    EXPECT_EQ(store->GetInt("b"), 2);
    EXPECT_TRUE(store->DeleteAll());
    EXPECT_FALSE(store->HasKey("b") || store->HasKey("c"));
  }
  auto store = Open();
  EXPECT_FALSE(store->HasKey("b") || store->HasKey("c"));
}

// A child process sets values and is killed with SIGKILL the moment the last Set returns:
// no destructor, no close, no checkpoint. Everything it set must be there.
TEST_F(PreferenceStoreTest, ProcessKilledRightAfterSetLosesNothing) {
  {
    auto store = Open();
    store->SetInt("before", 1);
    store->SetString("replaced", "old");
  }  // closed: the child must not inherit a connection

  // The child is a copy of this process, and it has to end by the signal so that it never returns
  // into the test runner.
  pid_t child = ::fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    PlayerPrefs::Open(File());
    PlayerPrefs::SetInt("Velkor_FIRST_SESSION", 0);
    PlayerPrefs::SetString("replaced", "new");
    PlayerPrefs::DeleteKey("before");
    // Fifty quick writes to one key; the last stores 49 * 0.25 = 12.25, so an earlier value would
    // reveal lost writes.
    for (int i = 0; i < 50; ++i) PlayerPrefs::SetFloat("revenue", static_cast<float>(i) * 0.25f);
    PlayerPrefs::SetString("last", "set right before the kill");
    ::raise(SIGKILL);
    ::_exit(3);  // not reached
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // Proves the child got as far as raising the signal, rather than crashing on the way or exiting
  // with code 3.
  ASSERT_TRUE(WIFSIGNALED(status));
  ASSERT_EQ(WTERMSIG(status), SIGKILL);

  auto store = Open();
  EXPECT_TRUE(store->IsPersistent());
  // The default -1 tells a stored 0 from a missing key.
  EXPECT_EQ(store->GetInt("Velkor_FIRST_SESSION", -1), 0);
  EXPECT_EQ(store->GetString("replaced"), "new");
  EXPECT_FALSE(store->HasKey("before"));
  EXPECT_EQ(store->GetFloat("revenue"), 49 * 0.25f);
  EXPECT_EQ(store->GetString("last"), "set right before the kill");
  EXPECT_TRUE(log.OfType(LogType::Error).empty());
}

// Writes a healthy store with enough rows to span many pages, then overwrites one page.
std::string DamagedPage(const std::filesystem::path& file) {
  {
    // The inner block closes the store, so the bytes read below are those of a finished database
    // file.
    auto store = PreferenceStore::Open(file);
    for (int i = 0; i < 2000; ++i) store->SetString("key" + std::to_string(i), std::string(100, 'v'));
  }
  std::string bytes = ReadFile(file);
  // The rows hold 2000 * 100 = 200,000 bytes of values, far above this minimum of 32,768. An empty
  // result tells the caller that the file was too small to damage as planned.
  if (bytes.size() < 8 * 4096) return {};
  // Overwrites bytes 16,384 to 20,479. The SQLite header at the start of the file stays intact, so
  // the damage is not visible from the header alone.
  std::fill(bytes.begin() + 4 * 4096, bytes.begin() + 5 * 4096, '\xA5');
  return bytes;
}

TEST_F(PreferenceStoreTest, DamagedFileIsMovedAsideAndAnEmptyStoreStarts) {
  struct Case {
    const char* name;
    std::string bytes;
  };
  std::string garbage;
  // Gives 6,000 bytes without a SQLite header, the opposite of the damaged page, whose header is
  // still valid.
  for (int i = 0; i < 300; ++i) garbage += "this is no database ";
  std::string damagedPage = DamagedPage(folder / "source.sqlite");
  ASSERT_FALSE(damagedPage.empty());
  const Case cases[] = {{"garbage", garbage}, {"damaged page", damagedPage}};

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log.Clear();
    std::filesystem::path aside = File();
    // += appends to the file name itself, where / would start a new path component.
    aside += ".corrupt";
    // Removes the copy left by the previous case; otherwise the next one would get a numbered
    // name.
    std::filesystem::remove(aside);
    WriteFile(File(), c.bytes);

    {
      auto store = Open();
      ASSERT_TRUE(store->IsPersistent());
      // The damaged database did hold key1, so this shows that the replacement starts empty
      // instead of salvaging rows.
      EXPECT_FALSE(store->HasKey("key1"));
      EXPECT_TRUE(store->SetInt("fresh", 1));
    }
    std::vector<LogEntry> errors = log.OfType(LogType::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].text.find("PlayerPrefs: the preference store '" + File().string() + "' is damaged"), 0u)
        << errors[0].text;
    EXPECT_NE(errors[0].text.find("moved to '" + aside.string() + "'"), std::string::npos) << errors[0].text;
    // The set-aside file has to match the damaged input byte for byte, so nothing was repaired or
    // written before the move.
    EXPECT_EQ(ReadFile(aside), c.bytes);

    // The replacement is a real store: it persists, and opens again without complaint.
    log.Clear();
    auto again = Open();
    EXPECT_EQ(again->GetInt("fresh"), 1);
    EXPECT_TRUE(log.Entries().empty());
    // Closes the database before its file is removed, leaving the next case a free path.
    again.reset();
    std::filesystem::remove(File());
  }
}

// Makes a built-in SQLite file system without shared memory the default while it lives:
// databases opened meanwhile cannot use a write-ahead log.
class NoSharedMemoryFiles {
 public:
  // Passing null asks SQLite for the current default, remembered here so the destructor can put it
  // back.
  NoSharedMemoryFiles() : previous_(sqlite3_vfs_find(nullptr)) {
    sqlite3_vfs* dotfile = sqlite3_vfs_find("unix-dotfile");
    // Registering a file system that is already registered just makes it the default. The setting
    // holds for the whole process, so other databases opened without naming a file system
    // meanwhile use it too.
    if (dotfile != nullptr) sqlite3_vfs_register(dotfile, /*makeDflt=*/1);
    available_ = dotfile != nullptr;
  }
  ~NoSharedMemoryFiles() { sqlite3_vfs_register(previous_, /*makeDflt=*/1); }
  bool Available() const { return available_; }

 private:
  sqlite3_vfs* previous_;
  bool available_ = false;
};

TEST_F(PreferenceStoreTest, WithoutAWriteAheadLogTheStoreWarnsAndStaysDurable) {
  {
    // Declared before the store, so the store is destroyed first and the default is restored after
    // it has closed.
    NoSharedMemoryFiles files;
    ASSERT_TRUE(files.Available());
    auto store = Open();
    ASSERT_TRUE(store->IsPersistent());
    EXPECT_TRUE(store->SetInt("kept", 3));
    std::vector<LogEntry> warnings = log.OfType(LogType::Warning);
    // Exactly one warning and no error: the store is slower but still persistent.
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].text, "PlayerPrefs: the preference store '" + File().string() +
                                    "' cannot use a write-ahead log here and keeps a rollback journal (journal mode "
                                    "'delete'); every change is still durable, but each one costs more");
    EXPECT_TRUE(log.OfType(LogType::Error).empty());
  }
  log.Clear();
  // Opens the same file with the usual file system back in place; the value written under the
  // rollback journal must still be readable.
  auto store = Open();
  EXPECT_EQ(store->GetInt("kept"), 3);
  EXPECT_TRUE(log.Entries().empty()) << "a file system with shared memory takes the log again";
}

TEST_F(PreferenceStoreTest, EachDamagedStoreIsKeptUnderANameOfItsOwn) {
  // The first copy takes the plain suffix, later ones count from 2.
  const std::filesystem::path copies[] = {File().string() + ".corrupt", File().string() + ".corrupt.2",
                                          File().string() + ".corrupt.3"};
  for (int damage = 0; damage < 3; ++damage) {
    // Numbered contents make each copy recognisable, so the check at the end would notice one
    // overwriting another.
    const std::string bytes = "damage number " + std::to_string(damage) + std::string(5000, 'x');
    WriteFile(File(), bytes);
    log.Clear();
    auto store = Open();
    ASSERT_TRUE(store->IsPersistent());
    // Closes the replacement store before the next round writes new damage over its file.
    store.reset();
    std::vector<LogEntry> errors = log.OfType(LogType::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].text.find("moved to '" + copies[damage].string() + "'"), std::string::npos) << errors[0].text;
  }
  for (int damage = 0; damage < 3; ++damage)
    EXPECT_EQ(ReadFile(copies[damage]), "damage number " + std::to_string(damage) + std::string(5000, 'x'))
        << "every set-aside copy keeps what it held";
}

TEST_F(PreferenceStoreTest, UnopenableLocationFallsBackToMemoryAndSaysSo) {
  WriteFile(folder / "plain-file", "x");
  // Three different reasons why opening fails, all expected to end in the same fallback.
  const std::filesystem::path locations[] = {
      folder.Path(),                          // a folder, not a file
      folder / "plain-file" / "prefs.sqlite",  // below a regular file
      folder / "missing" / "prefs.sqlite",     // in a folder that does not exist
  };
  for (const std::filesystem::path& location : locations) {
    SCOPED_TRACE(location.string());
    log.Clear();
    auto store = PreferenceStore::Open(location);
    EXPECT_FALSE(store->IsPersistent());
    // The fallback is a working store, so callers can go on without checking IsPersistent.
    EXPECT_TRUE(store->SetString("works", "in memory"));
    EXPECT_EQ(store->GetString("works"), "in memory");

    std::vector<LogEntry> errors = log.OfType(LogType::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].text.find("PlayerPrefs: could not open the preference store '" + location.string() + "'"),
              0u)
        << errors[0].text;
    EXPECT_NE(errors[0].text.find("kept in memory"), std::string::npos);
  }
  // The failed attempt to open a path below this file must not have altered it.
  EXPECT_EQ(ReadFile(folder / "plain-file"), "x");
}

TEST_F(PreferenceStoreTest, ConcurrentUseFromManyThreads) {
  auto store = Open();
  constexpr int kThreads = 6;
  constexpr int kKeys = 40;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < kKeys; ++i) {
        // Every thread writes keys of its own, while "shared" below is written by all of them to
        // create contention.
        std::string key = "t" + std::to_string(t) + "k" + std::to_string(i);
        store->SetInt(key, t * 1000 + i);
        // The value names its writer: thread 2 with key 7 stores 2007. No other thread touches
        // this key, so the value must read back at once.
        EXPECT_EQ(store->GetInt(key, -1), t * 1000 + i);
        store->SetString("shared", key);
        // Only existence is checked, because which thread wrote last is not determined.
        EXPECT_TRUE(store->HasKey("shared"));
      }
    });
  for (std::thread& th : threads) th.join();
  // A second store on the same file while the first is still open, so the 6 * 40 = 240 values come
  // from the file and not from the first store's memory.
  auto reopened = Open();
  for (int t = 0; t < kThreads; ++t)
    for (int i = 0; i < kKeys; ++i)
      EXPECT_EQ(reopened->GetInt("t" + std::to_string(t) + "k" + std::to_string(i), -1), t * 1000 + i);
}

class PlayerPrefsTest : public PreferenceStoreTest {
 protected:
  // The facade's store is static and would outlive the test. TearDown runs before the fixture's
  // members are destroyed, so the file is closed while its folder still exists.
  void TearDown() override { PlayerPrefs::Close(); }
};

TEST_F(PlayerPrefsTest, FacadeWorksOnTheOpenedStore) {
  PlayerPrefs::Open(File());
  PlayerPrefs::SetInt("consent_status_Analytics", 1);
  PlayerPrefs::SetFloat("Velkor_LIFETIME_REVENUE", 0.58f);
  PlayerPrefs::SetString("Velkor_ad_source", "organic");
  PlayerPrefs::Save();
  EXPECT_TRUE(PlayerPrefs::HasKey("Velkor_ad_source"));
  PlayerPrefs::Close();
  // Close leaves no store behind; asking for the store does not create one, unlike the value calls
  // in the next test.
  EXPECT_EQ(PlayerPrefs::Store(), nullptr);

  PlayerPrefs::Open(File());
  EXPECT_EQ(PlayerPrefs::Store()->File(), File());
  EXPECT_EQ(PlayerPrefs::GetInt("consent_status_Analytics"), 1);
  EXPECT_EQ(PlayerPrefs::GetFloat("Velkor_LIFETIME_REVENUE"), 0.58f);
  EXPECT_EQ(PlayerPrefs::GetString("Velkor_ad_source"), "organic");
  PlayerPrefs::DeleteKey("Velkor_ad_source");
  EXPECT_EQ(PlayerPrefs::GetString("Velkor_ad_source", "none"), "none");
  PlayerPrefs::DeleteAll();
  EXPECT_FALSE(PlayerPrefs::HasKey("consent_status_Analytics"));
  EXPECT_TRUE(log.Entries().empty());
}

TEST_F(PlayerPrefsTest, UseWithoutAnOpenStoreWarnsOnceAndKeepsValuesInMemory) {
  // Makes sure that no store is open, whatever ran before.
  PlayerPrefs::Close();
  PlayerPrefs::SetInt("early", 4);
  EXPECT_EQ(PlayerPrefs::GetInt("early"), 4);
  ASSERT_NE(PlayerPrefs::Store(), nullptr);
  EXPECT_FALSE(PlayerPrefs::Store()->IsPersistent());
  std::vector<LogEntry> warnings = log.OfType(LogType::Warning);
  // Two calls were made without an opened store, a set and a get, but only the first one warns.
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].text.find("before a preference store was opened"), std::string::npos);
}

// Each change is reported right before the store has it and again once it does, with the
// value's text form; a deletion has no text, and DeleteAll names no key.
TEST_F(PlayerPrefsTest, EveryChangeIsReportedBeforeAndOnceItIsStored) {
  PlayerPrefs::Open(File());
  // Set before subscribing, so it causes no report but gives the later overwrite an old value to
  // show.
  PlayerPrefs::SetString("kept", "old");
  struct Seen {
    std::string key;
    std::optional<std::string> text;
    bool committed;
    std::string storedThen;  // what the store answered for the key inside the report
  };
  std::vector<Seen> seen;
  // The callback reads the store from inside the report, so reports have to be sent at a point
  // where such calls can go through.
  const base::Subscription id = PlayerPrefs::Writes.Subscribe([&](const PreferenceWrite& write) {
    const std::string key(write.key);
    std::string stored = "(none)";
    // DeleteAll comes with an empty key, so "kept" stands in as the probe for whether the store
    // has been emptied.
    if (key.empty()) {
      stored = PlayerPrefs::HasKey("kept") ? "kept" : "(empty)";
    } else if (PlayerPrefs::HasKey(key)) {
      // The value's type is unknown here, so the types are tried in turn, and a wrong type answers
      // the default. For revenue the string read fails, the integer read gives -1, and the float
      // read yields "0.58". This works because no value in this test is -1.
      stored = PlayerPrefs::GetString(key, "(not a string)");
      if (stored == "(not a string)") stored = std::to_string(PlayerPrefs::GetInt(key, -1));
      if (stored == "-1") stored = base::ToText(PlayerPrefs::GetFloat(key, -1.0f));
    }
    seen.push_back({key, write.text, write.committed, stored});
  });
  PlayerPrefs::SetInt("count", 7);
  PlayerPrefs::SetFloat("revenue", 0.58f);
  PlayerPrefs::SetString("kept", "new");
  PlayerPrefs::DeleteKey("count");
  PlayerPrefs::DeleteAll();
  PlayerPrefs::Writes.Unsubscribe(id);
  // Comes after Unsubscribe, so it must add nothing to the list.
  PlayerPrefs::SetInt("unheard", 1);

  // Five changes give ten rows, in pairs. The last column shows the old state in the first row of
  // a pair and the new state in the second: for "kept", "old" and then "new".
  const std::vector<std::tuple<std::string, std::optional<std::string>, bool, std::string>> expected = {
      {"count", "7", false, "(none)"},     {"count", "7", true, "7"},
      {"revenue", "0.58", false, "(none)"}, {"revenue", "0.58", true, "0.58"},
      {"kept", "new", false, "old"},        {"kept", "new", true, "new"},
      {"count", std::nullopt, false, "7"},  {"count", std::nullopt, true, "(none)"},
      {"", std::nullopt, false, "kept"},    {"", std::nullopt, true, "(empty)"},
  };
  // Stops the test on a length mismatch, since the loop indexes both lists together.
  ASSERT_EQ(seen.size(), expected.size());
  for (std::size_t i = 0; i < seen.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(seen[i].key, std::get<0>(expected[i]));
    EXPECT_EQ(seen[i].text, std::get<1>(expected[i]));
    EXPECT_EQ(seen[i].committed, std::get<2>(expected[i]));
    EXPECT_EQ(seen[i].storedThen, std::get<3>(expected[i]));
  }
}

}  // namespace
}  // namespace engine
