// The host program's main job: a whole play session on the manual clock.
//
// The session plays what a player does in a sitting, seeded so that two runs with the same
// options do the same: the start-up (the consent popup answered as --consent says, the
// framework, the SDK's provider gate), then fights one after another with an interstitial
// between them, a rewarded video for the prize of every new level, the banner, and a pause and
// resume half-way. It prints each step as it happens (SessionTimeline, SessionConsole) and,
// at the end, a summary: adverts requested and shown per source, rewarded outcomes, revenue,
// queue-server requests, the cache and the preferences written.
//
// The fights, the adverts between them and the level prizes are the game's own flow graph (the
// scene's "GameFlow" machine); the session runs the frames, plays the player (the consent
// popup, a click on the first cross-promotion advert, the pause) and follows the graph's states
// to tell the fights and the requests apart.
//
// Main thread only, inside a running engine with the device's plugins installed.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "session_console.h"
#include "session_report.h"
#include "session_timeline.h"

namespace engine {
class Engine;
}
namespace queue_server {
class QueueServer;
}

namespace app {

class DevicePlugins;

struct SessionOptions {
  long long seed = 1;
  double minutes = 10;                // game time
  std::string consent = "granted";    // granted, denied or ask-later
  double fill = 0.9;                  // the mediation SDK's fill rate
  std::filesystem::path persistent;   // the application's persistent data folder
};

// What the closing summary and the report count.
struct SessionTally {
  int fights = 0;
  int fightsWon = 0;
  int level = 1;
  int prizesClaimed = 0;
  int queueRequests = 0;
  int impressionEvents = 0;
  std::vector<std::string> storeAddresses;
  std::map<std::string, int> requested;         // by format: "interstitial", "rewarded"
  std::map<std::string, int> shown;             // by source: "mediation", "cross-promotion"
  std::map<std::string, int> rewardedOutcomes;  // "success", "cancel", "fail"
  int nothingShown = 0;
  int bannersShown = 0;
  double revenueBefore = 0;
  double revenueAfter = 0;
  bool coldStart = true;
  bool consentAsked = false;
};

// Answers the device's consent questions as `consent` says (before the first scene loads).
void AnswerConsentAs(DevicePlugins& device, const std::string& consent);

class Session {
 public:
  Session(engine::Engine& engine, DevicePlugins& device, const SessionOptions& options, SessionTimeline& timeline,
          SessionConsole& console);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Before the first scene loads: remembers what the data folder held (cold or warm start).
  void BeforeStart();
  // The embedded queue and asset server, whose requests the summary counts; none with an
  // outside one.
  void SetQueueServer(const queue_server::QueueServer* server) { queueServer_ = server; }
  // Plays the session's game time, a frame of `frameSeconds` at a time. Returns 0: a start-up
  // that the consent holds back is part of the session, and failures show as steps.
  int Play(double frameSeconds);

  const SessionTally& Tally() const { return tally_; }
  // The closing summary, as lines.
  std::vector<std::string> SummaryLines() const;
  // Everything the report shows but the fighter's textures.
  SessionReportData ReportData() const;

 private:
  struct Observers;

  void Frame(double frameSeconds);
  void RunFor(double seconds, double frameSeconds);
  void Observe();

  engine::Engine& engine_;
  DevicePlugins& device_;
  SessionOptions options_;
  SessionTimeline& timeline_;
  SessionConsole& console_;
  SessionTally tally_;
  std::unique_ptr<Observers> observers_;
  std::vector<std::pair<std::string, std::string>> preferencesBefore_;
  double endTime_ = 0;
  const queue_server::QueueServer* queueServer_ = nullptr;
};

}  // namespace app
