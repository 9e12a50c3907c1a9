// Shared pieces of the JSON tests: a fixture with a fresh type registry that records the
// error lines reaching the engine log, and the message a bad text fails with.
#pragma once

#include <gtest/gtest.h>

#include <pthread.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/type_registry.h"
#include "framework/core/json/invalid_json_format_exception.h"
#include "framework/core/json/json.h"
#include "framework/core/json/register_types.h"
#include "framework/core/log_capture.h"

namespace json_test {

class JsonTest : public ::testing::Test {
 protected:
  JsonTest() { Pellago::RegisterJsonTypes(); }
  base::TypeRegistry& Registry() { return scope_.Get(); }
  std::vector<std::string> Errors() const { return log_.Texts(engine::LogType::Error); }

  base::ScopedTypeRegistry scope_;
  core_test::LogCapture log_;
};

// The message of the InvalidJsonFormatException that reading `text` throws, or "(no error)".
inline std::string ParseError(std::string_view text) {
  try {
    Pellago::Json::GetPropertyTreeFromJson(text);
  } catch (const Pellago::InvalidJsonFormatException& e) {
    return e.what();
  }
  return "(no error)";
}

// Runs `body` on a new thread with a stack of `stackBytes` and waits for it, so that work that
// recursed once per level of a document would overflow it instead of passing on the main
// thread's large stack.
inline void RunOnSmallStack(std::size_t stackBytes, const std::function<void()>& body) {
  pthread_attr_t attributes;
  ASSERT_EQ(pthread_attr_init(&attributes), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&attributes, stackBytes), 0);
  pthread_t thread;
  auto run = [](void* argument) -> void* {
    (*static_cast<const std::function<void()>*>(argument))();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attributes, run, const_cast<std::function<void()>*>(&body)), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attributes);
}

}  // namespace json_test
