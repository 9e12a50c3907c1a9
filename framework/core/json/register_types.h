// Registration of the JSON layer's types: the interfaces through which classes take part in
// reading and writing (ICustomJsonSerialization, IDeserializationCallback) and JsonObjectType.
// Call once at start-up, after base::RegisterBaseTypes(); safe to call again.
#pragma once

namespace Pellago {

void RegisterJsonTypes();

}  // namespace Pellago
