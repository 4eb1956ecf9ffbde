/*
 * Counts, writes, checks and reads the vehicle state record, all through the visitor
 * forEachRecordValue, so a value added there reaches every one of these steps. Reading goes in
 * stages: compare the count, fill the scratch record, look for type failures, test plausibility,
 * and only then copy into the caller's record. The functions at the end move values between the
 * mirrors and the car's controller or AI driver, turning enumerations into integers and back.
 */
#include "vehicles/VehicleStateRecord.h"

#include <cmath>
#include <type_traits>

#include "platform/base/Log.h"

namespace Tolvane {

using Platform::Net::NetStream;

// Counts by visiting a throwaway record, so no number has to be kept in step by hand. A vector or
// rotation counts as one value: with four wheels the result is 57 outside the arena, 58 in it, and
// 71 for an arena bot, whose AI state adds 13.
std::size_t vehicleRecordLength(std::size_t wheels, VehicleRecordShape shape) {
    VehicleRecord r;
    r.controller.cambers.assign(wheels, 0.0f);
    std::size_t n = 0;
    forEachRecordValue(r, shape, [&n](auto&) { ++n; });
    return n;
}

void writeVehicleRecord(NetStream& stream, VehicleRecord& record, VehicleRecordShape shape) {
    // Numbers go rounded to what the remote blend needs (1 cm, 0.001, a 32-bit rotation).
    forEachRecordValue(record, shape, [&stream](auto& v) {
        using T = std::decay_t<decltype(v)>;
        // Only floats, vectors and rotations are rounded; integers, flags and text are written as
        // they are.
        if constexpr (std::is_same_v<T, float> || std::is_same_v<T, Platform::Vector3> ||
                      std::is_same_v<T, Platform::Quaternion>)
            stream.write(v, Platform::Net::Rounding::Compact);
        else
            stream.write(v);
    });
}

const char* implausibleVehicleValue(VehicleRecord& r, VehicleRecordShape shape) {
    auto finite3 = [](Platform::Vector3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); };
    auto within = [](Platform::Vector3 v, float limit) {
        return std::abs(v.x) <= limit && std::abs(v.y) <= limit && std::abs(v.z) <= limit;
    };
    // The limit holds for each axis, not for the distance: 90 km along both x and z passes.
    if (!finite3(r.position) || !within(r.position, kMaxRecordCoordinate)) return "position";
    const Platform::Quaternion q = r.rotation;
    // The squared length needs no root. A length of 0.98 gives 0.9604 and passes, 0.97 gives
    // 0.9409 and fails, and the record's default rotation of four zeros fails as well.
    const float norm2 = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    if (!std::isfinite(norm2) || std::abs(norm2 - 1.0f) > kRecordRotationTolerance) return "rotation";
    if (!finite3(r.velocity) || !within(r.velocity, kMaxRecordSpeed)) return "velocity";
    const char* bad = nullptr;
    // The visitor cannot stop early, so `bad` keeps the first finding while the remaining values
    // go by. Vectors and rotations are skipped here, having been tested above.
    forEachRecordValue(r, shape, [&bad](const auto& v) {
        if constexpr (std::is_same_v<std::decay_t<decltype(v)>, float>)
            if (!bad && !std::isfinite(v)) bad = "number";
    });
    return bad;
}

namespace {
// Picks the read call from the field's type at compile time. Whatever is not listed falls to
// readQuaternion, so a new kind of field needs its own branch.
template <class T>
void readInto(NetStream& s, T& v) {
    if constexpr (std::is_same_v<T, std::int32_t>) v = s.readInt();
    else if constexpr (std::is_same_v<T, float>) v = s.readFloat();
    else if constexpr (std::is_same_v<T, bool>) v = s.readBool();
    else if constexpr (std::is_same_v<T, std::string>) v = s.readString();
    else if constexpr (std::is_same_v<T, Platform::Vector3>) v = s.readVector3();
    else v = s.readQuaternion();
}
} // namespace

bool readVehicleRecord(NetStream& stream, VehicleRecord& record, VehicleRecord& scratch, VehicleRecordShape shape,
                       int viewId) {
    const std::size_t expected = vehicleRecordLength(record.controller.cambers.size(), shape);
    const std::size_t got = stream.count();
    // Compared before anything is read, so a disagreement over the shape or the wheel count ends
    // here: a record of 57 values is short for a four-wheeled car in the arena, which expects 58.
    if (got != expected) {
        Platform::Log::warning("Vehicle record of view " + std::to_string(viewId) + " skipped: " +
                               std::to_string(got) + " values, expected " + std::to_string(expected) +
                               (got < expected ? " (short)" : " (long)"));
        return false;
    }
    // The visitor walks scratch's own cambers, so their number decides how many are read.
    scratch.controller.cambers.resize(record.controller.cambers.size());
    forEachRecordValue(scratch, shape, [&stream](auto& v) { readInto(stream, v); });
    // Checked once after the whole pass; the values read up to then are only in scratch.
    if (stream.failed()) {
        Platform::Log::warning("Vehicle record of view " + std::to_string(viewId) +
                               " skipped: a value of the wrong type");
        return false;
    }
    if (const char* bad = implausibleVehicleValue(scratch, shape)) {
        Platform::Log::warning("Vehicle record of view " + std::to_string(viewId) + " skipped: a non-finite or absurd " +
                               bad);
        return false;
    }
    // Same sizes on both sides: the copy reuses the camber storage.
    auto copy = [](auto& to, auto& from) { to = from; };
    VehicleRecord& from = scratch;
    record.health = from.health;
    // forEachControllerPair does not cover the cambers, since the controller has no paired field
    // for them here.
    record.controller.cambers.assign(from.controller.cambers.begin(), from.controller.cambers.end());
    forEachControllerPair(record.controller, from.controller, copy);
    record.position = from.position;
    record.rotation = from.rotation;
    record.velocity = from.velocity;
    if (shape.arena && shape.bot) forEachAIPair(record.ai, from.ai, copy);
    return true;
}

namespace {
// Tests the controller side's type, because the mirror keeps an enumeration as a plain integer and
// cannot tell it apart.
struct ToMirror {
    template <class M, class C>
    void operator()(M& m, const C& c) const {
        if constexpr (std::is_enum_v<C>) m = static_cast<M>(c);
        else m = c;
    }
};
// The reverse direction, with the same test: the integer is cast back to the controller's
// enumeration.
struct ToController {
    template <class M, class C>
    void operator()(const M& m, C& c) const {
        if constexpr (std::is_enum_v<C>) c = static_cast<C>(m);
        else c = m;
    }
};
} // namespace

// Cambers are left to the caller, which reads them from the wheel colliders.
void copyFromController(VehicleControllerMirror& mirror, const Platform::CarController& controller) {
    forEachControllerPair(mirror, controller, ToMirror{});
}
// Overwrites each paired controller value, so on a remote car anything computed locally for them
// lasts until the next blend step at most.
void copyToController(const VehicleControllerMirror& mirror, Platform::CarController& controller) {
    forEachControllerPair(mirror, controller, ToController{});
}
void copyFromAI(VehicleAIMirror& mirror, const Platform::AICarController& ai) { forEachAIPair(mirror, ai, ToMirror{}); }
void copyToAI(const VehicleAIMirror& mirror, Platform::AICarController& ai) { forEachAIPair(mirror, ai, ToController{}); }

} // namespace Tolvane
