// ConfigChecker: a configuration document checked against the node types the registry knows,
// before anything starts from it.
//
// At run time a node that does not fit is read as far as it goes and the rest defaults with a
// log line, so a misspelt key or a class name that no longer exists shows only as a service
// that quietly does less. The checker says so up front, with the line and column of each
// place:
//   - a top-level key that no registered node type reads (a node class derived from
//     ConfigNode answers by its Key(), a JsonConfigNode by its type name, any other class by
//     its ConfigNodeKeyAttribute);
//   - a key that the node's class (or a nested settings class) has no serialised field for;
//   - a value of the wrong kind: an object or array where a scalar goes, a scalar where an
//     object or list goes, a text that does not parse as the field's type (numbers, booleans,
//     enumeration members), a number out of the field's range;
//   - a type name (TypeNameFieldAttribute fields, "core_InstanceType" members) that no
//     registered class has, or one of a class that does not fit;
//   - a missing node (RequiredConfigNodeAttribute) or value (RequiredConfigValueAttribute);
//   - a key given twice, an unquoted text that is no JSON value, and malformed JSON.
//
// Positions count lines from 1 and columns from 1 in characters; a member's position is its
// key's opening quote (an array element's first character).
//
// Threads: any, once type registration is done. It creates throw-away instances of node
// classes to learn their keys and defaults, and changes nothing else.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/type_registry.h"

namespace Pellago {

struct ConfigFinding {
  std::size_t line = 1;
  std::size_t column = 1;
  // Where in the document: "consent/consentTypeViewConfigurations[0]/consentViewTypeName";
  // empty for the document as a whole.
  std::string path;
  std::string message;
};

class ConfigChecker {
 public:
  // The node types of the registry by their key in the document.
  static std::map<std::string, const base::ClassInfo*> NodeTypes();

  // Every finding in `text`, in the order of the text (findings about missing nodes last).
  static std::vector<ConfigFinding> Check(std::string_view text);

  // "<file>:<line>:<column>: <path>: <message>", the form editors and terminals link.
  static std::string Format(const ConfigFinding& finding, std::string_view fileName);
};

}  // namespace Pellago
