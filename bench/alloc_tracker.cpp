// Replaces the C allocation functions of the process with wrappers around glibc's own entry
// points (__libc_malloc and friends) that count usable bytes while counting is on.
//
// While counting, the figure is the change since the reset: blocks freed that were allocated
// before it subtract, which is what "held above what was held before" means.
#include "alloc_tracker.h"

#include <malloc.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void __libc_free(void* block);
}

namespace {

std::atomic<bool> g_on{false};
std::atomic<long long> g_current{0};
std::atomic<long long> g_peak{0};

void Add(void* block) {
  if (block == nullptr) return;
  const long long now =
      g_current.fetch_add(static_cast<long long>(malloc_usable_size(block)), std::memory_order_relaxed) +
      static_cast<long long>(malloc_usable_size(block));
  long long peak = g_peak.load(std::memory_order_relaxed);
  while (now > peak && !g_peak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
  }
}

void Remove(void* block) {
  if (block == nullptr) return;
  g_current.fetch_sub(static_cast<long long>(malloc_usable_size(block)), std::memory_order_relaxed);
}

bool On() { return g_on.load(std::memory_order_relaxed); }

}  // namespace

namespace bench::alloc {

void Enable(bool on) {
  if (on) {
    g_current.store(0, std::memory_order_relaxed);
    g_peak.store(0, std::memory_order_relaxed);
  }
  g_on.store(on, std::memory_order_seq_cst);
}

std::size_t Current() {
  const long long v = g_current.load(std::memory_order_relaxed);
  return v > 0 ? static_cast<std::size_t>(v) : 0;
}

std::size_t Peak() {
  const long long v = g_peak.load(std::memory_order_relaxed);
  return v > 0 ? static_cast<std::size_t>(v) : 0;
}

void ResetPeak() { g_peak.store(g_current.load(std::memory_order_relaxed), std::memory_order_relaxed); }

}  // namespace bench::alloc

extern "C" {

void* malloc(std::size_t size) {
  void* block = __libc_malloc(size);
  if (On()) Add(block);
  return block;
}

void* calloc(std::size_t count, std::size_t size) {
  void* block = __libc_calloc(count, size);
  if (On()) Add(block);
  return block;
}

void* realloc(void* block, std::size_t size) {
  if (On()) Remove(block);
  void* moved = __libc_realloc(block, size);
  if (On()) Add(moved != nullptr || size == 0 ? moved : block);
  return moved;
}

void free(void* block) {
  if (On()) Remove(block);
  __libc_free(block);
}

void* memalign(std::size_t alignment, std::size_t size) {
  void* block = __libc_memalign(alignment, size);
  if (On()) Add(block);
  return block;
}

void* aligned_alloc(std::size_t alignment, std::size_t size) { return memalign(alignment, size); }

int posix_memalign(void** out, std::size_t alignment, std::size_t size) {
  if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0) return EINVAL;
  void* block = memalign(alignment, size);
  if (block == nullptr && size != 0) return ENOMEM;
  *out = block;
  return 0;
}

void* valloc(std::size_t size) { return memalign(static_cast<std::size_t>(sysconf(_SC_PAGESIZE)), size); }

}  // extern "C"
