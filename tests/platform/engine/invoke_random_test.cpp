/*
 * Checks delayed calls by method name and the seeded random source. The Invoke tests step an
 * engine by hand and read from the log which calls ran and in which frame. The random tests need
 * no engine: they reseed the shared static generator to get repeatable draws, then check the range
 * ends and the form of generated ids.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <limits>
#include <vector>

#include "platform/engine/random.h"
#include "platform/engine/time.h"
#include "support/engine_test.h"

namespace engine::testing {
namespace {

class Caller : public Recorder {
 public:
  Caller(Strings* log) : Recorder(log, "c") {
    // Invoke and CancelInvoke find a method by this string, so each method called by delay is
    // registered here.
    RegisterInvokable("First", &Caller::First);
    RegisterInvokable("Second", &Caller::Second);
  }
  void First() { Note("First@" + std::to_string(Time::frameCount())); }
  void Second() { Note("Second@" + std::to_string(Time::frameCount())); }

 protected:
  // The empty overrides keep per-frame calls out of the log, leaving the delayed calls to stand
  // out.
  void Update() override {}
  void LateUpdate() override {}
  void Start() override {}
};

using InvokeTest = EngineTest;

TEST_F(InvokeTest, DelayedCallsRunOnceInScaledTimeEarliestFirst) {
  auto* caller = GameObject::Create("caller")->AddComponent<Caller>(&log);
  log.clear();
  // Queued first but due later, so call order alone would give the wrong sequence.
  caller->Invoke("Second", 0.28f);
  caller->Invoke("First", 0.25f);
  Tick(0.1);  // t = 0.1: nothing due
  EXPECT_TRUE(log.empty());
  Time::SetTimeScale(0.5f);
  Tick(0.2);  // scaled t = 0.2: still nothing
  EXPECT_TRUE(log.empty());
  // Scaled time goes 0.1, then 0.1 + 0.2 * 0.5 = 0.2, then 0.3, which passes both 0.25 and 0.28.
  // This is the third Tick, and frames count from 0, hence @2.
  Tick(0.2);  // scaled t = 0.3: both due, earliest first
  EXPECT_EQ(log, (Strings{"c:First@2", "c:Second@2"}));
  Tick(1.0);
  EXPECT_EQ(log.size(), 2u) << "a delayed call runs once";
}

TEST_F(InvokeTest, CancelledDisabledAndDestroyedCallers) {
  auto* caller = GameObject::Create("caller")->AddComponent<Caller>(&log);
  caller->Invoke("First", 0.1f);
  caller->Invoke("Second", 0.1f);
  // Cancels by name, so Second, due at the same moment, stays queued.
  caller->CancelInvoke("First");
  caller->SetEnabled(false);
  log.clear();
  Tick(0.2);
  EXPECT_EQ(log, (Strings{"c:Second@0"})) << "a disabled behaviour still takes its delayed calls";

  caller->Invoke("First", 0.1f);
  Object::Destroy(caller->gameObject());
  log.clear();
  Tick(0.2);
  // Counts matching lines instead of comparing the whole log, so other lines logged during
  // destruction do not matter.
  EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const std::string& s) { return s.starts_with("c:First"); }), 0)
      << "a destroyed caller's calls are dropped";
}

TEST(RandomTest, ASeedMakesDrawsReproducibleAndRangesHoldTheirEnds) {
  auto draw = [] {
    std::vector<float> out;
    // Each entry sums a float draw and an integer draw, so both kinds have to repeat.
    for (int i = 0; i < 50; ++i) out.push_back(Random::Range(-2.0f, 3.0f) + static_cast<float>(Random::Range(0, 7)));
    return out;
  };
  Random::InitState(1234);
  auto first = draw();
  Random::InitState(1234);
  EXPECT_EQ(draw(), first);

  Random::InitState(99);
  bool sawLow = false, sawHigh = false;
  for (int i = 0; i < 2000; ++i) {
    int n = Random::Range(3, 6);
    ASSERT_GE(n, 3);
    // The integer range leaves out its upper end: Range(3, 6) gives 3, 4 or 5.
    ASSERT_LT(n, 6);
    sawLow |= n == 3;
    sawHigh |= n == 5;
  }
  EXPECT_TRUE(sawLow && sawHigh);
  EXPECT_EQ(Random::Range(4, 4), 4) << "an empty range answers its minimum";
  // A reversed range also answers its first argument.
  EXPECT_EQ(Random::Range(4, 2), 4);

  EXPECT_EQ(detail::UnitFromBits(0), 0.0f);
  // The largest 32-bit value maps to exactly 1, which is what lets a float range reach its upper
  // end.
  EXPECT_EQ(detail::UnitFromBits(std::numeric_limits<std::uint32_t>::max()), 1.0f);
  EXPECT_EQ(detail::RangeFromUnit(-2.0f, 3.0f, 1.0f), 3.0f) << "the top end is reachable";
  EXPECT_EQ(detail::RangeFromUnit(-2.0f, 3.0f, 0.0f), -2.0f);
  for (float unit : {0.1f, 0.5f, 0.999999f}) {
    // 0.1 and 0.3 have no exact binary form, so this checks that rounding does not push a result
    // past either bound.
    float v = detail::RangeFromUnit(0.1f, 0.3f, unit);
    EXPECT_GE(v, 0.1f);
    EXPECT_LE(v, 0.3f);
  }
}

TEST(RandomTest, GuidsHaveTheirFormAndFollowTheSeed) {
  Random::InitState(7);
  const std::string first = Random::NewGuid();
  const std::string second = Random::NewGuid();
  Random::InitState(7);
  EXPECT_EQ(Random::NewGuid(), first);
  EXPECT_NE(first, second);
  for (const std::string& guid : {first, second}) {
    ASSERT_EQ(guid.size(), 36u) << guid;
    for (std::size_t i = 0; i < guid.size(); ++i) {
      // Hyphens split the 36 characters into groups of 8, 4, 4, 4 and 12.
      if (i == 8 || i == 13 || i == 18 || i == 23)
        EXPECT_EQ(guid[i], '-') << guid;
      else
        EXPECT_TRUE(std::isxdigit(static_cast<unsigned char>(guid[i])) && !std::isupper(static_cast<unsigned char>(guid[i])))
            << guid;
    }
    // Index 14 opens the third group and index 19 the fourth, where a UUID carries its version and
    // variant.
    EXPECT_EQ(guid[14], '4') << "version 4";
    EXPECT_NE(std::string("89ab").find(guid[19]), std::string::npos) << "variant 1";
  }
}


}  // namespace
}  // namespace engine::testing
