// The play session as a person follows it: one step per thing that happened, stamped with the
// game time it happened at and the subsystem (lane) it belongs to.
//
// Steps come from two places. The session driver adds what it hears from the subsystems'
// events (the framework's start, consent answers, the facade's advert events, the queue
// server's requests, downloads). FollowEngineLog() turns the engine log lines that tell a step
// into steps too: every "Why no ad" line (an advert request that showed nothing, with the rule
// that decided it), the cross-promotion lines (their "[CP]", "[cp]" and "[tavik]" prefixes,
// retries included), and every warning and error.
//
// Threads: Add and Drain on the main thread. Engine log lines may be written on any thread;
// those from other threads wait in a locked list until the main thread's next Drain(), which
// stamps them with the game time of that frame, so steps stay in game-time order.
#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "base/event.h"

namespace app {

struct SessionStep {
  double time = 0;   // game seconds since start-up
  std::string lane;  // the subsystem: one of the lane names below
  std::string text;  // what happened
  std::string rule;  // an advert request that showed nothing: the rule that decided it
};

// Lane names, in the order the report draws them.
namespace lanes {
inline constexpr std::string_view Game = "game";
inline constexpr std::string_view Framework = "framework";
inline constexpr std::string_view Privacy = "privacy";
inline constexpr std::string_view Sdk = "sdk";
inline constexpr std::string_view Attribution = "attribution";
inline constexpr std::string_view Mediation = "mediation";
inline constexpr std::string_view Ads = "ads";
inline constexpr std::string_view CrossPromotion = "cross-promotion";
inline constexpr std::string_view QueueServer = "queue server";
inline constexpr std::string_view Assets = "assets";
inline constexpr std::string_view Log = "log";
inline constexpr std::string_view kOrder[] = {Game,     Framework,      Privacy,     Sdk,    Attribution, Mediation,
                                             Ads,      CrossPromotion, QueueServer, Assets, Log};
}  // namespace lanes

// What an engine log line says as a step, if it says one: its lane, text and rule.
struct LogLineStep {
  bool isStep = false;
  std::string lane;
  std::string text;
  std::string rule;
};
// `warning` and `error` lines are always steps; plain lines only when they tell one.
LogLineStep ClassifyLogLine(std::string_view line, bool warning, bool error);

// What a request line of the reference server ("POST /api/queue 200 1342") tells as a step:
// its API requests and click trackers; nothing for the files it serves (the downloads' own
// steps tell those).
std::optional<std::string> QueueServerStep(std::string_view line);

class SessionTimeline {
 public:
  SessionTimeline();
  ~SessionTimeline();
  SessionTimeline(const SessionTimeline&) = delete;
  SessionTimeline& operator=(const SessionTimeline&) = delete;

  // Called with each step as it is added (the console prints it).
  std::function<void(const SessionStep&)> onStep;
  // Where the game time comes from (the engine's clock); 0 until set.
  std::function<double()> clock;

  void Add(std::string_view lane, std::string text, std::string rule = {});
  // The same from any thread: the step waits for the main thread's next Drain().
  void Post(std::string_view lane, std::string text);

  // Steps from the engine log from now on, until the timeline is destroyed.
  void FollowEngineLog();
  // Adds the steps that engine log lines of other threads left since the last call.
  void Drain();

  const std::vector<SessionStep>& Steps() const { return steps_; }
  // The lanes that have steps, in lanes::kOrder.
  std::vector<std::string> Lanes() const;

 private:
  void AddStep(SessionStep step);

  std::vector<SessionStep> steps_;
  std::thread::id mainThread_;
  base::Subscription subscription_{};
  bool following_ = false;
  std::mutex pendingMutex_;
  std::vector<LogLineStep> pending_;
};

}  // namespace app
