/*
 * Starts one pthread with a chosen stack size, runs the callable on it and joins it before
 * returning, so the call is synchronous.
 */
#include "support/small_stack.h"

#include <pthread.h>

#include <stdexcept>
#include <string>

namespace engine::testing {

void RunOnSmallStack(std::size_t stackBytes, const std::function<void()>& body) {
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) throw std::runtime_error("pthread_attr_init failed");
  if (pthread_attr_setstacksize(&attributes, stackBytes) != 0) {
    pthread_attr_destroy(&attributes);
    throw std::invalid_argument("no thread can have a stack of " + std::to_string(stackBytes) + " bytes");
  }
  pthread_t thread;
  auto run = [](void* argument) -> void* {
    (*static_cast<const std::function<void()>*>(argument))();
    return nullptr;
  };
  // Passing `body` by address is enough: the join below keeps this frame waiting, so the
  // referenced callable outlives the thread.
  const int created = pthread_create(&thread, &attributes, run, const_cast<std::function<void()>*>(&body));
  pthread_attr_destroy(&attributes);
  if (created != 0) throw std::runtime_error("pthread_create failed");
  pthread_join(thread, nullptr);
}

}  // namespace engine::testing
