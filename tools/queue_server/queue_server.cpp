/*
 * Answers promotion queue and event requests over HTTP, serves the files that the answers point
 * to, and can spoil API answers on demand. Start reads the catalogue, sets up the routes and runs
 * the listener on its own thread. Each route lets an Impl method fill the response, then hands it
 * to Finish, which records the request and wakes waiting callers. The API routes first take a
 * fault from a shared list, which may delay, replace or alter the answer. One mutex guards the
 * recorded requests, the faults and the stopping flag, which Stop raises before it ends
 * connections and joins the thread.
 */
#include "queue_server.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <condition_variable>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <httplib.h>

#include <nlohmann/json.hpp>

namespace queue_server {

namespace {

using Json = nlohmann::ordered_json;

// A shift by 20 multiplies by 1,048,576, so the numbers in front read as MiB: 1 for a request
// body, 4 for the catalogue, 16 for a served file and 50 for the huge answer.
constexpr std::size_t kMaxRequestBytes = 1u << 20;
constexpr std::size_t kMaxCatalogueBytes = 4u << 20;
constexpr std::size_t kMaxServedFileBytes = 16u << 20;
constexpr std::size_t kHugeBodyBytes = 50u << 20;
// The units a queue request can be answered for. AnswerQueue leaves out any other name instead of
// refusing the request.
constexpr std::string_view kUnitNames[] = {"banner", "video", "interstitial", "rewarded"};

// Ignores letter case, as HTTP header names require. The casts matter because tolower is undefined
// for negative char values other than EOF.
bool SameText(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// Succeeds only when from_chars uses up the whole text, so "5x", " 5", "+5", the empty text and
// numbers beyond int all give nothing. A minus sign is accepted, which is why callers check the
// range themselves.
std::optional<int> ParseInt(std::string_view text) {
  int value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::string ContentTypeOf(const std::filesystem::path& path) {
  static const std::map<std::string, std::string> kTypes = {
      {".mp4", "video/mp4"},        {".html", "text/html"}, {".htm", "text/html"},      {".png", "image/png"},
      {".jpg", "image/jpeg"},       {".jpeg", "image/jpeg"}, {".json", "application/json"}, {".css", "text/css"},
      {".js", "text/javascript"},   {".txt", "text/plain"}};
  // The extension is lowered before the lookup, so "CLIP.MP4" is served as video/mp4. An unknown
  // or absent extension falls back to plain bytes.
  std::string extension = path.extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  auto found = kTypes.find(extension);
  return found == kTypes.end() ? "application/octet-stream" : found->second;
}

// One promoted app as read from the catalogue, with absent texts kept empty. The click, impression
// and asset fields hold either a path on this server or a complete URL; Address turns them into
// what the client sees.
struct CatalogueApp {
  std::string appId;
  std::string appName;
  std::string appType;
  std::string appStoreProductPageId;
  std::string alternativeClickUrl;
  std::string clickUrl;
  std::string impressionUrl;
  std::set<std::string> units;
  std::string bannerStandard;
  std::string bannerIpad;
  std::string video;
  std::map<std::string, std::string> pages;  // unit -> host page
};

// A missing or null member reads as empty, but a value of another type throws, so a mistyped
// catalogue stops Start instead of showing up later in answers.
std::string Text(const Json& object, const char* key) {
  auto found = object.find(key);
  if (found == object.end() || found->is_null()) return {};
  if (!found->is_string()) throw std::runtime_error(std::string("\"") + key + "\" is not a string");
  return found->get<std::string>();
}

std::vector<CatalogueApp> ReadCatalogue(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw std::runtime_error("cannot open the catalogue " + path.string());
  // Reads up to one byte more than the limit, so a file that is too large can be told from one of
  // exactly 4 MiB without loading the rest.
  std::string text(kMaxCatalogueBytes + 1, '\0');
  file.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<std::size_t>(file.gcount()));
  if (text.size() > kMaxCatalogueBytes) throw std::runtime_error("the catalogue is larger than 4 MiB");
  // With exceptions off, a syntax error yields a discarded value, which the next check reports
  // together with a wrong top-level shape.
  Json document = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (document.is_discarded() || !document.is_object() || !document.contains("apps") || !document["apps"].is_array()) {
    throw std::runtime_error("the catalogue " + path.string() + " is not {\"apps\": [...]}");
  }
  std::vector<CatalogueApp> apps;
  for (const Json& entry : document["apps"]) {
    if (!entry.is_object()) throw std::runtime_error("a catalogue app is not an object");
    CatalogueApp app;
    app.appId = Text(entry, "app_id");
    if (app.appId.empty()) throw std::runtime_error("a catalogue app has no \"app_id\"");
    app.appName = Text(entry, "app_name");
    app.appType = Text(entry, "app_type");
    app.appStoreProductPageId = Text(entry, "app_store_product_page_id");
    app.alternativeClickUrl = Text(entry, "alternative_click_url");
    app.clickUrl = Text(entry, "click_url");
    app.impressionUrl = Text(entry, "impression_url");
    // Entries that are not strings are skipped. An app without units still loads but appears in no
    // answer, since AnswerQueue selects by this set.
    if (auto units = entry.find("units"); units != entry.end() && units->is_array()) {
      for (const Json& unit : *units) {
        if (unit.is_string()) app.units.insert(unit.get<std::string>());
      }
    }
    if (auto assets = entry.find("assets"); assets != entry.end() && assets->is_object()) {
      if (auto banner = assets->find("banner"); banner != assets->end() && banner->is_object()) {
        app.bannerStandard = Text(*banner, "standard");
        app.bannerIpad = Text(*banner, "ipad");
      }
      app.video = Text(*assets, "video");
      if (auto pages = assets->find("pages"); pages != assets->end() && pages->is_object()) {
        // Both keys are stored even when a page is absent, with the empty text as their value.
        for (const char* unit : {"interstitial", "rewarded"}) app.pages[unit] = Text(*pages, unit);
      }
    }
    apps.push_back(std::move(app));
  }
  return apps;
}

// Ends this process's accepted connections on `port`. The HTTP layer keeps idle kept-alive
// connections open until their time-out and offers no way to reach them, so they are found
// among the open descriptors by their local port. The calls go to the kernel directly: on a
// descriptor the server's threads close meanwhile they simply fail, and one reused meanwhile
// is told apart by its port.
void ShutDownConnections(int port) {
  DIR* dir = ::opendir("/proc/self/fd");
  if (dir == nullptr) return;
  while (dirent* entry = ::readdir(dir)) {
    char* end = nullptr;
    const long fd = std::strtol(entry->d_name, &end, 10);
    // Passes over "." and "..", which are not numbers, and the descriptor that this scan itself
    // has open.
    if (end == entry->d_name || *end != '\0' || fd == ::dirfd(dir)) continue;
    sockaddr_in local{};
    socklen_t size = sizeof(local);
    if (::syscall(SYS_getsockname, fd, reinterpret_cast<sockaddr*>(&local), &size) != 0) continue;
    // Accepted sockets share the listener's local port, so this keeps the server's own connections
    // and leaves out, for example, a client socket in the same process, whose local port differs.
    if (local.sin_family != AF_INET || ntohs(local.sin_port) != port) continue;
    sockaddr_in peer{};
    size = sizeof(peer);
    // Only connected sockets: the listening one has no peer.
    if (::syscall(SYS_getpeername, fd, reinterpret_cast<sockaddr*>(&peer), &size) != 0) continue;
    ::syscall(SYS_shutdown, fd, SHUT_RDWR);
  }
  ::closedir(dir);
}

bool Applies(const Fault& fault, FaultTarget endpoint) {
  return fault.target == FaultTarget::Both || fault.target == endpoint;
}

}  // namespace

// Reads [queue:|event:]KIND[*COUNT] by cutting off the prefix, then the count, and matching what
// is left. "queue:500*2" becomes target Queue, count 2 and status 500. Parts that are not given
// keep the defaults of Fault. On failure the result is empty and `error`, when not null, receives
// the reason.
std::optional<Fault> ParseFault(std::string_view text, std::string* error) {
  auto fail = [&](std::string message) -> std::optional<Fault> {
    if (error != nullptr) *error = std::move(message);
    return std::nullopt;
  };
  Fault fault;
  if (text.starts_with("queue:")) {
    fault.target = FaultTarget::Queue;
    text.remove_prefix(6);
  } else if (text.starts_with("event:")) {
    fault.target = FaultTarget::Event;
    text.remove_prefix(6);
  }
  // The count goes first so that the kind stands alone: ParseInt would refuse "500*2" as a status.
  if (std::size_t star = text.find('*'); star != std::string_view::npos) {
    std::optional<int> count = ParseInt(text.substr(star + 1));
    if (!count || *count < 1) return fail("the count after '*' must be a whole number of at least 1");
    fault.count = *count;
    text = text.substr(0, star);
  }
  // A text that is wholly a number is taken as a status, so 99 or 600 gets the range message
  // rather than "unknown fault".
  if (std::optional<int> status = ParseInt(text)) {
    if (*status < 100 || *status > 599) return fail("a status must lie in 100..599");
    fault.kind = FaultKind::Status;
    fault.status = *status;
  } else if (text == "malformed") {
    fault.kind = FaultKind::Malformed;
  } else if (text == "truncated") {
    fault.kind = FaultKind::Truncated;
  } else if (text == "wrong-types") {
    fault.kind = FaultKind::WrongTypes;
  } else if (text == "no-ad-units") {
    fault.kind = FaultKind::NoAdUnits;
  } else if (text == "wrong-app") {
    fault.kind = FaultKind::WrongApp;
  } else if (text == "huge") {
    fault.kind = FaultKind::Huge;
  } else if (text == "reset") {
    fault.kind = FaultKind::Reset;
  } else if (text == "redirect-loop") {
    fault.kind = FaultKind::RedirectLoop;
  } else if (text.starts_with("slow=")) {
    std::optional<int> milliseconds = ParseInt(text.substr(5));
    if (!milliseconds || *milliseconds < 0 || *milliseconds > 600'000) {
      return fail("slow=MILLISECONDS takes 0..600000");
    }
    fault.kind = FaultKind::Slow;
    fault.delay = std::chrono::milliseconds(*milliseconds);
  } else {
    return fail("unknown fault '" + std::string(text) + "'");
  }
  return fault;
}

// Returns the first match in recorded order. An absent header and one with an empty value look the
// same to the caller.
std::string RecordedRequest::Header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (SameText(key, name)) return value;
  }
  return {};
}

// The state behind QueueServer, shared by its callers and the HTTP threads. Route handlers hold a
// reference to it, so it must outlive the listener thread; the destructor ensures this by calling
// Stop, which joins that thread.
struct QueueServer::Impl {
  Options options;
  httplib::Server server;
  std::thread thread;
  int port = 0;
  // Filled by Start before the listener thread exists and not changed by the handlers, which is
  // why they read it without the mutex. The same holds for filesRoot.
  std::vector<CatalogueApp> apps;
  std::filesystem::path filesRoot;

  // Guards received, faults, record and stopping. Public members such as SetFault take it
  // themselves, so code that already holds it must not call them.
  mutable std::mutex mutex;
  // Signalled after each recorded request and on stopping. Both kinds of waiter share it, so every
  // wait needs a predicate.
  mutable std::condition_variable changed;
  std::vector<RecordedRequest> received;
  // Each fault with the answers it still spoils (negative: without end).
  std::vector<std::pair<Fault, int>> faults;
  std::ofstream record;
  bool stopping = false;
  bool started = false;

  std::string BaseUrl() const { return "http://" + options.host + ":" + std::to_string(port) + "/"; }

  // Makes a catalogue path absolute: on port 8080, "/art/a.png" becomes the base URL, which ends
  // in ":8080/", plus "art/a.png". Leading slashes are dropped because the base already ends in
  // one. Complete URLs of any scheme pass unchanged, and the empty text stays empty so that a
  // missing asset does not turn into a link to the server's root.
  std::string Address(const std::string& pathOrUrl) const {
    if (pathOrUrl.empty() || pathOrUrl.starts_with("http://") || pathOrUrl.starts_with("https://") ||
        pathOrUrl.find("://") != std::string::npos) {
      return pathOrUrl;
    }
    std::string_view path = pathOrUrl;
    while (path.starts_with('/')) path.remove_prefix(1);
    return BaseUrl() + std::string(path);
  }

  // Takes the first fault in the list that fits the endpoint and uses up one of its answers. With
  // a count of 2, the first call leaves 1 and the second reaches 0 and removes it; -1 fails the
  // first test and so lasts until ClearFaults.
  std::optional<Fault> TakeFault(FaultTarget endpoint) {
    std::lock_guard lock(mutex);
    for (auto it = faults.begin(); it != faults.end(); ++it) {
      if (!Applies(it->first, endpoint)) continue;
      // Copied before the erase below, which would leave `it` pointing at nothing.
      Fault fault = it->first;
      if (it->second > 0 && --it->second == 0) faults.erase(it);
      return fault;
    }
    return std::nullopt;
  }

  // Waits up to `delay`; false when the server is stopping.
  bool Pause(std::chrono::milliseconds delay) {
    std::unique_lock lock(mutex);
    // The predicate keeps the wait going when Finish signals the same condition for another
    // request; only stopping or the time-out ends it.
    changed.wait_for(lock, delay, [this] { return stopping; });
    return !stopping;
  }

  // Records an answered request in memory, in the record file when one is open, and in the request
  // log. It runs once the response is filled in but before it is sent.
  void Finish(const httplib::Request& request, const httplib::Response& response) {
    RecordedRequest entry;
    entry.method = request.method;
    entry.path = request.path;
    for (const auto& [key, value] : request.headers) entry.headers.emplace_back(key, value);
    entry.body = request.body;
    // httplib uses -1 for a status that no handler has set and sends such an answer as 200.
    entry.status = response.status == -1 ? 200 : response.status;
    // Answers from a content provider have an empty body, so their announced length counts
    // instead: 52,428,800 for a huge answer and 8,192 for a reset one, however much is really
    // sent.
    const std::size_t bytes = response.content_length_ > 0 ? response.content_length_ : response.body.size();
    std::string line = entry.method + " " + entry.path + " " + std::to_string(entry.status) + " " +
                       std::to_string(bytes);
    {
      std::lock_guard lock(mutex);
      if (record.is_open()) {
        Json headers = Json::object();
        // A JSON object holds one value per key, so the file keeps the last of several headers
        // with the same name, while the list in memory keeps them all.
        for (const auto& [key, value] : entry.headers) headers[key] = value;
        Json recorded = {{"method", entry.method}, {"path", entry.path}, {"headers", headers}, {"body", entry.body}};
        // Bodies may hold bytes that are not UTF-8. The replace handler substitutes them, where
        // the default would throw from dump. Flushing after each line lets the file be followed
        // while the server runs.
        record << recorded.dump(-1, ' ', false, Json::error_handler_t::replace) << '\n';
        record.flush();
      }
      received.push_back(std::move(entry));
    }
    changed.notify_all();
    // Called after the lock is released, so the callback may itself query the server. It can run
    // on several HTTP threads at once and must do its own locking.
    if (options.requestLog) options.requestLog(line);
  }

  static void Plain(httplib::Response& response, int status, std::string body) {
    response.status = status;
    response.set_content(std::move(body), "text/plain");
  }
  static void JsonAnswer(httplib::Response& response, int status, const Json& body) {
    response.status = status;
    response.set_content(body.dump(-1, ' ', false, Json::error_handler_t::replace), "application/json");
  }

  // Applies a fault that replaces the answer; true when it did.
  bool Spoil(const Fault& fault, const httplib::Request& request, httplib::Response& response) {
    switch (fault.kind) {
      case FaultKind::Status:
        // HTTP allows no body with 204 and 304, so these two skip the JSON error text.
        if (fault.status == 204 || fault.status == 304) {
          response.status = fault.status;
        } else {
          JsonAnswer(response, fault.status, {{"error", "fault " + std::to_string(fault.status)}});
        }
        return true;
      case FaultKind::Malformed:
        response.status = 200;
        // Labelled as JSON although it is HTML, so the status and content type look right and the
        // parse is what fails.
        response.set_content("<html><body>Service temporarily unavailable</body></html>", "application/json");
        return true;
      case FaultKind::Truncated:
        response.status = 200;
        // The text breaks off inside a string, but the announced length matches what is sent. The
        // transfer succeeds and the parser meets the cut.
        response.set_content(R"({"app":"com.ostrevan.arena","ad_units":{"banner":[{"app_id":"com.ostrevan.)",
                             "application/json");
        return true;
      case FaultKind::Huge: {
        response.status = 200;
        // Produced piece by piece, so the server never holds 50 MiB. The first call writes the 8
        // opening bytes, later ones up to 64 KiB of spaces; the last piece is cut to what is left,
        // 65,528 bytes, so the total meets the announced length exactly. The string opened at the
        // start is never closed.
        response.set_content_provider(
            kHugeBodyBytes, "application/json", [](std::size_t offset, std::size_t, httplib::DataSink& sink) {
              static const std::string piece(64 * 1024, ' ');
              if (offset == 0) return sink.write("{\"app\":\"", 8);
              const std::size_t left = kHugeBodyBytes - offset;
              return sink.write(piece.data(), std::min(left, piece.size()));
            });
        return true;
      }
      case FaultKind::Reset: {
        response.status = 200;
        const std::string body(4096, ' ');
        // Announces 8,192 bytes but has 4,096. The first call sends them all; the second arrives
        // with offset 4,096 and returns false, which makes httplib give up the connection
        // mid-body.
        response.set_content_provider(body.size() * 2, "application/json",
                                      [body](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                        if (offset >= body.size()) return false;  // drop the connection
                                        return sink.write(body.data(), body.size());
                                      });
        return true;
      }
      case FaultKind::RedirectLoop:
        // 307 keeps the method and the body, so a client that follows it asks again the same way.
        response.status = 307;
        // Points back at the requested path, so each follow-up takes a fault again. With a count
        // of 3 the fourth request gets past this fault; without a count the loop has no end.
        response.set_header("Location", Address(request.path));
        return true;
      // Slow has already been served by the caller's wait, and the kinds that alter a queue answer
      // need the parsed request, so the caller carries on.
      default:
        return false;
    }
  }

  // Takes its fault before looking at the body, so a request that is then refused with 400 has
  // still used one up. After that it checks the request, then lists for each requested unit the
  // catalogue apps that offer it.
  void AnswerQueue(const httplib::Request& request, httplib::Response& response) {
    std::optional<Fault> fault = TakeFault(FaultTarget::Queue);
    // A wait cut short by Stop ends with 503 at once, which frees the worker thread that Stop is
    // waiting for.
    if (fault && fault->kind == FaultKind::Slow && !Pause(fault->delay)) return Plain(response, 503, "stopping");
    if (fault && Spoil(*fault, request, response)) return;

    Json query = Json::parse(request.body, nullptr, /*allow_exceptions=*/false);
    if (query.is_discarded() || !query.is_object()) {
      return JsonAnswer(response, 400, {{"error", "the body is not a JSON object"}});
    }
    auto appId = query.find("app_id");
    if (appId == query.end() || !appId->is_string() || appId->get<std::string>().empty()) {
      return JsonAnswer(response, 400, {{"error", "\"app_id\" must be a non-empty string"}});
    }
    auto units = query.find("ad_units");
    // all_of holds for an empty array, so a request for no units is valid and gets an empty
    // "ad_units" object.
    if (units == query.end() || !units->is_array() ||
        !std::all_of(units->begin(), units->end(), [](const Json& unit) { return unit.is_string(); })) {
      return JsonAnswer(response, 400, {{"error", "\"ad_units\" must be an array of strings"}});
    }
    for (const char* key : {"idfa", "device_region", "device_language"}) {
      auto member = query.find(key);
      if (member == query.end() || !member->is_string()) {
        return JsonAnswer(response, 400, {{"error", std::string("\"") + key + "\" must be a string"}});
      }
    }

    // Comes after the checks, so a bad request still gets its 400. The answer is valid JSON with
    // wrong member types, such as a number for "app" and a text where the banner list belongs.
    if (fault && fault->kind == FaultKind::WrongTypes) {
      return JsonAnswer(response, 200,
                        {{"app", 42},
                         {"ad_units",
                          {{"banner", "none"},
                           {"interstitial", {{{"app_id", 7}, {"assets", "video.mp4"}}}},
                           {"rewarded", {{"app_id", true}}},
                           {"video", {1, 2, 3}}}}});
    }
    Json answer;
    // Repeats the caller's own app id, so a client can check that the answer is meant for it; the
    // wrong-app fault puts another id here.
    answer["app"] = fault && fault->kind == FaultKind::WrongApp ? "com.example.another.app" : appId->get<std::string>();
    if (fault && fault->kind == FaultKind::NoAdUnits) return JsonAnswer(response, 200, answer);
    Json adUnits = Json::object();
    for (const Json& unit : *units) {
      const std::string name = unit.get<std::string>();
      if (std::find(std::begin(kUnitNames), std::end(kUnitNames), name) == std::end(kUnitNames)) continue;
      // Starts as an array so that a known unit which no app offers is answered with [] rather
      // than null or a missing member.
      Json elements = Json::array();
      for (const CatalogueApp& app : apps) {
        if (!app.units.contains(name)) continue;
        Json element = {{"app_id", app.appId},
                        {"app_store_product_page_id", app.appStoreProductPageId},
                        {"alternative_click_url", app.alternativeClickUrl},
                        {"app_name", app.appName},
                        {"click_url", Address(app.clickUrl)},
                        {"impression_url", Address(app.impressionUrl)},
                        {"app_type", app.appType}};
        if (name == "banner") {
          element["assets"] = {{"standard", Address(app.bannerStandard)}, {"ipad", Address(app.bannerIpad)}};
        } else if (name == "video") {
          element["assets"] = {{"video", Address(app.video)}};
        } else {
          // The unit is interstitial or rewarded here. An app whose catalogue entry has no pages
          // object has no key for it, and the empty text then passes through Address unchanged.
          auto page = app.pages.find(name);
          element["assets"] = {{"html", Address(page == app.pages.end() ? std::string() : page->second)},
                               {"video", Address(app.video)}};
        }
        elements.push_back(std::move(element));
      }
      // Assigned by name, so a unit requested twice is built twice but appears once.
      adUnits[name] = std::move(elements);
    }
    answer["ad_units"] = std::move(adUnits);
    JsonAnswer(response, 200, answer);
  }

  // Checks only that the body is an object with a text "event_type". The event itself is kept by
  // Finish, which stores the whole body for Received and the record file.
  void AnswerEvent(const httplib::Request& request, httplib::Response& response) {
    std::optional<Fault> fault = TakeFault(FaultTarget::Event);
    if (fault && fault->kind == FaultKind::Slow && !Pause(fault->delay)) return Plain(response, 503, "stopping");
    if (fault && Spoil(*fault, request, response)) return;
    Json event = Json::parse(request.body, nullptr, /*allow_exceptions=*/false);
    if (event.is_discarded() || !event.is_object()) {
      return JsonAnswer(response, 400, {{"error", "the body is not a JSON object"}});
    }
    auto type = event.find("event_type");
    if (type == event.end() || !type->is_string()) {
      return JsonAnswer(response, 400, {{"error", "\"event_type\" must be a string"}});
    }
    JsonAnswer(response, 200, {{"recorded", true}});
  }

  void AnswerClick(const httplib::Request& request, httplib::Response& response) {
    response.status = 302;
    response.set_header("Location", "market://details?id=" + request.matches[1].str());
  }

  void AnswerTracker(const httplib::Request&, httplib::Response& response) { response.status = 204; }

  void AnswerFile(const httplib::Request& request, httplib::Response& response) {
    // The leading slash must go, because joining an absolute path to filesRoot would replace the
    // root. Normalising folds "a/../b.png" into "b.png", so any ".." that climbs above the start
    // ends up at the front, where the next line refuses it.
    std::filesystem::path relative = std::filesystem::path(request.path).relative_path().lexically_normal();
    if (relative.empty() || relative.native().starts_with("..")) return Plain(response, 404, "Not Found");
    std::error_code ec;
    // Resolves symbolic links, so a link that leads out of the folder shows its real place. The
    // comparison goes component by component: with a root of /srv/files, the path
    // /srv/files2/a.png differs at "files2", although it begins with the same characters.
    std::filesystem::path file = std::filesystem::weakly_canonical(filesRoot / relative, ec);
    auto [rootEnd, fileIt] = std::mismatch(filesRoot.begin(), filesRoot.end(), file.begin(), file.end());
    if (ec || rootEnd != filesRoot.end() || !std::filesystem::is_regular_file(file, ec)) {
      return Plain(response, 404, "Not Found");
    }
    const auto size = std::filesystem::file_size(file, ec);
    if (ec || size > kMaxServedFileBytes) return Plain(response, 404, "Not Found");
    std::ifstream in(file, std::ios::binary);
    std::string body(static_cast<std::size_t>(size), '\0');
    in.read(body.data(), static_cast<std::streamsize>(body.size()));
    // Reading sets the fail state when the file could not be opened or has become shorter since
    // its size was taken, so no partly filled body is sent.
    if (!in) return Plain(response, 500, "the file could not be read");
    response.status = 200;
    response.set_content(std::move(body), ContentTypeOf(file).c_str());
  }
};

QueueServer::QueueServer(Options options) : impl_(std::make_unique<Impl>()) {
  impl_->options = std::move(options);
  // Reads the faults from impl_, since the parameter has just been moved from. Each goes through
  // SetFault, so a count from the options is treated like one set later.
  for (const Fault& fault : impl_->options.faults) SetFault(fault);
}

// Needed even after a plain scope exit: destroying a std::thread that is still joinable ends the
// program.
QueueServer::~QueueServer() { Stop(); }

// Reads and checks everything that can fail before the listener thread is created, so an exception
// leaves no thread behind. A call while the server is running does nothing.
void QueueServer::Start() {
  Impl& impl = *impl_;
  if (impl.started) return;
  impl.apps = ReadCatalogue(impl.options.catalogue);
  std::filesystem::path files =
      impl.options.files.empty() ? impl.options.catalogue.parent_path() / "files" : impl.options.files;
  std::error_code ec;
  // The canonical form fails for a missing folder and has its links resolved, which AnswerFile
  // relies on when it compares resolved file paths with this root.
  impl.filesRoot = std::filesystem::canonical(files, ec);
  if (ec) throw std::runtime_error("the files folder " + files.string() + " does not exist");
  if (!impl.options.recordFile.empty()) {
    impl.record.open(impl.options.recordFile, std::ios::app);
    if (!impl.record) throw std::runtime_error("cannot open the record file " + impl.options.recordFile.string());
  }

  // httplib keeps a worker on a connection for as long as that is kept alive, so 16 also bounds
  // how many connections are served at once. The server takes ownership of the pool.
  impl.server.new_task_queue = [] { return new httplib::ThreadPool(16); };
  impl.server.set_tcp_nodelay(true);
  impl.server.set_keep_alive_max_count(1'000'000);
  // Idle connections may hold a worker for 30 seconds. Stop does not wait for that, because
  // ShutDownConnections ends them.
  impl.server.set_keep_alive_timeout(30);
  impl.server.set_read_timeout(std::chrono::seconds(10));
  // httplib refuses larger bodies itself, before any route runs, so these requests are recorded
  // through the error handler below.
  impl.server.set_payload_max_length(kMaxRequestBytes);
  // Requests are recorded when their answer is made, before it is sent, so one the client
  // gives up on half-way (a huge or dropped answer) is still counted. The error handler
  // records what no route took (it also sees routed answers of 400 and more, which the
  // flag tells apart).
  static thread_local bool routed = false;
  // Wraps an Impl method as a route handler. The flag is set before Finish so that the error
  // handler, which runs later on the same thread, does not record a routed 400 or 404 a second
  // time.
  auto route = [&impl](void (Impl::*answer)(const httplib::Request&, httplib::Response&)) {
    return [&impl, answer](const httplib::Request& request, httplib::Response& response) {
      (impl.*answer)(request, response);
      routed = true;
      impl.Finish(request, response);
    };
  };
  impl.server.set_pre_routing_handler([](const httplib::Request&, httplib::Response&) {
    // Worker threads serve many requests, so the flag left by the previous one must be cleared
    // here. Unhandled lets normal routing go on.
    routed = false;
    return httplib::Server::HandlerResponse::Unhandled;
  });
  impl.server.Post("/api/queue", route(&Impl::AnswerQueue));
  impl.server.Post("/api/event", route(&Impl::AnswerEvent));
  impl.server.Get("/click/(.+)", route(&Impl::AnswerClick));
  // The outside impression tracker of ads that carry one.
  impl.server.Get("/track/(.+)", route(&Impl::AnswerTracker));
  // A connectivity check: the host points the analytics tracker's probe here, so that a
  // session on this server asks no outside host whether the network is up.
  impl.server.Get("/ping", route(&Impl::AnswerTracker));
  // Matches every path. httplib tries routes in the order they were added, so this one must stay
  // after the other GET routes.
  impl.server.Get(".*", route(&Impl::AnswerFile));
  impl.server.set_error_handler([&impl](const httplib::Request& request, httplib::Response& response) {
    // Fills in a text only where there is none, which keeps the JSON error bodies made by the
    // routes.
    if (response.body.empty()) response.set_content("HTTP " + std::to_string(response.status), "text/plain");
    if (!routed) impl.Finish(request, response);
  });

  // Port 0 lets the system choose and returns its choice; a fixed port gives only success or
  // failure, so it is mapped to the port itself or -1. Either way a result of 0 or less means that
  // binding failed.
  impl.port = impl.options.port == 0 ? impl.server.bind_to_any_port(impl.options.host)
                                     : (impl.server.bind_to_port(impl.options.host, impl.options.port)
                                            ? impl.options.port
                                            : -1);
  if (impl.port <= 0) {
    throw std::runtime_error("cannot listen on " + impl.options.host + ":" + std::to_string(impl.options.port));
  }
  // listen_after_bind blocks until the server stops, hence the thread. The loop after it waits
  // until the server is running, because httplib's stop does nothing to one that is not running
  // yet, and Stop would then join a thread that never ends.
  impl.thread = std::thread([&impl] { impl.server.listen_after_bind(); });
  while (!impl.server.is_running()) std::this_thread::yield();
  impl.started = true;
}

// The order matters. Raising the flag wakes handlers held by a slow fault, stopping the listener
// ends new connections, and shutting down open ones releases workers waiting on idle clients; only
// then can the join return promptly. A second call finds nothing started and nothing to join, so
// the destructor may follow an explicit Stop.
void QueueServer::Stop() {
  Impl& impl = *impl_;
  {
    std::lock_guard lock(impl.mutex);
    impl.stopping = true;
  }
  impl.changed.notify_all();
  if (impl.started) {
    impl.server.stop();
    ShutDownConnections(impl.port);
  }
  if (impl.thread.joinable()) impl.thread.join();
  impl.started = false;
}

int QueueServer::Port() const { return impl_->port; }

std::string QueueServer::BaseUrl() const { return impl_->BaseUrl(); }

// Adds to the end of the list and replaces nothing, so earlier faults for the same endpoint are
// used up first. A count of 0 or less is stored as -1, meaning without end.
void QueueServer::SetFault(Fault fault) {
  std::lock_guard lock(impl_->mutex);
  impl_->faults.emplace_back(fault, fault.count > 0 ? fault.count : -1);
}

// A request that has already taken its fault holds a copy and still carries it out.
void QueueServer::ClearFaults() {
  std::lock_guard lock(impl_->mutex);
  impl_->faults.clear();
}

// Returns a copy made under the lock, so the caller can read it while further requests arrive.
std::vector<RecordedRequest> QueueServer::Received() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->received;
}

// Compares the whole path exactly, without a wildcard or prefix match, so "/api" does not count
// requests to "/api/queue".
std::size_t QueueServer::RequestCount(std::string_view path) const {
  std::lock_guard lock(impl_->mutex);
  return static_cast<std::size_t>(std::count_if(impl_->received.begin(), impl_->received.end(),
                                                [path](const RecordedRequest& r) { return r.path == path; }));
}

// Counts every request for the path since the server was created, not since this call, so waiting
// for one more means passing the current count plus 1. Returns at once when enough are recorded
// and false on time-out. Since recording comes before sending, true does not mean that the client
// has its answer.
bool QueueServer::WaitForRequests(std::string_view path, std::size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(impl_->mutex);
  return impl_->changed.wait_for(lock, timeout, [&] {
    return static_cast<std::size_t>(std::count_if(impl_->received.begin(), impl_->received.end(),
                                                  [path](const RecordedRequest& r) { return r.path == path; })) >=
           count;
  });
}

}  // namespace queue_server
