/*
 * Turns a view's list of values into byte records and back. StreamEncoder writes a full keyframe
 * at intervals and, in between, a change mask with the values that differ from that keyframe;
 * StreamDecoder overlays those changes on its own copy of the keyframe. Both sides therefore have
 * to hold the same keyframe, and its number, repeated in each change record, is how the reader
 * checks this. NetStream is the cursor that hands out the decoded values in written order. The
 * free functions handle single records without any stream state.
 */
#include "platform/net/NetStream.h"

#include "platform/net/Wire.h"

#include <atomic>
#include <chrono>

namespace Tolvane::Platform::Net {

namespace {

// The first byte of a record: the keyframe's number (0..127), which the records
// based on it repeat with the top bit set.
constexpr std::uint8_t kChangesFlag = 0x80;
constexpr std::uint8_t kKeyIdMask = 0x7F;

// Rounds up to whole bytes: 8 values need 1 byte, 9 need 2, none need 0.
std::size_t maskBytes(std::size_t count) { return (count + 7) / 8; }

} // namespace

void encodeRecord(const ValueList& values, std::vector<std::uint8_t>& out) {
    ByteWriter w(out);
    w.u8(0);
    w.values(values);
}

bool decodeRecord(std::span<const std::uint8_t> bytes, ValueList& values) {
    if (bytes.size() > kMaxRecordBytes || !isKeyframe(bytes)) {
        values.clear();
        return false;
    }
    ByteReader r(bytes.subspan(1));
    // Bytes left over after the last value make the whole record malformed.
    if (!r.values(values, kMaxRecordValues, kMaxRecordString) || !r.atEnd()) {
        values.clear();
        return false;
    }
    return true;
}

bool isKeyframe(std::span<const std::uint8_t> bytes) { return !bytes.empty() && !(bytes[0] & kChangesFlag); }

bool validRecord(std::span<const std::uint8_t> bytes) {
    if (bytes.empty() || bytes.size() > kMaxRecordBytes) return false;
    if (!isKeyframe(bytes)) return true; // its layout is the keyframe's: only the reader can check it
    ByteReader r(bytes.subspan(1));
    return r.skipValues(kMaxRecordValues, kMaxRecordString) >= 0 && r.atEnd();
}

const char* unsendableRecord(const NetStream& stream, std::span<const std::uint8_t> record) {
    if (stream.count() > kMaxRecordValues) return "too many values";
    if (record.size() > kMaxRecordBytes) return "too long";
    // A reader (and the server, for a keyframe) refuses a record with a longer string.
    for (const Value& v : stream.values())
        if (const std::string* s = v.getIf<std::string>(); s && s->size() > kMaxRecordString)
            return "a string too long";
    return nullptr;
}

// ---- StreamEncoder ----

StreamEncoder::StreamEncoder(int keyframeInterval) {
    setKeyframeInterval(keyframeInterval);
    // The counter is shared by all encoders and starts from the clock, so separate runs tend to
    // begin at different numbers. The step 37 is odd, so 128 encoders in a row get 128 different
    // starts before the 7-bit mask repeats one.
    static std::atomic<std::uint32_t> encoders{static_cast<std::uint32_t>(
        std::chrono::steady_clock::now().time_since_epoch().count())};
    keyId_ = static_cast<std::uint8_t>(encoders.fetch_add(37, std::memory_order_relaxed) & kKeyIdMask);
}

void StreamEncoder::keyframe(const ValueList& values, const std::vector<std::uint8_t>& compact,
                             std::vector<std::uint8_t>& out) {
    keyId_ = static_cast<std::uint8_t>((keyId_ + 1) & kKeyIdMask);
    ByteWriter w(out);
    w.u8(keyId_);
    w.values(values.data(), compact.data(), values.size());
    // What the records until the next keyframe compare against.
    keyTags_.clear();
    keyPayloads_.clear();
    // One more offset than values: value i spans offsets i to i + 1, so the last value needs no
    // special case.
    keyOffsets_.assign(1, 0);
    ByteWriter p(keyPayloads_);
    for (std::size_t i = 0; i < values.size(); ++i) {
        const std::uint8_t tag = wireTag(values[i], compact[i]);
        keyTags_.push_back(tag);
        // Stored in the form encode() gives a changed value, so the two can be compared byte by
        // byte.
        p.payload(values[i], changedTag(tag));
        keyOffsets_.push_back(static_cast<std::uint32_t>(keyPayloads_.size()));
    }
    haveKey_ = true;
    sinceKey_ = 0;
}

void StreamEncoder::encode(const NetStream& stream, std::vector<std::uint8_t>& out) {
    const ValueList& values = stream.values();
    std::vector<std::uint8_t>& compact = flags_;
    compact.assign(stream.compactFlags().begin(), stream.compactFlags().end());
    // Values added past the flags get 0, which means exact; wireTag() below reads one flag per
    // value.
    compact.resize(values.size(), 0);
    const std::size_t n = values.size();
    // With an interval of 5, a keyframe is followed by four change records, and the fifth call
    // makes the counter 5 and writes the next keyframe.
    if (!haveKey_ || ++sinceKey_ >= interval_ || n != keyTags_.size()) return keyframe(values, compact, out);

    // Each value's payload as it would travel changed; a type change needs a keyframe.
    scratch_.clear();
    scratchOffsets_.assign(1, 0);
    ByteWriter p(scratch_);
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t tag = wireTag(values[i], compact[i]);
        // Nothing has been appended to the output yet, so falling back to a keyframe here leaves
        // no partial record behind.
        if (!sameWireKind(tag, keyTags_[i])) return keyframe(values, compact, out);
        p.payload(values[i], changedTag(keyTags_[i]));
        scratchOffsets_.push_back(static_cast<std::uint32_t>(scratch_.size()));
    }
    // The output may already hold other data, so the mask is addressed by index from here; a
    // pointer would dangle when the inserts below reallocate.
    const std::size_t start = out.size();
    out.push_back(static_cast<std::uint8_t>(kChangesFlag | keyId_));
    out.resize(start + 1 + maskBytes(n), 0);
    for (std::size_t i = 0; i < n; ++i) {
        bool changed;
        // A bool lives in its tag, so the values are compared instead of payload bytes.
        if (keyTags_[i] == WireTag::False || keyTags_[i] == WireTag::True)
            changed = values[i].asBool() != (keyTags_[i] == WireTag::True);
        else
            changed = !std::equal(scratch_.begin() + scratchOffsets_[i], scratch_.begin() + scratchOffsets_[i + 1],
                                  keyPayloads_.begin() + keyOffsets_[i], keyPayloads_.begin() + keyOffsets_[i + 1]);
        if (!changed) continue;
        // Value 10 sets bit 2 of mask byte 1.
        out[start + 1 + i / 8] |= static_cast<std::uint8_t>(1u << (i % 8));
        out.insert(out.end(), scratch_.begin() + scratchOffsets_[i], scratch_.begin() + scratchOffsets_[i + 1]);
    }
}

// ---- StreamDecoder ----

bool StreamDecoder::decode(int sender, std::span<const std::uint8_t> bytes, ValueList& values) {
    // Another sender's keyframe could carry the same number, so the held one must not serve as a
    // base for this sender's changes.
    if (sender != sender_) {
        sender_ = sender;
        haveKey_ = false;
    }
    if (bytes.empty()) return fail("empty record", values);
    if (bytes.size() > kMaxRecordBytes) return fail("record too long", values);
    const std::uint8_t id = bytes[0] & kKeyIdMask;
    ByteReader r(bytes.subspan(1));
    if (isKeyframe(bytes)) {
        // The tags go into a spare list, so a malformed keyframe leaves the one already held
        // intact.
        if (!r.values(values, tags_, kMaxRecordValues, kMaxRecordString) || !r.atEnd())
            return fail("malformed keyframe", values);
        keyValues_ = values;
        keyTags_.swap(tags_);
        keyId_ = id;
        haveKey_ = true;
        return true;
    }
    if (!haveKey_) return fail("no keyframe yet", values);
    if (id != keyId_) return fail("based on a keyframe that was not received", values);
    const std::size_t n = keyTags_.size();
    const auto mask = r.bytes(maskBytes(n));
    if (!r.ok()) return fail("truncated record", values);
    // With 10 values the second mask byte uses two bits and the other six must be zero. When the
    // count is a multiple of 8 there is no padding, and the index would lie past the mask.
    if (n % 8 && (mask[n / 8] >> (n % 8)) != 0) return fail("bad change mask padding", values);
    values = keyValues_;
    for (std::size_t i = 0; i < n; ++i) {
        if (!(mask[i / 8] & (1u << (i % 8)))) continue;
        const std::uint8_t tag = keyTags_[i];
        if (tag == WireTag::None) return fail("a change of a missing value", values);
        // The mask bit alone carries the change: the bool is the opposite of the keyframe's, and
        // no payload is read.
        if (tag == WireTag::False || tag == WireTag::True) values[i] = Value(tag == WireTag::False);
        else values[i] = r.payload(changedTag(tag), kMaxRecordString);
    }
    // Read errors inside the loop surface here, and fail() then clears the partly updated values.
    if (!r.ok() || !r.atEnd()) return fail("malformed record", values);
    return true;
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

// A value of the wrong type is still consumed, so later reads stay aligned: on an int followed by
// a float 1.5, readFloat() returns 0 and marks the stream failed, and the next readFloat() returns
// 1.5. The failed mark stays until clear().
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
