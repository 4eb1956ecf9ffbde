// The vehicle state record of the online race: about 60 values per car, written
// by the owner every serialisation. Targets: at most 200 bytes, decoded in at most 2 us.

#include "bench/net/vehicle_record.h"

#include <benchmark/benchmark.h>

using namespace Tolvane::Platform;
using namespace Tolvane::Platform::Net;

static void BM_VehicleRecordEncode(benchmark::State& state) {
    NetStream s = NetStream::writer();
    BenchNet::writeVehicleRecord(s, 1.0f);
    std::vector<std::uint8_t> bytes;
    for (auto _ : state) {
        bytes.clear();
        encodeRecord(s.values(), bytes);
        benchmark::DoNotOptimize(bytes.data());
    }
    state.counters["values"] = static_cast<double>(s.count());
    state.counters["bytes"] = static_cast<double>(bytes.size());
    if (bytes.size() > 200) state.SkipWithError("the vehicle record is over 200 bytes");
}
BENCHMARK(BM_VehicleRecordEncode);

static void BM_VehicleRecordDecode(benchmark::State& state) {
    NetStream s = NetStream::writer();
    BenchNet::writeVehicleRecord(s, 1.0f);
    std::vector<std::uint8_t> bytes;
    encodeRecord(s.values(), bytes);
    ValueList values;
    BenchNet::VehicleMirror mirror;
    for (auto _ : state) {
        // What a reader does with each record: decode it whole, then read every value in order.
        if (!decodeRecord(bytes, values)) state.SkipWithError("decode failed");
        NetStream r = NetStream::reader(std::move(values));
        BenchNet::readVehicleRecord(r, mirror);
        if (r.failed()) state.SkipWithError("read failed");
        values = std::move(r.values());
        benchmark::DoNotOptimize(mirror);
    }
    state.counters["bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_VehicleRecordDecode);
