// The device side of a run: the Android runtime's native plugin stand-ins, the vendor SDK
// stand-ins (attribution, social), the device's locale and the remote configuration the
// app-services wrapper serves.
//
// DevicePlugins installs the stand-ins into a fresh Java runtime, takes the device locale
// from the host's locale settings (LC_ALL, LC_MESSAGES, LANG), reads the culture from it
// as the engine's load hook would before the first scene, and lets the privacy popup be
// "acknowledged" after a second of engine time, since nobody taps it in a headless run. With
// a remote-configuration file (a JSON object of key/value pairs) the wrapper serves those
// values on every successful fetch. The attribution SDK answers the install's conversion data
// as chosen (organic by default). The mediation SDK answers from its own thread, seeded, with
// the fill, latency and reward chosen by SetMediation.
//
// Destroy it before the engine: it waits for the plugins' threads and clears the runtime.
// Main thread only.
#pragma once

#include <string>

#include "platform/android/plugins/native_plugins.h"
#include "platform/vendor/attribution_sdk.h"
#include "platform/vendor/mediation_sdk.h"
#include "platform/vendor/social_sdk.h"

namespace app {

class DevicePlugins {
 public:
  DevicePlugins();
  ~DevicePlugins();
  DevicePlugins(const DevicePlugins&) = delete;
  DevicePlugins& operator=(const DevicePlugins&) = delete;

  // Serves the pairs of `file`; false with `error` set when it cannot be read.
  bool LoadRemoteConfig(const std::string& file, std::string& error);

  // What the attribution SDK answers: "organic", "non-organic", "failure" or "never"; false
  // with `error` set for anything else.
  bool SetConversion(const std::string& kind, std::string& error);

  // How the mediation SDK answers: its random seed, the chance in percent that a load fills,
  // the load latency in milliseconds, the chance in percent that a rewarded video rewards,
  // and whether the reward comes after the close.
  struct Mediation {
    long long seed = 1;
    long long fillPercent = 100;
    long long latencyMs = 500;
    long long rewardPercent = 100;
    long long displayFailPercent = 0;  // the chance that a show fails to display
    bool rewardAfterHidden = false;
  };
  void SetMediation(const Mediation& settings);

  // The advertising identifier both identifier plugins answer.
  void SetAdvertisingId(const std::string& id);

  // Before a frame on the manual clock: waits until the plugins and the mediation SDK have
  // sent, from their own threads, every answer that is due, so that what a frame sees does
  // not depend on how busy the machine is.
  void WaitForAnswers();

  android::plugins::NativePlugins& plugins() { return plugins_; }
  vendor::AttributionSdk& attribution() { return *attribution_; }
  vendor::SocialSdk& social() { return *social_; }

 private:
  android::plugins::NativePlugins plugins_;
  std::shared_ptr<vendor::AttributionSdk> attribution_;
  std::shared_ptr<vendor::SocialSdk> social_;
  std::shared_ptr<vendor::MediationSdk> mediation_;
};

}  // namespace app
