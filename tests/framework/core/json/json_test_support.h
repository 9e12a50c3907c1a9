// Shared pieces of the JSON tests: a fixture with a fresh type registry that records the
// error lines reaching the engine log.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/type_registry.h"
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

}  // namespace json_test
