// The stored settings' costs: a cached read (target: at most 1 µs) and a committed
// write (target: at most 200 µs), on a file in a temporary folder holding a store of
// realistic size.

#include "platform/base/Log.h"
#include "platform/store/StoredSettings.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

using Tolvane::Platform::StoredSettings;

namespace {

constexpr int kKeys = 500;

// A store file in a fresh temporary folder, filled like a player's, removed afterwards.
class BenchStore {
public:
    BenchStore() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tolvane-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) std::abort();
        folder_ = pattern;
        Tolvane::Platform::Log::consoleLevel(Tolvane::Platform::LogLevel::Warning);
        if (!StoredSettings::open(folder_ + "/settings.db")) std::abort();
        for (int i = 0; i < kKeys; ++i) {
            const std::string key = "garage.car" + std::to_string(i) + ".paint";
            switch (i % 3) {
            case 0: StoredSettings::setInt(key, i); break;
            case 1: StoredSettings::setFloat(key, static_cast<float>(i) * 0.5f); break;
            default: StoredSettings::setString(key, "Vudiz metallic " + std::to_string(i)); break;
            }
        }
    }
    ~BenchStore() {
        StoredSettings::close();
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }

private:
    std::string folder_;
};

void BM_CachedReadInt(benchmark::State& state) {
    BenchStore store;
    const std::string key = "garage.car300.paint";
    for (auto _ : state) benchmark::DoNotOptimize(StoredSettings::getInt(key));
}
BENCHMARK(BM_CachedReadInt);

void BM_CachedReadFloat(benchmark::State& state) {
    BenchStore store;
    const std::string key = "garage.car301.paint";
    for (auto _ : state) benchmark::DoNotOptimize(StoredSettings::getFloat(key));
}
BENCHMARK(BM_CachedReadFloat);

void BM_CachedReadString(benchmark::State& state) {
    BenchStore store;
    const std::string key = "garage.car302.paint";
    for (auto _ : state) benchmark::DoNotOptimize(StoredSettings::getString(key));
}
BENCHMARK(BM_CachedReadString);

void BM_CachedReadMissing(benchmark::State& state) {
    BenchStore store;
    const std::string key = "garage.car9999.paint";
    for (auto _ : state) benchmark::DoNotOptimize(StoredSettings::getInt(key, 7));
}
BENCHMARK(BM_CachedReadMissing);

// Each iteration is one committed transaction; the periodic WAL checkpoint (with its
// fsync) falls inside the measured loop, so the mean includes its share.
void BM_CommittedWriteInt(benchmark::State& state) {
    BenchStore store;
    int value = 0;
    for (auto _ : state) StoredSettings::setInt("garage.money", ++value);
}
BENCHMARK(BM_CommittedWriteInt)->Repetitions(3)->DisplayAggregatesOnly();

void BM_CommittedWriteString(benchmark::State& state) {
    BenchStore store;
    const std::string value(64, 'v');
    int i = 0;
    for (auto _ : state) StoredSettings::setString("garage.car" + std::to_string(i++ % kKeys) + ".paint", value);
}
BENCHMARK(BM_CommittedWriteString)->Repetitions(3)->DisplayAggregatesOnly();

} // namespace
