#include "platform/net/NetStream.h"

#include "platform/net/Wire.h"

namespace Tolvane::Platform::Net {

void encodeRecord(const ValueList& values, std::vector<std::uint8_t>& out) {
    ByteWriter w(out);
    w.values(values);
}

bool decodeRecord(std::span<const std::uint8_t> bytes, ValueList& values) {
    if (bytes.size() > kMaxRecordBytes) {
        values.clear();
        return false;
    }
    ByteReader r(bytes);
    if (!r.values(values, kMaxRecordValues, kMaxRecordString) || !r.atEnd()) {
        values.clear();
        return false;
    }
    return true;
}

bool validRecord(std::span<const std::uint8_t> bytes) {
    if (bytes.size() > kMaxRecordBytes) return false;
    ByteReader r(bytes);
    return r.skipValues(kMaxRecordValues, kMaxRecordString) >= 0 && r.atEnd();
}

NetStream NetStream::reader(ValueList values) {
    NetStream s(Mode::Reading);
    s.values_ = std::move(values);
    return s;
}

Value NetStream::next() {
    if (pos_ >= values_.size()) {
        failed_ = true;
        return {};
    }
    return values_[pos_++];
}

template <class T>
T NetStream::readAs(T fallback) {
    if (pos_ >= values_.size()) {
        failed_ = true;
        return fallback;
    }
    const T* p = values_[pos_++].getIf<T>();
    if (!p) {
        failed_ = true;
        return fallback;
    }
    return *p;
}

std::int32_t NetStream::readInt() { return readAs<std::int32_t>(0); }
float NetStream::readFloat() { return readAs<float>(0.0f); }
bool NetStream::readBool() { return readAs<bool>(false); }
std::string NetStream::readString() { return readAs<std::string>({}); }
Platform::Vector3 NetStream::readVector3() { return readAs<Platform::Vector3>({}); }
Platform::Quaternion NetStream::readQuaternion() { return readAs<Platform::Quaternion>({}); }

} // namespace Tolvane::Platform::Net
