// A fresh Java runtime per test (the built-in classes only).
#pragma once

#include <gtest/gtest.h>

#include "platform/android/java_runtime.h"

namespace android::testing {

class JavaRuntimeTest : public ::testing::Test {
 protected:
  JavaRuntimeTest() { JavaRuntime::Instance().Reset(); }
  ~JavaRuntimeTest() override { JavaRuntime::Instance().Reset(); }
  JavaRuntime& runtime = JavaRuntime::Instance();
};

}  // namespace android::testing
