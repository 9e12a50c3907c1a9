// The grandstand's per-frame work allocates nothing: counted through a replaced global
// operator new over 100 frames of the shipped grandstand after its start-up.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <new>

#include "game/presentation/grandstand_creator.h"
#include "platform/engine/assets/assets.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/graphics/graphics.h"

// The replacements below are malloc and free underneath; the compiler, seeing new inlined
// next to free, would take that pairing for a mistake.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {
// Only the thread that asks is counted, so work on other threads cannot blur the figure.
thread_local bool t_counting = false;
thread_local long t_allocations = 0;

void* Allocate(std::size_t size, std::size_t alignment = 0) {
  if (t_counting) ++t_allocations;
  if (size == 0) size = 1;
  void* p = alignment > alignof(std::max_align_t) ? std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment)
                                                  : std::malloc(size);
  return p;
}
}  // namespace

void* operator new(std::size_t size) {
  if (void* p = Allocate(size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
  if (void* p = Allocate(size)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t size, std::align_val_t a) {
  if (void* p = Allocate(size, static_cast<std::size_t>(a))) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t a) {
  if (void* p = Allocate(size, static_cast<std::size_t>(a))) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

namespace {

class AllocationCount {
 public:
  AllocationCount() {
    t_allocations = 0;
    t_counting = true;
  }
  ~AllocationCount() { t_counting = false; }
  long Stop() {
    t_counting = false;
    return t_allocations;
  }
};

TEST(CrowdAllocationTest, TheCounterSeesAnAllocation) {
  AllocationCount count;
  auto held = std::make_unique<int>(3);
  EXPECT_EQ(count.Stop(), 1);
  EXPECT_EQ(*held, 3);
}

TEST(CrowdAllocationTest, AHundredFramesOfTheShippedGrandstandAllocateNothing) {
  auto clock = std::make_shared<engine::ManualClock>();
  engine::Engine engine(engine::EngineSettings{.contentFolder = ARENA_CONTENT_DIR, .clock = clock});
  engine::GameObject* model = engine::Assets::LoadTemplate("Crowd/Grandstand");
  ASSERT_NE(model, nullptr);
  engine::Object::Instantiate(model);
  // Start-up: the conversion, and the two frames after which the engine's draw lists have
  // the room this grandstand needs.
  for (int i = 0; i < 3; ++i) engine.Tick(1.0 / 60.0);

  AllocationCount count;
  for (int i = 0; i < 100; ++i) engine.Tick(1.0 / 60.0);
  const long allocations = count.Stop();

  EXPECT_EQ(allocations, 0);
  // And the frames did draw the grandstand.
  EXPECT_EQ(engine::Graphics::LastFrameDraws().drawCount(), 11);
  EXPECT_GE(engine::Graphics::LastFrameDraws().instanceCount(), 3000u);
}

}  // namespace
