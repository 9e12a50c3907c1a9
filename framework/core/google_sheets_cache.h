// GoogleSheetsCache: which spreadsheet a configuration node's values come from. Every
// configuration node carries one; only the configuration tooling fills it, and the run
// time reads nothing of it but PreferredSheetGuid().
#pragma once

#include <string>

#include "base/type_desc.h"

namespace Pellago {

struct GoogleSheetsCache {
  std::string url;
  base::Array<std::string> sheetsNames;
  base::Array<std::string> sheetsGuids;  // parallel to sheetsNames
  std::string preferredSheet;

  // The guid of the first sheet named `preferredSheet` (ordinal comparison); empty when
  // there is none or no guid at its index.
  std::string PreferredSheetGuid() const;
};

}  // namespace Pellago
