#pragma once
// Objects of the game world: name, tag, layer, activation, a place in the hierarchy,
// a placement, and components.

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/base/Math.h"
#include "platform/engine/Component.h"
#include "platform/engine/Object.h"

namespace Tolvane::Platform {

class World;

class GameObject final : public Object {
public:
    // Creates an active, empty object at the root of the active world.
    static GameObject* create(std::string name = "GameObject");
    // Destroys the object (with its children and components) at the end of the frame;
    // from now on it reads as gone and no lookup finds it.
    static void destroy(GameObject* object);
    // Destroys the object after `delaySeconds` of game time.
    static void destroy(GameObject* object, float delaySeconds);

    // --- identity ---
    const std::string& name() const { return name_; }
    void name(std::string value) { name_ = std::move(value); }
    const std::string& tag() const { return tag_; }
    void tag(std::string value) { tag_ = std::move(value); }
    bool compareTag(std::string_view tag) const { return tag_ == tag; }
    int layer() const { return layer_; }
    void layer(int value);
    World* world() const { return world_; }

    // --- activation ---
    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void setActive(bool active);

    // --- hierarchy ---
    GameObject* parent() const { return parent_; }
    // Moves the object under `parent` (none: the root of its world). With
    // `worldPositionStays` the world placement is kept, else the local one.
    void setParent(GameObject* parent, bool worldPositionStays = true);
    GameObject* root();
    std::size_t childCount() const { return children_.size(); }
    GameObject* child(std::size_t index) const;
    const std::vector<GameObject*>& children() const { return children_; }
    int siblingIndex() const;
    void siblingIndex(int index);
    void setAsFirstSibling() { siblingIndex(0); }
    void setAsLastSibling() { siblingIndex(static_cast<int>(1u << 30)); }
    // A child by name, or a path of names separated by '/'; inactive children included.
    GameObject* findChild(std::string_view path) const;
    bool isChildOf(const GameObject* ancestor) const;
    // "Root/Child/Grandchild"
    std::string path() const;

    // --- placement ---
    Vector3 localPosition() const { return localPosition_; }
    void localPosition(Vector3 p) {
        localPosition_ = p;
        markPlacementChanged();
    }
    Quaternion localRotation() const { return localRotation_; }
    void localRotation(Quaternion r) {
        localRotation_ = r.normalized();
        markPlacementChanged();
    }
    Vector3 localScale() const { return localScale_; }
    void localScale(Vector3 s) {
        localScale_ = s;
        markPlacementChanged();
    }
    Vector3 localEulerAngles() const { return localRotation_.eulerAngles(); }
    void localEulerAngles(Vector3 e) {
        localRotation_ = Quaternion::euler(e);
        markPlacementChanged();
    }

    Vector3 position() const;
    void position(Vector3 p);
    Quaternion rotation() const;
    void rotation(Quaternion r);
    Vector3 eulerAngles() const { return rotation().eulerAngles(); }
    void eulerAngles(Vector3 e) { rotation(Quaternion::euler(e)); }
    Vector3 lossyScale() const;
    void setPositionAndRotation(Vector3 p, Quaternion r) {
        position(p);
        rotation(r);
    }

    Vector3 forward() const { return rotation() * Vector3::forward(); }
    Vector3 right() const { return rotation() * Vector3::right(); }
    Vector3 up() const { return rotation() * Vector3::up(); }

    Matrix4 localToWorldMatrix() const;
    Matrix4 worldToLocalMatrix() const { return localToWorldMatrix().inverse(); }
    Vector3 transformPoint(Vector3 local) const { return localToWorldMatrix().multiplyPoint(local); }
    Vector3 inverseTransformPoint(Vector3 world) const { return worldToLocalMatrix().multiplyPoint(world); }
    Vector3 transformDirection(Vector3 local) const { return rotation() * local; }
    Vector3 inverseTransformDirection(Vector3 world) const { return rotation().inverse() * world; }
    Vector3 transformVector(Vector3 local) const { return localToWorldMatrix().multiplyVector(local); }

    void translate(Vector3 delta, bool worldSpace = false);
    // Rotates by Euler angles (degrees) about the local axes, or the world axes.
    void rotate(Vector3 eulerDegrees, bool worldSpace = false);
    void rotateAround(Vector3 point, Vector3 axis, float degrees);
    void lookAt(Vector3 worldPoint, Vector3 worldUp = Vector3::up());
    void lookAt(const GameObject& target, Vector3 worldUp = Vector3::up()) { lookAt(target.position(), worldUp); }

    // --- components ---
    template <class T, class... A>
    T* addComponent(A&&... args) {
        static_assert(std::is_base_of_v<Component, T>);
        auto c = std::make_unique<T>(std::forward<A>(args)...);
        T* raw = c.get();
        attach(std::move(c), Component::hooksOf<T>(), componentTypeName<T>());
        return raw;
    }
    // Adds a component made by type name from the registry; none for an unknown name.
    Component* addComponent(std::string_view typeName);

    template <class T>
    T* getComponent() const {
        for (const auto& c : components_)
            if (c->alive())
                if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> getComponents() const {
        std::vector<T*> out;
        for (const auto& c : components_)
            if (c->alive())
                if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        return out;
    }
    // Depth-first from this object (this object first).
    template <class T>
    T* getComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy_) return nullptr;
        if (T* t = getComponent<T>()) return t;
        for (const auto& ch : children_)
            if (ch->alive())
                if (T* t = ch->template getComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> getComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        collectInChildren<T>(out, includeInactive);
        return out;
    }
    template <class T>
    T* getComponentInParent() const {
        for (const GameObject* o = this; o; o = o->parent_)
            if (o->activeInHierarchy_)
                if (T* t = o->getComponent<T>()) return t;
        return nullptr;
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    ~GameObject() override;

private:
    friend class Engine;
    friend class World;
    friend class Component;
    friend class ObjectBuilder;
    friend class Template;
    friend class Worlds;

    GameObject(std::string name, World* world);

    template <class T>
    void collectInChildren(std::vector<T*>& out, bool includeInactive) const {
        if (!includeInactive && !activeInHierarchy_) return;
        for (const auto& c : components_)
            if (c->alive())
                if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        for (const auto& ch : children_)
            if (ch->alive()) ch->template collectInChildren<T>(out, includeInactive);
    }

    template <class T>
    static std::string componentTypeName();
    static std::string registeredNameOf(const std::type_info& type);

    void attach(std::unique_ptr<Component> component, unsigned hooks, std::string typeName);
    void setWorldRecursive(World* world);
    // Propagates an activation change through the subtree.
    void propagateActivation(bool parentActive);
    void markDestroyedRecursive();
    // The world placement is kept until the object's or an ancestor's local placement
    // or parent changes. A stale object has only stale descendants, so marking stops
    // at the first one already stale.
    void markPlacementChanged() {
        if (worldStale_) return;
        worldStale_ = true;
        for (GameObject* c : children_) c->markPlacementChanged();
    }
    void refreshWorldPlacement() const;

    std::string name_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;
    bool dispatchReady_ = false; // false while being built from a file: no callbacks yet
    bool queuedForFree_ = false; // a root of the destroy queue
    World* world_ = nullptr;
    GameObject* parent_ = nullptr;
    std::vector<GameObject*> children_; // owned: deleted with this object
    std::vector<std::unique_ptr<Component>> components_;
    Vector3 localPosition_;
    Quaternion localRotation_;
    Vector3 localScale_ = Vector3::one();
    mutable bool worldStale_ = true;
    mutable Matrix4 worldMatrix_;
    mutable Quaternion worldRotation_;
};

template <class T>
std::string GameObject::componentTypeName() {
    return registeredNameOf(typeid(T));
}

} // namespace Tolvane::Platform
