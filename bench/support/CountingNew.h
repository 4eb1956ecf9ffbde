#pragma once
// Counts the allocations of a stretch of benchmark code. Include this header in one
// source file of a benchmark program: it replaces the global new and delete (taking
// memory from malloc, which g++ cannot see through once it inlines the pair, so its
// mismatch warning is off here). Count between startCounting() and stopCounting().
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

#include <atomic>
#include <cstdlib>
#include <new>

namespace Tolvane::Bench {
inline std::atomic<long> g_allocations{0};
inline bool g_counting = false;
inline void startCounting() {
    g_allocations = 0;
    g_counting = true;
}
// The allocations since startCounting().
inline long stopCounting() {
    g_counting = false;
    return g_allocations.load();
}
} // namespace Tolvane::Bench

void* operator new(std::size_t n) {
    if (Tolvane::Bench::g_counting) Tolvane::Bench::g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
