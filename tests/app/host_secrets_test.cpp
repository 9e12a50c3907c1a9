// No secret in what a session shows: the developer key of the attribution SDK, the mediation
// SDK's key and the device's advertising identifier reach their SDKs, but never a line the
// host program prints, with every log level on and everything the session can do asked for.
#include <gtest/gtest.h>
#include <fcntl.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "arena_process.h"

namespace app {
namespace {

// The string value of `key` in the XML property list `text`; empty when it has none.
std::string PlistString(const std::string& text, const std::string& key) {
  const std::size_t at = text.find("<key>" + key + "</key>");
  if (at == std::string::npos) return {};
  const std::size_t open = text.find("<string>", at);
  const std::size_t close = text.find("</string>", open);
  if (open == std::string::npos || close == std::string::npos) return {};
  return text.substr(open + 8, close - open - 8);
}

struct Secret {
  const char* what;
  std::string value;
};

// Fails once for every place in `text` where a secret stands, naming its line.
void ExpectNoSecretIn(const std::string& text, const char* where, const std::vector<Secret>& secrets) {
  for (const Secret& secret : secrets) {
    std::size_t line = 1, at = 0;
    for (std::size_t found; (found = text.find(secret.value, at)) != std::string::npos; at = found + 1) {
      line += static_cast<std::size_t>(std::count(text.begin() + static_cast<std::ptrdiff_t>(at),
                                                  text.begin() + static_cast<std::ptrdiff_t>(found), '\n'));
      ADD_FAILURE() << secret.what << " on line " << line << " of " << where;
    }
  }
}

class HostSecretsTest : public ::testing::Test {
 protected:
  // Runs the host program with `args`, standard output and error into one file; its status.
  static int Run(const std::vector<std::string>& args, const fs::path& output) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    const pid_t pid = SpawnArena(args, &actions);
    posix_spawn_file_actions_destroy(&actions);
    return WaitForArena(pid, std::chrono::seconds(90));
  }

  TempFolder root{"arena-secrets"};
};

TEST_F(HostSecretsTest, NoKeyOrAdvertisingIdentifierIsInAnyLineOfAFullSession) {
  const std::string configuration = ReadFile(fs::path(ARENA_CONTENT_DIR) / "Android" / "AndroidConfiguration.plist");
  const std::vector<Secret> secrets = {
      {"the attribution SDK's developer key", PlistString(configuration, "AppsFlyer_devKey")},
      {"the mediation SDK's key", PlistString(configuration, "AppLovin_id")},
      {"the advertising identifier", "5d2f8c1e-7a3b-4c9d-9e21-0f6a4b8c7d13"},
  };
  for (const Secret& secret : secrets) ASSERT_GE(secret.value.size(), 12u) << secret.what << " is configured";

  // The tester overlay, every kind of advert, the customization screen, a non-organic install.
  std::ofstream(root / "remote.json") << R"({"TESTER_GUI_ON": "TRUE", "TavikInterstitialInterval": "2"})";
  std::ofstream(root / "taps.txt") << "tab Hair\ntap HairLong\nscreen\n"
                                      "drag 100 650 1200 650 1200 50 100 50 100 650\nscreen\n"
                                      "press Show Interstitial\nwait 6\npress Show Video\nwait 6\n";
  const std::vector<std::string> args = {
      "--data", (root / "data").string(), "--no-render", "--all-log-levels", "--trace-preferences",
      "--advertising-id", secrets[2].value, "--conversion", "non-organic", "--remote-config",
      (root / "remote.json").string(), "--frames", "900", "--ads",
      "interstitial:menu,rewarded:shop,banner:5,interstitial:level_end,rewarded:daily", "--taps",
      (root / "taps.txt").string()};
  const fs::path output = root / "output.txt";
  for (int session = 0; session < 2; ++session) {  // a first session and a later one
    SCOPED_TRACE(session);
    ASSERT_EQ(Run(args, output), 0) << ReadFile(output);
    const std::string text = ReadFile(output);
    // The session did its work, and info lines were on.
    EXPECT_NE(text.find("sdk gate: consent answered -> attribution started"), std::string::npos) << text;
    EXPECT_NE(text.find("ads: interstitial 'menu': InterstitialDisplay"), std::string::npos) << text;
    EXPECT_NE(text.find("AdvertisingIdInfoReceived"), std::string::npos) << "the identifier's answer was logged";
    EXPECT_NE(text.find("Initialize service of type"), std::string::npos) << "info lines are on";
    ExpectNoSecretIn(text, "the output", secrets);
  }

  // The play session, the host program's main job, with its report: neither what it prints
  // (the engine log echoed, every level on) nor the page holds a secret.
  const fs::path report = root / "report.html";
  const std::vector<std::string> session = {
      "--data", (root / "session").string(), "--no-render", "--minutes", "4", "--verbose", "--all-log-levels",
      "--advertising-id", secrets[2].value, "--conversion", "non-organic", "--report", report.string()};
  ASSERT_EQ(Run(session, output), 0) << ReadFile(output);
  const std::string text = ReadFile(output);
  const std::string page = ReadFile(report);
  EXPECT_NE(text.find("AdvertisingIdInfoReceived"), std::string::npos) << "the engine log was echoed, info lines on";
  EXPECT_NE(page.find("</html>"), std::string::npos) << "the report was written whole";
  ExpectNoSecretIn(text, "the session's output", secrets);
  ExpectNoSecretIn(page, "the session report", secrets);
}

}  // namespace
}  // namespace app
