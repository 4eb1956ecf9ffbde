// Fuzz target of the state stream's reading side: a remote car's StreamDecoder and
// the vehicle record reader, fed a mix of records written by a real StreamEncoder
// (a cruising car whose values the input may replace with any bit pattern), lost
// records, damaged copies of them and raw bytes from other senders.
//
// Input: byte 0 picks the car kind (online car, arena player, arena robot) and its
// wheel count; then steps, each a byte whose low three bits are the step:
//   0 raw       sender in bits 3-4, a 16-bit length (11 bits used), the bytes
//   1 send      the car moves on (bits 3-7 ticks) and the owner's record is delivered
//   2 set       a record value (a byte: which, in record order) takes four raw bytes
//   3 damage    the last record sent, one byte (16-bit position) xored with a byte, delivered
//   4 lose      the car moves on and its record is lost on the way
//   5 keyframe  the next record is a keyframe; bits 3-7: the keyframe interval
//   6 reset     the reader forgets its keyframe
//   7 shape     the writer streams another kind of car (bits 3-4) from now on
//
// Checked after every step (a failure traps):
// - a record the reader accepts holds at most the record limits;
// - a vehicle record the reader accepts has only finite numbers, a plausible pose and
//   a unit rotation; a refused one leaves the car as it was;
// - every record the owner may send (within the sender's own limits) decodes on a
//   reader that got all of them, to the written values within their rounding;
// - a reader that lost or refused records but took an owner's record has exactly
//   what the reader that got every record has.

#include "bench/net/vehicle_record.h"
#include "platform/base/Log.h"
#include "platform/net/NetStream.h"
#include "platform/net/Wire.h"
#include "vehicles/VehicleStateRecord.h"

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

namespace {

using namespace Tolvane;
using namespace Tolvane::Platform::Net;
using Tolvane::Platform::Quaternion;
using Tolvane::Platform::Vector3;

void check(bool ok) {
    if (!ok) __builtin_trap();
}

struct Input {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t pos = 0;
    bool more() const { return pos < size; }
    std::uint8_t u8() { return pos < size ? data[pos++] : 0; }
    std::uint16_t u16() { return static_cast<std::uint16_t>(u8() | (u8() << 8)); }
    std::uint32_t u32() { return static_cast<std::uint32_t>(u16()) | (static_cast<std::uint32_t>(u16()) << 16); }
    std::span<const std::uint8_t> take(std::size_t n) {
        n = std::min(n, size - pos);
        std::span<const std::uint8_t> s(data + pos, n);
        pos += n;
        return s;
    }
};

bool sameBits(float a, float b) { return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b); }
bool sameBits(Vector3 a, Vector3 b) { return sameBits(a.x, b.x) && sameBits(a.y, b.y) && sameBits(a.z, b.z); }
bool sameBits(Quaternion a, Quaternion b) {
    return sameBits(a.x, b.x) && sameBits(a.y, b.y) && sameBits(a.z, b.z) && sameBits(a.w, b.w);
}

bool sameValue(const Value& a, const Value& b) {
    if (a.type() != b.type()) return false;
    switch (a.type()) {
    case ValueType::Float: return sameBits(a.asFloat(), b.asFloat());
    case ValueType::Vector3: return sameBits(a.asVector3(), b.asVector3());
    case ValueType::Quaternion: return sameBits(a.asQuaternion(), b.asQuaternion());
    default: return a == b;
    }
}

bool sameValues(const ValueList& a, const ValueList& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!sameValue(a[i], b[i])) return false;
    return true;
}

// A rounded number: within half a step of what was written while it fits the rounded
// form, else exactly what was written.
bool roundedFloat(float written, float got, double scale) {
    const double steps = std::round(static_cast<double>(written) * scale);
    if (!std::isfinite(written) || std::abs(steps) >= 536870912.0) return sameBits(written, got);
    return std::isfinite(got) && std::abs(static_cast<double>(got) - written) <= 0.5 / scale + 1e-6 * std::abs(written);
}

// A compact rotation: a unit rotation within a quarter of a degree of the written one
// (normalised) while it is one, else exactly what was written.
bool roundedRotation(Quaternion written, Quaternion got) {
    const double c[4] = {written.x, written.y, written.z, written.w};
    double norm2 = 0;
    bool finite = true;
    for (double x : c) {
        finite = finite && std::isfinite(x);
        norm2 += x * x;
    }
    if (!finite || norm2 < 0.25 || norm2 > 4.0) return sameBits(written, got);
    const double g[4] = {got.x, got.y, got.z, got.w};
    double gotNorm2 = 0, dot = 0;
    for (int k = 0; k < 4; ++k) {
        gotNorm2 += g[k] * g[k];
        dot += g[k] * c[k];
    }
    if (!std::isfinite(gotNorm2) || std::abs(gotNorm2 - 1.0) > 1e-5) return false;
    return std::abs(dot) / std::sqrt(norm2) >= std::cos(0.25 * 3.14159265358979 / 180.0 / 2.0);
}

bool roundedValue(const Value& written, bool compact, const Value& got) {
    if (!compact || written.type() != got.type()) return sameValue(written, got);
    switch (written.type()) {
    case ValueType::Float: return roundedFloat(written.asFloat(), got.asFloat(), kFloatScale);
    case ValueType::Vector3: {
        const Vector3 w = written.asVector3(), g = got.asVector3();
        return roundedFloat(w.x, g.x, kVectorScale) && roundedFloat(w.y, g.y, kVectorScale) &&
               roundedFloat(w.z, g.z, kVectorScale);
    }
    case ValueType::Quaternion: return roundedRotation(written.asQuaternion(), got.asQuaternion());
    default: return sameValue(written, got);
    }
}

// What the sending client lets go out (MultiplayerClient::serializeViews).
bool sendable(const NetStream& stream, const std::vector<std::uint8_t>& record) {
    return unsendableRecord(stream, record) == nullptr;
}

void checkLimits(const ValueList& values) {
    check(values.size() <= kMaxRecordValues);
    for (const Value& v : values)
        if (const std::string* s = v.getIf<std::string>()) check(s->size() <= kMaxRecordString);
}

bool finite3(Vector3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Every number of an accepted car is finite, its pose and speed are within the
// world, its rotation is one.
void checkAcceptedCar(VehicleRecord& r, VehicleRecordShape shape) {
    forEachRecordValue(r, shape, [](auto& v) {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, float>) check(std::isfinite(v));
        else if constexpr (std::is_same_v<T, Vector3>) check(finite3(v));
        else if constexpr (std::is_same_v<T, Quaternion>)
            check(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && std::isfinite(v.w));
    });
    for (float c : {r.position.x, r.position.y, r.position.z}) check(std::abs(c) <= kMaxRecordCoordinate);
    for (float c : {r.velocity.x, r.velocity.y, r.velocity.z}) check(std::abs(c) <= kMaxRecordSpeed);
    const Quaternion q = r.rotation;
    check(std::abs(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w - 1.0f) <= kRecordRotationTolerance);
}

ValueList valuesOf(VehicleRecord& r, VehicleRecordShape shape) {
    NetStream s = NetStream::writer();
    writeVehicleRecord(s, r, shape);
    return s.values();
}

// The owner's side: a cruising car, with the values the input replaced kept replaced.
struct Owner {
    Owner(BenchNet::CarKind k, std::size_t w) : kind(k), wheels(w) {}
    BenchNet::CarKind kind;
    std::size_t wheels;
    int tick = 0;
    std::vector<std::pair<std::size_t, std::uint32_t>> replaced; // value index, raw bits
    StreamEncoder encoder;

    VehicleRecord record() const {
        BenchNet::CruisingCar car(kind);
        car.advance(tick);
        VehicleRecord r = car.record();
        r.controller.cambers.resize(wheels, -1.0f);
        const VehicleRecordShape shape = BenchNet::shapeOf(kind);
        for (const auto& change : replaced) {
            const std::size_t index = change.first;
            const std::uint32_t bits = change.second;
            std::size_t i = 0;
            forEachRecordValue(r, shape, [&](auto& v) {
                if (i++ != index) return;
                using T = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<T, float>) v = std::bit_cast<float>(bits);
                else if constexpr (std::is_same_v<T, std::int32_t>) v = static_cast<std::int32_t>(bits);
                else if constexpr (std::is_same_v<T, bool>) v = (bits & 1) != 0;
                else if constexpr (std::is_same_v<T, std::string>) v.assign(bits % 300, static_cast<char>('a' + bits % 26));
                else if constexpr (std::is_same_v<T, Vector3>)
                    v = Vector3{std::bit_cast<float>(bits), v.y, std::bit_cast<float>(bits ^ 0x80000000u)};
                else if constexpr (std::is_same_v<T, Quaternion>)
                    v = Quaternion{v.x, std::bit_cast<float>(bits), v.z, v.w};
            });
        }
        return r;
    }

    // The next record: its values as written, their rounding flags and its bytes.
    void encode(NetStream& stream, std::vector<std::uint8_t>& out) {
        VehicleRecord r = record();
        stream = NetStream::writer();
        writeVehicleRecord(stream, r, BenchNet::shapeOf(kind));
        out.clear();
        encoder.encode(stream, out);
    }
};

// A reading client: its decoder and the remote car it drives.
struct Reader {
    StreamDecoder decoder;
    VehicleRecord car, scratch;
    VehicleRecordShape shape;
    std::size_t wheels;

    Reader(VehicleRecordShape s, std::size_t w) : shape(s), wheels(w) {
        car.controller.cambers.assign(w, 0.0f);
        car.rotation = Quaternion{};
        scratch.controller.cambers.assign(w, 0.0f);
    }

    // Delivers a record; the decoded values when the decoder took it.
    std::optional<ValueList> deliver(int sender, std::span<const std::uint8_t> bytes) {
        ValueList values;
        if (!decoder.decode(sender, bytes, values)) {
            check(values.empty());
            return std::nullopt;
        }
        checkLimits(values);
        VehicleRecord before = car;
        const ValueList beforeValues = valuesOf(before, shape);
        NetStream in = NetStream::reader(values);
        if (readVehicleRecord(in, car, scratch, shape, 1001)) {
            checkAcceptedCar(car, shape);
        } else {
            check(car.controller.cambers.size() == wheels);
            check(sameValues(valuesOf(car, shape), beforeValues));
        }
        return values;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static bool quiet = (Platform::Log::consoleLevel(Platform::LogLevel::Error), true);
    (void)quiet;
    if (size == 0) return 0;
    Input in{data, size};
    const std::uint8_t first = in.u8();
    const auto kind = static_cast<BenchNet::CarKind>(first % 3);
    const std::size_t wheels = 2 + (first / 3) % 5;
    const VehicleRecordShape shape = BenchNet::shapeOf(kind);

    Owner owner(kind, wheels);
    Reader lossy(shape, wheels);    // gets what the input lets through
    Reader complete(shape, wheels); // gets every record the owner may send, in order
    constexpr int kOwner = 2;
    bool completeInSync = false;    // holds the keyframe the owner's records are based on
    bool lossyTrusted = false;      // took nothing but the owner's records since its keyframe
    std::vector<std::uint8_t> last, bytes;
    NetStream written;

    auto send = [&](bool deliverToLossy) {
        owner.encode(written, bytes);
        if (!sendable(written, bytes)) {
            // The client skips it; a record based on it must not be taken for anything else.
            completeInSync = completeInSync && !isKeyframe(bytes);
            return;
        }
        last = bytes;
        auto got = complete.deliver(kOwner, bytes);
        if (isKeyframe(bytes)) completeInSync = true;
        if (completeInSync) {
            check(got.has_value());
            const auto& flags = written.compactFlags();
            check(got->size() == written.count());
            for (std::size_t i = 0; i < got->size(); ++i)
                check(roundedValue(written.values()[i], i < flags.size() && flags[i], (*got)[i]));
        }
        if (!deliverToLossy) return;
        auto taken = lossy.deliver(kOwner, bytes);
        if (!taken) return;
        if (isKeyframe(bytes)) lossyTrusted = true;
        if (lossyTrusted && completeInSync) check(sameValues(*taken, *got));
    };

    while (in.more()) {
        const std::uint8_t step = in.u8();
        const int arg = step >> 3;
        switch (step & 7) {
        case 0: {
            const int sender = arg & 3;
            const auto raw = in.take(in.u16() & 0x7FF);
            if (lossy.deliver(sender, raw) && sender == kOwner) lossyTrusted = false;
            break;
        }
        case 1: owner.tick += 1 + arg; send(true); break;
        case 2: {
            const std::size_t index = in.u8();
            const std::uint32_t bits = in.u32();
            owner.replaced.emplace_back(index, bits);
            break;
        }
        case 3: {
            if (last.empty()) break;
            std::vector<std::uint8_t> damaged = last;
            const std::size_t at = in.u16() % damaged.size();
            const std::uint8_t x = in.u8();
            damaged[at] ^= x ? x : 0x01;
            if (lossy.deliver(kOwner, damaged)) lossyTrusted = false;
            break;
        }
        case 4: owner.tick += 1 + arg; send(false); break;
        case 5:
            owner.encoder.forceKeyframe();
            owner.encoder.setKeyframeInterval(1 + arg);
            break;
        case 6: lossy.decoder.reset(); break;
        case 7: owner.kind = static_cast<BenchNet::CarKind>((arg & 3) % 3); break;
        }
    }
    return 0;
}
