// HttpConnectivityProbe: the connectivity probe over the device's HTTP client, the one the
// analytics tracker uses unless it is given another.
//
//   auto probe = std::make_shared<HttpConnectivityProbe>();
//   bool online = co_await probe->Probe({.address = "https://example.com/", .timeoutSeconds = 10});
//
// One GET of the settings' address, redirects followed, within the settings' time-out (the
// whole transfer, connecting included). The device counts as online when an answer with a
// success status (2xx) arrived; an error status, a network failure, an address that is not
// http or https and the time-out count as offline. Only the status matters, so at most
// MaxBodyBytes of the page are read: a larger page still counts as an answer.
//
// Threads: Probe may be called from any thread and completes on the HTTP client's worker
// thread (an awaiter on the main thread resumes there). The probe keeps one client per
// time-out it was asked for; destroying it cancels the probes still running, and their tasks
// then complete with false.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/http/http_client.h"
#include "sdk/connectivity_probe.h"

class HttpConnectivityProbe final : public IConnectivityProbe {
 public:
  static constexpr std::uint64_t MaxBodyBytes = 64 * 1024;

  HttpConnectivityProbe() = default;
  ~HttpConnectivityProbe() override;
  HttpConnectivityProbe(const HttpConnectivityProbe&) = delete;
  HttpConnectivityProbe& operator=(const HttpConnectivityProbe&) = delete;

  base::Task<bool> Probe(const ConnectivityProbeSettings& settings) override;

  // Whether `answer` shows the device online.
  static bool IsOnline(const http::Response& answer);

 private:
  http::HttpClient& ClientFor(std::chrono::milliseconds timeout);

  std::mutex mutex_;
  struct Client {
    std::chrono::milliseconds timeout;
    std::unique_ptr<http::HttpClient> client;
  };
  std::vector<Client> clients_;
};
