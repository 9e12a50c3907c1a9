// The connectivity probe over HTTP.
#include "sdk/http_connectivity_probe.h"

#include <algorithm>
#include <cmath>
#include <utility>

HttpConnectivityProbe::~HttpConnectivityProbe() {
  // Each client cancels what it still runs and waits for its callbacks, which complete their
  // tasks with false (a cancelled probe is no answer).
  std::lock_guard lock(mutex_);
  clients_.clear();
}

bool HttpConnectivityProbe::IsOnline(const http::Response& answer) {
  const bool success = answer.statusCode >= 200 && answer.statusCode <= 299;
  return success && (answer.error == http::TransportError::None || answer.error == http::TransportError::TooLarge);
}

http::HttpClient& HttpConnectivityProbe::ClientFor(std::chrono::milliseconds timeout) {
  std::lock_guard lock(mutex_);
  for (Client& c : clients_)
    if (c.timeout == timeout) return *c.client;
  http::ClientOptions options;
  options.followRedirects = true;
  options.timeout = timeout;
  options.connectTimeout = std::min(options.connectTimeout, timeout);
  options.stallTimeout = std::min(options.stallTimeout, timeout);
  options.maxResponseBytes = MaxBodyBytes;
  clients_.push_back({timeout, std::make_unique<http::HttpClient>(options)});
  return *clients_.back().client;
}

base::Task<bool> HttpConnectivityProbe::Probe(const ConnectivityProbeSettings& settings) {
  // Whole milliseconds, at least one: a client reads zero as "the default time-out".
  const double seconds = std::isfinite(settings.timeoutSeconds) ? settings.timeoutSeconds : 0.0;
  const auto timeout = std::chrono::milliseconds(
      static_cast<long long>(std::clamp(std::ceil(seconds * 1000.0), 1.0, 24.0 * 3600 * 1000)));
  base::TaskCompletionSource<bool> online;
  ClientFor(timeout).Send({.method = http::Method::Get, .url = settings.address},
                          [online](const http::Response& answer) mutable { online.TrySetResult(IsOnline(answer)); });
  return online.GetTask();
}
