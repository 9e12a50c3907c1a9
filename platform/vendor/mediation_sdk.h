// Stand-in for the ad-mediation SDK.
//
// So far its version is needed (the attribution provider reports it among its additional
// data) and its debugging view, which testers open from the tester overlay: on a device it
// lists the networks and ad units over the game; here opening it is counted. Initialisation,
// ad units, the banner and the SDK's callbacks join this class with the mediation provider
// that drives them.
//
// Threads: every member may be called from any thread.
#pragma once

#include <string>

namespace vendor {

class MediationSdk {
 public:
  // The SDK's version text.
  static std::string Version();
  // Opens the SDK's debugging view.
  static void ShowMediationDebugger();
  // How often the debugging view was opened since the last ResetMediationDebugger.
  static int MediationDebuggerShown();
  static void ResetMediationDebugger();
};

}  // namespace vendor
