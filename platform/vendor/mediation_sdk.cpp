// The ad-mediation SDK stand-in.
#include "platform/vendor/mediation_sdk.h"

namespace vendor {

std::string MediationSdk::Version() { return "12.4.1"; }

}  // namespace vendor
