#pragma once
// Byte-level encoding of the multiplayer protocol: little-endian numbers, varints,
// length-prefixed strings and compact typed value lists. Every read is bounds
// checked; the first failure makes the reader fail for good and reads then give
// zero values, so a decoder tests `ok()` once at the end.

#include "platform/net/Value.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Tolvane::Platform::Net {

class ByteWriter {
public:
    ByteWriter() = default;
    explicit ByteWriter(std::vector<std::uint8_t>& external) : buf_(&external) {}
    ByteWriter(const ByteWriter&) = delete;
    ByteWriter& operator=(const ByteWriter&) = delete;

    void u8(std::uint8_t v) { buf_->push_back(v); }
    void u16(std::uint16_t v);
    void u32(std::uint32_t v);
    void varU32(std::uint32_t v);
    void varS32(std::int32_t v) { varU32((static_cast<std::uint32_t>(v) << 1) ^ static_cast<std::uint32_t>(v >> 31)); }
    void f32(float v);
    void boolean(bool v) { u8(v ? 1 : 0); }
    void string(std::string_view s);
    void vector3(Platform::Vector3 v);
    void quaternion(Platform::Quaternion q);
    // Rounded numbers: a float to a multiple of 1/scale (a varint, or an escape and
    // the raw float when it is not finite or too large), and a unit rotation in 32
    // bits (which component is largest, and the other three in 10 bits each).
    void scaled(float v, float scale);
    void compactRotation(Platform::Quaternion q);
    void bytes(std::span<const std::uint8_t> b);
    // The payload of one value under its wire tag (nothing for the payload-free tags).
    void payload(const Value& v, std::uint8_t tag);

    // A value list: count, the four-bit type tags packed two to a byte, then the payloads.
    void values(const ValueList& list);
    void values(const Value* data, std::size_t count);
    // The same, with the values flagged in `compact` (one flag per value, or null)
    // sent rounded: floats to 0.001, vectors to 0.01, rotations in 32 bits (within 0.2 degree).
    void values(const Value* data, const std::uint8_t* compact, std::size_t count);

    std::vector<std::uint8_t>& buffer() { return *buf_; }
    std::size_t size() const { return buf_->size(); }
    std::vector<std::uint8_t> take() { return std::move(*buf_); }

private:
    std::vector<std::uint8_t> own_;
    std::vector<std::uint8_t>* buf_ = &own_;
};

class ByteReader {
public:
    ByteReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    explicit ByteReader(std::span<const std::uint8_t> s) : data_(s.data()), size_(s.size()) {}

    std::uint8_t u8();
    std::uint16_t u16();
    std::uint32_t u32();
    std::uint32_t varU32();
    std::int32_t varS32() {
        std::uint32_t z = varU32();
        return static_cast<std::int32_t>((z >> 1) ^ (~(z & 1) + 1));
    }
    float f32();
    bool boolean();
    // A string of at most maxLength bytes; a longer one fails the reader.
    std::string string(std::size_t maxLength);
    std::string_view stringView(std::size_t maxLength);
    Platform::Vector3 vector3();
    Platform::Quaternion quaternion();
    float scaled(float scale);
    Platform::Quaternion compactRotation();
    std::span<const std::uint8_t> bytes(std::size_t n);
    // The value a payload under `tag` holds (fails the reader on an unknown tag).
    Value payload(std::uint8_t tag, std::size_t maxString);
    // A count that must not exceed `max` (nor the bytes left, when each item takes at least one).
    std::uint32_t count(std::uint32_t max, std::size_t minBytesPerItem = 1);

    // A value list of at most maxCount values whose strings are at most maxString bytes.
    bool values(ValueList& out, std::size_t maxCount, std::size_t maxString);
    // The same, also giving the wire tag of each value.
    bool values(ValueList& out, std::vector<std::uint8_t>& tags, std::size_t maxCount, std::size_t maxString);
    // Skips a value list, checking it is well formed; returns the number of values or -1.
    int skipValues(std::size_t maxCount, std::size_t maxString);

    void fail(const char* why) {
        if (!error_) error_ = why;
        pos_ = size_;
    }
    bool ok() const { return error_ == nullptr; }
    const char* error() const { return error_ ? error_ : ""; }
    bool atEnd() const { return pos_ >= size_; }
    std::size_t remaining() const { return size_ - pos_; }
    std::size_t position() const { return pos_; }
    const std::uint8_t* cursor() const { return data_ + pos_; }

private:
    bool need(std::size_t n) {
        if (error_ || size_ - pos_ < n) {
            fail("truncated");
            return false;
        }
        return true;
    }
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
    const char* error_ = nullptr;
};

// The four-bit tags of a value list. Bools, zero floats, zero vectors and the
// identity rotation carry no payload; the compact tags carry rounded numbers.
namespace WireTag {
constexpr std::uint8_t None = 0, False = 1, True = 2, Int = 3, Float = 4, FloatZero = 5, String = 6,
                       Vector3 = 7, Vector3Zero = 8, Quaternion = 9, QuaternionIdentity = 10, FloatCompact = 11,
                       Vector3Compact = 12, QuaternionCompact = 13;
constexpr std::uint8_t Count = 14;
} // namespace WireTag

// Resolution of the compact tags: 1/kFloatScale for floats, 1/kVectorScale for vectors.
constexpr float kFloatScale = 1000.0f;
constexpr float kVectorScale = 100.0f;

// The tag a value travels under (`compact`: rounded where its type allows).
std::uint8_t wireTag(const Value& v, bool compact);
// The tag under which a changed value is sent against a value that had `tag`: the
// payload-free zero and identity tags give their full form. Bools have no payload
// (a changed bool is the other one).
std::uint8_t changedTag(std::uint8_t tag);
// Tags that hold the same type in the same form, so a value may change from one to the other.
bool sameWireKind(std::uint8_t a, std::uint8_t b);

} // namespace Tolvane::Platform::Net
