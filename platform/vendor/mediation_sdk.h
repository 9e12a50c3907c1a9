// Stand-in for the ad-mediation SDK.
//
// So far only its version is needed: the attribution provider reports it among its
// additional data. Initialisation, ad units, the banner and the SDK's callbacks join this
// class with the mediation provider that drives them.
//
// Threads: every member may be called from any thread.
#pragma once

#include <string>

namespace vendor {

class MediationSdk {
 public:
  // The SDK's version text.
  static std::string Version();
};

}  // namespace vendor
