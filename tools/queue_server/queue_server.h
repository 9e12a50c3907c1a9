// QueueServer: the reference queue and asset server, a real HTTP server that speaks the
// cross-promotion queue protocol, for tests, the host program and people trying the client.
//
//   queue_server::Options options;
//   options.catalogue = "content/CrossPromo/catalogue.json";
//   queue_server::QueueServer server(options);
//   server.Start();                               // 127.0.0.1, port 0: a free port
//   config "serviceUrl" = server.BaseUrl();       // "http://127.0.0.1:<port>/"
//   server.SetFault(queue_server::ParseFault("queue:500*2").value());
//
// Endpoints:
//   POST /api/queue   the queue request ({"app_id", "ad_units": [...]}) answered with the
//                     catalogue's apps for the requested units, in catalogue order, creatives
//                     and pages as addresses on this server; a body that is not such a
//                     request is answered 400 with the reason
//   POST /api/event   an impression event, recorded and answered 200
//   GET  /click/<id>  a click tracker: 302 to the store page of app <id>
//   GET  /track/...   an outside impression tracker: 204
//   GET  /ping        a connectivity check: 204
//   GET  /<path>      a file of the catalogue's folder ("video/mp4", "text/html",
//                     "image/png", ...); paths leaving the folder are refused (404)
//
// The catalogue is JSON (see content/CrossPromo/catalogue.json and the tool that writes it):
//   {"apps": [{"app_id", "app_name", "app_type", "app_store_product_page_id",
//              "alternative_click_url", "click_url", "impression_url",
//              "units": ["banner", "video", "interstitial", "rewarded"],
//              "assets": {"banner": {"standard", "ipad"}, "video",
//                         "pages": {"interstitial", "rewarded"}}}]}
// Addresses in it that are not absolute are paths on this server. Its files are served from
// `files` (by default the "files" folder beside the catalogue).
//
// Faults make the answers of one or both API endpoints go wrong (see ParseFault), so the
// client's failure paths can be tried: a status, a body that is not JSON or is cut off, JSON of the wrong
// types, an answer without "ad_units", another app's answer, a body of 50 MiB, a connection
// dropped half-way, or a late answer.
//
// Every request is reported as one line ("POST /api/queue 200 1342") to `requestLog`, and
// with `recordFile` appended as one JSON line ({"method", "path", "headers", "body"}).
//
// Bounds: request bodies over 1 MiB are refused by the HTTP layer; JSON is parsed without
// recursion; a slow answer waits at most its delay and ends at once when the server stops.
//
// Threads: the server answers on its own threads; every member may be called from any
// thread. Destroying the server stops it.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace queue_server {

enum class FaultKind {
  None,
  Status,      // answer `status` (204, 400, 500, ...) with a short body
  Malformed,   // 200 with a body that is not JSON (a web page)
  Truncated,   // 200 with JSON cut off half-way
  WrongTypes,  // 200 with JSON whose members have the wrong types
  NoAdUnits,   // 200 with an answer that has no "ad_units"
  WrongApp,    // the right answer, for another app id
  Huge,        // 200 with a body of 50 MiB
  Reset,       // announce an answer, send half of it, drop the connection
  RedirectLoop,  // 307 to the same address, for ever
  Slow,        // the right answer after `delay`
};

enum class FaultTarget { Both, Queue, Event };

struct Fault {
  FaultKind kind = FaultKind::None;
  FaultTarget target = FaultTarget::Both;
  int status = 0;
  std::chrono::milliseconds delay{0};
  // How many answers go wrong before the server answers normally again; 0: all of them.
  int count = 0;
};

// Parses a fault as the command line writes it: [queue:|event:]KIND[*COUNT], KIND one of a
// status number (100-599), "malformed", "truncated", "wrong-types", "no-ad-units", "wrong-app", "huge",
// "reset", "redirect-loop", "slow=MILLISECONDS". Nullopt with `error` set for anything else.
std::optional<Fault> ParseFault(std::string_view text, std::string* error = nullptr);

struct Options {
  std::string host = "127.0.0.1";
  int port = 0;  // 0: any free port
  std::filesystem::path catalogue;
  std::filesystem::path files;  // empty: "files" beside the catalogue
  std::filesystem::path recordFile;  // empty: nothing recorded to disk
  std::vector<Fault> faults;
  std::function<void(const std::string&)> requestLog;  // empty: no request lines
};

struct RecordedRequest {
  std::string method;
  std::string path;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  int status = 0;

  // The first header of that name (any case), or empty.
  std::string Header(std::string_view name) const;
};

class QueueServer {
 public:
  explicit QueueServer(Options options);
  ~QueueServer();
  QueueServer(const QueueServer&) = delete;
  QueueServer& operator=(const QueueServer&) = delete;

  // Reads the catalogue and starts listening. Throws std::runtime_error when the catalogue
  // cannot be read or the address cannot be bound.
  void Start();
  // Stops listening and ends slow answers; idempotent.
  void Stop();

  int Port() const;
  // "http://<host>:<port>/".
  std::string BaseUrl() const;

  // Adds a fault (its count starts afresh); ClearFaults removes them all.
  void SetFault(Fault fault);
  void ClearFaults();

  // What arrived, in order, each with the status it was answered with.
  std::vector<RecordedRequest> Received() const;
  std::size_t RequestCount(std::string_view path) const;
  // Waits until `count` requests for `path` have been answered; false on time-out.
  bool WaitForRequests(std::string_view path, std::size_t count, std::chrono::milliseconds timeout) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace queue_server
