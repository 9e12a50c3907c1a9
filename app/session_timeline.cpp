/*
 * Turns engine log lines and direct calls into a list of steps, each with a time, a lane and a
 * text. ClassifyLogLine decides what a log line means, and the log subscription passes the result
 * to Add on the main thread or to pending_ on another. Post fills the same pending_ list, which
 * pendingMutex_ guards, and Drain moves it into steps_. Add sets the time, so a waiting step
 * carries the time of the Drain, not of the event. QueueServerStep only builds a text and adds
 * nothing itself.
 */
#include "session_timeline.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "platform/engine/debug.h"

namespace app {
namespace {

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// std::tolower is undefined for negative values other than EOF, so each char goes through unsigned
// char first.
bool ContainsFolded(std::string_view text, std::string_view word) {
  auto lower = [](unsigned char c) { return static_cast<char>(std::tolower(c)); };
  return std::search(text.begin(), text.end(), word.begin(), word.end(),
                     [&](char a, char b) { return lower(static_cast<unsigned char>(a)) == lower(static_cast<unsigned char>(b)); }) !=
         text.end();
}

// Which lane a warning or error of no known prefix belongs to, by what it talks about.
struct LaneWord {
  std::string_view word;
  std::string_view lane;
};
// The order matters, as the first match wins: a warning with both "applovin" and "banner" lands in
// the mediation lane.
constexpr LaneWord kLaneWords[] = {
    {"consent", lanes::Privacy},         {"privacy", lanes::Privacy},        {"advertising id", lanes::Privacy},
    {"applovin", lanes::Mediation},      {"mediation", lanes::Mediation},    {"apps flyer", lanes::Attribution},
    {"appsflyer", lanes::Attribution},   {"attribution", lanes::Attribution}, {"interstitial", lanes::Ads},
    {"rewarded", lanes::Ads},            {"banner", lanes::Ads},             {"asset", lanes::Assets},
    {"download", lanes::Assets},         {"velkor", lanes::Sdk},             {"service", lanes::Framework},
    {"config", lanes::Framework},
};

// Log lines are one line of a step; a stack or a body that follows is left to the log.
std::string FirstLine(std::string_view text) {
  const std::size_t end = text.find('\n');
  return std::string(text.substr(0, end));
}

}  // namespace

// Tries the known prefixes first, whatever the flags say, so a warning that starts with "[CP]"
// goes to the cross-promotion lane and gets no "warning: " in front.
LogLineStep ClassifyLogLine(std::string_view line, bool warning, bool error) {
  constexpr std::string_view kWhy = "Why no ad: ";
  if (StartsWith(line, kWhy)) {
    // "Why no ad: <request>: <rules>"; the request itself holds no ": ".
    const std::string_view rest = line.substr(kWhy.size());
    // "Why no ad: banner: too soon" gives the text "banner: nothing shown" and the rule "too
    // soon". Without the second ": " the line falls through to the checks below.
    const std::size_t colon = rest.find(": ");
    if (colon != std::string_view::npos)
      return {true, std::string(lanes::Ads), std::string(rest.substr(0, colon)) + ": nothing shown",
              FirstLine(rest.substr(colon + 2))};
  }
  // The game's show action tells why it asked for nothing: "Interstitial Ad not ready- <why>".
  for (std::string_view prefix : {std::string_view("Interstitial Ad not ready- "), std::string_view("Interstitial Ad not ready yet- ")})
    if (StartsWith(line, prefix))
      return {true, std::string(lanes::Ads), "interstitial: nothing shown", FirstLine(line.substr(prefix.size()))};
  if (StartsWith(line, "[tavik]") || StartsWith(line, "Querying ") || StartsWith(line, "Initializing TAVIK"))
    return {true, std::string(lanes::QueueServer), FirstLine(line), {}};
  if (StartsWith(line, "[CP]") || StartsWith(line, "[cp]"))
    return {true, std::string(lanes::CrossPromotion), FirstLine(line), {}};
  if (!warning && !error) return {};
  std::string lane(lanes::Log);
  for (const LaneWord& entry : kLaneWords) {
    if (ContainsFolded(line, entry.word)) {
      lane = entry.lane;
      break;
    }
  }
  return {true, std::move(lane), std::string(error ? "error: " : "warning: ") + FirstLine(line), {}};
}

std::optional<std::string> QueueServerStep(std::string_view line) {
  // METHOD PATH STATUS BYTES
  const std::size_t a = line.find(' ');
  // A missing space must be passed on as npos: npos + 1 wraps to 0, and find would start again at
  // the beginning of the line.
  const std::size_t b = a == std::string_view::npos ? a : line.find(' ', a + 1);
  const std::size_t c = b == std::string_view::npos ? b : line.find(' ', b + 1);
  if (c == std::string_view::npos) return std::nullopt;
  // For "POST /api/queue 200 1342" a is 4, b is 15 and c is 19, so path takes 10 characters from
  // index 5.
  const std::string_view path = line.substr(a + 1, b - a - 1);
  const std::string status(line.substr(b + 1, c - b - 1));
  const std::string bytes(line.substr(c + 1));
  if (path == "/api/queue") return "queue request answered: status " + status + ", " + bytes + " bytes";
  if (path == "/api/event") return "impression event received: status " + status;
  if (path == "/ping") return "connectivity probe answered: status " + status;
  if (StartsWith(path, "/click/"))
    return "click tracker for " + std::string(path.substr(7)) + ": status " + status + " to the store";
  return std::nullopt;
}

// The thread that constructs the timeline counts as the main thread from then on.
SessionTimeline::SessionTimeline() : mainThread_(std::this_thread::get_id()) {}

SessionTimeline::~SessionTimeline() {
  // The subscribed callback holds this, so it must not outlive the object.
  if (following_) engine::Debug::entryLogged.Unsubscribe(subscription_);
}

void SessionTimeline::Add(std::string_view lane, std::string text, std::string rule) {
  AddStep({clock ? clock() : 0.0, std::string(lane), std::move(text), std::move(rule)});
}

void SessionTimeline::Post(std::string_view lane, std::string text) {
  std::lock_guard lock(pendingMutex_);
  pending_.push_back({true, std::string(lane), std::move(text), {}});
}

void SessionTimeline::FollowEngineLog() {
  if (following_) return;
  following_ = true;
  subscription_ = engine::Debug::entryLogged.Subscribe([this](const engine::LogEntry& entry) {
    const bool error = entry.type == engine::LogType::Error || entry.type == engine::LogType::Exception ||
                       entry.type == engine::LogType::Assert;
    LogLineStep step = ClassifyLogLine(entry.text, entry.type == engine::LogType::Warning, error);
    if (!step.isStep) return;
    if (std::this_thread::get_id() == mainThread_) {
      Drain();  // lines of other threads came first
      Add(step.lane, std::move(step.text), std::move(step.rule));
      return;
    }
    // Locked only on this path: Drain takes the same non-recursive mutex, so the main thread must
    // not hold it when it calls Drain above.
    std::lock_guard lock(pendingMutex_);
    pending_.push_back(std::move(step));
  });
}

void SessionTimeline::Drain() {
  // Swapping under the lock and adding after it keeps the lock short, and lets onStep call Post,
  // which would otherwise lock the same mutex twice.
  std::vector<LogLineStep> pending;
  {
    std::lock_guard lock(pendingMutex_);
    pending.swap(pending_);
  }
  for (LogLineStep& step : pending) Add(step.lane, std::move(step.text), std::move(step.rule));
}

std::vector<std::string> SessionTimeline::Lanes() const {
  std::vector<std::string> used;
  for (std::string_view lane : lanes::kOrder) {
    if (std::any_of(steps_.begin(), steps_.end(), [&](const SessionStep& s) { return s.lane == lane; }))
      used.emplace_back(lane);
  }
  // Lanes outside kOrder follow in the order of their first step.
  for (const SessionStep& s : steps_) {
    if (std::find(used.begin(), used.end(), s.lane) == used.end()) used.push_back(s.lane);
  }
  return used;
}

void SessionTimeline::AddStep(SessionStep step) {
  steps_.push_back(std::move(step));
  if (onStep) onStep(steps_.back());
}

}  // namespace app
