// Declarations that say more about a settings field or node than its C++ type does, for
// whoever checks a configuration document before it ships (the framework's ConfigChecker).
// Nothing at run time reads them: a service still logs and defaults as it always does. They
// live here, beside the registry, because settings classes of every layer carry them (the
// logger's node sits below the framework's configuration code).
//
//   reg.Class<CrossPromoConfigNode>(...)
//       .Field("waterfallsSource", &CrossPromoConfigNode::waterfallsSource)
//       .Declare(TypeNameFieldAttribute{"Pellago.CrossPromo.IWaterfallsSource"})
//       .Declare(RequiredConfigValueAttribute{});
#pragma once

#include <string>

namespace base {

// On a text field, or a list of texts, whose values name registered classes (full or former
// names): each non-empty name must be known and, when `baseTypeName` is registered, derive
// from or implement it. An empty text means "the default" and is allowed.
struct TypeNameFieldAttribute {
  std::string baseTypeName;
};

// On a field whose service does nothing useful without a value: the node must give one (or
// the field's default must be non-empty).
struct RequiredConfigValueAttribute {};

// On a node class whose service does not start without its node in the document.
struct RequiredConfigNodeAttribute {
  std::string serviceName;
};

// On a class read as a node of the document under `key` that is no ConfigNode (and so has no
// Key() to ask).
struct ConfigNodeKeyAttribute {
  std::string key;
};

}  // namespace base
