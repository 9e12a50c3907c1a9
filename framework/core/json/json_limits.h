// The limits shared by the JSON reader, the tree writer and the object reader and writer.
//
// A document may open at most this many objects and arrays inside one another. The text reader
// keeps its nesting on the heap, but everything that walks the result (the recursive object
// reader and writer, the tree's own destruction) uses the call stack, and the limit keeps that
// well inside the smallest thread stacks the framework runs on. Configuration, metadata and
// wire documents nest a handful of levels.
#pragma once

#include <cstddef>

namespace Pellago {

inline constexpr int kJsonMaxNestingDepth = 512;

// The longest text the reader takes (2 GiB). Trees count members and element indices in 32
// bits, which a text of this size cannot exceed; documents of this system are kilobytes.
inline constexpr std::size_t kJsonMaxTextBytes = std::size_t{1} << 31;

}  // namespace Pellago
