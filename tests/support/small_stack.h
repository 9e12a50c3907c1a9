// Runs work on a thread with a small stack, so that code which recurses (or nests calls)
// once per level of its input overflows there instead of passing on the main thread's large
// stack.
#pragma once

#include <cstddef>
#include <functional>

namespace engine::testing {

// Runs `body` on a new thread with a stack of `stackBytes` and waits for it.
void RunOnSmallStack(std::size_t stackBytes, const std::function<void()>& body);

}  // namespace engine::testing
