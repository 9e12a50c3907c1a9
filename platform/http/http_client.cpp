// The HTTP client: one curl multi handle on one worker thread for the whole process.
//
// [SECTION] Transfers   — one request or download and everything its callbacks touch
// [SECTION] Engine      — the worker thread, its multi handle and its deadlines
// [SECTION] Client      — per-client settings and the transfers a client owns
//
// A transfer belongs to the worker from the moment it is handed over until it finishes:
// only the worker touches its curl handle, its buffers and its file. Other threads only set
// its cancel flag and wake the worker.
#include "platform/http/http_client.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <filesystem>
#include <mutex>
#include <random>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "platform/http/url.h"

namespace http {

namespace {

using Clock = std::chrono::steady_clock;

// Guards the write fault hook, which any thread may set while the worker calls it.
std::mutex& FaultMutex() {
  static std::mutex mutex;
  return mutex;
}
std::function<int(std::uint64_t)>& WriteFault() {
  static std::function<int(std::uint64_t)> fault;
  return fault;
}

bool SameText(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           // The casts matter: std::tolower is undefined for negative values, which a plain char
           // above 127 can be.
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  // Header lines arrive with their line ending, so the back is also stripped of CR and LF.
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n')) {
    text.remove_suffix(1);
  }
  return text;
}

// A hidden sibling of `path` that no other download picks.
std::string PartialPathFor(const std::string& path) {
  // The counter keeps names apart within the process, the random number between processes. With
  // random part 42 and count 7, "maps/a.zip" gives "maps/a.zip.42-7.part". Staying in the target's
  // directory lets the final rename work within one file system.
  static std::atomic<std::uint64_t> counter{0};
  thread_local std::mt19937_64 random(std::random_device{}());
  const std::filesystem::path target(path);
  const std::string name = target.filename().string() + "." + std::to_string(random() % 1000000000) + "-" +
                           std::to_string(counter.fetch_add(1)) + ".part";
  return (target.parent_path() / name).string();
}

// Counted per answer, since OnHeader starts again at each status line; header 501 stops the
// transfer.
constexpr std::size_t kMaxHeaderCount = 500;

}  // namespace

// [SECTION] Transfers

std::string_view TransportErrorName(TransportError error) {
  switch (error) {
    case TransportError::None: return "None";
    case TransportError::InvalidUrl: return "InvalidUrl";
    case TransportError::Resolve: return "Resolve";
    case TransportError::Connect: return "Connect";
    case TransportError::Tls: return "Tls";
    case TransportError::Timeout: return "Timeout";
    case TransportError::ConnectionLost: return "ConnectionLost";
    case TransportError::TooManyRedirects: return "TooManyRedirects";
    case TransportError::TooLarge: return "TooLarge";
    case TransportError::NoSpace: return "NoSpace";
    case TransportError::WriteFailed: return "WriteFailed";
    case TransportError::Cancelled: return "Cancelled";
    case TransportError::Protocol: return "Protocol";
    case TransportError::Other: return "Other";
  }
  return "Other";
}

std::optional<std::string> Response::Header(std::string_view name) const {
  // The first match wins. A header that was sent several times has to be read from headers
  // directly.
  for (const http::Header& header : headers) {
    if (SameText(header.name, name)) return header.value;
  }
  return std::nullopt;
}

class TransferEngine;

// Shared by the client and its unfinished transfers, so it outlives a client that is destroyed
// from within a callback. mutex guards active; finished is signalled whenever a transfer leaves
// that set.
struct HttpClient::State {
  explicit State(ClientOptions o);
  ClientOptions options;
  // The process's one engine, kept alive while any client is.
  std::shared_ptr<TransferEngine> engine;
  std::mutex mutex;
  std::condition_variable finished;
  // Plain pointers, valid because Complete erases a transfer here before the worker lets go of it.
  std::unordered_set<Transfer*> active;
};

// State of one request or download. curl receives its bare address as callback data, so it must
// stay alive while its handle is in the multi handle; the engine's running_ map holds the
// reference that ensures this.
class Transfer {
 public:
  std::shared_ptr<HttpClient::State> owner;
  std::shared_ptr<TransferEngine> engine;
  // Null until Start takes a handle, and null again once Complete has given it back.
  CURL* easy = nullptr;
  curl_slist* headerList = nullptr;
  std::optional<Url> url;
  Request request;
  Response response;
  std::function<void(const Response&)> completed;
  std::function<void(const Progress&)> progress;

  // Downloads.
  bool toFile = false;
  std::string path;
  std::string partialPath;
  int fd = -1;
  // Zero means no limit.
  std::uint64_t maxBytes = 0;

  // Deadlines.
  Clock::time_point lastActivity;
  Clock::duration stallTimeout{};
  std::chrono::milliseconds totalTimeout{0};  // downloads; requests use the client's

  // Why a callback stopped the transfer, when it did.
  TransportError callbackError = TransportError::None;
  std::string callbackMessage;
  std::size_t headerCount = 0;

  std::atomic<bool> cancelRequested{false};
  std::atomic<bool> done{false};
  // Who got here first, a cancel or the worker delivering the outcome: a cancel that wins
  // makes the outcome Cancelled, so a download never moves its file into place after its
  // owner has cancelled it.
  enum Settled : int { Open = 0, CancelledFirst = 1, Delivered = 2 };
  std::atomic<int> settled{Open};

  // The flag makes the worker stop the transfer; the exchange decides the outcome. If Complete has
  // already moved settled to Delivered, the exchange fails and the delivered result stands.
  void RequestCancel() {
    cancelRequested = true;
    int open = Open;
    settled.compare_exchange_strong(open, CancelledFirst);
  }

  bool SuccessStatus() const { return response.statusCode >= 200 && response.statusCode <= 299; }
  // Keeps the first reason only. Stopping a transfer makes curl report a general error of its own,
  // and Finish prefers what was recorded here.
  void Fail(TransportError error, std::string message) {
    if (callbackError == TransportError::None) {
      callbackError = error;
      callbackMessage = std::move(message);
    }
  }

  static std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* user) {
    auto* self = static_cast<Transfer*>(user);
    const std::size_t length = size * count;
    std::string_view line(data, length);
    self->lastActivity = Clock::now();
    if (line.starts_with("HTTP/")) {
      // A new answer (after a redirect, or a 100 Continue): only the last one's headers count.
      self->response.headers.clear();
      self->headerCount = 0;
      long status = 0;
      curl_easy_getinfo(self->easy, CURLINFO_RESPONSE_CODE, &status);
      self->response.statusCode = static_cast<int>(status);
      return length;
    }
    const std::size_t colon = line.find(':');
    // Covers lines that are no header, such as the blank line that ends the block. Returning the
    // full length tells curl to go on.
    if (colon == std::string_view::npos) return length;
    if (++self->headerCount > kMaxHeaderCount) {
      self->Fail(TransportError::TooLarge, "Too many response headers");
      // Any count other than the length given makes curl abort the transfer.
      return 0;
    }
    // Split at the first colon only: "Date: 10:30" gives the name "Date" and the value "10:30".
    self->response.headers.push_back({std::string(Trim(line.substr(0, colon))), std::string(Trim(line.substr(colon + 1)))});
    return length;
  }

  static std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto* self = static_cast<Transfer*>(user);
    const std::size_t length = size * count;
    self->lastActivity = Clock::now();
    long status = 0;
    curl_easy_getinfo(self->easy, CURLINFO_RESPONSE_CODE, &status);
    self->response.statusCode = static_cast<int>(status);
    if (self->toFile) {
      // Only a success answer's body is the file; an error page is counted and dropped.
      if (self->SuccessStatus() && !self->WriteToFile(data, length)) return 0;
    } else {
      // Tested before appending, so the body stays within the limit: with 90 bytes held, a limit
      // of 100 and 20 more arriving, the transfer fails and the body remains at 90.
      if (self->response.body.size() + length > self->owner->options.maxResponseBytes) {
        self->Fail(TransportError::TooLarge, "The response body is larger than the client accepts");
        return 0;
      }
      self->response.body.append(data, length);
    }
    self->response.bytesReceived += length;
    if (self->progress) {
      curl_off_t total = -1;
      curl_easy_getinfo(self->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &total);
      // curl gives -1 when the server announced no length; the callback sees that as a total of 0.
      self->progress(Progress{self->response.bytesReceived, total > 0 ? static_cast<std::uint64_t>(total) : 0});
    }
    return length;
  }

  static int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t ulnow) {
    auto* self = static_cast<Transfer*>(user);
    static_assert(sizeof(curl_off_t) == 8);
    if (ulnow > 0) self->lastActivity = Clock::now();  // upload bytes keep the stall timer quiet too
    // A nonzero result makes curl end the transfer with CURLE_ABORTED_BY_CALLBACK, which ErrorOf
    // turns into Cancelled.
    return self->cancelRequested.load(std::memory_order_relaxed) ? 1 : 0;
  }

  bool WriteToFile(const char* data, std::size_t length) {
    // bytesReceived does not include this chunk yet, as OnBody adds it after the write. With
    // maxBytes 1000 and 900 received, a chunk of 200 is refused whole. This also catches servers
    // that announce no length.
    if (maxBytes != 0 && response.bytesReceived + length > maxBytes) {
      Fail(TransportError::TooLarge, "The download is larger than allowed");
      return false;
    }
    {
      std::lock_guard lock(FaultMutex());
      // The hook runs with FaultMutex held, so it must not call SetDownloadWriteFaultForTests
      // itself, which would lock the same mutex again.
      if (WriteFault()) {
        if (int error = WriteFault()(response.bytesReceived); error != 0) return FailWrite(error);
      }
    }
    // write may take only part of the data, so the loop goes on from where it stopped; a call
    // interrupted by a signal is simply repeated.
    while (length > 0) {
      const ssize_t written = ::write(fd, data, length);
      if (written < 0) {
        if (errno == EINTR) continue;
        return FailWrite(errno);
      }
      data += written;
      length -= static_cast<std::size_t>(written);
    }
    return true;
  }

  // A full disk and a used-up quota both count as NoSpace. The false result lets the caller pass
  // it straight on to stop the transfer.
  bool FailWrite(int error) {
    Fail(error == ENOSPC || error == EDQUOT ? TransportError::NoSpace : TransportError::WriteFailed,
         "Cannot write " + partialPath + ": " + std::strerror(error));
    return false;
  }
};

namespace {

// The fallback for when no callback recorded a more exact reason. CURLE_WRITE_ERROR, for example,
// is what curl reports after OnBody returned 0, whether for size or for disk trouble.
TransportError ErrorOf(CURLcode code) {
  switch (code) {
    case CURLE_OK: return TransportError::None;
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT: return TransportError::InvalidUrl;
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST: return TransportError::Resolve;
    case CURLE_COULDNT_CONNECT: return TransportError::Connect;
    case CURLE_OPERATION_TIMEDOUT: return TransportError::Timeout;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS: return TransportError::Tls;
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_PARTIAL_FILE:
    case CURLE_GOT_NOTHING: return TransportError::ConnectionLost;
    case CURLE_TOO_MANY_REDIRECTS: return TransportError::TooManyRedirects;
    case CURLE_FILESIZE_EXCEEDED: return TransportError::TooLarge;
    case CURLE_WRITE_ERROR: return TransportError::WriteFailed;
    case CURLE_ABORTED_BY_CALLBACK: return TransportError::Cancelled;
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
    case CURLE_BAD_CONTENT_ENCODING: return TransportError::Protocol;
    default: return TransportError::Other;
  }
}

}  // namespace

// [SECTION] Engine

class TransferEngine {
 public:
  static std::shared_ptr<TransferEngine> Instance() {
    static std::shared_ptr<TransferEngine> engine = std::make_shared<TransferEngine>();
    return engine;
  }

  // The multi handle must exist before the thread starts, because Run uses it at once. Starting
  // the thread in the body also means that the queue and its mutex, declared after worker_, are
  // already built.
  TransferEngine() {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    multi_ = curl_multi_init();
    worker_ = std::thread([this] { Run(); });
  }

  // Run returns only when nothing is running or waiting, so after the join no other thread uses
  // the handles and they can be freed.
  ~TransferEngine() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    curl_multi_wakeup(multi_);
    worker_.join();
    for (CURL* easy : spare_) curl_easy_cleanup(easy);
    curl_multi_cleanup(multi_);
  }

  bool OnWorker() const { return std::this_thread::get_id() == worker_.get_id(); }

  // The wakeup comes after the push. If the worker is not polling at that moment, curl makes its
  // next poll return at once, so the new transfer is not left waiting.
  void Add(std::shared_ptr<Transfer> transfer) {
    {
      std::lock_guard lock(mutex_);
      incoming_.push_back(std::move(transfer));
    }
    curl_multi_wakeup(multi_);
  }

  void Wake() { curl_multi_wakeup(multi_); }

 private:
  void Run() {
    while (true) {
      std::deque<std::shared_ptr<Transfer>> arrived;
      bool stopping = false;
      {
        std::lock_guard lock(mutex_);
        // The queue is emptied by a swap so that the lock is released before Start. Start can fail
        // and run a completed callback, and a callback that sends another request would lock
        // mutex_ again through Add.
        arrived.swap(incoming_);
        stopping = stopping_;
      }
      for (std::shared_ptr<Transfer>& transfer : arrived) Start(std::move(transfer));
      if (stopping) {
        // The process is ending: whatever still runs is cancelled, so its owner hears of it.
        for (auto& [easy, transfer] : running_) transfer->RequestCancel();
      }

      int stillRunning = 0;
      curl_multi_perform(multi_, &stillRunning);
      while (true) {
        int left = 0;
        CURLMsg* message = curl_multi_info_read(multi_, &left);
        if (message == nullptr) break;
        // Finish removes the handle, which invalidates curl's message; both values are passed by
        // copy before that happens.
        if (message->msg == CURLMSG_DONE) Finish(message->easy_handle, message->data.result);
      }
      Clock::time_point next = CheckDeadlines();
      if (stopping && running_.empty()) {
        std::lock_guard lock(mutex_);
        // A callback run during this pass may have queued another transfer; it has to be started
        // and cancelled too before the thread ends.
        if (incoming_.empty()) return;
        continue;
      }
      // A deadline 250 ms away gives a wait of about that long; one that is due or under a
      // millisecond away gives 1 ms. Socket activity or a wakeup ends the wait earlier.
      const auto wait = std::clamp(std::chrono::duration_cast<std::chrono::milliseconds>(next - Clock::now()),
                                   std::chrono::milliseconds(1), std::chrono::milliseconds(1000));
      curl_multi_poll(multi_, nullptr, 0, static_cast<int>(wait.count()), nullptr);
    }
  }

  // Ends transfers that were cancelled or went quiet for too long; returns when the next
  // deadline falls.
  Clock::time_point CheckDeadlines() {
    const Clock::time_point now = Clock::now();
    Clock::time_point next = now + std::chrono::seconds(1);
    // Collected first and finished after the loop, because Finish erases from running_ and would
    // break the iteration.
    std::vector<CURL*> ended;
    for (auto& [easy, transfer] : running_) {
      if (transfer->cancelRequested.load()) {
        transfer->Fail(TransportError::Cancelled, "The transfer was cancelled");
        ended.push_back(easy);
        continue;
      }
      if (transfer->stallTimeout.count() > 0) {
        // Start sets lastActivity, so time spent connecting counts as well. With a stall timeout
        // of 60 s and the last data at second 10, the transfer ends at the first check from second
        // 70 on.
        const Clock::time_point deadline = transfer->lastActivity + transfer->stallTimeout;
        if (deadline <= now) {
          transfer->Fail(TransportError::Timeout, "No data for " +
                                                      std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                                         transfer->stallTimeout)
                                                                         .count()) +
                                                      " ms");
          ended.push_back(easy);
        } else {
          next = std::min(next, deadline);
        }
      }
    }
    // Fail has already recorded Cancelled or Timeout, and that takes precedence over the code
    // passed here.
    for (CURL* easy : ended) Finish(easy, CURLE_ABORTED_BY_CALLBACK);
    return next;
  }

  CURL* TakeHandle() {
    if (!spare_.empty()) {
      CURL* easy = spare_.back();
      spare_.pop_back();
      // Clears the former transfer's options, such as its callback addresses or a custom "PUT",
      // while curl keeps the handle's open connections.
      curl_easy_reset(easy);
      return easy;
    }
    return curl_easy_init();
  }

  void Start(std::shared_ptr<Transfer> transfer) {
    Transfer& t = *transfer;
    t.lastActivity = Clock::now();
    // Early failures also go through Complete, so the owner gets its callback and the transfer
    // leaves the active set. Cancellation and the address are checked before a file is created.
    if (t.cancelRequested.load()) return Complete(transfer, TransportError::Cancelled, "The transfer was cancelled");
    if (!t.url) return Complete(transfer, TransportError::InvalidUrl, "Not an http or https address: " + t.request.url);
    if (t.toFile) {
      t.partialPath = PartialPathFor(t.path);
      t.fd = ::open(t.partialPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      if (t.fd < 0) {
        // errno is saved first, since building the message may change it.
        const int error = errno;
        return Complete(transfer,
                        error == ENOSPC || error == EDQUOT ? TransportError::NoSpace : TransportError::WriteFailed,
                        "Cannot create " + t.partialPath + ": " + std::strerror(error));
      }
    }

    const ClientOptions& options = t.owner->options;
    CURL* easy = t.easy = TakeHandle();
    // A local string is enough, because curl copies string options; the request body below is the
    // exception.
    const std::string address = t.url->ToString();
    curl_easy_setopt(easy, CURLOPT_URL, address.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirects are held to the same two schemes, so an answer cannot lead the transfer to, say, a
    // file address.
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, options.followRedirects ? 1L : 0L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, options.maxRedirects);
    // Both checks are needed: the first verifies the certificate's chain, the second that it was
    // issued for the host being contacted.
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!options.caFile.empty()) curl_easy_setopt(easy, CURLOPT_CAINFO, options.caFile.c_str());
    // Keeps curl from using signals for its timeouts, which does not work well in a process with
    // several threads.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options.connectTimeout.count()));
    // For curl 0 means no overall limit. A download may pass that and rely on the stall timeout;
    // for requests the client's constructor has made the value positive.
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(t.toFile ? t.totalTimeout.count() : options.timeout.count()));
    curl_easy_setopt(easy, CURLOPT_USERAGENT, options.userAgent.c_str());
    curl_easy_setopt(easy, CURLOPT_PRIVATE, &t);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Transfer::OnHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::OnBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &t);
    // curl calls OnProgress only when this is switched off.
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &Transfer::OnProgress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &t);
    // Lets curl refuse early when the announced length is too large. The counts in OnBody and
    // WriteToFile cover answers without one.
    if (!t.toFile) {
      curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options.maxResponseBytes));
    } else if (t.maxBytes != 0) {
      curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(t.maxBytes));
    }

    // A body goes out at once, without waiting for a "100 Continue".
    t.headerList = curl_slist_append(t.headerList, "Expect:");
    for (const Header& header : t.request.headers) {
      // A line break would end the header and turn the rest into another one, and a colon in the
      // name would move the point where name and value part. The handle is not in the multi handle
      // yet, so Complete can clean up directly.
      if (header.name.find_first_of(":\r\n") != std::string::npos ||
          header.value.find_first_of("\r\n") != std::string::npos) {
        return Complete(transfer, TransportError::InvalidUrl, "A request header holds a line break: " + header.name);
      }
      t.headerList = curl_slist_append(t.headerList, (header.name + ": " + header.value).c_str());
    }
    // Without this, curl labels a posted body as form data.
    if (!t.request.contentType.empty()) {
      t.headerList = curl_slist_append(t.headerList, ("Content-Type: " + t.request.contentType).c_str());
    }
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, t.headerList);
    switch (t.request.method) {
      case Method::Get: curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L); break;
      case Method::Head: curl_easy_setopt(easy, CURLOPT_NOBODY, 1L); break;
      case Method::Post:
      case Method::Put:
      case Method::Delete:
        // curl does not copy this body. It stays valid because the transfer owns it and running_
        // keeps the transfer alive. The option also selects POST, which PUT and DELETE then
        // rename.
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, t.request.body.data());
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t.request.body.size()));
        if (t.request.method == Method::Put) curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, "PUT");
        if (t.request.method == Method::Delete) curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, "DELETE");
        break;
    }
    t.response.sentBody = t.request.body;
    // Takes the owning reference before curl can call back with the transfer's address.
    running_.emplace(easy, transfer);
    curl_multi_add_handle(multi_, easy);
  }

  void Finish(CURL* easy, CURLcode code) {
    auto found = running_.find(easy);
    if (found == running_.end()) return;
    // Moved out before the erase, so the transfer lives on through Complete.
    std::shared_ptr<Transfer> transfer = std::move(found->second);
    running_.erase(found);
    curl_multi_remove_handle(multi_, easy);
    Transfer& t = *transfer;

    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    t.response.statusCode = static_cast<int>(status);
    char* effective = nullptr;
    if (curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective != nullptr) {
      // The text belongs to the handle and is copied before Complete hands that handle back.
      t.response.effectiveUrl = effective;
    }
    // The recorded reason wins: on a full disk curl says only that writing failed, while
    // callbackError says NoSpace. A status such as 404 is no transport error, so callers have to
    // look at statusCode as well.
    TransportError error = t.callbackError != TransportError::None ? t.callbackError : ErrorOf(code);
    std::string message = !t.callbackMessage.empty() ? t.callbackMessage : std::string(curl_easy_strerror(code));
    // OnProgress stops a cancelled transfer without calling Fail, so curl's own wording is
    // replaced here.
    if (code == CURLE_ABORTED_BY_CALLBACK && t.callbackError == TransportError::None) message = "The transfer was cancelled";
    Complete(transfer, error, error == TransportError::None ? std::string() : message);
  }

  // Settles the file, tells the owner and gives the handle back. Worker thread.
  void Complete(const std::shared_ptr<Transfer>& transfer, TransportError error, std::string message) {
    Transfer& t = *transfer;
    // The worker's side of the race with RequestCancel. If the cancel came first, even a fully
    // received download becomes Cancelled and its file is dropped; after a successful exchange a
    // late cancel changes nothing.
    if (int open = Transfer::Open; !t.settled.compare_exchange_strong(open, Transfer::Delivered)) {
      error = TransportError::Cancelled;
      message = "The transfer was cancelled";
    }
    if (t.fd >= 0) {
      // Some file systems report a failed write only on close, so the download does not count as
      // complete before this succeeds.
      if (::close(t.fd) != 0 && error == TransportError::None) {
        error = errno == ENOSPC || errno == EDQUOT ? TransportError::NoSpace : TransportError::WriteFailed;
        message = "Cannot write " + t.partialPath + ": " + std::strerror(errno);
      }
      t.fd = -1;
      // A 404 has no transport error but must not leave a file. A success answer with an empty
      // body does leave an empty one, as the file was opened in Start.
      bool keep = error == TransportError::None && t.SuccessStatus();
      // The rename replaces an existing target in one step; until then the old file stays
      // untouched.
      if (keep && ::rename(t.partialPath.c_str(), t.path.c_str()) != 0) {
        error = TransportError::WriteFailed;
        message = "Cannot move the download to " + t.path + ": " + std::strerror(errno);
        keep = false;
      }
      if (!keep) ::unlink(t.partialPath.c_str());
    }
    t.response.error = error;
    t.response.errorMessage = std::move(message);
    // curl uses the list without copying it, so it is freed only here, when the handle has left
    // the multi handle or was never added.
    if (t.headerList != nullptr) {
      curl_slist_free_all(t.headerList);
      t.headerList = nullptr;
    }
    if (t.easy != nullptr) {
      // At most 16 idle handles are kept for TakeHandle; further ones are freed.
      if (spare_.size() < 16) {
        spare_.push_back(t.easy);
      } else {
        curl_easy_cleanup(t.easy);
      }
      t.easy = nullptr;
    }
    // Set before the callback, so IsFinished is already true inside it, and may be true elsewhere
    // while the callback still runs.
    t.done = true;
    // Runs on the worker with no lock held, so it may send, cancel or destroy its client. It must
    // not throw: an exception leaving the worker thread ends the process.
    if (t.completed) t.completed(t.response);
    // Releases whatever the callbacks captured, including a handle to this very transfer, which
    // would otherwise keep itself alive.
    t.completed = nullptr;
    t.progress = nullptr;
    // The local reference keeps the state alive through the notification, even if its client is
    // already gone.
    std::shared_ptr<HttpClient::State> owner = std::move(t.owner);
    {
      std::lock_guard lock(owner->mutex);
      // Comes after the callback, so a client destructor that waits for the empty set also waits
      // for its callbacks to return.
      owner->active.erase(&t);
    }
    owner->finished.notify_all();
  }

  CURLM* multi_ = nullptr;
  std::thread worker_;
  // Guards incoming_ and stopping_, the two members that other threads share with the worker.
  std::mutex mutex_;
  std::deque<std::shared_ptr<Transfer>> incoming_;
  bool stopping_ = false;
  // Worker thread only.
  std::unordered_map<CURL*, std::shared_ptr<Transfer>> running_;
  std::vector<CURL*> spare_;
};

HttpClient::State::State(ClientOptions o) : options(std::move(o)), engine(TransferEngine::Instance()) {}

// Only asks for the stop; the Cancelled outcome arrives later through the completed callback. The
// wakeup spares the up to one second the worker might otherwise sleep.
void TransferHandle::Cancel() const {
  if (!transfer_ || transfer_->done.load()) return;
  transfer_->RequestCancel();
  transfer_->engine->Wake();
}

// An empty handle counts as finished.
bool TransferHandle::IsFinished() const { return !transfer_ || transfer_->done.load(); }

// The hook gets the number of bytes received before the chunk and returns an errno value, or 0 to
// let the write go ahead. An empty function removes it.
void SetDownloadWriteFaultForTests(std::function<int(std::uint64_t)> fault) {
  std::lock_guard lock(FaultMutex());
  WriteFault() = std::move(fault);
}

// [SECTION] Client

HttpClient::HttpClient(ClientOptions options) : state_(std::make_shared<State>(std::move(options))) {
  // Zero and negative values get defaults, so these timeouts cannot be switched off here. The
  // adjustments happen before any transfer exists, because the worker reads the options without a
  // lock.
  if (state_->options.connectTimeout.count() <= 0) state_->options.connectTimeout = std::chrono::seconds(30);
  if (state_->options.timeout.count() <= 0) state_->options.timeout = std::chrono::seconds(100);
  if (state_->options.stallTimeout.count() <= 0) state_->options.stallTimeout = std::chrono::seconds(60);
}

HttpClient::~HttpClient() {
  CancelAll();
  // The worker cannot wait for itself to finish the remaining transfers. They hold the state
  // through owner and end after the current callback returns.
  if (state_->engine->OnWorker()) return;  // inside one of our own callbacks: cannot wait for it
  std::unique_lock lock(state_->mutex);
  state_->finished.wait(lock, [this] { return state_->active.empty(); });
}

const ClientOptions& HttpClient::Options() const { return state_->options; }

TransferHandle HttpClient::Send(Request request, std::function<void(const Response&)> completed) {
  auto transfer = std::make_shared<Transfer>();
  transfer->owner = state_;
  transfer->engine = state_->engine;
  // Parsed before the request is moved away. A bad address is not reported here but through
  // completed, on the worker, like other failures.
  transfer->url = Url::Parse(request.url);
  transfer->request = std::move(request);
  transfer->completed = std::move(completed);
  transfer->stallTimeout = state_->options.stallTimeout;
  {
    std::lock_guard lock(state_->mutex);
    // Must come before Add: otherwise the worker could finish and erase the transfer first, and
    // the late insert would leave a dead pointer that keeps the destructor waiting for good.
    state_->active.insert(transfer.get());
  }
  state_->engine->Add(transfer);
  return TransferHandle(transfer);
}

base::Task<Response> HttpClient::SendAsync(Request request) {
  base::TaskCompletionSource<Response> source;
  Send(std::move(request), [source](const Response& response) mutable {
    // Only transport errors become exceptions; an answer with status 404 or 500 is a normal
    // result.
    if (response.error == TransportError::None) {
      source.TrySetResult(response);
    } else {
      source.TrySetException(std::make_exception_ptr(HttpRequestException(response.error, response.errorMessage)));
    }
  });
  return source.GetTask();
}

base::Task<Response> HttpClient::GetAsync(std::string url, Headers headers) {
  return SendAsync(Request{.method = Method::Get, .url = std::move(url), .headers = std::move(headers)});
}

base::Task<Response> HttpClient::PostAsync(std::string url, std::string body, std::string contentType,
                                           Headers headers) {
  return SendAsync(Request{.method = Method::Post,
                           .url = std::move(url),
                           .headers = std::move(headers),
                           .body = std::move(body),
                           .contentType = std::move(contentType)});
}

Download HttpClient::DownloadToFile(DownloadRequest request, DownloadCallbacks callbacks) {
  auto transfer = std::make_shared<Transfer>();
  transfer->owner = state_;
  transfer->engine = state_->engine;
  transfer->url = Url::Parse(request.url);
  transfer->request = Request{.method = Method::Get, .url = request.url, .headers = std::move(request.headers)};
  transfer->toFile = true;
  transfer->path = std::move(request.path);
  transfer->maxBytes = request.maxBytes;
  transfer->totalTimeout = request.timeout;
  // The stall timeout falls back to the client's value when not positive, while the total timeout
  // is taken as given.
  transfer->stallTimeout = request.stallTimeout.count() > 0 ? request.stallTimeout : state_->options.stallTimeout;
  transfer->completed = std::move(callbacks.completed);
  transfer->progress = std::move(callbacks.progress);
  {
    std::lock_guard lock(state_->mutex);
    state_->active.insert(transfer.get());
  }
  state_->engine->Add(transfer);
  return Download(transfer);
}

void HttpClient::CancelAll() {
  {
    // Complete erases under the same mutex, so the pointers stay valid during the loop.
    // RequestCancel takes no lock and runs no callback, so it can be called with the mutex held.
    std::lock_guard lock(state_->mutex);
    for (Transfer* transfer : state_->active) transfer->RequestCancel();
  }
  state_->engine->Wake();
}

}  // namespace http
