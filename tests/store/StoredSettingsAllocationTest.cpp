// Game code reads settings every frame: a cached read must not touch the heap, even
// for keys too long for the short-string buffer.

#include "platform/store/StoredSettings.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string_view>

namespace {
thread_local bool countingAllocations = false;
thread_local int allocations = 0;
} // namespace

// This test executable counts heap allocations made while a check is running.
void* operator new(std::size_t size) {
    if (countingAllocations) ++allocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using Tolvane::Platform::StoredSettings;

template <typename F>
int allocationsDuring(F&& f) {
    allocations = 0;
    countingAllocations = true;
    f();
    countingAllocations = false;
    return allocations;
}

TEST(StoreAllocation, CachedReadsDoNotAllocate) {
    Tolvane::Testing::TempDir dir;
    ASSERT_TRUE(StoredSettings::open(dir.file("settings.db")));
    for (int i = 0; i < 200; ++i) StoredSettings::setInt("garage.cars.owned.slot" + std::to_string(i), i);
    StoredSettings::setFloat("options.audio.master.volume.level", 0.8f);
    StoredSettings::setString("player.profile.display.name", "Vudiz");

    constexpr std::string_view intKey = "garage.cars.owned.slot123";
    constexpr std::string_view floatKey = "options.audio.master.volume.level";
    constexpr std::string_view missingKey = "a.key.that.was.never.written.at.all";
    int sum = 0;
    float total = 0;
    bool found = true;
    EXPECT_EQ(allocationsDuring([&] {
                  sum += StoredSettings::getInt(intKey);
                  sum += StoredSettings::getInt(missingKey, 5);
                  sum += StoredSettings::getInt(floatKey, 1); // wrong type: the default
                  total += StoredSettings::getFloat(floatKey);
                  total += StoredSettings::getFloat(missingKey, 0.5f);
                  found = StoredSettings::hasKey(intKey) && !StoredSettings::hasKey(missingKey);
              }),
              0);
    EXPECT_EQ(sum, 123 + 5 + 1);
    EXPECT_FLOAT_EQ(total, 1.3f);
    EXPECT_TRUE(found);

    // The counter does see allocations: a string read hands back a new long string.
    std::string name;
    EXPECT_GT(allocationsDuring([&] { name = StoredSettings::getString(missingKey, "a default too long for SSO"); }), 0);
    StoredSettings::close();
}

} // namespace
