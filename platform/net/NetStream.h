#pragma once
// The state stream of a network view. On the client that controls the view the
// observer writes an ordered list of values each time the client serialises; on
// every other client the observer reads the same values in the same order.
//
// On the wire a view's stream is a series of records: a keyframe holds every value
// (with its type), the records between keyframes hold only what differs from the
// last keyframe (a bit per value, then the changed values). A writer may ask for a
// value to be rounded (Rounding::Compact) to what a remote copy needs. A reader that
// missed a keyframe skips the records based on it until the next keyframe, so a lost
// datagram never mixes two states.

#include "platform/net/Value.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace Tolvane::Platform::Net {

// Limits of one stream record (one view, one serialisation).
constexpr std::size_t kMaxRecordValues = 255;
constexpr std::size_t kMaxRecordString = 255;
constexpr std::size_t kMaxRecordBytes = 1024;
// Records from one keyframe to the next, unless the encoder is told otherwise.
constexpr int kDefaultKeyframeInterval = 5;

// How a written value travels. Compact rounds floats to 0.001, vectors to 0.01
// (1 cm, 1 cm/s) and sends a rotation in 32 bits (within 0.2 degree); other
// types, and non-finite or very large numbers, travel exactly either way.
enum class Rounding : std::uint8_t { Exact, Compact };

// Encodes one self-contained record (a keyframe of exact values; appends to `out`).
void encodeRecord(const ValueList& values, std::vector<std::uint8_t>& out);
// Decodes one self-contained record; false (and `values` empty) when it is malformed
// or is a record that needs the keyframe before it.
bool decodeRecord(std::span<const std::uint8_t> bytes, ValueList& values);
// Checks a record without the stream's earlier records: a keyframe whole, a record
// based on a keyframe only as far as it can be checked alone.
bool validRecord(std::span<const std::uint8_t> bytes);
// Whether the record's first byte marks a keyframe (false for an empty record).
bool isKeyframe(std::span<const std::uint8_t> bytes);

class NetStream;
// Why a writer must not send `record`, the encoding of `stream` (too many values,
// too long, a string over kMaxRecordString that every reader would refuse), or
// null when it may.
const char* unsendableRecord(const NetStream& stream, std::span<const std::uint8_t> record);

class NetStream {
public:
    enum class Mode { Writing, Reading };

    NetStream() = default;
    static NetStream writer() { return NetStream(Mode::Writing); }
    static NetStream reader(ValueList values);

    bool isWriting() const { return mode_ == Mode::Writing; }
    bool isReading() const { return mode_ == Mode::Reading; }

    // Writing.
    void write(std::int32_t v) { add(Value(v)); }
    void write(float v, Rounding r = Rounding::Exact) { add(Value(v), r); }
    void write(double v) { add(Value(static_cast<float>(v))); }
    void write(bool v) { add(Value(v)); }
    void write(const char* v) { add(Value(std::string(v))); }
    void write(const std::string& v) { add(Value(v)); }
    void write(Platform::Vector3 v, Rounding r = Rounding::Exact) { add(Value(v), r); }
    void write(Platform::Quaternion v, Rounding r = Rounding::Exact) { add(Value(v), r); }
    void write(const Value& v) { add(v); }
    void sendNext(const Value& v) { write(v); }

    // Reading: the next value; no value (and failed()) past the end.
    Value next();
    Value receiveNext() { return next(); }
    bool hasNext() const { return pos_ < values_.size(); }
    std::int32_t readInt();
    float readFloat();
    bool readBool();
    std::string readString();
    Platform::Vector3 readVector3();
    Platform::Quaternion readQuaternion();

    // Writes on the writing side and reads into `v` on the reading side.
    void serialize(std::int32_t& v) { isWriting() ? write(v) : void(v = readInt()); }
    void serialize(float& v) { isWriting() ? write(v) : void(v = readFloat()); }
    void serialize(bool& v) { isWriting() ? write(v) : void(v = readBool()); }
    void serialize(std::string& v) { isWriting() ? write(v) : void(v = readString()); }
    void serialize(Platform::Vector3& v) { isWriting() ? write(v) : void(v = readVector3()); }
    void serialize(Platform::Quaternion& v) { isWriting() ? write(v) : void(v = readQuaternion()); }

    // A read went past the end or found another type than asked for.
    bool failed() const { return failed_; }
    std::size_t count() const { return values_.size(); }
    const ValueList& values() const { return values_; }
    ValueList& values() { return values_; }
    // Per written value: 1 when it was written with Rounding::Compact (a value added
    // to values() directly has no flag and travels exactly).
    const std::vector<std::uint8_t>& compactFlags() const { return compact_; }
    void clear() {
        values_.clear();
        compact_.clear();
        pos_ = 0;
        failed_ = false;
    }
    void setMode(Mode m) { mode_ = m; }

private:
    explicit NetStream(Mode m) : mode_(m) {}
    template <class T>
    T readAs(T fallback);
    void add(Value v, Rounding r = Rounding::Exact) {
        compact_.resize(values_.size(), 0);
        values_.push_back(std::move(v));
        compact_.push_back(r == Rounding::Compact ? 1 : 0);
    }

    Mode mode_ = Mode::Writing;
    ValueList values_;
    std::vector<std::uint8_t> compact_;
    std::size_t pos_ = 0;
    bool failed_ = false;
};

// The writing side of one view's stream: a keyframe first, then every
// `keyframeInterval` records, and whenever the number or the types of the values
// change; the records between hold what differs from the last keyframe.
class StreamEncoder {
public:
    // Each encoder numbers its keyframes from another start, so that a reader still
    // holding a keyframe of an earlier encoder of the view (its writer rejoined) is
    // unlikely to take the new one's change records for its own.
    explicit StreamEncoder(int keyframeInterval = kDefaultKeyframeInterval);
    void setKeyframeInterval(int records) { interval_ = records < 1 ? 1 : records; }
    int keyframeInterval() const { return interval_; }
    // Encodes the stream's values as the next record (appends to `out`).
    void encode(const NetStream& stream, std::vector<std::uint8_t>& out);
    // The next record is a keyframe (a new reader, a resent state).
    void forceKeyframe() { haveKey_ = false; }

private:
    void keyframe(const ValueList& values, const std::vector<std::uint8_t>& compact, std::vector<std::uint8_t>& out);

    int interval_ = kDefaultKeyframeInterval;
    bool haveKey_ = false;
    std::uint8_t keyId_ = 0;
    int sinceKey_ = 0;
    std::vector<std::uint8_t> keyTags_;
    std::vector<std::uint8_t> keyPayloads_; // each value's payload as a changed value would carry it
    std::vector<std::uint32_t> keyOffsets_; // value i: keyPayloads_[keyOffsets_[i] .. keyOffsets_[i + 1])
    std::vector<std::uint8_t> flags_;
    std::vector<std::uint8_t> scratch_;
    std::vector<std::uint32_t> scratchOffsets_;
};

// The reading side of one view's stream. Records of another sender than the last
// start over (a new controller of the view begins with its own keyframe).
class StreamDecoder {
public:
    // Decodes the next record into `values`; false when it is malformed or based on a
    // keyframe this side does not hold (error() says which).
    bool decode(int sender, std::span<const std::uint8_t> bytes, ValueList& values);
    void reset() { haveKey_ = false; }
    const char* error() const { return error_; }

private:
    bool fail(const char* why, ValueList& values) {
        error_ = why;
        values.clear();
        return false;
    }

    int sender_ = -1;
    bool haveKey_ = false;
    std::uint8_t keyId_ = 0;
    ValueList keyValues_;
    std::vector<std::uint8_t> keyTags_;
    std::vector<std::uint8_t> tags_;
    const char* error_ = "";
};

} // namespace Tolvane::Platform::Net
