// LoopbackServer: a real HTTP server on 127.0.0.1 for network tests, with scriptable faults.
//
//   test_support::LoopbackServer server;
//   server.Serve("/a.png", {.contentType = "image/png", .body = png});
//   server.Serve("/slow", {.body = big, .dripBytes = 1024, .dripInterval = 5ms});
//   server.Serve("/hang", {.body = big, .stallAfter = 4096});
//   client.Get(server.Url("/a.png"));
//   EXPECT_EQ(server.Received().size(), 1u);
//
// Each server listens on its own ephemeral port, with Nagle's algorithm off and a keep-alive
// limit far above any test, so small answers are not held back and connections are reused as
// a client's would be in the field. Replies can come late (delay), in slow pieces (drip),
// stop half-way and hold the connection open (stall, until ReleaseStalls or the server
// stops), announce more bytes than they send (declaredLength: the connection closes after the
// body), or reset the connection after some bytes (resetAfter). Paths without a reply answer
// 404. Every request is recorded before it is answered.
//
// Threads: the server answers on its own threads; every member may be called from any
// thread. Destroying the server releases stalled replies and stops it.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace test_support {

struct Reply {
  int status = 200;
  std::string contentType = "application/octet-stream";
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
  // Wait this long before answering.
  std::chrono::milliseconds delay{0};
  // Send the body in pieces of this many bytes (0: all at once) ...
  std::size_t dripBytes = 0;
  // ... this far apart.
  std::chrono::milliseconds dripInterval{0};
  // Send this many body bytes, then hold the connection without sending more until
  // ReleaseStalls (the rest then follows) or the server stops (the connection closes).
  std::optional<std::size_t> stallAfter;
  // Announce this Content-Length instead of the body's; when it is longer, the connection
  // closes after the body.
  std::optional<std::size_t> declaredLength;
  // Send this many body bytes, then reset the connection (TCP RST).
  std::optional<std::size_t> resetAfter;
};

struct ReceivedRequest {
  std::string method;
  std::string path;
  std::string query;  // the raw text after '?', empty when none
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  // The client's port: requests over one kept-alive connection share it.
  int remotePort = 0;

  // The first header of that name (any case), or empty.
  std::string Header(std::string_view name) const;
};

class LoopbackServer {
 public:
  LoopbackServer();
  // An HTTPS server whose certificate (self-signed, made for this server) names only
  // `certificateHost`, e.g. "localhost"; Url() then names that host. CertificateFile() is
  // the certificate as PEM, for a client that should trust it.
  struct Tls {
    std::string certificateHost = "localhost";
  };
  explicit LoopbackServer(Tls tls);
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  int Port() const;
  // "http://127.0.0.1:<port>" + path ("https://<certificate host>:<port>" with TLS).
  std::string Url(std::string_view path = "/") const;
  // With TLS: the certificate's PEM file (deleted with the server); else empty.
  std::string CertificateFile() const;

  // The reply to GET, HEAD and POST requests for `path` (replaces an earlier one); the path
  // "*" answers every path that has no reply of its own.
  void Serve(const std::string& path, Reply reply);
  // A reply computed per request (also for counting attempts or answering differently).
  void Handle(const std::string& path, std::function<Reply(const ReceivedRequest&)> handler);

  std::vector<ReceivedRequest> Received() const;
  std::size_t RequestCount(std::string_view path) const;
  // The number of distinct connections requests came over.
  std::size_t ConnectionCount() const;
  // Waits until `count` requests have been recorded; false on time-out.
  bool WaitForRequests(std::size_t count, std::chrono::milliseconds timeout) const;

  // Waits until `count` replies in total have reached their stall point (their first bytes
  // are out and they now hold the connection); false on time-out.
  bool WaitForStalls(std::size_t count, std::chrono::milliseconds timeout) const;
  // Lets every stalled reply, and every later one, send the rest of its body.
  void ReleaseStalls();

 private:
  void Start();
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace test_support
