#include "platform/net/Wire.h"

#include <bit>
#include <cstring>

namespace Tolvane::Platform::Net {

namespace {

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

} // namespace

void ByteWriter::u16(std::uint16_t v) {
    buf_->push_back(static_cast<std::uint8_t>(v));
    buf_->push_back(static_cast<std::uint8_t>(v >> 8));
}

void ByteWriter::u32(std::uint32_t v) {
    std::uint8_t b[4] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                         static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
    buf_->insert(buf_->end(), b, b + 4);
}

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

void ByteWriter::bytes(std::span<const std::uint8_t> b) { buf_->insert(buf_->end(), b.begin(), b.end()); }

void ByteWriter::values(const ValueList& list) { values(list.data(), list.size()); }

void ByteWriter::values(const Value* data, std::size_t count) {
    varU32(static_cast<std::uint32_t>(count));
    std::size_t tagStart = buf_->size();
    buf_->resize(tagStart + (count + 1) / 2, 0);
    for (std::size_t i = 0; i < count; ++i) {
        std::uint8_t tag = tagOf(data[i]);
        (*buf_)[tagStart + i / 2] |= static_cast<std::uint8_t>(i % 2 ? tag << 4 : tag);
    }
    for (std::size_t i = 0; i < count; ++i) {
        const Value& v = data[i];
        switch (tagOf(v)) {
        case WireTag::Int: varS32(v.asInt()); break;
        case WireTag::Float: f32(v.asFloat()); break;
        case WireTag::String: string(*v.getIf<std::string>()); break;
        case WireTag::Vector3: vector3(v.asVector3()); break;
        case WireTag::Quaternion: quaternion(v.asQuaternion()); break;
        default: break;
        }
    }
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

std::span<const std::uint8_t> ByteReader::bytes(std::size_t n) {
    if (!need(n)) return {};
    std::span<const std::uint8_t> s(data_ + pos_, n);
    pos_ += n;
    return s;
}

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
    out.clear();
    std::uint32_t n = varU32();
    if (!ok()) return false;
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
    for (std::uint32_t i = 0; i < n; ++i) {
        std::uint8_t tag = i % 2 ? tags[i / 2] >> 4 : tags[i / 2] & 0x0F;
        switch (tag) {
        case WireTag::None: out.emplace_back(); break;
        case WireTag::False: out.emplace_back(false); break;
        case WireTag::True: out.emplace_back(true); break;
        case WireTag::Int: out.emplace_back(varS32()); break;
        case WireTag::Float: out.emplace_back(f32()); break;
        case WireTag::FloatZero: out.emplace_back(0.0f); break;
        case WireTag::String: out.emplace_back(string(maxString)); break;
        case WireTag::Vector3: out.emplace_back(vector3()); break;
        case WireTag::Vector3Zero: out.emplace_back(Platform::Vector3{}); break;
        case WireTag::Quaternion: out.emplace_back(quaternion()); break;
        case WireTag::QuaternionIdentity: out.emplace_back(Platform::Quaternion{}); break;
        default: fail("unknown value tag"); break;
        }
        if (!ok()) {
            out.clear();
            return false;
        }
    }
    return true;
}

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
        case WireTag::Float: need(4) && (pos_ += 4); break;
        case WireTag::String: stringView(maxString); break;
        case WireTag::Vector3: need(12) && (pos_ += 12); break;
        case WireTag::Quaternion: need(16) && (pos_ += 16); break;
        default: fail("unknown value tag"); break;
        }
    }
    return ok() ? static_cast<int>(n) : -1;
}

} // namespace Tolvane::Platform::Net
