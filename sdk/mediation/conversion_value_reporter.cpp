// The conversion value reporter's variants.
#include "sdk/mediation/conversion_value_reporter.h"

// Assigning current_ destroys the previous reporter, so references from an earlier Create or
// Current become invalid.
ConversionValueReporter& ConversionValueReporter::Create(bool midCore) {
  if (midCore)
    current_ = std::make_unique<MidCoreConversionValueReporter>();
  else
    current_ = std::make_unique<StandardConversionValueReporter>();
  return *current_;
}
