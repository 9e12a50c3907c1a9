/*
 * Holds back exceptions when throwing is switched off, passing each to the WouldThrow event and
 * then to the error log, and sets that switch from the configuration.
 */
#include "framework/core/exceptions.h"

#include <string>

#include "base/text.h"
#include "base/unhandled_exception.h"
#include "framework/core/property_tree.h"
#include "platform/engine/debug.h"

namespace Pellago {

void Exceptions::ReportNotThrown(const std::exception& exception) {
  WouldThrow.Raise(exception);
  engine::Debug::LogError("Exception has not been thrown! " + engine::Debug::DescribeException(exception));
}

void Exceptions::Throw(std::exception_ptr exception) {
  // Rethrowing a null exception_ptr is undefined behaviour, so null counts as nothing to report.
  if (!exception) return;
  if (ThrowExceptions()) std::rethrow_exception(exception);
  try {
    std::rethrow_exception(exception);
  } catch (const std::exception& e) {
    ReportNotThrown(e);
  } catch (...) {
    // WouldThrow hands out a std::exception, so a thrown object of another type is wrapped first.
    ReportNotThrown(Exception(base::DescribeException(exception)));
  }
}

void Exceptions::Configure(const PropertyTree& configRoot) {
  bool on = true;
  // Both are optional: look before asking, so an absent one is not reported as a bad path.
  if (configRoot.ContainsPropertyTreeKey(DiagnosticsConfigKey)) {
    const PropertyTree::TreePtr node = configRoot.GetPropertyTree(DiagnosticsConfigKey);
    // Text other than "true" in some letter case, such as "1" or "yes", turns throwing off.
    if (node->ContainsPropertyKey(ThrowExceptionsKey))
      on = base::ToLowerAscii(node->GetPropertyValue(ThrowExceptionsKey).value_or("true")) == "true";
  }
  SetThrowExceptions(on);
}

}  // namespace Pellago
