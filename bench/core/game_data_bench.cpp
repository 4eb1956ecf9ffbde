// The car data of the cached car is read without a resource lookup.
#include <benchmark/benchmark.h>

#include "core/GameData.h"
#include "platform/engine/Engine.h"

namespace {

using namespace Tolvane;

void BM_GetCarDataCached(benchmark::State& state) {
    Platform::Engine engine;
    GameData& data = GameData::instance();
    if (!data.getCarData(Enums::Cars::X5)) {
        state.SkipWithError("no car data for X5");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(data.getCarData(Enums::Cars::X5));
}
BENCHMARK(BM_GetCarDataCached);

// For comparison: alternating between two cars loads through the resource cache each time.
void BM_GetCarDataAlternating(benchmark::State& state) {
    Platform::Engine engine;
    GameData& data = GameData::instance();
    bool x5 = false;
    for (auto _ : state) {
        x5 = !x5;
        benchmark::DoNotOptimize(data.getCarData(x5 ? Enums::Cars::X5 : Enums::Cars::BMW3));
    }
}
BENCHMARK(BM_GetCarDataAlternating);

} // namespace
