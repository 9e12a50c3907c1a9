// Shared pieces of the JSON tests: a fixture with a fresh type registry that records the
// error lines reaching the engine log, and the message a bad text fails with.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/type_registry.h"
#include "framework/core/json/invalid_json_format_exception.h"
#include "framework/core/json/json.h"
#include "framework/core/json/register_types.h"
#include "support/log_recorder.h"
#include "support/small_stack.h"

namespace json_test {

class JsonTest : public ::testing::Test {
 protected:
  JsonTest() { Pellago::RegisterJsonTypes(); }
  base::TypeRegistry& Registry() { return scope_.Get(); }
  std::vector<std::string> Errors() const { return log_.Texts(engine::LogType::Error); }

  base::ScopedTypeRegistry scope_;
  engine::testing::LogRecorder log_;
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

// Work that recursed once per level of a document overflows this runner's stack.
using engine::testing::RunOnSmallStack;

}  // namespace json_test
