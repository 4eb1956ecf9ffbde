#pragma once
// The state stream of a network view. On the client that controls the view the
// observer writes an ordered list of values each time the client serialises; on
// every other client the observer reads the same values in the same order.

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

// Encodes one record (appends to `out`).
void encodeRecord(const ValueList& values, std::vector<std::uint8_t>& out);
// Decodes one whole record; false (and `values` empty) when it is malformed.
bool decodeRecord(std::span<const std::uint8_t> bytes, ValueList& values);
// Checks a record without decoding it.
bool validRecord(std::span<const std::uint8_t> bytes);

class NetStream {
public:
    enum class Mode { Writing, Reading };

    NetStream() = default;
    static NetStream writer() { return NetStream(Mode::Writing); }
    static NetStream reader(ValueList values);

    bool isWriting() const { return mode_ == Mode::Writing; }
    bool isReading() const { return mode_ == Mode::Reading; }

    // Writing.
    void write(std::int32_t v) { values_.emplace_back(v); }
    void write(float v) { values_.emplace_back(v); }
    void write(double v) { values_.emplace_back(static_cast<float>(v)); }
    void write(bool v) { values_.emplace_back(v); }
    void write(const char* v) { values_.emplace_back(std::string(v)); }
    void write(const std::string& v) { values_.emplace_back(v); }
    void write(Platform::Vector3 v) { values_.emplace_back(v); }
    void write(Platform::Quaternion v) { values_.emplace_back(v); }
    void write(const Value& v) { values_.push_back(v); }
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
    void clear() {
        values_.clear();
        pos_ = 0;
        failed_ = false;
    }
    void setMode(Mode m) { mode_ = m; }

private:
    explicit NetStream(Mode m) : mode_(m) {}
    template <class T>
    T readAs(T fallback);

    Mode mode_ = Mode::Writing;
    ValueList values_;
    std::size_t pos_ = 0;
    bool failed_ = false;
};

} // namespace Tolvane::Platform::Net
