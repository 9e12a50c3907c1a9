/*
 * Turns an identifier service's answer into the string to send, falling back to the all-zero
 * identifier.
 */
#include "framework/crosspromo/tavik/advertising_identifier.h"

#include "framework/crosspromo/tavik/tavik_payloads.h"
#include "framework/logging/log.h"
#include "framework/privacy/advertising_id_service.h"

namespace Pellago::CrossPromo::Tavik {

std::string IdentifierFromAnswer(const Privacy::AdvertisingIdInfo& info, const std::source_location& caller) {
  // Checked before the error message, so an unsupported platform gives one info line even when its
  // answer also carries an error.
  if (!info.IsSupported) {
    Log::Info("[tavik] This platform does not support advertising identifier.", caller);
    return kZeroIdfa;
  }
  if (info.ErrorMessage.empty()) return info.Id;
  Log::Error("[tavik] There was an error fetching advertising identifier " + info.ErrorMessage, caller);
  return kZeroIdfa;
}

}  // namespace Pellago::CrossPromo::Tavik
