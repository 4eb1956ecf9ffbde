#pragma once
// Editor-set fields. A component or data asset lists its fields once:
//
//   void visitFields(FieldVisitor& v) override {
//       v.field("speed", speed);
//       v.field("loaderHolder", loaderHolder);   // Ref<GameObject>: a path in the same file
//       v.field("carPrefab", carPrefab);         // Ref<Template>: a resource path
//       v.field("colors", colors);               // std::vector<...>, nested structs
//   }
//
// The same list serves loading from files (with errors that name the field), dumps
// and copies. Structs nested in fields provide `void visitFields(FieldVisitor&)` too.

#include <cstdint>
#include <memory>
#include <typeinfo>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/base/Math.h"
#include "platform/engine/Object.h"

namespace Tolvane::Platform {

class GameObject;
class Component;
class Asset;

// A reference field seen by a visitor without its static type.
class RefField {
public:
    virtual ~RefField() = default;
    // What the reference points at now, as a path (objects) or resource path (assets).
    virtual std::string describe() const = 0;
    // Objects: points the reference at `target` (or its component of the right type).
    virtual bool assignObject(GameObject* target) = 0;
    // Assets: loads the resource of that path and points the reference at it.
    virtual bool assignResource(const std::string& resourcePath) = 0;
    virtual bool isAsset() const = 0;
    // Assets whose absence is not an error (pictures, sounds): a missing one leaves
    // the reference empty with a warning.
    virtual bool optionalAsset() const { return false; }
    virtual void clear() = 0;
    virtual const char* targetTypeName() const = 0;
    virtual std::unique_ptr<RefField> clone() const = 0;
    // The target as a plain object, and pointing at one again (none when it is of
    // another type): lets loaders keep a reference's value and copy it.
    virtual Object* targetObject() const = 0;
    virtual bool assignTarget(Object* target) = 0;
    // Object references to a component type: whether `c` is of that type. References
    // to objects themselves accept any object, components or not.
    virtual bool needsComponent() const = 0;
    virtual bool acceptsComponent(const Component& c) const = 0;
};

// A vector field seen by a visitor without its static type.
class ArrayField {
public:
    virtual ~ArrayField() = default;
    virtual std::size_t size() const = 0;
    virtual void resize(std::size_t n) = 0;
    // Visits element i as an unnamed field.
    virtual void visitElement(std::size_t i, class FieldVisitor& v) = 0;
};

class FieldVisitor {
public:
    virtual ~FieldVisitor() = default;

    // A null name means "the current element" (array elements).
    virtual void visit(const char* name, bool& v) = 0;
    virtual void visit(const char* name, std::int32_t& v) = 0;
    virtual void visit(const char* name, std::int64_t& v) = 0;
    virtual void visit(const char* name, float& v) = 0;
    virtual void visit(const char* name, double& v) = 0;
    virtual void visit(const char* name, std::string& v) = 0;
    virtual void visit(const char* name, Vector2& v) = 0;
    virtual void visit(const char* name, Vector3& v) = 0;
    virtual void visit(const char* name, Quaternion& v) = 0;
    virtual void visit(const char* name, Color& v) = 0;
    // Enumerations: the value as an integer, with a function that names a value
    // (empty for values that are not members) so files may use member names.
    virtual void visitEnum(const char* name, std::int64_t& v, std::string_view (*nameOf)(std::int64_t)) = 0;
    virtual void visitRef(const char* name, RefField& ref) = 0;
    virtual void visitArray(const char* name, ArrayField& array) = 0;
    // Nested struct: begin returns false to skip its fields.
    virtual bool beginStruct(const char* name) = 0;
    virtual void endStruct() = 0;
    // A control event bound to a method by name: `method` of a component (of the type
    // `component` when not empty) on the object of the reference field `targetField`.
    // Loaders check that the method exists; other visitors ignore the call.
    virtual void visitMethodBinding(const char* targetField, const char* methodField, const std::string& method,
                                    const std::string& component) {
        (void)targetField, (void)methodField, (void)method, (void)component;
    }
    // A component refuses a value it was given (a reader of files reports it as an
    // error of that field; other visitors ignore it).
    virtual void reject(const char* /*name*/, const std::string& /*what*/) {}

    template <class T>
    void field(const char* name, T& value);
};

namespace detail {

template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};
template <class T>
struct IsRef : std::false_type {};
template <class T>
struct IsRef<Ref<T>> : std::true_type {
    using Target = T;
};

template <class T>
concept HasVisitFields = requires(T& t, FieldVisitor& v) { t.visitFields(v); };

// Enumerations name their members through an ADL-found enumName(E).
template <class E>
concept NamedEnum = std::is_enum_v<E> && requires(E e) { enumName(e); };

template <class E>
std::string_view enumNameOf(std::int64_t v) {
    if constexpr (NamedEnum<E>) {
        return enumName(static_cast<E>(v));
    } else {
        return {};
    }
}

std::string describeObject(const GameObject* o);
std::string describeAsset(const Asset* a);

template <class T>
class TypedRefField final : public RefField {
public:
    explicit TypedRefField(Ref<T>& r) : ref_(r) {}
    std::string describe() const override {
        if (!ref_) return {};
        if constexpr (std::is_base_of_v<Asset, T>) {
            return describeAsset(ref_.get());
        } else if constexpr (std::is_same_v<T, GameObject>) {
            return describeObject(ref_.get());
        } else {
            return describeObject(&ref_->gameObject());
        }
    }
    bool assignObject(GameObject* target) override;
    bool assignResource(const std::string& path) override;
    bool isAsset() const override { return std::is_base_of_v<Asset, T>; }
    bool optionalAsset() const override {
        if constexpr (requires { T::kOptionalReference; }) return T::kOptionalReference;
        return false;
    }
    void clear() override { ref_.reset(); }
    const char* targetTypeName() const override { return typeid(T).name(); }
    std::unique_ptr<RefField> clone() const override { return std::make_unique<TypedRefField>(ref_); }
    Object* targetObject() const override { return ref_.get(); }
    bool assignTarget(Object* target) override {
        T* t = dynamic_cast<T*>(target);
        ref_.reset(t);
        return t != nullptr || target == nullptr;
    }
    bool needsComponent() const override { return std::is_base_of_v<Component, T>; }
    bool acceptsComponent(const Component& c) const override;

private:
    Ref<T>& ref_;
};

template <class T>
class TypedArrayField final : public ArrayField {
public:
    explicit TypedArrayField(std::vector<T>& v) : v_(v) {}
    std::size_t size() const override { return v_.size(); }
    void resize(std::size_t n) override { v_.resize(n); }
    void visitElement(std::size_t i, FieldVisitor& v) override { v.field(nullptr, v_[i]); }

private:
    std::vector<T>& v_;
};

} // namespace detail

template <class T>
void FieldVisitor::field(const char* name, T& value) {
    if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, std::int32_t> || std::is_same_v<T, std::int64_t> ||
                  std::is_same_v<T, float> || std::is_same_v<T, double> || std::is_same_v<T, std::string> ||
                  std::is_same_v<T, Vector2> || std::is_same_v<T, Vector3> || std::is_same_v<T, Quaternion> ||
                  std::is_same_v<T, Color>) {
        visit(name, value);
    } else if constexpr (std::is_enum_v<T>) {
        std::int64_t v = static_cast<std::int64_t>(value);
        visitEnum(name, v, &detail::enumNameOf<T>);
        value = static_cast<T>(v);
    } else if constexpr (detail::IsRef<T>::value) {
        detail::TypedRefField<typename detail::IsRef<T>::Target> f(value);
        visitRef(name, f);
    } else if constexpr (detail::IsVector<T>::value) {
        if constexpr (std::is_same_v<typename T::value_type, bool>) {
            static_assert(!sizeof(T), "std::vector<bool> fields are not supported; use std::vector<int>");
        } else {
            detail::TypedArrayField<typename T::value_type> f(value);
            visitArray(name, f);
        }
    } else if constexpr (detail::HasVisitFields<T>) {
        if (beginStruct(name)) {
            value.visitFields(*this);
            endStruct();
        }
    } else {
        static_assert(!sizeof(T), "unsupported field type");
    }
}

} // namespace Tolvane::Platform

#include "platform/engine/GameObject.h"
#include "platform/engine/Resources.h"

namespace Tolvane::Platform::detail {

template <class T>
bool TypedRefField<T>::assignObject(GameObject* target) {
    if constexpr (std::is_base_of_v<Asset, T>) {
        (void)target;
        return false;
    } else if constexpr (std::is_same_v<T, GameObject>) {
        ref_.reset(target);
        return target != nullptr;
    } else {
        T* c = target ? target->getComponent<T>() : nullptr;
        ref_.reset(c);
        return c != nullptr;
    }
}

template <class T>
bool TypedRefField<T>::acceptsComponent(const Component& c) const {
    if constexpr (std::is_base_of_v<Component, T>) {
        return dynamic_cast<const T*>(&c) != nullptr;
    } else {
        (void)c;
        return false;
    }
}

template <class T>
bool TypedRefField<T>::assignResource(const std::string& path) {
    if constexpr (std::is_base_of_v<Asset, T>) {
        T* a = Resources::load<T>(path);
        ref_.reset(a);
        return a != nullptr;
    } else {
        (void)path;
        return false;
    }
}

} // namespace Tolvane::Platform::detail
