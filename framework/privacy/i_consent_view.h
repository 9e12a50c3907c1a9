// IConsentView, in a header named after it; consent_types.h tells how it fits with the rest.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/task.h"
#include "framework/privacy/consent_types.h"

namespace Pellago::Privacy {

// A view that asks the user for consents.
class IConsentView {
 public:
  virtual ~IConsentView() = default;
  // The types this view can ask for.
  virtual ConsentType SupportedConsentTypes() const = 0;
  // Shows the view with the current states of the types asked; completes on the main
  // thread with the states chosen, or an error.
  virtual base::Task<ConsentViewResult> Show(std::vector<ConsentState> consentsStates) = 0;
};

}  // namespace Pellago::Privacy
