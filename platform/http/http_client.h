// HttpClient: the device's HTTP client ("web requests"), over libcurl.
//
//   http::HttpClient client({.followRedirects = false});
//   http::Response answer = co_await client.GetAsync("https://tracker.example/click?id=7");
//   if (answer.statusCode == 302) Open(answer.Header("Location").value_or(""));
//
//   http::Download job = client.DownloadToFile(
//       {.url = url, .path = "/data/AssetBundles/hero", .stallTimeout = 60s},
//       {.progress = [](const http::Progress& p) { ... },
//        .completed = [](const http::Response& r) { ... }});
//   job.Cancel();
//
// Every client shares one transfer engine: one curl multi handle driven by one worker
// thread for the whole process, so connections to a host are reused between requests of
// any client (HTTP/1.1 keep-alive) and the number of threads does not grow with traffic. A
// client only carries its settings (redirects, time-outs, size limit, trust roots)
// and the transfers it started.
//
// Addresses are parsed with curl's URL parser (http/https only, see url.h). TLS certificates
// and host names are always verified; no setting turns that off (a client may name its own
// trust roots, for a test server with its own certificate). Redirects, when followed, stay
// on http and https.
//
// Downloads go straight to disk, into a hidden sibling of the destination
// ("<name>.<random>.part" in the same folder), renamed onto the destination only once the
// whole body has arrived with a success status. A failed, cancelled or timed-out download
// removes its partial file, so the destination never holds half a body.
//
// Outside input has bounds: every transfer has a total time limit and a stall limit
// (no byte for that long ends it with TransportError::Timeout), an in-memory body has a size
// limit (TransportError::TooLarge), and a download may be given a size limit too.
//
// Threads: clients, Send, DownloadToFile and Cancel may be used from any thread.
// Completion and progress callbacks run on the worker thread: they must be short, must not
// block, and hop to the main thread themselves when they touch engine objects. A Task
// awaited on the main thread resumes there (see base/task.h). Destroying a client cancels
// the transfers it still has running and waits until their callbacks have finished, so a
// callback never outlives its client; do not destroy a client from inside one of its own
// callbacks.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "base/task.h"

namespace http {

struct Header {
  std::string name;
  std::string value;
};
using Headers = std::vector<Header>;

enum class Method { Get, Post, Put, Delete, Head };

// Why a transfer ended without a complete answer. None: an answer arrived (any status).
enum class TransportError {
  None = 0,
  InvalidUrl,       // not an http/https address curl's parser accepts
  Resolve,          // the host name did not resolve
  Connect,          // no connection could be made
  Tls,              // the TLS handshake or the certificate check failed
  Timeout,          // the total time limit or the stall limit ran out
  ConnectionLost,   // the connection was reset or closed before the answer was complete
  TooManyRedirects,
  TooLarge,         // the body went over the size limit
  NoSpace,          // the download's disk is full
  WriteFailed,      // the download's file could not be created, written or moved into place
  Cancelled,
  Protocol,         // the server's answer was not valid HTTP
  Other,
};

// The name of `error` ("ConnectionLost", ...).
std::string_view TransportErrorName(TransportError error);

struct Request {
  Method method = Method::Get;
  std::string url;
  Headers headers;
  // The request body (POST, PUT); sent as it is, with `contentType` when that is not empty.
  std::string body;
  std::string contentType;
};

struct Response {
  // The final answer's status; 0 when no answer arrived.
  int statusCode = 0;
  // The final answer's headers (after redirects that were followed), in arrival order.
  Headers headers;
  // The body (empty for downloads, whose body is in the file).
  std::string body;
  // The request body that was sent.
  std::string sentBody;
  // The address of the final answer (the request's, when no redirect was followed).
  std::string effectiveUrl;
  TransportError error = TransportError::None;
  // What went wrong, in words (curl's message), when `error` is not None.
  std::string errorMessage;
  // Downloads: bytes written to the file.
  std::uint64_t bytesReceived = 0;

  // The first header of that name, compared without regard to case.
  std::optional<std::string> Header(std::string_view name) const;
  bool HasResponse() const { return error == TransportError::None; }
  // An answer arrived with a status in 200..299.
  bool IsSuccessStatusCode() const { return HasResponse() && statusCode >= 200 && statusCode <= 299; }
};

// The settings of one client. Time limits of zero mean the default.
struct ClientOptions {
  bool followRedirects = true;
  long maxRedirects = 10;
  // The whole transfer, from start to the last byte; downloads have none by default (their
  // stall limit guards them).
  std::chrono::milliseconds timeout{100'000};
  std::chrono::milliseconds connectTimeout{30'000};
  // No byte in either direction for this long ends the transfer with Timeout.
  std::chrono::milliseconds stallTimeout{60'000};
  // Bodies kept in memory are refused beyond this size.
  std::uint64_t maxResponseBytes = 64ull << 20;
  std::string userAgent = "Arena/1";
  // Trust roots to use (a PEM file) in place of the default bundle; verification stays on.
  std::string caFile;
};

struct Progress {
  std::uint64_t received = 0;
  // The announced length, 0 when unknown.
  std::uint64_t total = 0;
  // received / total, or 0 when the length is unknown.
  float Fraction() const { return total == 0 ? 0.0f : static_cast<float>(static_cast<double>(received) / total); }
};

struct DownloadRequest {
  std::string url;
  Headers headers;
  // Where the file ends up; its folder must exist.
  std::string path;
  // Zero: the client's stallTimeout.
  std::chrono::milliseconds stallTimeout{0};
  // Zero: no total limit for downloads.
  std::chrono::milliseconds timeout{0};
  // Zero: no size limit.
  std::uint64_t maxBytes = 0;
};

struct DownloadCallbacks {
  // Whenever more of the body has arrived (worker thread; may be empty).
  std::function<void(const Progress&)> progress;
  // Once, when the transfer has ended (worker thread). The file is at the request's path
  // exactly when error is None and the status is 2xx.
  std::function<void(const Response&)> completed;
};

class Transfer;
class TransferEngine;

// A running transfer; copies name the same one. Cancel ends it with
// TransportError::Cancelled unless it has already finished. Once Cancel has returned, a
// download's file is either in place already (the transfer had finished) or never will be,
// so a caller that cleans up after cancelling is not overtaken by a late rename.
class TransferHandle {
 public:
  TransferHandle() = default;
  void Cancel() const;
  bool IsFinished() const;
  explicit operator bool() const { return static_cast<bool>(transfer_); }

 private:
  friend class HttpClient;
  explicit TransferHandle(std::shared_ptr<Transfer> transfer) : transfer_(std::move(transfer)) {}
  std::shared_ptr<Transfer> transfer_;
};
using Download = TransferHandle;

// A transport failure, as the Task forms report it.
class HttpRequestException : public std::runtime_error {
 public:
  HttpRequestException(TransportError error, const std::string& message)
      : std::runtime_error(message), error_(error) {}
  TransportError Error() const { return error_; }

 private:
  TransportError error_;
};

class HttpClient {
 public:
  explicit HttpClient(ClientOptions options = {});
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  const ClientOptions& Options() const;

  // Starts `request`; `completed` runs once on the worker thread with the answer or the
  // transport failure (a bad address too: it never throws).
  TransferHandle Send(Request request, std::function<void(const Response&)> completed);

  // The same as a task: the answer for any status, HttpRequestException for a transport
  // failure (Cancelled and Timeout included).
  base::Task<Response> SendAsync(Request request);
  base::Task<Response> GetAsync(std::string url, Headers headers = {});
  base::Task<Response> PostAsync(std::string url, std::string body, std::string contentType, Headers headers = {});

  // Downloads into a file (see the top of this file).
  Download DownloadToFile(DownloadRequest request, DownloadCallbacks callbacks);

  // Cancels every transfer of this client still running.
  void CancelAll();

 private:
  friend class Transfer;
  friend class TransferEngine;
  struct State;
  std::shared_ptr<State> state_;
};

// Test seam for disk failures: when set, every download write asks it first with the file's
// bytes so far; a non-zero errno it returns (ENOSPC, EIO) fails that write as the disk would.
// Process-wide; tests only; set it before starting downloads and clear it after.
void SetDownloadWriteFaultForTests(std::function<int(std::uint64_t writtenSoFar)> fault);

}  // namespace http
