/*
 * Runs FileUtility against a real temporary folder tree in which each target directory maps to its
 * own subfolder. The fixture configures the engine, lets Application copy the paths and marks the
 * test's thread as the main one; FileUtility calls then act on those paths, and the results are
 * checked on disk, in the recorded log or by the exception thrown. Streaming assets are the
 * special case: they are readable through package-named folders, and changes to them are logged
 * and dropped. The last tests cover asynchronous writes, whose callback waits for the main thread,
 * and plain path arithmetic.
 */
#include "framework/core/file_utility.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "base/task.h"
#include "framework/core/thread_utility.h"
#include "framework/core/vessen_application.h"
#include "platform/engine/application.h"
#include "support/log_recorder.h"

namespace {

namespace fs = std::filesystem;
using Pellago::Utility::FileUtility;
using Pellago::Utility::IOException;
using Pellago::Utility::TargetDirectory;
using Pellago::Utility::ThreadUtility;
using Pellago::Vessen::Application;

// The refused writes log kCantWrite; refused deletes, moves and folder creation log kCantModify.
constexpr const char* kCantModify = "You can't modify Streaming Assets in runtime!";
constexpr const char* kCantWrite = "You can't write to Streaming assets in runtime!";

// A fresh set of application folders; the installed package is a split one, whose
// packaged files the host keeps in the streaming-assets folder.
class FileUtilityTest : public ::testing::Test {
 protected:
  // The order matters: Configure supplies the paths that CacheRuntimeValues then copies, and the
  // thread state is reset before this thread is registered as the main one.
  FileUtilityTest() {
    // The random suffix keeps runs that share one temporary directory out of each other's files.
    root_ = fs::temp_directory_path() / ("file_utility_" + std::to_string(std::random_device{}()));
    engine::ApplicationSettings settings;
    settings.dataPath = (root_ / "app" / "split_config.arm64_v8a.apk").string();
    settings.persistentDataPath = (root_ / "persistent").string();
    settings.temporaryCachePath = (root_ / "cache").string();
    settings.streamingAssetsPath = (root_ / "streaming").string();
    settings.batchMode = true;
    engine::Application::Configure(settings);
    Application::CacheRuntimeValues();
    ThreadUtility::ResetForTests();
    ThreadUtility::SetMainThreadId();
  }
  // The error_code form of remove_all reports a failed removal without throwing, since an
  // exception leaving a destructor would end the whole test program.
  ~FileUtilityTest() override {
    engine::Application::Reset();
    Application::ResetForTests();
    ThreadUtility::ResetForTests();
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  // Writes through the standard library and not FileUtility, so a test's starting state does not
  // depend on the code it checks. The temporary stream closes at the end of its statement, so the
  // content is on disk when Put returns.
  static void Put(const fs::path& file, const std::string& content) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << content;
  }
  // Gives nullopt for a file that cannot be opened, which keeps a missing file distinct from an
  // empty one. Binary mode returns the bytes unchanged.
  static std::optional<std::string> Get(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  std::string Persistent(const std::string& name) const { return (root_ / "persistent" / name).string(); }

  fs::path root_;
  // Constructed before the constructor body runs, so it already exists while the application is
  // being configured.
  engine::testing::LogRecorder log_;
};

TEST_F(FileUtilityTest, ApplicationValuesAreCachedFromTheEngine) {
  EXPECT_EQ(Application::DataPath(), (root_ / "app" / "split_config.arm64_v8a.apk").string());
  EXPECT_EQ(Application::PersistentDataPath(), (root_ / "persistent").string());
  EXPECT_EQ(Application::TemporaryCachePath(), (root_ / "cache").string());
  EXPECT_EQ(Application::StreamingAssetsPath(), (root_ / "streaming").string());
  EXPECT_TRUE(Application::IsBatchMode());
  // With the engine's settings gone, the next read can succeed only from the copy that
  // CacheRuntimeValues made.
  engine::Application::Reset();
  EXPECT_EQ(Application::PersistentDataPath(), (root_ / "persistent").string()) << "later reads never ask the engine";
}

TEST_F(FileUtilityTest, GlobalPathsFollowTheTargetDirectory) {
  const std::string data = Application::DataPath();
  EXPECT_EQ(FileUtility::GetGlobalPathToFile("a/b.txt", TargetDirectory::Global), "a/b.txt");
  EXPECT_EQ(FileUtility::GetGlobalPathToFile("a/b.txt", TargetDirectory::DataPath), data + "/a/b.txt");
  EXPECT_EQ(FileUtility::GetGlobalPathToFile("a/b.txt", TargetDirectory::PersistentDataPath), Persistent("a/b.txt"));
  EXPECT_EQ(FileUtility::GetGlobalPathToFile("b.txt", TargetDirectory::Cache), (root_ / "cache" / "b.txt").string());
  EXPECT_EQ(FileUtility::GetGlobalPathToFile("Core/config.json", TargetDirectory::StreamingAssets),
            "jar:file://" + data + "!/assets/Core/config.json");
  try {
    // The cast forms a value that the path selection does not know; the exception must carry it as
    // the text "9".
    FileUtility::GetGlobalPathToFile("x", static_cast<TargetDirectory>(9));
    FAIL() << "an unknown directory is refused";
  } catch (const Pellago::ArgumentOutOfRangeException& error) {
    EXPECT_EQ(error.ParamName(), "targetDirectory");
    EXPECT_EQ(error.ActualValue(), "9");
  }
}

TEST_F(FileUtilityTest, WritesCreateTheirFolderAndReplaceTheFile) {
  FileUtility::WriteTextFile("AssetBundles/x/a.meta", "first", TargetDirectory::PersistentDataPath);
  // The second write goes to the same path, so reading back shows replacement and not appending.
  // The last two bytes are one accented letter in UTF-8 and must return as they went in.
  FileUtility::WriteTextFile("AssetBundles/x/a.meta", "second \xC3\xA9", TargetDirectory::PersistentDataPath);
  EXPECT_TRUE(FileUtility::FileExists("AssetBundles/x/a.meta", TargetDirectory::PersistentDataPath));
  EXPECT_TRUE(FileUtility::DirectoryExists("AssetBundles/x", TargetDirectory::PersistentDataPath));
  EXPECT_EQ(FileUtility::ReadTextFile("AssetBundles/x/a.meta", TargetDirectory::PersistentDataPath), "second \xC3\xA9");

  // The zero bytes, one of them last, would be lost by code that treats the content as a C string,
  // and 255 is not valid UTF-8.
  const std::vector<std::uint8_t> bytes = {0, 1, 2, 255, 0};
  FileUtility::WriteBinaryFile("bin/data", bytes, TargetDirectory::Cache);
  EXPECT_EQ(FileUtility::ReadBinaryFile("bin/data", TargetDirectory::Cache), bytes);
  EXPECT_EQ(std::distance(fs::directory_iterator(root_ / "cache" / "bin"), fs::directory_iterator()), 1)
      << "no temporary file is left beside it";

  EXPECT_FALSE(FileUtility::FileExists("missing", TargetDirectory::PersistentDataPath));
  EXPECT_THROW(FileUtility::ReadTextFile("missing", TargetDirectory::PersistentDataPath), IOException);
}

TEST_F(FileUtilityTest, AWriteWithoutAParentFolderIsReported) {
  try {
    // Global uses the path as given, and "orphan.txt" has no folder part, so there is no parent
    // folder to create before writing.
    FileUtility::WriteTextFile("orphan.txt", "x", TargetDirectory::Global);
    FAIL() << "no parent folder can be derived";
  } catch (const IOException& error) {
    EXPECT_STREQ(error.what(), "Can't get parent directory of target path orphan.txt");
  }
}

TEST_F(FileUtilityTest, MovesRefuseAnOccupiedTarget) {
  FileUtility::WriteTextFile("a.txt", "a", TargetDirectory::PersistentDataPath);
  FileUtility::WriteTextFile("b.txt", "b", TargetDirectory::PersistentDataPath);
  try {
    FileUtility::MoveFile("a.txt", "b.txt", TargetDirectory::PersistentDataPath);
    FAIL() << "the target is occupied";
  } catch (const IOException& error) {
    EXPECT_STREQ(error.what(), "Cannot move file to the occupied path.");
  }
  // A refused move must also leave the occupying file's content alone.
  EXPECT_EQ(Get(Persistent("b.txt")), "b");
  FileUtility::MoveFile("a.txt", "c.txt", TargetDirectory::PersistentDataPath);
  EXPECT_FALSE(FileUtility::FileExists("a.txt", TargetDirectory::PersistentDataPath));
  EXPECT_EQ(Get(Persistent("c.txt")), "a");

  FileUtility::DeleteFile("c.txt", TargetDirectory::PersistentDataPath);
  FileUtility::DeleteFile("c.txt", TargetDirectory::PersistentDataPath);  // already gone: fine
  EXPECT_FALSE(FileUtility::FileExists("c.txt", TargetDirectory::PersistentDataPath));
  FileUtility::CreateDirectory("d/e", TargetDirectory::PersistentDataPath);
  // Folder "d" still holds "e", so the deletion has to take the contents with it.
  FileUtility::DeleteDirectory("d", TargetDirectory::PersistentDataPath);
  EXPECT_FALSE(FileUtility::DirectoryExists("d", TargetDirectory::PersistentDataPath));
}

// Each file is put in just one place: the folder named after the installed package, the one named
// "base.apk", or the streaming folder itself. A successful read therefore shows that this place is
// searched.
TEST_F(FileUtilityTest, StreamingAssetsAreReadFromThePackageAndFromBaseAfterIt) {
  // The installed (split) package has one file itself; the rest is in "base.apk".
  Put(root_ / "streaming" / "split_config.arm64_v8a.apk" / "own.txt", "own");
  Put(root_ / "streaming" / "base.apk" / "Core" / "config.json", "{\"base\":true}");
  Put(root_ / "streaming" / "flat.txt", "flat");
  // From the streaming folder, "../secret.txt" leads to this existing file. Without it the two
  // refusals below would pass merely because nothing was there.
  Put(root_ / "secret.txt", "outside");

  EXPECT_EQ(FileUtility::ReadTextFile("own.txt", TargetDirectory::StreamingAssets), "own");
  EXPECT_EQ(FileUtility::ReadTextFile("Core/config.json", TargetDirectory::StreamingAssets), "{\"base\":true}");
  EXPECT_EQ(FileUtility::ReadTextFile("flat.txt", TargetDirectory::StreamingAssets), "flat");
  EXPECT_TRUE(FileUtility::FileExists("Core/config.json", TargetDirectory::StreamingAssets));
  EXPECT_FALSE(FileUtility::FileExists("nothing.txt", TargetDirectory::StreamingAssets));
  EXPECT_FALSE(FileUtility::FileExists("../secret.txt", TargetDirectory::StreamingAssets)) << "never outside the folder";
  EXPECT_THROW(FileUtility::ReadBinaryFile("../secret.txt", TargetDirectory::StreamingAssets), IOException);
}

TEST_F(FileUtilityTest, ChangesToStreamingAssetsAreRefusedAndChangeNothing) {
  Put(root_ / "streaming" / "flat.txt", "flat");
  // These calls must return normally: a refused change is reported through the log and not by an
  // exception.
  FileUtility::WriteTextFile("flat.txt", "changed", TargetDirectory::StreamingAssets);
  FileUtility::WriteBinaryFile("new.bin", {1, 2}, TargetDirectory::StreamingAssets);
  base::Task<> asyncWrite = FileUtility::WriteTextFileAsync("flat.txt", "changed", TargetDirectory::StreamingAssets);
  // The refused asynchronous write hands back a task that is already complete, so nothing has to
  // be pumped before the log is read.
  EXPECT_TRUE(asyncWrite.IsCompletedSuccessfully());
  FileUtility::DeleteFile("flat.txt", TargetDirectory::StreamingAssets);
  FileUtility::MoveFile("flat.txt", "moved.txt", TargetDirectory::StreamingAssets);
  FileUtility::CreateDirectory("folder", TargetDirectory::StreamingAssets);
  FileUtility::DeleteDirectory("", TargetDirectory::StreamingAssets);

  // The entries follow the order of the calls: three writes, the asynchronous one included, then
  // delete, move, create folder and delete folder, which makes seven.
  EXPECT_EQ(log_.Texts(engine::LogType::Error),
            (std::vector<std::string>{kCantWrite, kCantWrite, kCantWrite, kCantModify, kCantModify, kCantModify,
                                      kCantModify}));
  EXPECT_EQ(Get(root_ / "streaming" / "flat.txt"), "flat");
  // The recursive count of one leaves room for flat.txt alone, so neither "new.bin", "moved.txt"
  // nor "folder" came into being.
  EXPECT_EQ(std::distance(fs::recursive_directory_iterator(root_ / "streaming"), fs::recursive_directory_iterator()), 1);
}

// Adds nothing to the fixture; it gives the threaded test a suite name of its own with the same
// folders.
class FileUtilityThreadTest : public FileUtilityTest {};

TEST_F(FileUtilityThreadTest, AsyncWritesCompleteOnAWorkerAndCallBackOnTheMainThread) {
  base::Task<> text = FileUtility::WriteTextFileAsync("async/a.txt", "text", TargetDirectory::PersistentDataPath);
  // The callback stores whether it ran on the main thread, not merely that it ran. If a worker
  // called it, the flag would stay false and the last check on it would fail.
  bool calledBack = false;
  base::Task<> binary = FileUtility::WriteBinaryFileAsync("async/b.bin", {7, 8}, TargetDirectory::PersistentDataPath,
                                                          [&] { calledBack = ThreadUtility::IsMainThread(); });
  // Both writes may still be running when the calls return, so the files can be examined only
  // after these waits.
  base::WaitWhilePumping(text);
  base::WaitWhilePumping(binary);
  EXPECT_EQ(Get(Persistent("async/a.txt")), "text");
  EXPECT_EQ(Get(Persistent("async/b.bin")), std::string("\x07\x08"));
  EXPECT_FALSE(calledBack) << "the callback waits for the main thread's pump";
  // Waiting for the task does not drain this queue: the write is finished, yet its callback runs
  // only inside this call.
  ThreadUtility::InvokeAwaitingCallbacks();
  EXPECT_TRUE(calledBack);

  base::Task<> failing = FileUtility::WriteTextFileAsync("orphan.txt", "x", TargetDirectory::Global);
  // The call that starts the write does not throw. The failure is kept in the task and comes out
  // where the task is awaited.
  EXPECT_THROW(base::WaitWhilePumping(failing), IOException);
}

TEST(FileUtilityPathTest, CombineFixAndBasePackageNames) {
  EXPECT_EQ(FileUtility::CombinePath("a", "b", "c.txt"), "a/b/c.txt");
  // A part that already ends in a slash gets no second one, so "a/" and "b" give "a/b" and not
  // "a//b".
  EXPECT_EQ(FileUtility::CombinePath("a/", "b"), "a/b");
  EXPECT_EQ(FileUtility::CombinePath("http://host/", "api/", "queue"), "http://host/api/queue");
  EXPECT_EQ(FileUtility::CombinePath("a"), "a");

  EXPECT_EQ(FileUtility::FixPathFileProtocol("/data/x.png"), "file:///data/x.png");
  EXPECT_EQ(FileUtility::FixPathFileProtocol("jar:file:///x.apk!/assets/a"), "jar:file:///x.apk!/assets/a");

  EXPECT_EQ(FileUtility::WithBasePackageName("/data/app/com.ostrevan.arena-1/split_config.arm64_v8a.apk"),
            "/data/app/com.ostrevan.arena-1/base.apk");
  // In a jar path the package is the ".apk" name before "!/". That name alone is replaced, and the
  // entry path behind it is kept.
  EXPECT_EQ(FileUtility::WithBasePackageName("jar:file:///data/app/x/app.apk!/assets/a.txt"),
            "jar:file:///data/app/x/base.apk!/assets/a.txt");
  EXPECT_EQ(FileUtility::WithBasePackageName("/data/app/x/base.apk"), std::nullopt) << "already the base package";
  // nullopt means there is no other package to try, here because the name does not end in ".apk".
  EXPECT_EQ(FileUtility::WithBasePackageName("/data/app/x/app-release.zip"), std::nullopt);
}

}  // namespace
