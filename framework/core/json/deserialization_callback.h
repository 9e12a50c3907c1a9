// IDeserializationCallback: told when the JSON reader has set an object's fields.
//
// Settings objects use it to derive state from what was read (configuration nodes build their
// lookups there). The reader calls OnDeserialization once per object, after its fields and
// the fields of everything it holds have been read, with the PropertyTree it was read from as
// `sender`. Like ICustomJsonSerialization, a class names it among its interfaces when it is
// registered.
#pragma once

namespace Pellago {

class IDeserializationCallback {
 public:
  virtual ~IDeserializationCallback() = default;
  virtual void OnDeserialization(const void* sender) = 0;
};

}  // namespace Pellago
