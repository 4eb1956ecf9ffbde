/*
 * Writes and reads the byte format of the service: little-endian numbers, varints, length-prefixed
 * strings and typed values. A value list is a count, then one 4-bit tag per value packed two to a
 * byte, then the payloads in the same order; a tag alone can stand for a constant such as true or
 * zero. The writer appends to a buffer, while the reader moves a position through its data and
 * checks the remaining length before it touches a byte. A failed read returns a zero or empty
 * result, so callers have to test ok() before they use what they read.
 */
#include "platform/net/Wire.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace Tolvane::Platform::Net {

namespace {

// Picks the exact form of a value. Zeros are compared by bits, not with ==, because -0.0f equals
// 0.0f but has its sign bit set; it gets the full Float tag and keeps its sign.
std::uint8_t tagOf(const Value& v) {
    switch (v.type()) {
    case ValueType::None: return WireTag::None;
    case ValueType::Bool: return v.asBool() ? WireTag::True : WireTag::False;
    case ValueType::Int: return WireTag::Int;
    case ValueType::Float: {
        float f = v.asFloat();
        return std::bit_cast<std::uint32_t>(f) == 0 ? WireTag::FloatZero : WireTag::Float;
    }
    case ValueType::String: return WireTag::String;
    case ValueType::Vector3: {
        auto p = v.asVector3();
        return (std::bit_cast<std::uint32_t>(p.x) | std::bit_cast<std::uint32_t>(p.y) |
                std::bit_cast<std::uint32_t>(p.z)) == 0
                   ? WireTag::Vector3Zero
                   : WireTag::Vector3;
    }
    case ValueType::Quaternion: {
        auto q = v.asQuaternion();
        return (std::bit_cast<std::uint32_t>(q.x) | std::bit_cast<std::uint32_t>(q.y) |
                std::bit_cast<std::uint32_t>(q.z)) == 0 &&
                       std::bit_cast<std::uint32_t>(q.w) == std::bit_cast<std::uint32_t>(1.0f)
                   ? WireTag::QuaternionIdentity
                   : WireTag::Quaternion;
    }
    }
    return WireTag::None;
}

// Rounded numbers stay below this magnitude (in steps) so that the zigzag form,
// shifted left by its escape bit, fits 32 bits.
constexpr double kScaledLimit = 536870912.0; // 2^29
// No packed rotation can equal this: its three 10-bit fields would all be 1023, and the writer
// stops at 1022.
constexpr std::uint32_t kRotationEscape = 0xFFFFFFFFu;
// Beside the largest component of a unit quaternion no other exceeds 1/sqrt(2), so multiplying by
// this stretches the rest to -1 .. 1 and uses the whole field.
constexpr double kSqrt2 = 1.41421356237309504880;
constexpr int kRotationSteps = 511; // a field holds 0 .. 2 * kRotationSteps

} // namespace

// With compact set, floats, vectors and quaternions get the rounded tag whatever they hold, even
// zero or identity; other types fall through to their exact tag.
std::uint8_t wireTag(const Value& v, bool compact) {
    if (compact) {
        switch (v.type()) {
        case ValueType::Float: return WireTag::FloatCompact;
        case ValueType::Vector3: return WireTag::Vector3Compact;
        case ValueType::Quaternion: return WireTag::QuaternionCompact;
        default: break;
        }
    }
    return tagOf(v);
}

// Maps a constant's tag to the tag of the same type that carries a payload. True and False stay as
// they are, since they have no such form.
std::uint8_t changedTag(std::uint8_t tag) {
    switch (tag) {
    case WireTag::FloatZero: return WireTag::Float;
    case WireTag::Vector3Zero: return WireTag::Vector3;
    case WireTag::QuaternionIdentity: return WireTag::Quaternion;
    default: return tag;
    }
}

// Compares types rather than contents: True matches False, and FloatZero matches Float. A compact
// tag does not match the exact tag of its type, because the payloads differ.
bool sameWireKind(std::uint8_t a, std::uint8_t b) {
    auto kind = [](std::uint8_t t) -> std::uint8_t {
        if (t == WireTag::True) return WireTag::False;
        return changedTag(t);
    };
    return kind(a) == kind(b);
}

void ByteWriter::u16(std::uint16_t v) {
    buf_->push_back(static_cast<std::uint8_t>(v));
    buf_->push_back(static_cast<std::uint8_t>(v >> 8));
}

void ByteWriter::u32(std::uint32_t v) {
    std::uint8_t b[4] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                         static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
    buf_->insert(buf_->end(), b, b + 4);
}

// Seven bits per byte, lowest first, with the top bit set while more follow: 300 becomes 0xAC
// 0x02. A full 32-bit number takes five bytes.
void ByteWriter::varU32(std::uint32_t v) {
    while (v >= 0x80) {
        buf_->push_back(static_cast<std::uint8_t>(v | 0x80));
        v >>= 7;
    }
    buf_->push_back(static_cast<std::uint8_t>(v));
}

void ByteWriter::f32(float v) { u32(std::bit_cast<std::uint32_t>(v)); }

void ByteWriter::string(std::string_view s) {
    varU32(static_cast<std::uint32_t>(s.size()));
    buf_->insert(buf_->end(), s.begin(), s.end());
}

void ByteWriter::vector3(Platform::Vector3 v) {
    f32(v.x);
    f32(v.y);
    f32(v.z);
}

void ByteWriter::quaternion(Platform::Quaternion q) {
    f32(q.x);
    f32(q.y);
    f32(q.z);
    f32(q.w);
}

// Sends v as a whole number of steps of 1/scale. The lowest bit of the varint tells the forms
// apart: 0 for a rounded number, 1 for the escape.
void ByteWriter::scaled(float v, float scale) {
    const double q = std::round(static_cast<double>(v) * scale);
    // Has to come before the cast, which is undefined for a double outside the range of the
    // integer.
    if (std::isfinite(v) && std::abs(q) < kScaledLimit) {
        const auto i = static_cast<std::int32_t>(q);
        // Zigzag keeps small negative numbers short: -3 steps become 5, and with the escape bit
        // below it the varint is 10.
        const std::uint32_t zigzag = (static_cast<std::uint32_t>(i) << 1) ^ static_cast<std::uint32_t>(i >> 31);
        varU32(zigzag << 1);
    } else {
        u8(1); // the escape: the raw float follows
        f32(v);
    }
}

// Packs a rotation into 32 bits: the index of the largest component in the top two, then the other
// three in x, y, z, w order, ten bits each. Identity has index 3 and three fields of 511, which
// gives 0xDFF7FDFF. The length is normalised away, and the reader may get -q for q.
void ByteWriter::compactRotation(Platform::Quaternion q) {
    const float c[4] = {q.x, q.y, q.z, q.w};
    double norm2 = 0;
    bool finite = true;
    for (float x : c) {
        finite = finite && std::isfinite(x);
        norm2 += static_cast<double>(x) * x;
    }
    // Only a rotation goes compact; anything else travels as it is.
    if (!finite || norm2 < 0.25 || norm2 > 4.0) {
        u32(kRotationEscape);
        quaternion(q);
        return;
    }
    int largest = 0;
    for (int k = 1; k < 4; ++k)
        if (std::abs(c[k]) > std::abs(c[largest])) largest = k;
    // q and -q are the same rotation: the largest component is sent as positive.
    const double scale = (c[largest] < 0 ? -1.0 : 1.0) / std::sqrt(norm2);
    std::uint32_t packed = static_cast<std::uint32_t>(largest) << 30;
    int shift = 20;
    for (int k = 0; k < 4; ++k) {
        if (k == largest) continue;
        const double x = c[k] * scale * kSqrt2; // within -1 .. 1
        // Maps -1, 0 and 1 to 0, 511 and 1022. The clamp absorbs rounding error at the ends, so
        // that 1023, which the reader rejects, is not written.
        const long field = std::clamp(std::lround((x + 1.0) * kRotationSteps), 0L, 2L * kRotationSteps);
        packed |= static_cast<std::uint32_t>(field) << shift;
        shift -= 10;
    }
    u32(packed);
}

void ByteWriter::bytes(std::span<const std::uint8_t> b) { buf_->insert(buf_->end(), b.begin(), b.end()); }

// The tag must suit the value's type: the string case dereferences getIf(), which is null for
// another type. Tags that say everything themselves write nothing. A zero float passed with the
// tag from changedTag() is written out as four bytes.
void ByteWriter::payload(const Value& v, std::uint8_t tag) {
    switch (tag) {
    case WireTag::Int: varS32(v.asInt()); break;
    case WireTag::Float: f32(v.asFloat()); break;
    case WireTag::String: string(*v.getIf<std::string>()); break;
    case WireTag::Vector3: vector3(v.asVector3()); break;
    case WireTag::Quaternion: quaternion(v.asQuaternion()); break;
    case WireTag::FloatCompact: scaled(v.asFloat(), kFloatScale); break;
    case WireTag::Vector3Compact: {
        const Platform::Vector3 p = v.asVector3();
        scaled(p.x, kVectorScale);
        scaled(p.y, kVectorScale);
        scaled(p.z, kVectorScale);
        break;
    }
    case WireTag::QuaternionCompact: compactRotation(v.asQuaternion()); break;
    default: break;
    }
}

void ByteWriter::values(const ValueList& list) { values(list.data(), nullptr, list.size()); }

void ByteWriter::values(const Value* data, std::size_t count) { values(data, nullptr, count); }

// `compact` holds one flag per value, or is null when none is to be rounded.
void ByteWriter::values(const Value* data, const std::uint8_t* compact, std::size_t count) {
    varU32(static_cast<std::uint32_t>(count));
    std::size_t tagStart = buf_->size();
    // The tag bytes are zeroed because the loop ORs each 4-bit tag into place, even indexes in the
    // low half. Three values take two bytes, and the unused high half stays 0, as the reader
    // demands.
    buf_->resize(tagStart + (count + 1) / 2, 0);
    for (std::size_t i = 0; i < count; ++i) {
        std::uint8_t tag = wireTag(data[i], compact && compact[i]);
        (*buf_)[tagStart + i / 2] |= static_cast<std::uint8_t>(i % 2 ? tag << 4 : tag);
    }
    // The tags are worked out again with the same arguments, so each payload matches the tag
    // already written for it.
    for (std::size_t i = 0; i < count; ++i) payload(data[i], wireTag(data[i], compact && compact[i]));
}

std::uint8_t ByteReader::u8() {
    if (!need(1)) return 0;
    return data_[pos_++];
}

std::uint16_t ByteReader::u16() {
    if (!need(2)) return 0;
    std::uint16_t v = static_cast<std::uint16_t>(data_[pos_] | (data_[pos_ + 1] << 8));
    pos_ += 2;
    return v;
}

std::uint32_t ByteReader::u32() {
    if (!need(4)) return 0;
    std::uint32_t v = static_cast<std::uint32_t>(data_[pos_]) | (static_cast<std::uint32_t>(data_[pos_ + 1]) << 8) |
                      (static_cast<std::uint32_t>(data_[pos_ + 2]) << 16) |
                      (static_cast<std::uint32_t>(data_[pos_ + 3]) << 24);
    pos_ += 4;
    return v;
}

std::uint32_t ByteReader::varU32() {
    std::uint32_t v = 0;
    for (int shift = 0; shift < 35; shift += 7) {
        if (!need(1)) return 0;
        std::uint8_t b = data_[pos_++];
        // The fifth byte has room for only the top four bits of the result. Anything above them,
        // the continuation bit included, is an error.
        if (shift == 28 && (b & 0xF0)) {
            fail("varint overflow");
            return 0;
        }
        v |= static_cast<std::uint32_t>(b & 0x7F) << shift;
        if (!(b & 0x80)) return v;
    }
    fail("varint overflow");
    return 0;
}

float ByteReader::f32() { return std::bit_cast<float>(u32()); }

bool ByteReader::boolean() {
    std::uint8_t b = u8();
    if (b > 1) fail("bad bool");
    return b == 1;
}

// The view points into the reader's data without a copy, so it must not outlive those bytes;
// string() makes a copy.
std::string_view ByteReader::stringView(std::size_t maxLength) {
    std::uint32_t n = varU32();
    if (!ok()) return {};
    if (n > maxLength) {
        fail("string too long");
        return {};
    }
    if (!need(n)) return {};
    std::string_view s(reinterpret_cast<const char*>(data_ + pos_), n);
    pos_ += n;
    return s;
}

std::string ByteReader::string(std::size_t maxLength) { return std::string(stringView(maxLength)); }

Platform::Vector3 ByteReader::vector3() {
    Platform::Vector3 v;
    v.x = f32();
    v.y = f32();
    v.z = f32();
    return v;
}

Platform::Quaternion ByteReader::quaternion() {
    Platform::Quaternion q;
    q.x = f32();
    q.y = f32();
    q.z = f32();
    q.w = f32();
    return q;
}

float ByteReader::scaled(float scale) {
    const std::uint32_t v = varU32();
    if (v & 1) {
        // The writer's escape is exactly 1, so other odd numbers are malformed.
        if (v != 1) fail("bad rounded number");
        return f32();
    }
    const std::uint32_t zigzag = v >> 1;
    // Undoes the zigzag: for 10 on the wire, zigzag is 5, and 2 XOR all ones gives -3.
    const auto i = static_cast<std::int32_t>((zigzag >> 1) ^ (~(zigzag & 1) + 1));
    return static_cast<float>(static_cast<double>(i) / scale);
}

Platform::Quaternion ByteReader::compactRotation() {
    const std::uint32_t packed = u32();
    // Must be tested before the fields are unpacked, since the escape's fields of 1023 would fail
    // the range check.
    if (packed == kRotationEscape) return quaternion();
    const int largest = static_cast<int>(packed >> 30);
    double c[4] = {0, 0, 0, 0};
    double sum = 0;
    int shift = 20;
    for (int k = 0; k < 4; ++k) {
        if (k == largest) continue;
        const std::uint32_t field = (packed >> shift) & 0x3FF;
        shift -= 10;
        if (field > 2u * kRotationSteps) {
            fail("bad compact rotation");
            return {};
        }
        c[k] = (static_cast<double>(field) / kRotationSteps - 1.0) / kSqrt2;
        sum += c[k] * c[k];
    }
    // The writer made this component positive and the length 1, so the other three determine it.
    // The max() keeps the root real when their squares add up to more than 1.
    c[largest] = std::sqrt(std::max(0.0, 1.0 - sum));
    return Platform::Quaternion{static_cast<float>(c[0]), static_cast<float>(c[1]), static_cast<float>(c[2]),
                                static_cast<float>(c[3])};
}

Value ByteReader::payload(std::uint8_t tag, std::size_t maxString) {
    switch (tag) {
    case WireTag::None: return {};
    case WireTag::False: return Value(false);
    case WireTag::True: return Value(true);
    case WireTag::Int: return Value(varS32());
    case WireTag::Float: return Value(f32());
    case WireTag::FloatZero: return Value(0.0f);
    case WireTag::String: return Value(string(maxString));
    case WireTag::Vector3: return Value(vector3());
    case WireTag::Vector3Zero: return Value(Platform::Vector3{});
    case WireTag::Quaternion: return Value(quaternion());
    // Relies on a default quaternion being 0, 0, 0, 1, the bits for which tagOf() chooses this
    // tag.
    case WireTag::QuaternionIdentity: return Value(Platform::Quaternion{});
    case WireTag::FloatCompact: return Value(scaled(kFloatScale));
    case WireTag::Vector3Compact: {
        Platform::Vector3 p;
        p.x = scaled(kVectorScale);
        p.y = scaled(kVectorScale);
        p.z = scaled(kVectorScale);
        return Value(p);
    }
    case WireTag::QuaternionCompact: return Value(compactRotation());
    default: fail("unknown value tag"); return {};
    }
}

std::span<const std::uint8_t> ByteReader::bytes(std::size_t n) {
    if (!need(n)) return {};
    std::span<const std::uint8_t> s(data_ + pos_, n);
    pos_ += n;
    return s;
}

// Reads a count that the rest of the message could really hold: with 10 bytes left and at least 4
// per item, 3 is refused. A minimum of 0 leaves only the check against max.
std::uint32_t ByteReader::count(std::uint32_t max, std::size_t minBytesPerItem) {
    std::uint32_t n = varU32();
    if (!ok()) return 0;
    if (n > max || (minBytesPerItem > 0 && n > remaining() / minBytesPerItem)) {
        fail("count out of range");
        return 0;
    }
    return n;
}

bool ByteReader::values(ValueList& out, std::size_t maxCount, std::size_t maxString) {
    std::vector<std::uint8_t> tags;
    return values(out, tags, maxCount, maxString);
}

bool ByteReader::values(ValueList& out, std::vector<std::uint8_t>& tagsOut, std::size_t maxCount,
                        std::size_t maxString) {
    out.clear();
    tagsOut.clear();
    std::uint32_t n = varU32();
    if (!ok()) return false;
    // Each value needs at least half a byte of tags, so n is held to about twice the bytes left
    // before memory is reserved for it.
    if (n > maxCount || (n + 1) / 2 > remaining()) {
        fail("value count out of range");
        return false;
    }
    const std::uint8_t* tags = data_ + pos_;
    pos_ += (n + 1) / 2;
    if (n % 2 && (tags[n / 2] >> 4) != 0) {
        fail("bad value tag padding");
        return false;
    }
    out.reserve(n);
    tagsOut.reserve(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        std::uint8_t tag = i % 2 ? tags[i / 2] >> 4 : tags[i / 2] & 0x0F;
        out.push_back(payload(tag, maxString));
        tagsOut.push_back(tag);
        // A failure empties both lists, so the caller does not see the values read before it.
        if (!ok()) {
            out.clear();
            tagsOut.clear();
            return false;
        }
    }
    return true;
}

// Moves past a list with the same checks as values() but builds no list. Returns the number of
// values, 0 for an empty list, or -1 on malformed input.
int ByteReader::skipValues(std::size_t maxCount, std::size_t maxString) {
    std::uint32_t n = varU32();
    if (!ok()) return -1;
    if (n > maxCount || (n + 1) / 2 > remaining()) {
        fail("value count out of range");
        return -1;
    }
    const std::uint8_t* tags = data_ + pos_;
    pos_ += (n + 1) / 2;
    if (n % 2 && (tags[n / 2] >> 4) != 0) {
        fail("bad value tag padding");
        return -1;
    }
    for (std::uint32_t i = 0; i < n && ok(); ++i) {
        std::uint8_t tag = i % 2 ? tags[i / 2] >> 4 : tags[i / 2] & 0x0F;
        switch (tag) {
        case WireTag::None:
        case WireTag::False:
        case WireTag::True:
        case WireTag::FloatZero:
        case WireTag::Vector3Zero:
        case WireTag::QuaternionIdentity: break;
        case WireTag::Int: varU32(); break;
        // The position moves only when the bytes are there; otherwise ok() ends the loop.
        case WireTag::Float: need(4) && (pos_ += 4); break;
        case WireTag::String: stringView(maxString); break;
        case WireTag::Vector3: need(12) && (pos_ += 12); break;
        case WireTag::Quaternion: need(16) && (pos_ += 16); break;
        // These have no fixed length because of their escapes, so they are decoded and the result
        // is dropped.
        case WireTag::FloatCompact:
        case WireTag::Vector3Compact:
        case WireTag::QuaternionCompact: payload(tag, maxString); break;
        default: fail("unknown value tag"); break;
        }
    }
    return ok() ? static_cast<int>(n) : -1;
}

} // namespace Tolvane::Platform::Net
