/*
 * Keeps a tree of named objects with their components, tells the engine when those components go
 * live or stop, and converts between local and world placement. Creation, reparenting and
 * switching on or off all end in propagateActivation, which walks the subtree and runs awake
 * before a component is made live. Destruction is only queued with the engine here. Local
 * placement is the stored truth, while the world matrix and rotation are caches rebuilt on demand
 * behind a stale flag. Callbacks can run in the middle of these calls, so state is checked again
 * after each one.
 */
#include "platform/engine/GameObject.h"

#include <algorithm>

#include "platform/base/Log.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Registry.h"
#include "platform/engine/World.h"

namespace Tolvane::Platform {

GameObject::GameObject(std::string name, World* world) : name_(std::move(name)), world_(world) {}

// Children belong to their parent, so deleting one object frees its whole subtree. A child's
// destructor doesn't touch its parent's list, which keeps this loop valid while it runs.
GameObject::~GameObject() {
    for (GameObject* c : children_) delete c;
    children_.clear();
}

// The object joins its world's roots before activation.
GameObject* GameObject::create(std::string name) {
    World* w = Worlds::active();
    if (!w) w = Worlds::createEmpty("Default");
    auto* o = new GameObject(std::move(name), w);
    o->dispatchReady_ = true;
    w->addRoot(o);
    o->propagateActivation(true);
    return o;
}

void GameObject::destroy(GameObject* object) {
    // An object already marked destroyed is ignored, so repeated calls don't queue it again.
    if (!object || !object->alive()) return;
    Engine::instance().queueDestroy(object);
}

void GameObject::destroy(GameObject* object, float delaySeconds) {
    if (!object || !object->alive()) return;
    if (delaySeconds <= 0) {
        destroy(object);
        return;
    }
    Engine::instance().queueDelayedDestroy(object, delaySeconds);
}

void GameObject::layer(int value) {
    if (value < 0 || value > 31) {
        Log::warning("Layer " + std::to_string(value) + " out of range 0..31 for \"" + name_ + "\"");
        return;
    }
    layer_ = value;
}

// Changes only this object's own switch. Under an inactive parent no callbacks run now; the stored
// value takes effect when the parent becomes active.
void GameObject::setActive(bool active) {
    if (activeSelf_ == active || !alive()) return;
    activeSelf_ = active;
    bool parentActive = parent_ ? parent_->activeInHierarchy_ : true;
    propagateActivation(parentActive);
}

// Active in the hierarchy means that the parent is active, the object's own switch is on, dispatch
// is ready and the object is alive. Callbacks run only where that combined result changes.
void GameObject::propagateActivation(bool parentActive) {
    bool now = parentActive && activeSelf_ && dispatchReady_ && alive();
    if (now == activeInHierarchy_) {
        // Children may still differ (for example objects built from a file).
        if (now)
            for (std::size_t i = 0; i < children_.size(); ++i) children_[i]->propagateActivation(true);
        return;
    }
    activeInHierarchy_ = now;
    Engine& engine = Engine::instance();
    if (now) {
        // Awake and enable each component in order, then the children.
        for (std::size_t i = 0; i < components_.size(); ++i) {
            Component* c = components_[i].get();
            // An earlier component's awake may have switched this object off or destroyed this
            // component, hence the check on each turn.
            if (!c->alive() || !activeInHierarchy_) continue;
            if (!c->awoken_) {
                // Set before the call, so that a nested activation from inside awake can't run
                // awake twice. A disabled component is awoken too; it just doesn't go live.
                c->awoken_ = true;
                c->awake();
            }
            if (c->enabled_ && activeInHierarchy_ && c->alive() && !c->live_) engine.componentBecameLive(c);
        }
        for (std::size_t i = 0; i < children_.size() && activeInHierarchy_; ++i) children_[i]->propagateActivation(true);
    } else {
        for (std::size_t i = 0; i < components_.size(); ++i) {
            Component* c = components_[i].get();
            if (c->live_) engine.componentLeftLive(c);
            // Routines stop for components that aren't live as well, since a disabled component
            // may still own some.
            engine.stopRoutinesOf(c);
        }
        for (std::size_t i = 0; i < children_.size(); ++i) children_[i]->propagateActivation(false);
    }
}

void GameObject::setParent(GameObject* parent, bool worldPositionStays) {
    if (parent == parent_ || !alive()) return;
    // A cycle would make the upward walks in root, path and isChildOf endless.
    if (parent && (parent == this || parent->isChildOf(this))) {
        Log::warning("Cannot make \"" + name_ + "\" a child of its own descendant \"" + parent->name_ + "\"");
        return;
    }
    // World placement has to be read while the old parent is still linked; afterwards the same
    // local values would mean another place.
    Vector3 wp = position();
    Quaternion wr = rotation();
    Vector3 ws = lossyScale();
    if (parent_) {
        auto& sib = parent_->children_;
        sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
    } else if (world_) {
        world_->removeRoot(this);
    }
    parent_ = parent;
    markPlacementChanged();
    if (parent) {
        parent->children_.push_back(this);
        if (parent->world_ != world_) setWorldRecursive(parent->world_);
    } else if (world_) {
        world_->addRoot(this);
    }
    if (worldPositionStays) {
        position(wp);
        rotation(wr);
        Vector3 ps = parent ? parent->lossyScale() : Vector3::one();
        // Local scale is world scale over the new parent's scale: 6 under a parent of 3 gives 2.
        // On an axis where the parent's scale is 0, the world value is kept undivided.
        auto safeDiv = [](float a, float b) { return b != 0 ? a / b : a; };
        localScale_ = {safeDiv(ws.x, ps.x), safeDiv(ws.y, ps.y), safeDiv(ws.z, ps.z)};
        markPlacementChanged();
    }
    // Runs last, so callbacks see the final parent, world and placement.
    if (dispatchReady_) propagateActivation(parent ? parent->activeInHierarchy_ : true);
}

void GameObject::setWorldRecursive(World* world) {
    world_ = world;
    for (GameObject* c : children_) c->setWorldRecursive(world);
}

GameObject* GameObject::root() {
    GameObject* o = this;
    while (o->parent_) o = o->parent_;
    return o;
}

GameObject* GameObject::child(std::size_t index) const { return index < children_.size() ? children_[index] : nullptr; }

int GameObject::siblingIndex() const {
    // An object with neither parent nor world searches its own children, doesn't find itself and
    // gets 0.
    const auto& list = parent_ ? parent_->children_ : (world_ ? world_->roots_ : children_);
    auto it = std::find(list.begin(), list.end(), this);
    return it == list.end() ? 0 : static_cast<int>(it - list.begin());
}

void GameObject::siblingIndex(int index) {
    auto& list = parent_ ? parent_->children_ : world_->roots_;
    auto it = std::find(list.begin(), list.end(), this);
    if (it == list.end()) return;
    list.erase(it);
    // Clamped after the removal, so the list's size is a valid insert position. With four
    // siblings, three remain and an index of 10 becomes 3, the end.
    index = std::clamp(index, 0, static_cast<int>(list.size()));
    list.insert(list.begin() + index, this);
}

// Walks one name per level: "a/b" takes the first living child "a", then looks for "b" in it.
// There is no backtracking to a second sibling named "a". An empty path gives null.
GameObject* GameObject::findChild(std::string_view path) const {
    const GameObject* cur = this;
    while (!path.empty()) {
        auto slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        const GameObject* next = nullptr;
        for (GameObject* c : cur->children_)
            if (c->alive() && c->name_ == part) {
                next = c;
                break;
            }
        if (!next) return nullptr;
        cur = next;
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return cur == this ? nullptr : const_cast<GameObject*>(cur);
}

bool GameObject::isChildOf(const GameObject* ancestor) const {
    for (const GameObject* p = parent_; p; p = p->parent_)
        if (p == ancestor) return true;
    return false;
}

std::string GameObject::path() const { return parent_ ? parent_->path() + "/" + name_ : name_; }

// Parents are refreshed first, because the world matrix is the parent's matrix times the local
// one. The walk up stops at the first ancestor that isn't stale.
void GameObject::refreshWorldPlacement() const {
    if (!worldStale_) return;
    Matrix4 local = Matrix4::trs(localPosition_, localRotation_, localScale_);
    if (parent_) {
        parent_->refreshWorldPlacement();
        worldMatrix_ = parent_->worldMatrix_ * local;
        worldRotation_ = (parent_->worldRotation_ * localRotation_).normalized();
    } else {
        worldMatrix_ = local;
        worldRotation_ = localRotation_;
    }
    worldStale_ = false;
}

Vector3 GameObject::position() const {
    if (!parent_) return localPosition_;
    parent_->refreshWorldPlacement();
    return parent_->worldMatrix_.multiplyPoint(localPosition_);
}

void GameObject::position(Vector3 p) {
    localPosition_ = parent_ ? parent_->inverseTransformPoint(p) : p;
    markPlacementChanged();
}

Quaternion GameObject::rotation() const {
    if (!parent_) return localRotation_;
    refreshWorldPlacement();
    return worldRotation_;
}

void GameObject::rotation(Quaternion r) {
    // World rotation is parent times local, so the parent's inverse goes on the left to get local
    // back.
    localRotation_ = parent_ ? (parent_->rotation().inverse() * r).normalized() : r.normalized();
    markPlacementChanged();
}

// Multiplies scales axis by axis up the chain and ignores rotations between the levels.
Vector3 GameObject::lossyScale() const {
    return parent_ ? Vector3::scale(parent_->lossyScale(), localScale_) : localScale_;
}

Matrix4 GameObject::localToWorldMatrix() const {
    refreshWorldPlacement();
    return worldMatrix_;
}

void GameObject::translate(Vector3 delta, bool worldSpace) {
    // A local delta is turned by the object's rotation but not scaled.
    position(position() + (worldSpace ? delta : rotation() * delta));
}

void GameObject::rotate(Vector3 e, bool worldSpace) {
    // Multiplying on the left turns about the world's axes, on the right about the object's own.
    Quaternion q = Quaternion::euler(e);
    if (worldSpace)
        rotation(q * rotation());
    else
        localRotation(localRotation_ * q);
}

void GameObject::rotateAround(Vector3 point, Vector3 axis, float degrees) {
    Quaternion q = Quaternion::angleAxis(degrees, axis);
    // Turns the offset from the point: an object at x = 3, turned 180 degrees about the y axis
    // through x = 1, has its offset go from 2 to -2 and lands at x = -1.
    position(point + q * (position() - point));
    rotation(q * rotation());
}

void GameObject::lookAt(Vector3 worldPoint, Vector3 worldUp) {
    Vector3 dir = worldPoint - position();
    // Closer than about 0.000001 units there is no usable direction, so the rotation stays as it
    // is.
    if (dir.sqrMagnitude() < 1e-12f) return;
    rotation(Quaternion::lookRotation(dir, worldUp));
}

Component* GameObject::addComponent(std::string_view typeName) {
    unsigned hooks = 0;
    auto c = TypeRegistry::createComponent(typeName, hooks);
    if (!c) {
        Log::warning("Unknown component type \"" + std::string(typeName) + "\"");
        return nullptr;
    }
    Component* raw = c.get();
    attach(std::move(c), hooks, std::string(typeName));
    return raw;
}

std::string GameObject::registeredNameOf(const std::type_info& type) { return TypeRegistry::nameOf(type); }

void GameObject::attach(std::unique_ptr<Component> component, unsigned hooks, std::string typeName) {
    Component* c = component.get();
    // Owner, hooks and type name are set before awake, which may already use them. On an inactive
    // object awake waits until propagateActivation turns the object on.
    c->gameObject_ = this;
    c->hooks_ = hooks;
    c->typeName_ = std::move(typeName);
    components_.push_back(std::move(component));
    if (activeInHierarchy_) {
        c->awoken_ = true;
        c->awake();
        if (c->enabled_ && activeInHierarchy_ && c->alive() && !c->live_) Engine::instance().componentBecameLive(c);
    }
}

// Only sets flags on the whole subtree and its components; nothing is freed or called back here.
void GameObject::markDestroyedRecursive() {
    markDestroyed();
    for (auto& c : components_) {
        c->destroyQueued_ = true;
        c->markDestroyed();
    }
    for (GameObject* ch : children_) ch->markDestroyedRecursive();
}

} // namespace Tolvane::Platform
