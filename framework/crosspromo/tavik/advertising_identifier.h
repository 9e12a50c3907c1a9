// What the queue-server client sends as the advertising identifier, from an answer of the
// advertising-identifier service. Shared by the waterfall source and the impression target.
//
// Threads: any.
#pragma once

#include <source_location>
#include <string>

namespace Pellago::Privacy {
class AdvertisingIdInfo;
}

namespace Pellago::CrossPromo::Tavik {

// The user's identifier when the platform supports one and reported no error; otherwise the
// all-zero identifier, with the line that says why (an info line for a platform without
// identifiers, an error line with the platform's message). The lines carry the caller's
// categories.
std::string IdentifierFromAnswer(const Privacy::AdvertisingIdInfo& info,
                                 const std::source_location& caller = std::source_location::current());

}  // namespace Pellago::CrossPromo::Tavik
