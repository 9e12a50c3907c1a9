// The ad-mediation SDK stand-in.
#include "platform/vendor/mediation_sdk.h"

#include <atomic>

namespace vendor {
namespace {

std::atomic<int> g_debuggerShown{0};

}  // namespace

std::string MediationSdk::Version() { return "12.4.1"; }

void MediationSdk::ShowMediationDebugger() { ++g_debuggerShown; }
int MediationSdk::MediationDebuggerShown() { return g_debuggerShown.load(); }
void MediationSdk::ResetMediationDebugger() { g_debuggerShown = 0; }

}  // namespace vendor
