// EmptyWaterfallsSource: a waterfall source that fills nothing. A configuration names it
// where no ad server is to be asked (a build without one, or tests of the service's own
// rules): the service starts, and every unit stays unavailable.
//
// Threads: main thread, like every source's lifecycle.
#pragma once

#include "framework/crosspromo/i_waterfalls_source.h"

namespace Pellago::CrossPromo {

class EmptyWaterfallsSource : public IWaterfallsSource {
 public:
  static constexpr const char* TypeName = "Pellago.CrossPromo.EmptyWaterfallsSource";

  void Initialize(GetAdControllerFunction /*getAdController*/) override {}
  void Deinitialize() override {}
  // No signature: nothing on this platform asks for one.
  base::Task<std::shared_ptr<IAdSignature>> GetSkAdNetworkSignatureAsync(std::string /*promotedAppId*/,
                                                                        AdUnit /*adUnit*/,
                                                                        std::uint16_t /*fidelityType*/) override {
    return base::Task<std::shared_ptr<IAdSignature>>::FromResult(std::shared_ptr<IAdSignature>());
  }
};

}  // namespace Pellago::CrossPromo
