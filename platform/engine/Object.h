#pragma once
// The base of everything the engine owns (objects, components, assets) and the one
// safe reference type: a Ref reads as empty as soon as its target is destroyed.

#include <cstdint>
#include <memory>
#include <string>

namespace Tolvane::Platform {

struct ObjectControl {
    bool alive = true;
};

class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    std::uint64_t instanceId() const { return id_; }
    // False once the object is destroyed (even while its memory lives on to the end of the frame).
    bool alive() const { return control_->alive; }
    const std::shared_ptr<ObjectControl>& control() const { return control_; }

protected:
    void markDestroyed() { control_->alive = false; }

private:
    std::uint64_t id_;
    std::shared_ptr<ObjectControl> control_;
};

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) { reset(target); }
    Ref(T& target) { reset(&target); }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) {
        reset(other.get());
    }

    T* get() const { return (control_ && control_->alive) ? target_ : nullptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool exists() const { return get() != nullptr; }

    void reset(T* target = nullptr) {
        target_ = target;
        if (target) {
            control_ = static_cast<const Object*>(target)->control();
        } else {
            control_.reset();
        }
    }
    Ref& operator=(T* target) {
        reset(target);
        return *this;
    }

    // Two references are equal when they read the same target (empty equals empty).
    template <class U>
    bool operator==(const Ref<U>& o) const { return get() == o.get(); }
    bool operator==(const T* p) const { return get() == p; }
    bool operator==(std::nullptr_t) const { return get() == nullptr; }

private:
    T* target_ = nullptr;
    std::shared_ptr<ObjectControl> control_;
};

} // namespace Tolvane::Platform
