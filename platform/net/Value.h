#pragma once
// Typed values of the multiplayer service: player property values, remote-call
// arguments, instantiation data and state-stream entries.

#include "platform/base/Math.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace Tolvane::Platform::Net {

enum class ValueType : std::uint8_t { None = 0, Int, Float, Bool, String, Vector3, Quaternion };

std::string_view valueTypeName(ValueType type);

// One value: nothing (which removes a property key), a 32-bit integer, a 32-bit
// float, a bool, a string, a 3D vector or a quaternion.
class Value {
public:
    Value() = default;
    Value(std::int32_t v) : v_(v) {}
    Value(float v) : v_(v) {}
    Value(double v) : v_(static_cast<float>(v)) {}
    Value(bool v) : v_(v) {}
    Value(const char* v) : v_(std::string(v)) {}
    Value(std::string v) : v_(std::move(v)) {}
    Value(std::string_view v) : v_(std::string(v)) {}
    Value(Platform::Vector3 v) : v_(v) {}
    Value(Platform::Quaternion v) : v_(v) {}

    static Value none() { return {}; }

    ValueType type() const { return static_cast<ValueType>(v_.index()); }
    bool isNone() const { return v_.index() == 0; }
    bool is(ValueType t) const { return type() == t; }

    // The value when it has that type, else the fallback.
    std::int32_t asInt(std::int32_t fallback = 0) const { return get<std::int32_t>(fallback); }
    float asFloat(float fallback = 0) const { return get<float>(fallback); }
    bool asBool(bool fallback = false) const { return get<bool>(fallback); }
    std::string asString(std::string fallback = {}) const {
        auto p = std::get_if<std::string>(&v_);
        return p ? *p : fallback;
    }
    Platform::Vector3 asVector3(Platform::Vector3 fallback = {}) const { return get<Platform::Vector3>(fallback); }
    Platform::Quaternion asQuaternion(Platform::Quaternion fallback = {}) const {
        return get<Platform::Quaternion>(fallback);
    }
    // Pointer access: null when the value has another type.
    template <class T>
    const T* getIf() const { return std::get_if<T>(&v_); }

    bool operator==(const Value&) const = default;

    std::string toString() const;

private:
    template <class T>
    T get(T fallback) const {
        auto p = std::get_if<T>(&v_);
        return p ? *p : fallback;
    }
    std::variant<std::monostate, std::int32_t, float, bool, std::string, Platform::Vector3, Platform::Quaternion> v_;
};

using ValueList = std::vector<Value>;

// A player's property table: keys in the order they were first set. Setting a key
// to no value removes it; a missing key reads as no value.
class PropertyTable {
public:
    using Entry = std::pair<std::string, Value>;

    PropertyTable() = default;
    PropertyTable(std::initializer_list<Entry> entries);

    // The value of the key, or null when it is missing.
    const Value* find(std::string_view key) const;
    bool contains(std::string_view key) const { return find(key) != nullptr; }
    // The value, or no value when it is missing.
    Value get(std::string_view key) const;
    // Sets or (with no value) removes a key.
    void set(std::string_view key, Value value);
    void remove(std::string_view key) { set(key, Value{}); }
    // Applies an update: every key of `changes` is set or removed in order.
    void merge(const PropertyTable& changes);
    // Entries kept as given, removals included (an update being built or sent).
    void append(std::string key, Value value) { entries_.emplace_back(std::move(key), std::move(value)); }

    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    void clear() { entries_.clear(); }
    const std::vector<Entry>& entries() const { return entries_; }
    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }

    bool operator==(const PropertyTable&) const = default;
    std::string toString() const;

private:
    static constexpr std::size_t kTableGrowth = 4;
    std::vector<Entry> entries_;
};

} // namespace Tolvane::Platform::Net
