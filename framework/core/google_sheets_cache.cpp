/*
 * Resolves the preferred sheet's name to a guid by linear search.
 */
#include "framework/core/google_sheets_cache.h"

namespace Pellago {

std::string GoogleSheetsCache::PreferredSheetGuid() const {
  for (std::size_t i = 0; i < sheetsNames.size(); ++i) {
    // The first match decides, even without a guid; later duplicates are not tried.
    if (sheetsNames[i] == preferredSheet) return i < sheetsGuids.size() ? sheetsGuids[i] : std::string();
  }
  return {};
}

}  // namespace Pellago
