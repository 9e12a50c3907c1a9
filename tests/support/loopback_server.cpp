/*
 * Runs an HTTP or HTTPS server on a loopback port and answers from a table of routes that can
 * change while it runs. Each handled request is recorded, matched to a route and given a reply,
 * either whole or through a content provider that can drip, stall, reset or end early. Server
 * threads and callers share the routes, records and flags under one mutex, and one condition
 * variable announces changes. Shutdown raises the stopping flag first, so that waiting replies
 * give up before the listening thread is joined.
 */
#include "support/loopback_server.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <cctype>
#include <condition_variable>
#include <cstdlib>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace test_support {

namespace {

// Compares ASCII text without regard to case. The casts matter because tolower is undefined for
// negative char values.
bool SameText(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// The descriptors examined here belong to httplib's threads, which may close them at any
// moment. The calls go to the kernel directly (not through the C library's wrappers, which
// race detectors watch as uses of the descriptor): on a descriptor that was just closed they
// simply fail, and one reused meanwhile is told apart by the server's port.
int LocalPort(int fd, int* peerPort) {
  sockaddr_in local{};
  socklen_t size = sizeof(local);
  if (::syscall(SYS_getsockname, fd, reinterpret_cast<sockaddr*>(&local), &size) != 0 || local.sin_family != AF_INET) {
    return -1;
  }
  sockaddr_in peer{};
  // The first call overwrote size with the length it stored, so it is set again.
  size = sizeof(peer);
  // The listening socket has the server's port too, but no peer, so this call fails and the socket
  // is left out.
  if (::syscall(SYS_getpeername, fd, reinterpret_cast<sockaddr*>(&peer), &size) != 0) return -1;
  *peerPort = ntohs(peer.sin_port);
  return ntohs(local.sin_port);
}

// The server's accepted connections are sockets of this process whose local port is the
// server's; httplib does not hand them out, so they are found among the open descriptors.
template <class F>
void ForEachConnection(int serverPort, F&& action) {
  DIR* dir = ::opendir("/proc/self/fd");
  if (dir == nullptr) return;
  while (dirent* entry = ::readdir(dir)) {
    char* end = nullptr;
    long fd = std::strtol(entry->d_name, &end, 10);
    // Skips "." and "..", which hold no digits, and the descriptor that this directory scan itself
    // uses.
    if (end == entry->d_name || *end != '\0' || fd == ::dirfd(dir)) continue;
    int peerPort = 0;
    // A client socket in this same process has the server's port as its peer port, not its local
    // one, so only the server's ends match.
    if (LocalPort(static_cast<int>(fd), &peerPort) == serverPort) action(static_cast<int>(fd), peerPort);
  }
  ::closedir(dir);
}

// A fresh key and a self-signed certificate naming only `host`, written as PEM files into
// `folder`.
void MakeCertificate(const std::string& host, const std::filesystem::path& folder, std::string* certificatePath,
                     std::string* keyPath) {
  EVP_PKEY* key = EVP_EC_gen("P-256");
  X509* certificate = X509_new();
  // Versions count from zero: 2 means X.509 v3, the version that allows the extensions added
  // below.
  X509_set_version(certificate, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(certificate), 1);
  // Validity starts a minute in the past, so a certificate used at once is already valid, and ends
  // a day from now.
  X509_gmtime_adj(X509_getm_notBefore(certificate), -60);
  X509_gmtime_adj(X509_getm_notAfter(certificate), 24 * 3600);
  X509_set_pubkey(certificate, key);
  X509_NAME* name = X509_get_subject_name(certificate);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(host.c_str()), -1, -1, 0);
  X509_set_issuer_name(certificate, name);
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
  const std::string altName = "DNS:" + host;
  for (auto [nid, value] : {std::pair<int, const char*>{NID_subject_alt_name, altName.c_str()},
                            std::pair<int, const char*>{NID_basic_constraints, "critical,CA:TRUE"}}) {
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    // X509_add_ext stores a copy, so the extension is still owned here and must be freed.
    X509_add_ext(certificate, extension, -1);
    X509_EXTENSION_free(extension);
  }
  // Signing comes last because the signature covers every field and extension set above.
  X509_sign(certificate, key, EVP_sha256());
  *certificatePath = (folder / "certificate.pem").string();
  *keyPath = (folder / "key.pem").string();
  std::FILE* out = std::fopen(certificatePath->c_str(), "w");
  PEM_write_X509(out, certificate);
  std::fclose(out);
  out = std::fopen(keyPath->c_str(), "w");
  PEM_write_PrivateKey(out, key, nullptr, nullptr, 0, nullptr, nullptr);
  std::fclose(out);
  X509_free(certificate);
  EVP_PKEY_free(key);
}

}  // namespace

// Returns the first match, ignoring case. An absent header and one with an empty value both give
// an empty string.
std::string ReceivedRequest::Header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (SameText(key, name)) return value;
  }
  return {};
}

// State shared by the server's threads and the owner. The mutex guards routes, received, stalls,
// released and stopping; the members above it are set up before requests are served.
struct LoopbackServer::Impl {
  // Declared before the server, which the TLS constructor makes from them.
  std::string host = "127.0.0.1";
  std::string scheme = "http";
  std::filesystem::path certificateFolder;
  std::string certificateFile;
  std::unique_ptr<httplib::Server> owned = std::make_unique<httplib::Server>();
  httplib::Server& server = *owned;
  std::thread thread;
  int port = 0;

  Impl() = default;
  explicit Impl(const Tls& tls) : owned(MakeTlsServer(tls)), server(*owned) {}

  // Runs while owned is being initialised, so it may set only members declared before owned; the
  // mutex, the routes and the flags do not exist yet.
  std::unique_ptr<httplib::Server> MakeTlsServer(const Tls& tls) {
    std::string pattern = (std::filesystem::temp_directory_path() / "arena-tls-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so afterwards pattern holds the real folder
    // name.
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("LoopbackServer: mkdtemp failed");
    certificateFolder = pattern;
    std::string key;
    MakeCertificate(tls.certificateHost, certificateFolder, &certificateFile, &key);
    host = tls.certificateHost;
    scheme = "https";
    return std::make_unique<httplib::SSLServer>(certificateFile.c_str(), key.c_str());
  }

  mutable std::mutex mutex;
  mutable std::condition_variable changed;
  std::map<std::string, std::function<Reply(const ReceivedRequest&)>> routes;
  std::vector<ReceivedRequest> received;
  // Counts stalls that have begun; releasing them does not lower it.
  std::size_t stalls = 0;
  bool released = false;
  bool stopping = false;

  // Waits up to `duration`; false when the server is stopping.
  bool Pause(std::chrono::milliseconds duration) {
    std::unique_lock lock(mutex);
    // Other notifications wake this wait too, but the predicate sends it back for the remaining
    // time unless the server is stopping.
    changed.wait_for(lock, duration, [this] { return stopping; });
    return !stopping;
  }

  void Reset(int remotePort) {
    ForEachConnection(port, [remotePort](int fd, int peerPort) {
      if (peerPort != remotePort) return;
      // Disconnecting an established TCP socket sends a reset; httplib still owns and closes
      // the descriptor afterwards.
      sockaddr unspecified{};
      unspecified.sa_family = AF_UNSPEC;
      ::syscall(SYS_connect, fd, &unspecified, sizeof(unspecified));
    });
  }

  // Runs on a server thread for each request: records it, picks the route, then builds the reply.
  void Answer(const httplib::Request& request, httplib::Response& response) {
    ReceivedRequest record;
    record.method = request.method;
    record.path = request.path;
    std::size_t question = request.target.find('?');
    // For the target "/a?x=1" the query is "x=1", without the question mark.
    if (question != std::string::npos) record.query = request.target.substr(question + 1);
    for (const auto& [key, value] : request.headers) record.headers.emplace_back(key, value);
    record.body = request.body;
    record.remotePort = request.remote_port;

    std::function<Reply(const ReceivedRequest&)> route;
    {
      // The route is copied out and called after the lock is released, so handlers can run in
      // parallel, may call the server's own methods, and survive being replaced meanwhile.
      std::lock_guard lock(mutex);
      received.push_back(record);
      auto found = routes.find(record.path);
      // An exact path wins over "*"; with neither, the reply is a 404.
      if (found == routes.end()) found = routes.find("*");
      if (found != routes.end()) route = found->second;
    }
    changed.notify_all();

    Reply reply = route ? route(record) : Reply{.status = 404, .contentType = "text/plain", .body = "Not Found"};
    if (reply.delay.count() > 0 && !Pause(reply.delay)) return;

    response.status = reply.status;
    for (const auto& [key, value] : reply.headers) response.set_header(key, value);
    const bool plain = reply.dripBytes == 0 && !reply.stallAfter && !reply.declaredLength && !reply.resetAfter;
    if (plain) {
      response.set_content(reply.body, reply.contentType);
      return;
    }
    // Must be read before the body is moved out on the next line. A declared length above the body
    // size makes the client expect bytes that never come.
    const std::size_t length = reply.declaredLength.value_or(reply.body.size());
    auto body = std::make_shared<std::string>(std::move(reply.body));
    // Shared rather than captured by value, so the flag lasts from one provider call to the next
    // and the stall happens once per reply.
    auto stalled = std::make_shared<bool>(false);
    response.set_content_provider(
        length, reply.contentType,
        [this, body, stalled, reply, remotePort = record.remotePort](std::size_t offset, std::size_t,
                                                                     httplib::DataSink& sink) {
          // Checked before the end of the body, so a reset placed exactly there, under a longer
          // declared length, still resets instead of closing.
          if (reply.resetAfter && offset >= *reply.resetAfter) {
            Reset(remotePort);
            return false;
          }
          if (reply.stallAfter && offset >= *reply.stallAfter && !*stalled) {
            *stalled = true;
            std::unique_lock lock(mutex);
            ++stalls;
            changed.notify_all();
            // Waiting gives up the mutex, so other requests go on. Once released is set, later
            // stalls are counted but pass straight through.
            changed.wait(lock, [this] { return released || stopping; });
            if (stopping) return false;
          }
          if (offset >= body->size()) return false;  // announced more than there is: close
          // Pieces are cut to end exactly at the next stall or reset point. With a body of 10,
          // stallAfter 4 and dripBytes 3, the pieces are 3 and 1, then the stall, then 3 and 3.
          // The checks above keep offset below each limit, so the unsigned subtractions cannot
          // wrap.
          std::size_t piece = body->size() - offset;
          if (reply.dripBytes > 0) piece = std::min(piece, reply.dripBytes);
          if (reply.stallAfter && !*stalled) piece = std::min(piece, *reply.stallAfter - offset);
          if (reply.resetAfter) piece = std::min(piece, *reply.resetAfter - offset);
          if (piece > 0 && !sink.write(body->data() + offset, piece)) return false;
          // Pauses only between pieces, not after the last; a false result from Pause ends the
          // transfer at shutdown.
          if (reply.dripBytes > 0 && reply.dripInterval.count() > 0 && offset + piece < body->size()) {
            return Pause(reply.dripInterval);
          }
          return true;
        });
  }
};

LoopbackServer::LoopbackServer() : impl_(std::make_unique<Impl>()) { Start(); }

LoopbackServer::LoopbackServer(Tls tls) : impl_(std::make_unique<Impl>(tls)) { Start(); }

void LoopbackServer::Start() {
  Impl& impl = *impl_;
  // Enough threads for every connection a test keeps alive, stalled or dripping at once.
  impl.server.new_task_queue = [] { return new httplib::ThreadPool(32); };
  // Sends small dripped pieces at once instead of letting TCP hold them back to merge them.
  impl.server.set_tcp_nodelay(true);
  impl.server.set_keep_alive_max_count(1'000'000);
  impl.server.set_keep_alive_timeout(30);
  auto answer = [&impl](const httplib::Request& request, httplib::Response& response) {
    impl.Answer(request, response);
  };
  // The pattern takes every path, since Answer does its own routing. Methods not registered here,
  // such as PATCH, do not reach Answer and are not recorded.
  impl.server.Get(".*", answer);
  impl.server.Post(".*", answer);
  impl.server.Put(".*", answer);
  impl.server.Delete(".*", answer);
  // Binding happens before the thread starts, so the port is known, and a failure is thrown, in
  // the constructor.
  impl.port = impl.server.bind_to_any_port("127.0.0.1");
  if (impl.port <= 0) throw std::runtime_error("LoopbackServer: cannot bind to 127.0.0.1");
  impl.thread = std::thread([&impl] { impl.server.listen_after_bind(); });
  while (!impl.server.is_running()) std::this_thread::yield();
}

// The order matters: raise stopping and wake the waiting replies, stop accepting, cut idle
// connections, then join. Joining earlier could wait on a stalled reply, and Impl must outlive the
// threads that use it.
LoopbackServer::~LoopbackServer() {
  Impl& impl = *impl_;
  {
    std::lock_guard lock(impl.mutex);
    impl.stopping = true;
  }
  impl.changed.notify_all();
  impl.server.stop();
  // Idle kept-alive connections would hold the server's threads until their keep-alive time
  // runs out; shutting them down ends those threads at once.
  ForEachConnection(impl.port, [](int fd, int) { ::syscall(SYS_shutdown, fd, SHUT_RDWR); });
  if (impl.thread.joinable()) impl.thread.join();
  if (!impl.certificateFolder.empty()) {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(impl.certificateFolder, ec);
  }
}

int LoopbackServer::Port() const { return impl_->port; }

// Adds no slash of its own, so path should begin with one.
std::string LoopbackServer::Url(std::string_view path) const {
  return impl_->scheme + "://" + impl_->host + ":" + std::to_string(impl_->port) + std::string(path);
}

std::string LoopbackServer::CertificateFile() const { return impl_->certificateFile; }

// The stored reply is copied for each request, so the route can answer any number of times.
void LoopbackServer::Serve(const std::string& path, Reply reply) {
  Handle(path, [reply = std::move(reply)](const ReceivedRequest&) { return reply; });
}

// Replaces an earlier handler for the same path. Handlers run on server threads, possibly several
// at once, so state they share needs its own protection.
void LoopbackServer::Handle(const std::string& path, std::function<Reply(const ReceivedRequest&)> handler) {
  std::lock_guard lock(impl_->mutex);
  impl_->routes[path] = std::move(handler);
}

std::vector<ReceivedRequest> LoopbackServer::Received() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->received;
}

// Compares the path without its query, so "/a?x=1" counts as "/a".
std::size_t LoopbackServer::RequestCount(std::string_view path) const {
  std::lock_guard lock(impl_->mutex);
  return static_cast<std::size_t>(std::count_if(impl_->received.begin(), impl_->received.end(),
                                                [path](const ReceivedRequest& r) { return r.path == path; }));
}

// Tells connections apart by client port, so many requests on one kept-alive connection count once
// and a connection that sent none is not counted.
std::size_t LoopbackServer::ConnectionCount() const {
  std::lock_guard lock(impl_->mutex);
  std::set<int> ports;
  for (const ReceivedRequest& r : impl_->received) ports.insert(r.remotePort);
  return ports.size();
}

// The count is a total since construction, not since this call, so it may return at once; false
// means the timeout passed first.
bool LoopbackServer::WaitForRequests(std::size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(impl_->mutex);
  return impl_->changed.wait_for(lock, timeout, [&] { return impl_->received.size() >= count; });
}

bool LoopbackServer::WaitForStalls(std::size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(impl_->mutex);
  return impl_->changed.wait_for(lock, timeout, [&] { return impl_->stalls >= count; });
}

// Lasting: released is never cleared, so stalls reached afterwards do not block either.
void LoopbackServer::ReleaseStalls() {
  {
    std::lock_guard lock(impl_->mutex);
    impl_->released = true;
  }
  impl_->changed.notify_all();
}

}  // namespace test_support
