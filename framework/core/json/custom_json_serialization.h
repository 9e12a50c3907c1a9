// ICustomJsonSerialization: a class that writes and reads itself instead of being written
// and read field by field.
//
// The object writer writes the tree that Serialize() returns; the object reader creates the
// object with its argumentless constructor and hands it the member's tree through
// Deserialize(). A class opts in by deriving from this interface and naming it among its
// interfaces when it is registered (`.Interface<Pellago::ICustomJsonSerialization>()`), since
// the registry is how the JSON layer sees what a class implements.
#pragma once

#include "framework/core/property_tree.h"

namespace Pellago {

class ICustomJsonSerialization {
 public:
  virtual ~ICustomJsonSerialization() = default;
  virtual PropertyTree::TreePtr Serialize() const = 0;
  virtual void Deserialize(const PropertyTree::TreePtr& propertyTree) = 0;
};

}  // namespace Pellago
