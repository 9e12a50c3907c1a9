/*
 * Tests loading of resources by extensionless path from a content folder. Each test writes real
 * files into a temporary folder, asks for them by path, and compares both the result and the
 * engine log entries that the calls left behind. The content root is static state shared by all
 * tests, so the fixture sets it before each test and clears it afterwards.
 */
#include "platform/engine/resources.h"

#include <gtest/gtest.h>

#include "support/log_recorder.h"
#include "support/temp_folder.h"

namespace engine {
namespace {

using testing::LogRecorder;
using testing::TempFolder;
using testing::WriteFile;

class ResourcesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The root is a subfolder, so that a test can put a file beside it, outside the root but still
    // within the temporary folder.
    content = folder / "content";
    std::filesystem::create_directories(content);
    Resources::SetRoot(content);
  }
  void TearDown() override { Resources::SetRoot({}); }

  LogRecorder log;
  TempFolder folder;
  std::filesystem::path content;
};

TEST_F(ResourcesTest, PathWithoutExtensionFindsTheFile) {
  WriteFile(content / "Core/config.json", R"({"servicesFacade":{}})");
  WriteFile(content / "Android/AndroidConfiguration.plist", "<plist/>");
  WriteFile(content / "notes.txt", "top level");
  WriteFile(content / "Items/hat.v2.asset", "dotted stem");
  WriteFile(content / "Items/hat", "no extension: not an asset file");
  WriteFile(content / "Items/archive.tar.gz", "two extensions");
  // A folder whose name looks like a matching file: Items/folder must still find nothing.
  std::filesystem::create_directories(content / "Items/folder.json");

  struct Case {
    const char* path;
    std::optional<std::string> text;
  };
  // Only the last extension is left off: hat.v2.asset answers to Items/hat.v2, while
  // archive.tar.gz has the stem archive.tar and so does not answer to Items/archive. Letter case
  // counts too, so core/config does not find Core/config.json.
  const Case cases[] = {
      {"Core/config", R"({"servicesFacade":{}})"},
      {"Android/AndroidConfiguration", "<plist/>"},
      {"notes", "top level"},
      {"Items/hat.v2", "dotted stem"},
      {"Items/hat", std::nullopt},
      {"Core/config.json", std::nullopt},  // the extension is not part of the path
      {"Items/archive", std::nullopt},
      {"Items/folder", std::nullopt},
      {"Core/missing", std::nullopt},
      {"Nowhere/config", std::nullopt},
      {"core/config", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(Resources::LoadText(c.path), c.text);
  }
  EXPECT_TRUE(log.Entries().empty()) << "a missing resource is not an error";
}

TEST_F(ResourcesTest, SeveralMatchesTakeTheFirstByNameUnlessExtensionsAreGiven) {
  WriteFile(content / "Fonts/main.txt", "text");
  WriteFile(content / "Fonts/main.json", "json");
  WriteFile(content / "Fonts/main.png", "png");

  EXPECT_EQ(Resources::LoadText("Fonts/main"), "json");
  std::vector<LogEntry> warnings = log.OfType(LogType::Warning);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].text,
            "Resources: 'Fonts/main' matches several files (main.json, main.png, main.txt); using main.json");

  // With a list, only the listed extensions are candidates: main.json, the first by name, is
  // passed over here.
  EXPECT_EQ(Resources::Find("Fonts/main", {".png", ".txt"}), content / "Fonts/main.png");
  EXPECT_EQ(Resources::Find("Fonts/main", {".bmp", ".txt"}), content / "Fonts/main.txt");
  EXPECT_EQ(Resources::Find("Fonts/main", {".bmp"}), std::nullopt);
  EXPECT_EQ(FindResourceFile(content, "Fonts/main", {".png"}), content / "Fonts/main.png");
}

TEST_F(ResourcesTest, PathsThatCouldLeaveTheContentFolderAreRefused) {
  WriteFile(folder / "secret.txt", "outside");
  WriteFile(content / "Core/config.json", "{}");
  // The last four would stay inside the folder and name a file that exists; they are refused for
  // their form alone.
  const char* paths[] = {"../secret",   "Core/../../secret", "..",         "/etc/passwd", "",
                         "./Core/config", "Core//config",    "Core/config/", "Core/./config"};
  for (const char* path : paths) {
    SCOPED_TRACE(path);
    // Clearing per path makes the count of two exact: one error from LoadText and one from
    // LoadBytes.
    log.Clear();
    EXPECT_EQ(Resources::LoadText(path), std::nullopt);
    EXPECT_EQ(Resources::LoadBytes(path), std::nullopt);
    std::vector<LogEntry> errors = log.OfType(LogType::Error);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0].text.find("Resources: refused the path '" + std::string(path) + "'"), 0u) << errors[0].text;
  }
}

TEST_F(ResourcesTest, TextDropsTheByteOrderMarkAndBytesStayExact) {
  // The length is passed because the literal holds a zero byte, where a plain C string would end.
  const std::string bytes = std::string("\xEF\xBB\xBF{\"a\":1}\0\xFF", 11);
  WriteFile(content / "Data/blob.bytes", bytes);
  EXPECT_EQ(Resources::LoadText("Data/blob"), bytes.substr(3));
  std::optional<std::vector<std::uint8_t>> loaded = Resources::LoadBytes("Data/blob");
  ASSERT_TRUE(loaded);
  EXPECT_EQ(std::string(loaded->begin(), loaded->end()), bytes);
  WriteFile(content / "Data/empty.txt", "");
  // An empty file gives an empty string, not the nullopt of a missing one.
  EXPECT_EQ(Resources::LoadText("Data/empty"), "");
}

TEST_F(ResourcesTest, WithoutAContentFolderNothingLoads) {
  WriteFile(content / "Core/config.json", "{}");
  Resources::SetRoot({});
  EXPECT_EQ(Resources::LoadText("Core/config"), std::nullopt);
  std::vector<LogEntry> errors = log.OfType(LogType::Error);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].text, "Resources: cannot load 'Core/config': no content folder is set");
}

}  // namespace
}  // namespace engine
