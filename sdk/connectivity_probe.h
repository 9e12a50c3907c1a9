// The connectivity probe: one GET of a reliable public page, so that an advert failure is
// reported only while the device is online.
//
// The probe is an interface so that the analytics tracker's rule does not depend on the
// transport: the device's HTTP client implements it, tests use a double. Its address and
// time-out are settings (AnalyticsTracker::SetProbeSettings); the host program points the
// probe at a server of its own.
//
// Threads: Probe may complete on any thread.
#pragma once

#include <string>

#include "base/task.h"

struct ConnectivityProbeSettings {
  std::string address = "https://example.com/";
  // Seconds of real time; a probe that has not answered by then counts as offline.
  float timeoutSeconds = 10.0f;
};

class IConnectivityProbe {
 public:
  virtual ~IConnectivityProbe() = default;
  // Completes with true when a GET of the settings' address was answered with a success
  // status, false on an error status, a network error or the time-out. It never throws.
  virtual base::Task<bool> Probe(const ConnectivityProbeSettings& settings) = 0;
};
