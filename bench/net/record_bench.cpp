// The vehicle state record as the game streams it, for every kind of car record
// (the online car, an arena player, the arena robot): a car cruising for a minute
// at 10 records a second through the stream's encoder, the way a view's records
// go on the wire. Targets: at most 64 bytes per record on average for a cruising
// car, no record (keyframes included) over 200 bytes, a record decoded and read
// into the remote car's fields in at most 2 us.

#include "bench/net/vehicle_record.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

using namespace Tolvane;
using namespace Tolvane::Platform::Net;

namespace {

constexpr int kTicks = 600; // a minute of driving

struct Recorded {
    std::vector<std::vector<std::uint8_t>> records;
    double averageBytes = 0;
    std::size_t largest = 0;
};

Recorded drive(BenchNet::CarKind kind) {
    BenchNet::CruisingCar car(kind);
    StreamEncoder encoder(kDefaultKeyframeInterval);
    NetStream stream = NetStream::writer();
    Recorded r;
    std::size_t total = 0;
    for (int tick = 0; tick < kTicks; ++tick) {
        car.advance(tick);
        stream.clear();
        car.write(stream);
        std::vector<std::uint8_t> bytes;
        encoder.encode(stream, bytes);
        total += bytes.size();
        r.largest = std::max(r.largest, bytes.size());
        r.records.push_back(std::move(bytes));
    }
    r.averageBytes = static_cast<double>(total) / kTicks;
    return r;
}

void checkSizes(benchmark::State& state, const Recorded& r) {
    state.counters["avg_bytes"] = r.averageBytes;
    state.counters["max_bytes"] = static_cast<double>(r.largest);
    if (r.averageBytes > 64) state.SkipWithError("a cruising car's record is over 64 bytes on average");
    else if (r.largest > 200) state.SkipWithError("a record is over 200 bytes");
}

} // namespace

static void BM_VehicleRecordEncode(benchmark::State& state) {
    const auto kind = static_cast<BenchNet::CarKind>(state.range(0));
    state.SetLabel(BenchNet::nameOf(kind));
    BenchNet::CruisingCar car(kind);
    StreamEncoder encoder(kDefaultKeyframeInterval);
    NetStream stream = NetStream::writer();
    std::vector<std::uint8_t> bytes;
    int tick = 0;
    for (auto _ : state) {
        car.advance(tick++ % kTicks);
        stream.clear();
        car.write(stream);
        bytes.clear();
        encoder.encode(stream, bytes);
        benchmark::DoNotOptimize(bytes.data());
    }
    checkSizes(state, drive(kind));
}
BENCHMARK(BM_VehicleRecordEncode)->DenseRange(0, 2);

static void BM_VehicleRecordDecode(benchmark::State& state) {
    const auto kind = static_cast<BenchNet::CarKind>(state.range(0));
    state.SetLabel(BenchNet::nameOf(kind));
    const Recorded r = drive(kind);
    const VehicleRecordShape shape = BenchNet::shapeOf(kind);
    StreamDecoder decoder;
    VehicleRecord in, scratch;
    in.controller.cambers.assign(4, 0.0f);
    ValueList values;
    std::size_t i = 0;
    // What a remote car does with each record: decode it against the keyframe, then read every value.
    for (auto _ : state) {
        if (!decoder.decode(1, r.records[i], values)) state.SkipWithError(decoder.error());
        NetStream s = NetStream::reader(std::move(values));
        if (!readVehicleRecord(s, in, scratch, shape, 1001)) state.SkipWithError("read failed");
        values = std::move(s.values());
        benchmark::DoNotOptimize(in);
        if (++i == r.records.size()) i = 0; // the first record is a keyframe: the loop stays whole
    }
    checkSizes(state, r);
}
BENCHMARK(BM_VehicleRecordDecode)->DenseRange(0, 2);
