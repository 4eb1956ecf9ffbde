/*
 * Formats values as text and implements the property table as a flat vector searched from the
 * front. set() replaces, erases or adds an entry, and merge() passes an update through it key by
 * key, so the order of first setting survives both. Lookups treat a stored entry without a value
 * as missing.
 */
#include "platform/net/Value.h"

#include <algorithm>
#include <cstdio>

namespace Tolvane::Platform::Net {

std::string_view valueTypeName(ValueType type) {
    switch (type) {
    case ValueType::None: return "none";
    case ValueType::Int: return "int";
    case ValueType::Float: return "float";
    case ValueType::Bool: return "bool";
    case ValueType::String: return "string";
    case ValueType::Vector3: return "vector3";
    case ValueType::Quaternion: return "quaternion";
    }
    return "?";
}

std::string Value::toString() const {
    switch (type()) {
    case ValueType::None: return "none";
    case ValueType::Int: return std::to_string(asInt());
    case ValueType::Float: {
        char buf[32];
        // Six significant digits at most: 0.1f prints as 0.1, so the text is for reading and need
        // not give back the same float.
        std::snprintf(buf, sizeof buf, "%g", static_cast<double>(asFloat()));
        return buf;
    }
    case ValueType::Bool: return asBool() ? "true" : "false";
    case ValueType::String: return "\"" + asString() + "\"";
    case ValueType::Vector3: return Platform::toString(asVector3());
    case ValueType::Quaternion: return Platform::toString(asQuaternion());
    }
    return "?";
}

PropertyTable::PropertyTable(std::initializer_list<Entry> entries) : entries_(entries) {}

// The first entry with the key decides. An entry added by append() with no value gives null here,
// although size() counts it. The pointer aims into the vector, so a later set() can invalidate it.
const Value* PropertyTable::find(std::string_view key) const {
    for (const auto& e : entries_)
        if (e.first == key) return e.second.isNone() ? nullptr : &e.second;
    return nullptr;
}

Value PropertyTable::get(std::string_view key) const {
    const Value* v = find(key);
    return v ? *v : Value{};
}

void PropertyTable::set(std::string_view key, Value value) {
    auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.first == key; });
    if (value.isNone()) {
        // Erasing closes the gap and keeps the other keys in order; removing a key that is absent
        // does nothing.
        if (it != entries_.end()) entries_.erase(it);
        return;
    }
    if (it != entries_.end()) {
        it->second = std::move(value);
        return;
    }
    // Tables are small and live long (one per player, on the server and on every
    // client): they grow a few entries at a time instead of doubling.
    if (entries_.size() == entries_.capacity()) entries_.reserve(entries_.size() + kTableGrowth);
    entries_.emplace_back(std::string(key), std::move(value));
}

void PropertyTable::merge(const PropertyTable& changes) {
    for (const auto& [key, value] : changes.entries_) set(key, value);
}

std::string PropertyTable::toString() const {
    std::string out = "{";
    bool first = true;
    for (const auto& [key, value] : entries_) {
        if (!first) out += ", ";
        first = false;
        out += key + "=" + value.toString();
    }
    return out + "}";
}

} // namespace Tolvane::Platform::Net
