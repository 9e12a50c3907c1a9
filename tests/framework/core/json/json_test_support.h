// Shared pieces of the JSON tests: a fixture with a fresh type registry that records the
// error lines reaching the engine log.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/type_registry.h"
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

// Work that recursed once per level of a document overflows this runner's stack.
using engine::testing::RunOnSmallStack;

}  // namespace json_test
