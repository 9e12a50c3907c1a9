// The nesting limit shared by the JSON reader, the tree writer and the object reader and
// writer.
//
// A document may open at most this many objects and arrays inside one another. The text reader
// keeps its nesting on the heap, but everything that walks the result (the recursive object
// reader and writer, the tree's own destruction) uses the call stack, and the limit keeps that
// well inside the smallest thread stacks the framework runs on. Configuration, metadata and
// wire documents nest a handful of levels.
#pragma once

namespace Pellago {

inline constexpr int kJsonMaxNestingDepth = 512;

}  // namespace Pellago
