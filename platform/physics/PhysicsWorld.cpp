/*
 * Turns colliders, rigid bodies and wheels into Bullet objects, steps them and reports contacts to
 * components. The first member to join creates the Bullet world and the last to leave tears it
 * down. Solid colliders under a body become children of its compound shape; the others get a
 * collision object of their own. A step copies changed fields and transforms into Bullet, runs the
 * sub-steps while gathering contacts, writes transforms back and then dispatches events. Callbacks
 * may remove members, so during a step records are marked dead and freed afterwards.
 */
#include "platform/physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>

#include <BulletCollision/CollisionShapes/btEmptyShape.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include "platform/base/Log.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Layers.h"

namespace Tolvane::Platform::detail {

namespace {

// Contact points closer than this count as touching.
constexpr float kTouch = 0.01f;
// Rays and sweeps "to infinity" stop here.
constexpr float kFarDistance = 100000.0f;

// The first serial fills the high half: (2, 5) gives 0x0000000200000005. Callers pass the lower
// serial first, so a pair has one key whichever way Bullet reports it.
std::uint64_t pairKey(std::uint32_t a, std::uint32_t b) { return (static_cast<std::uint64_t>(a) << 32) | b; }

// The user pointer is set when an object is built for a collider or a body. Objects without one,
// such as the probe of overlapSphere, give null.
PhysObj* tagOf(const btCollisionObject* o) { return o ? static_cast<PhysObj*>(o->getUserPointer()) : nullptr; }

// Decides which pairs Bullet tracks. An accepted pair stays in Bullet's cache without being asked
// about again, so a change of layer, mask or trigger setting takes effect once the objects are
// removed and re-added.
class LayerFilter final : public btOverlapFilterCallback {
public:
    // With this callback installed Bullet skips its own group and mask test, so the bits given
    // when an object is added do not decide pairs.
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        const PhysObj* a = tagOf(static_cast<btCollisionObject*>(p0->m_clientObject));
        const PhysObj* b = tagOf(static_cast<btCollisionObject*>(p1->m_clientObject));
        if (!a || !b) return false;
        if (a->body && a->body == b->body) return false; // a body never meets its own parts
        // One direction is enough, because the layer matrix is kept symmetric.
        if (!(Physics::collisionMask(a->layer) & (1u << b->layer))) return false;
        // A trigger meets only its own layers: either side's mask can drop the pair.
        if (a->trigger && !(a->triggerLayers & (1u << b->layer))) return false;
        if (b->trigger && !(b->triggerLayers & (1u << a->layer))) return false;
        // A trigger riding on a body classifies what the body hits: the ground it
        // drives on is not such a hit, and its triangles would cost every sub-step.
        const std::uint32_t ground = Physics::groundLayers();
        // Bullet gives the two proxies in no fixed order, hence the mirrored test on the next
        // line. A trigger with no body still meets the ground.
        if (a->trigger && a->body && b->motion == Motion::Static && !b->trigger && (ground & (1u << b->layer))) return false;
        if (b->trigger && b->body && a->motion == Motion::Static && !a->trigger && (ground & (1u << a->layer))) return false;
        if (a->motion == Motion::Dynamic || b->motion == Motion::Dynamic) return true;
        // Triggers report anything that moves through them.
        if ((a->trigger || b->trigger) && (a->motion != Motion::Static || b->motion != Motion::Static)) return true;
        // What is left are pairs without a dynamic side and without a moving trigger contact, such
        // as static against static or a kinematic platform against a wall.
        return false;
    }
};

// Looks at the component and then at its object and all ancestors, because switching off a parent
// takes the whole subtree out. releaseChildren uses it to avoid re-adding parts that are about to
// be removed.
bool leavingWorld(const Component& c) {
    if (!c.alive() || !c.enabled()) return true;
    for (const GameObject* o = &c.gameObject(); o; o = o->parent())
        if (!o->alive() || !o->activeInHierarchy()) return true;
    return false;
}

// Bullet multiplies velocity by (1 - damping)^t, which with this value becomes exp(-drag * t). A
// drag of 1 gives damping 0.632, so 0.368 of the speed is left after one second. Zero or negative
// drag means no damping.
float dampingFrom(float drag) { return drag <= 0 ? 0.0f : std::min(1.0f, 1.0f - std::exp(-drag)); }

// Frictions 0.64 and 0.25 are stored as 0.8 and 0.5, and Bullet's product is 0.4. Negative input
// is raised to 0, since its root would be NaN.
float sqrtMaterial(float v) { return std::sqrt(std::max(0.0f, v)); }

int layerOfCollider(const ColliderRec* r) { return r && r->collider ? r->collider->gameObject().layer() : 0; }

// Bullet's convex ray casts lose precision (and sometimes the hit) against large
// boxes, such as a flat ground; a standalone box is therefore hit exactly here, with
// the slab method, and Bullet is not asked. Rays starting inside a box do not hit it.
bool exactBoxRay(const btCollisionObject* o, const btVector3& from, const btVector3& to, float maxFraction,
                 float& fraction, btVector3& normal) {
    // The cast is unchecked; callers test the shape type with isStandaloneBox first.
    const auto* box = static_cast<const btBoxShape*>(o->getCollisionShape());
    const btTransform& t = o->getWorldTransform();
    const btTransform inv = t.inverse();
    const btVector3 origin = inv * from;
    // Left unnormalised and spanning the whole ray, so the slab values below are fractions of the
    // ray: 0 at the start, 1 at the end.
    const btVector3 dir = inv.getBasis() * (to - from);
    const btVector3 half = box->getHalfExtentsWithMargin();
    // Starting leave at maxFraction drops a box that lies beyond the nearest hit so far.
    float enter = -1, leave = maxFraction;
    int axis = -1;
    float side = 0;
    for (int i = 0; i < 3; ++i) {
        // A ray parallel to this pair of faces has no crossing to compute, and the division would
        // blow up. It misses unless it runs between the faces.
        if (std::abs(dir[i]) < 1e-12f) {
            if (origin[i] < -half[i] || origin[i] > half[i]) return false;
            continue;
        }
        // With half 1, origin -3 and dir 8, t1 is 0.25 and t2 is 0.5: the ray is between these
        // faces from a quarter to half of its length.
        float t1 = (-half[i] - origin[i]) / dir[i], t2 = (half[i] - origin[i]) / dir[i];
        float s = -1; // entering through the negative face
        // Travelling in the negative direction reaches the positive face first, so the values swap
        // and the normal's sign turns.
        if (t1 > t2) {
            std::swap(t1, t2);
            s = 1;
        }
        // The ray is inside the box once it has entered all slabs, so the latest entry counts, and
        // its axis gives the face that was hit.
        if (t1 > enter) {
            enter = t1;
            axis = i;
            side = s;
        }
        leave = std::min(leave, t2);
        if (enter > leave) return false;
    }
    // A negative entry means that the start already lies past the last entry face, inside the box.
    // From deep inside, no entry may exceed -1, and axis then stays unset.
    if (axis < 0 || enter < 0 || enter > maxFraction) return false;
    btVector3 n(0, 0, 0);
    n[axis] = side;
    fraction = enter;
    normal = (t.getBasis() * n).normalized();
    return true;
}

// The tag has a collider when the object belongs to a single collider. Body objects carry none, so
// a box inside a compound is left to Bullet.
bool isStandaloneBox(const btCollisionObject* o) {
    const PhysObj* t = tagOf(o);
    return t && t->collider && o->getCollisionShape()->getShapeType() == BOX_SHAPE_PROXYTYPE;
}

// A ray callback that applies our layer, trigger and body filters, and knows which
// collider (compound child) it hit.
// The collider a query touched, when the query's layer mask and trigger choice accept it.
ColliderRec* acceptedHit(const btCollisionObject* o, int index, const PhysicsWorld::RayFilter& filter) {
    // For a compound the index picks the child that was hit.
    ColliderRec* c = PhysicsWorld::colliderAt(o, index);
    if (!c || !c->collider) return nullptr;
    // Tested again per collider: the children of one body can sit on different layers, which
    // acceptForQuery cannot settle for the whole object.
    if (!(filter.mask & (1u << layerOfCollider(c)))) return nullptr;
    if (c->trigger && !filter.hitTriggers) return nullptr;
    return c;
}

// Keeps the nearest accepted hit. Standalone boxes are solved in needsCollision and the other
// shapes in addSingleResult. Both paths lower m_closestHitFraction, so they compete and the nearer
// one wins whatever order Bullet visits them in.
struct ClosestRay final : btCollisionWorld::ClosestRayResultCallback {
    const PhysicsWorld::RayFilter& filter;
    ColliderRec* hitCollider = nullptr;
    int triangle = -1;
    ClosestRay(const btVector3& from, const btVector3& to, const PhysicsWorld::RayFilter& f)
        : ClosestRayResultCallback(from, to), filter(f) {
        // The default convex ray cast loses decimetres against large boxes.
        m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
    }
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
        if (!PhysicsWorld::acceptForQuery(o, filter)) return false;
        if (!isStandaloneBox(o)) return true;
        float f;
        btVector3 n;
        // Passing the current closest fraction makes a farther box fail, so a success here is the
        // new nearest hit.
        if (exactBoxRay(o, m_rayFromWorld, m_rayToWorld, m_closestHitFraction, f, n)) {
            // Bullet declares this method const, yet the hit has to be recorded here because
            // returning false keeps Bullet from casting against the box itself.
            auto* self = const_cast<ClosestRay*>(this);
            self->m_closestHitFraction = f;
            self->m_collisionObject = o;
            self->m_hitNormalWorld = n;
            self->m_hitPointWorld.setInterpolate3(m_rayFromWorld, m_rayToWorld, f);
            self->hitCollider = tagOf(o)->collider;
            self->triangle = -1;
        }
        return false;
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
        // Bullet uses the same field for a triangle of a mesh and for the child number of a
        // compound.
        int index = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        ColliderRec* c = acceptedHit(r.m_collisionObject, index, filter);
        // Returning the unchanged fraction makes Bullet go on as if nothing had been hit, so a
        // refused collider does not hide those behind it.
        if (!c) return m_closestHitFraction;
        hitCollider = c;
        // On a body's compound the index is a child number, which must not be passed off as a
        // triangle.
        triangle = tagOf(r.m_collisionObject)->collider ? index : -1;
        return ClosestRayResultCallback::addSingleResult(r, normalInWorld);
    }
};

// Collects hits without lowering the closest fraction, so near hits do not cut off far ones. The
// list is in Bullet's visiting order until raycastAll sorts it.
struct AllRays final : btCollisionWorld::RayResultCallback {
    const PhysicsWorld::RayFilter& filter;
    btVector3 from, to;
    std::vector<RaycastHit> hits;
    float length;
    AllRays(const btVector3& f0, const btVector3& t0, float len, const PhysicsWorld::RayFilter& f)
        : filter(f), from(f0), to(t0), length(len) {
        m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
    }
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
        if (!PhysicsWorld::acceptForQuery(o, filter)) return false;
        if (!isStandaloneBox(o)) return true;
        float f;
        btVector3 n;
        // The limit is the full ray, since boxes behind other hits count too.
        if (exactBoxRay(o, from, to, 1.0f, f, n)) {
            RaycastHit h;
            h.point = fromBt(from.lerp(to, f));
            h.normal = fromBt(n);
            h.distance = f * length;
            h.collider = tagOf(o)->collider->collider;
            const_cast<AllRays*>(this)->hits.push_back(h);
        }
        return false;
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
        int index = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        ColliderRec* c = acceptedHit(r.m_collisionObject, index, filter);
        if (!c) return m_closestHitFraction;
        m_collisionObject = r.m_collisionObject;
        // Unless the flag says otherwise, the normal is in the object's frame and has to be
        // rotated into the world.
        btVector3 n = normalInWorld ? r.m_hitNormalLocal
                                    : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        RaycastHit h;
        h.point = fromBt(from.lerp(to, r.m_hitFraction));
        h.normal = fromBt(n.normalized());
        h.distance = r.m_hitFraction * length;
        h.collider = c->collider;
        h.triangleIndex = tagOf(r.m_collisionObject)->collider ? index : -1;
        // One entry per reported hit, so a mesh crossed at several triangles can appear more than
        // once.
        hits.push_back(h);
        return m_closestHitFraction; // keep going: every hit
    }
};

// The sweep counterpart of ClosestRay. It has no exact box path: boxes are swept by Bullet like
// other shapes.
struct ClosestSweep final : btCollisionWorld::ClosestConvexResultCallback {
    const PhysicsWorld::RayFilter& filter;
    ColliderRec* hitCollider = nullptr;
    ClosestSweep(const btVector3& from, const btVector3& to, const PhysicsWorld::RayFilter& f)
        : ClosestConvexResultCallback(from, to), filter(f) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return PhysicsWorld::acceptForQuery(static_cast<btCollisionObject*>(proxy->m_clientObject), filter);
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorld) override {
        int index = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        ColliderRec* c = acceptedHit(r.m_hitCollisionObject, index, filter);
        if (!c) return m_closestHitFraction;
        hitCollider = c;
        return ClosestConvexResultCallback::addSingleResult(r, normalInWorld);
    }
};

// Gathers the colliders that the probe touches. Bullet reports contact points, so one collider may
// come up several times and is stored once.
struct OverlapCollect final : btCollisionWorld::ContactResultCallback {
    const PhysicsWorld::RayFilter& filter;
    const btCollisionObject* probe;
    std::vector<ColliderRec*> found;
    OverlapCollect(const btCollisionObject* p, const PhysicsWorld::RayFilter& f) : filter(f), probe(p) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
        return o != probe && PhysicsWorld::acceptForQuery(o, filter);
    }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                             const btCollisionObjectWrapper* w1, int, int index1) override {
        // A positive distance means that the surfaces are near each other but apart.
        if (cp.getDistance() > 0) return 0;
        // The probe can be on either side of the pair, so both the other object and its child
        // index are picked accordingly.
        bool firstIsProbe = w0->getCollisionObject() == probe;
        const btCollisionObject* other = firstIsProbe ? w1->getCollisionObject() : w0->getCollisionObject();
        ColliderRec* c = acceptedHit(other, firstIsProbe ? index1 : index0, filter);
        if (!c) return 0;
        if (std::find(found.begin(), found.end(), c) == found.end()) found.push_back(c);
        return 0;
    }
};

} // namespace

PhysicsWorld& PhysicsWorld::get() {
    // Never destroyed: engines may outlive static destruction order.
    static PhysicsWorld* w = new PhysicsWorld();
    return *w;
}

// Dead records stay in the list until compact() runs, so they are skipped here.
int PhysicsWorld::bodyCount() const {
    int n = 0;
    for (auto& b : bodies_)
        if (!b->dead) ++n;
    return n;
}

// Static colliders are put to sleep in attachCollider and so are not counted, while kinematic
// objects have deactivation disabled and are.
int PhysicsWorld::awakeObjectCount() const {
    if (!world_) return 0;
    int n = 0;
    const btCollisionObjectArray& objects = world_->getCollisionObjectArray();
    for (int i = 0; i < objects.size(); ++i) n += objects[i]->isActive() ? 1 : 0;
    return n;
}

// Includes colliders whose fields gave no shape, as they stay registered.
int PhysicsWorld::colliderCount() const {
    int n = 0;
    for (auto& c : colliders_)
        if (!c->dead) ++n;
    return n;
}

// --- world life ---

void PhysicsWorld::ensureWorld() {
    if (world_) return;
    // The world keeps raw pointers to these parts, so they must outlive it; teardown releases them
    // in the opposite order.
    config_ = std::make_unique<btDefaultCollisionConfiguration>();
    dispatcher_ = std::make_unique<btCollisionDispatcher>(config_.get());
    broadphase_ = std::make_unique<btDbvtBroadphase>();
    solver_ = std::make_unique<btSequentialImpulseConstraintSolver>();
    world_ = std::make_unique<btDiscreteDynamicsWorld>(dispatcher_.get(), broadphase_.get(), solver_.get(), config_.get());
    filter_ = std::make_unique<LayerFilter>();
    // Installed before any object is added, so that no pair is let in by Bullet's own group test.
    world_->getPairCache()->setOverlapFilterCallback(filter_.get());
    world_->setGravity(toBt(Physics::gravity()));
    // With this off, Bullet refreshes the bounds of awake objects only. Code that moves a sleeping
    // one has to call updateSingleAabb.
    world_->setForceUpdateAllAabbs(false);
    // Push every penetration apart by position only (split impulse): Bullet's default
    // fixes shallow ones through the velocity, which makes landings bounce.
    world_->getSolverInfo().m_splitImpulse = 1;
    // Bullet gives penetration as a negative distance, so a threshold of 0 sends all of it through
    // the split path.
    world_->getSolverInfo().m_splitImpulsePenetrationThreshold = 0.0f;
    // Serials restart with a new world. They follow the order of joining, which pair keys and
    // overlapSphere results rely on.
    nextSerial_ = 1;
    steps_ = 0;
    previous_.clear();
    current_.clear();
    currentIndex_.clear();
}

void PhysicsWorld::teardown() {
    teardownPending_ = false;
    if (!world_) return;
    // Objects leave Bullet before their records are freed, as the world holds plain pointers to
    // them.
    for (auto& b : bodies_)
        if (b->inWorld) world_->removeRigidBody(b->body.get());
    for (auto& c : colliders_)
        if (c->object && c->inWorld) world_->removeCollisionObject(c->object.get());
    bodies_.clear();
    colliders_.clear();
    orphanWheels_.clear();
    previous_.clear();
    current_.clear();
    currentIndex_.clear();
    // Destroyed first, because its destructor still uses the broadphase and the dispatcher to
    // clean up.
    world_.reset();
    filter_.reset();
    solver_.reset();
    broadphase_.reset();
    dispatcher_.reset();
    config_.reset();
}

void PhysicsWorld::memberAdded() {
    if (Engine::exists()) Engine::instance().addSystem(this); // once per engine: addSystem ignores repeats
    ++members_;
    // A member that joins in the same step as the last one left keeps the world alive.
    teardownPending_ = false;
}

// Colliders, bodies and wheels all count as members. During a step the teardown waits, since
// physicsStep is still using the world and its lists.
void PhysicsWorld::memberRemoved() {
    if (--members_ > 0) return;
    members_ = 0;
    if (inStep_)
        teardownPending_ = true;
    else
        teardown();
}

// Null and repeated listeners are ignored, so a listener is called once per sub-step however often
// it was added.
void PhysicsWorld::addListener(PhysicsSubstepListener* l) {
    if (l && std::find(listeners_.begin(), listeners_.end(), l) == listeners_.end()) listeners_.push_back(l);
}

void PhysicsWorld::removeListener(PhysicsSubstepListener* l) {
    auto it = std::find(listeners_.begin(), listeners_.end(), l);
    if (it == listeners_.end()) return;
    // Erasing here would shift the later entries down under the loop in physicsStep, and one
    // listener would miss its call.
    if (inSubstep_)
        *it = nullptr; // compacted after the step
    else
        listeners_.erase(it);
}

// Bodies with useGravity off are set back to zero one by one. This also covers a body whose field
// was switched off since the last sync, when Bullet's flag does not yet show it.
void PhysicsWorld::gravityChanged() {
    if (!world_) return;
    world_->setGravity(toBt(Physics::gravity()));
    for (auto& b : bodies_)
        if (!b->dead && b->rb && !b->rb->useGravity) b->body->setGravity(btVector3(0, 0, 0));
}

// Sets a flag and nothing more: several matrix changes then cost one pass at the start of the next
// step, and no object is re-added in the middle of one.
void PhysicsWorld::refreshFilters() { filtersDirty_ = true; }

// --- placement helpers ---

Vector3 PhysicsWorld::absScale(const GameObject& o) {
    // Signs are dropped, so scales (-2, 1, 1) and (2, 1, 1) build the same shape.
    Vector3 s = o.lossyScale();
    return {std::abs(s.x), std::abs(s.y), std::abs(s.z)};
}

// The scale is a parameter so that callers can pass the one the shape was built with. shapeOrigin
// is already scaled but not rotated, hence the product with rot.
void PhysicsWorld::colliderWorldPlacement(Collider& c, Vector3 scale, Vector3& pos, Quaternion& rot) {
    GameObject& g = c.gameObject();
    rot = g.rotation();
    pos = g.position() + rot * c.shapeOrigin(scale);
}

// An object's own collider comes first, so a trigger riding on a body gives itself and not a child
// of that body. For a compound, childIndex must match the order of children, which rebuildBody
// ensures. An index out of range falls back to the first child.
ColliderRec* PhysicsWorld::colliderAt(const btCollisionObject* obj, int childIndex) {
    PhysObj* t = tagOf(obj);
    if (!t) return nullptr;
    if (t->collider) return t->collider;
    if (t->body) {
        auto& ch = t->body->children;
        if (ch.empty()) return nullptr;
        if (childIndex >= 0 && childIndex < static_cast<int>(ch.size())) return ch[childIndex];
        return ch.front();
    }
    return nullptr;
}

// A cheap test per object before any shape is examined. Comparing the tag's body also leaves out
// the triggers that ride on the ignored body.
bool PhysicsWorld::acceptForQuery(const btCollisionObject* obj, const RayFilter& f) {
    PhysObj* t = tagOf(obj);
    if (!t) return false;
    if (f.ignore && t->body == f.ignore) return false;
    if (t->trigger && !f.hitTriggers) return false;
    if (t->collider && !(f.mask & (1u << t->layer))) return false;
    return true; // compound children are checked one by one
}

// Climbs from the collider's own object and returns the nearest body that has a live record, so a
// disabled body is passed over in favour of one further up. Character colliders do not join a
// body.
Rigidbody* PhysicsWorld::findBodyFor(Collider& c) const {
    if (c.kind() == Collider::Kind::Character) return nullptr;
    for (const GameObject* o = &c.gameObject(); o; o = o->parent())
        for (const auto& comp : o->components())
            if (auto* rb = dynamic_cast<Rigidbody*>(comp.get()))
                if (rb->alive() && rb->rec_ && !rb->rec_->dead) return rb;
    return nullptr;
}

void PhysicsWorld::addObject(btCollisionObject* o, PhysObj& tag) {
    // The group and the open mask satisfy Bullet's signature; LayerFilter makes the decision.
    world_->addCollisionObject(o, 1 << tag.layer, -1);
}

// --- colliders ---

void PhysicsWorld::addCollider(Collider& c) {
    ensureWorld();
    memberAdded();
    auto rec = std::make_unique<ColliderRec>();
    rec->collider = &c;
    // Kept when the shape is rebuilt later, so pair keys stay the same for as long as the collider
    // is registered.
    rec->serial = nextSerial_++;
    // The record lives on the heap, so this pointer and the tag address given to Bullet stay valid
    // while colliders_ grows.
    c.rec_ = rec.get();
    ColliderRec& r = *rec;
    colliders_.push_back(std::move(rec));
    attachCollider(r);
}

void PhysicsWorld::removeCollider(Collider& c) {
    ColliderRec* r = c.rec_;
    if (!r) return;
    // Comes first, because the exit callbacks still need this record's collider and body.
    purgePairs(r, true);
    // Saved because detachCollider clears r->body.
    BodyRec* body = r->body;
    detachCollider(*r);
    // The compound must not keep the freed shape, even for a body about to leave.
    if (body && !body->dead && body->rb) rebuildBody(*body);
    c.rec_ = nullptr;
    r->collider = nullptr;
    // During a step the event lists may still point at this record, so it is marked now and freed
    // by compact().
    r->dead = true;
    needCompact_ = true;
    if (!inStep_) compact();
    memberRemoved();
}

// Takes the collider out of its body and out of Bullet but leaves the record registered. A former
// compound child has no object of its own, and the body's compound still points at the freed
// shape, so the caller must rebuild that body before Bullet uses it again.
void PhysicsWorld::detachCollider(ColliderRec& r) {
    if (r.body) {
        BodyRec& b = *r.body;
        std::erase(b.children, &r);
        std::erase(b.followers, &r);
    }
    if (r.object && r.inWorld && world_) world_->removeCollisionObject(r.object.get());
    r.object.reset();
    r.shape.reset();
    r.inWorld = false;
    r.body = nullptr;
    r.childIndex = -1;
}

// Builds the shape and finds its place: a child of the body's compound, a trigger carried by the
// body, a character, or a static object. The record must be detached beforehand, or the old object
// would still be in Bullet when it is replaced.
void PhysicsWorld::attachCollider(ColliderRec& r) {
    Collider& c = *r.collider;
    GameObject& g = c.gameObject();
    Rigidbody* rb = findBodyFor(c);
    r.body = rb ? rb->rec_ : nullptr;
    r.trigger = c.isTrigger;
    r.layer = g.layer();
    r.material = c.material;
    Vector3 scale = absScale(g);
    r.lastScale = scale;
    r.shape = c.buildShape(scale);
    // Marked even when no shape came out. Otherwise the fields would look changed at each step,
    // and the build would fail and log again and again.
    c.markShapeBuilt();
    c.refreshRequested_ = false;
    r.tag = PhysObj{};
    r.tag.layer = r.layer;
    r.tag.trigger = r.trigger;
    r.tag.triggerLayers = c.triggerLayers;
    // A solid collider without a shape also gives up its body: syncBeforeStep leaves collider
    // records with a body to the body loop, and this one is in no child list, so a later
    // correction of its fields would go unnoticed.
    if (!r.shape) {
        // Bad fields: the collider stays registered without a shape until they change.
        if (r.body && !r.trigger) r.body = nullptr;
        return;
    }
    float friction = sqrtMaterial(c.material.friction), bounce = sqrtMaterial(c.material.bounciness);
    // No collision object of its own: the shape becomes part of the compound when the body is
    // rebuilt.
    if (r.body && !r.trigger) {
        r.body->children.push_back(&r);
        rebuildBody(*r.body);
        return;
    }
    r.object = std::make_unique<btCollisionObject>();
    r.object->setCollisionShape(r.shape.get());
    r.object->setUserPointer(&r.tag);
    r.object->setFriction(friction);
    r.object->setRestitution(bounce);
    int flags = 0;
    // Contacts are still found and can be reported, but nothing is pushed.
    if (r.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    if (r.body) {
        // A trigger that moves with its body.
        r.tag.body = r.body;
        r.tag.motion = Motion::Kinematic;
        flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
        // Kept awake so that Bullet refreshes its bounds after placeFollowers has moved it.
        r.object->setActivationState(DISABLE_DEACTIVATION);
        r.body->followers.push_back(&r);
        Vector3 sp;
        Quaternion sq;
        colliderWorldPlacement(c, scale, sp, sq);
        GameObject& bg = r.body->rb->gameObject();
        Vector3 bp = bg.position();
        Quaternion bq = bg.rotation();
        // The offset is taken from the centre of mass, where Bullet has the body's origin. With an
        // unrotated body at (10, 0, 0), com (0, -0.5, 0) and the shape at (10, 1, 2), it is (0,
        // 1.5, 2).
        r.localInBody = toBt(bq.inverse() * (sp - bp) - r.body->com, (bq.inverse() * sq).normalized());
        r.object->setWorldTransform(r.body->body->getWorldTransform() * r.localInBody);
    } else {
        r.tag.collider = &r;
        if (c.kind() == Collider::Kind::Character) {
            // Moved by code and not by the solver; counting as kinematic lets triggers report it.
            r.tag.motion = Motion::Kinematic;
            flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
            r.object->setActivationState(DISABLE_DEACTIVATION);
        } else {
            r.tag.motion = Motion::Static;
            flags |= btCollisionObject::CF_STATIC_OBJECT;
            // Asleep, Bullet leaves its bounds alone every sub-step; a move from a
            // script updates them (syncCollider).
            r.object->setActivationState(ISLAND_SLEEPING);
        }
        Vector3 sp;
        Quaternion sq;
        colliderWorldPlacement(c, scale, sp, sq);
        r.object->setWorldTransform(toBt(sp, sq));
    }
    // A trigger on a body carries both: the body for the pair filter and the collider for queries
    // and contacts.
    r.tag.collider = r.body ? &r : r.tag.collider;
    r.object->setCollisionFlags(flags);
    // The object's transform, not the shape's, because syncCollider compares it with the object
    // later.
    r.lastPos = g.position();
    r.lastRot = g.rotation();
    addObject(r.object.get(), r.tag);
    r.inWorld = true;
}

// --- bodies ---

void PhysicsWorld::addBody(Rigidbody& rb) {
    ensureWorld();
    memberAdded();
    auto rec = std::make_unique<BodyRec>();
    BodyRec& b = *rec;
    b.rb = &rb;
    b.serial = nextSerial_++;
    b.tag.body = &b;
    // Stands in as the shape while the body has no solid colliders.
    b.empty = std::make_unique<btEmptyShape>();
    // Provisional values; applyBodySettings sets the real ones. The mass is kept above zero, as
    // Bullet takes zero to mean an immovable body.
    btRigidBody::btRigidBodyConstructionInfo ci(std::max(rb.mass, 1e-4f), nullptr, b.empty.get(), btVector3(1, 1, 1));
    b.body = std::make_unique<btRigidBody>(ci);
    b.body->setUserPointer(&b.tag);
    // A body may fall asleep when it stays below 0.08 m/s and 0.08 rad/s.
    b.body->setSleepingThresholds(0.08f, 0.08f);
    // Set before adoptInSubtree, because findBodyFor accepts a body only once it has a record.
    rb.rec_ = &b;
    bodies_.push_back(std::move(rec));
    // Colliders that joined before this body are taken over here. The rebuild that follows works
    // out their offsets again with the final centre of mass.
    adoptInSubtree(b);
    rebuildBody(b);
    // Velocities saved by removeBody come back here, so disabling and enabling a body does not
    // stop it.
    if (!rb.kinematic_) {
        b.body->setLinearVelocity(toBt(rb.pendingVelocity_));
        b.body->setAngularVelocity(toBt(rb.pendingAngular_));
    }
}

void PhysicsWorld::removeBody(Rigidbody& rb) {
    BodyRec* b = rb.rec_;
    if (!b) return;
    if (!rb.kinematic_) {
        rb.pendingVelocity_ = fromBt(b->body->getLinearVelocity());
        rb.pendingAngular_ = fromBt(b->body->getAngularVelocity());
    }
    // The link is cut and the record marked dead before the parts are released, so that their
    // search for a new owner passes over this body.
    rb.rec_ = nullptr;
    b->dead = true;
    // Must leave Bullet before releaseChildren frees the shapes that its compound points to.
    if (b->inWorld) world_->removeRigidBody(b->body.get());
    b->inWorld = false;
    releaseChildren(*b);
    b->rb = nullptr;
    needCompact_ = true;
    if (!inStep_) compact();
    memberRemoved();
}

void PhysicsWorld::releaseChildren(BodyRec& b) {
    // A copy, since detachCollider erases from both lists.
    std::vector<ColliderRec*> parts = b.children;
    parts.insert(parts.end(), b.followers.begin(), b.followers.end());
    for (ColliderRec* r : parts) detachCollider(*r);
    b.children.clear();
    b.followers.clear();
    // Parts that stay in the world find their new owner (an outer body, or none);
    // parts of an object tree that is going away are left to their own removal.
    for (ColliderRec* r : parts)
        if (r->collider && !leavingWorld(*r->collider)) attachCollider(*r);
    auto outerBody = [&](const WheelCollider& w) -> BodyRec* {
        for (const GameObject* o = w.gameObject().parent(); o; o = o->parent())
            for (const auto& comp : o->components())
                if (auto* rb = dynamic_cast<Rigidbody*>(comp.get()))
                    if (rb->alive() && rb->rec_ && !rb->rec_->dead && rb->rec_ != &b) return rb->rec_;
        return nullptr;
    };
    std::vector<WheelCollider*> wheels;
    wheels.swap(b.wheels);
    for (WheelCollider* w : wheels) {
        w->body_ = nullptr;
        w->grounded_ = false;
        // Listed as an orphan first, because adoptInSubtree claims wheels from that list. Without
        // an outer body the wheel simply stays there.
        orphanWheels_.push_back(w);
        if (leavingWorld(*w)) continue;
        if (BodyRec* outer = outerBody(*w)) adoptInSubtree(*outer);
    }
}

// Moves to this body the colliders and wheels below it whose nearest body it now is. It is needed
// when a body joins, when a wheel joins, and when an inner body leaves its wheels to an outer one.
// For example, a body enabled on a child object takes that branch's colliders from the parent's
// body.
void PhysicsWorld::adoptInSubtree(BodyRec& b) {
    GameObject& bg = b.rb->gameObject();
    std::vector<BodyRec*> rebuild;
    for (auto& up : colliders_) {
        ColliderRec& r = *up;
        if (r.dead || !r.collider || r.body == &b) continue;
        GameObject& g = r.collider->gameObject();
        if (&g != &bg && !g.isChildOf(&bg)) continue;
        // A body further down the tree keeps its own parts.
        if (findBodyFor(*r.collider) != b.rb) continue;
        BodyRec* old = r.body;
        detachCollider(r);
        // Former owners are collected and rebuilt once after the loop. Until then their compounds
        // still point at shapes freed by detachCollider.
        if (old && old != &b && std::find(rebuild.begin(), rebuild.end(), old) == rebuild.end()) rebuild.push_back(old);
        // Compound children join at the rebuild of b; triggers get their object now.
        attachCollider(r);
    }
    for (BodyRec* o : rebuild)
        if (!o->dead) rebuildBody(*o);
    // Wheels without a body, or on an outer body, that belong here now.
    auto claims = [&](WheelCollider* w) {
        // True when the first live body on the way up from the wheel is this one.
        GameObject& g = w->gameObject();
        if (&g != &bg && !g.isChildOf(&bg)) return false;
        for (const GameObject* o = &g; o; o = o->parent())
            for (const auto& comp : o->components())
                if (auto* rb = dynamic_cast<Rigidbody*>(comp.get()))
                    if (rb->alive() && rb->rec_ && !rb->rec_->dead) return rb->rec_ == &b;
        return false;
    };
    for (auto it = orphanWheels_.begin(); it != orphanWheels_.end();) {
        if (claims(*it)) {
            (*it)->body_ = &b;
            b.wheels.push_back(*it);
            it = orphanWheels_.erase(it);
        } else {
            ++it;
        }
    }
    // Wheels already held by another body move over when the new body sits nearer to them.
    for (auto& other : bodies_) {
        if (other.get() == &b || other->dead) continue;
        for (auto it = other->wheels.begin(); it != other->wheels.end();) {
            if (claims(*it)) {
                (*it)->body_ = &b;
                b.wheels.push_back(*it);
                it = other->wheels.erase(it);
            } else {
                ++it;
            }
        }
    }
}

// Copies the Rigidbody fields into Bullet without touching shape or position, and remembers them
// in the built values that syncBeforeStep compares. The compound must be up to date, because
// inertia and sweep sizes are measured on it.
void PhysicsWorld::applyBodySettings(BodyRec& b) {
    Rigidbody& rb = *b.rb;
    btRigidBody& body = *b.body;
    bool kin = rb.kinematic_;
    int flags = body.getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
    if (kin) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    body.setCollisionFlags(flags);
    float mass = rb.mass;
    // Written as a negated test so that NaN is caught too. The warning is not repeated for a value
    // equal to the one applied last.
    if (!(mass > 0)) {
        if (mass != b.builtMass)
            Log::warning("Rigidbody on \"" + rb.gameObject().name() + "\": mass " + std::to_string(mass) +
                         " is not positive; using 0.0001");
        mass = 1e-4f;
    }
    btVector3 inertia(0, 0, 0);
    // Without solid colliders there is nothing to measure, so a tenth of the mass is used per
    // axis: 10 kg gives 1. Zero would stop the body from turning, because Bullet reads it as
    // infinite inertia.
    if (!kin) {
        if (!b.children.empty())
            b.compound->calculateLocalInertia(mass, inertia);
        else
            inertia = btVector3(1, 1, 1) * (0.1f * mass);
    }
    // Zero mass makes a kinematic body immovable to the solver.
    body.setMassProps(kin ? 0 : mass, inertia);
    body.updateInertiaTensor();
    body.setDamping(dampingFrom(rb.drag), dampingFrom(rb.angularDrag));
    if (rb.useGravity) {
        body.setFlags(body.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
        // Has to follow setMassProps, since Bullet turns the acceleration into a force with the
        // current mass.
        body.setGravity(world_->getGravity());
    } else {
        // The flag keeps Bullet from putting world gravity back when the body is added again.
        body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
        body.setGravity(btVector3(0, 0, 0));
    }
    std::int32_t k = rb.constraints;
    // A factor of 0 blocks the solver and forces on that world axis; freezing X alone gives (0, 1,
    // 1). Motion that was already there is removed after each sub-step in physicsStep.
    body.setLinearFactor(btVector3((k & FreezePositionX) ? 0 : 1, (k & FreezePositionY) ? 0 : 1, (k & FreezePositionZ) ? 0 : 1));
    body.setAngularFactor(btVector3((k & FreezeRotationX) ? 0 : 1, (k & FreezeRotationY) ? 0 : 1, (k & FreezeRotationZ) ? 0 : 1));
    if (kin || !rb.canSleep) {
        body.setActivationState(DISABLE_DEACTIVATION);
    } else if (body.getActivationState() == DISABLE_DEACTIVATION) {
        // Bullet's plain setActivationState does not leave DISABLE_DEACTIVATION, so the change has
        // to be forced.
        body.forceActivationState(ACTIVE_TAG);
        body.setDeactivationTime(0);
    }
    if (rb.collisionDetectionMode == CollisionDetectionMode::Continuous && !b.children.empty()) {
        btVector3 mn, mx;
        b.compound->getAabb(btTransform::getIdentity(), mn, mx);
        btVector3 ext = mx - mn;
        // Extents of 2, 0.5 and 1 m give 0.5: movement of more than 0.25 m in one sub-step is then
        // swept with a sphere of radius 0.2 m. The floor of 0.01 keeps a flat shape from turning
        // the sweep off, as a threshold of 0 does.
        float smallest = std::max(0.01f, std::min({ext.x(), ext.y(), ext.z()}));
        body.setCcdMotionThreshold(smallest * 0.5f);
        body.setCcdSweptSphereRadius(smallest * 0.4f);
    } else {
        body.setCcdMotionThreshold(0);
    }
    // Bullet has one friction and one restitution per body, so the first child's material stands
    // for all of them.
    if (!b.children.empty()) {
        const PhysicMaterial& m = b.children.front()->collider->material;
        body.setFriction(sqrtMaterial(m.friction));
        body.setRestitution(sqrtMaterial(m.bounciness));
    }
    b.tag.motion = kin ? Motion::Kinematic : Motion::Dynamic;
    // The raw field is stored, not the corrected mass; otherwise a bad value would look changed at
    // each step.
    b.builtMass = rb.mass;
    b.builtDrag = rb.drag;
    b.builtAngularDrag = rb.angularDrag;
    b.builtGravity = rb.useGravity;
    b.builtConstraints = rb.constraints;
    b.builtCanSleep = rb.canSleep;
    b.builtCcd = rb.collisionDetectionMode;
    b.builtKinematic = kin;
    b.builtMaxAngular = rb.maxAngularVelocity;
}

// Puts the compound together from the current children and adds the body to Bullet again, which
// also drops its cached pairs. It may be called repeatedly. Anything that frees or adds a child
// shape has to end here.
void PhysicsWorld::rebuildBody(BodyRec& b) {
    if (b.dead || !b.rb || !world_) return;
    Rigidbody& rb = *b.rb;
    if (b.inWorld) world_->removeRigidBody(b.body.get());
    b.inWorld = false;
    GameObject& go = rb.gameObject();
    Vector3 objPos = go.position();
    Quaternion objRot = go.rotation();
    Quaternion inv = objRot.inverse();
    // Saved so that a rebuild in mid-flight does not lose the motion.
    btVector3 lin = b.body->getLinearVelocity(), ang = b.body->getAngularVelocity();
    b.com = rb.centerOfMass;
    b.builtCom = rb.centerOfMass;
    // The old compound is freed at this point, and the body's shape pointer is stale until
    // setCollisionShape below. Nothing in between may ask the body for its shape.
    b.compound = std::make_unique<btCompoundShape>(true, static_cast<int>(b.children.size()));
    for (std::size_t i = 0; i < b.children.size(); ++i) {
        ColliderRec& r = *b.children[i];
        Vector3 sp;
        Quaternion sq;
        // lastScale is the scale the shape was built with, so size and offset match.
        colliderWorldPlacement(*r.collider, r.lastScale, sp, sq);
        r.localInBody = toBt(inv * (sp - objPos) - b.com, (inv * sq).normalized());
        // The position in the list equals the child number in the compound, which colliderAt
        // relies on for hits and contacts.
        r.childIndex = static_cast<int>(i);
        r.tag.body = &b;
        r.tag.motion = Motion::Dynamic;
        r.inWorld = true;
        b.compound->addChildShape(r.localInBody, r.shape.get());
    }
    // Follower offsets are relative to the centre of mass too, so they go stale when it moves.
    for (ColliderRec* r : b.followers) {
        Vector3 sp;
        Quaternion sq;
        colliderWorldPlacement(*r->collider, r->lastScale, sp, sq);
        r->localInBody = toBt(inv * (sp - objPos) - b.com, (inv * sq).normalized());
    }
    b.body->setCollisionShape(b.children.empty() ? b.empty.get() : static_cast<btCollisionShape*>(b.compound.get()));
    applyBodySettings(b);
    // Bullet's origin is the centre of mass: an unrotated object at height 2 with com (0, -0.5, 0)
    // is placed at 1.5. writeBack reverses this.
    btTransform t = toBt(objPos + objRot * b.com, objRot);
    b.body->setWorldTransform(t);
    b.body->setInterpolationWorldTransform(t);
    if (rb.kinematic_) {
        b.body->setLinearVelocity(btVector3(0, 0, 0));
        b.body->setAngularVelocity(btVector3(0, 0, 0));
    } else if (b.builtKinematic == rb.kinematic_) {
        b.body->setLinearVelocity(lin);
        b.body->setAngularVelocity(ang);
    }
    b.lastPos = objPos;
    b.lastRot = objRot;
    b.layer = go.layer();
    b.tag.layer = b.layer;
    world_->addRigidBody(b.body.get(), 1 << b.layer, -1);
    b.inWorld = true;
    // A sleeping body would not react to its new shape or settings.
    b.body->activate(true);
    placeFollowers(b);
}

// Bullet does not move kinematic objects, so the triggers are carried along by hand whenever the
// body has moved.
void PhysicsWorld::placeFollowers(BodyRec& b) {
    if (b.followers.empty()) return;
    const btTransform& t = b.body->getWorldTransform();
    for (ColliderRec* r : b.followers)
        if (r->object) r->object->setWorldTransform(t * r->localInBody);
}

// A jump, not a motion: a dynamic body keeps its velocity, and nothing is swept between the two
// places.
void PhysicsWorld::teleport(BodyRec& b, Vector3 objectPos, Quaternion objectRot) {
    btTransform t = toBt(objectPos + objectRot * b.com, objectRot);
    b.body->setWorldTransform(t);
    // Bullet derives a kinematic body's velocity from the difference between these two transforms.
    // Setting both keeps a jump from looking like enormous speed.
    b.body->setInterpolationWorldTransform(t);
    b.body->activate(true);
    b.lastPos = objectPos;
    b.lastRot = objectRot;
    // Updated at once, so that queries made before the next sub-step find the body in its new
    // place.
    if (b.inWorld && world_) world_->updateSingleAabb(b.body.get());
    placeFollowers(b);
}

// --- wheels ---

void PhysicsWorld::addWheel(WheelCollider& w) {
    ensureWorld();
    memberAdded();
    w.body_ = nullptr;
    w.grounded_ = false;
    // A new wheel starts as an orphan and is claimed by the nearest live body above it. If there
    // is none, it stays in this list and syncBeforeStep warns once.
    orphanWheels_.push_back(&w);
    for (const GameObject* o = &w.gameObject(); o; o = o->parent())
        for (const auto& comp : o->components())
            if (auto* rb = dynamic_cast<Rigidbody*>(comp.get()))
                if (rb->alive() && rb->rec_ && !rb->rec_->dead) {
                    adoptInSubtree(*rb->rec_);
                    return;
                }
}

void PhysicsWorld::removeWheel(WheelCollider& w) {
    if (w.body_) std::erase(w.body_->wheels, &w);
    std::erase(orphanWheels_, &w);
    w.body_ = nullptr;
    w.grounded_ = false;
    memberRemoved();
}

// --- the step ---

void PhysicsWorld::syncCollider(ColliderRec& r) {
    Collider& c = *r.collider;
    GameObject& g = c.gameObject();
    Vector3 scale = absScale(g);
    // isTrigger is in the list because it decides whether the collider is a child of the compound
    // or has an object of its own.
    bool rebuild = c.refreshRequested_ || c.shapeFieldsChanged() || c.isTrigger != r.trigger || !(scale == r.lastScale);
    // Surface values can change in place; no rebuild and no lost contacts.
    if (!rebuild && !(c.material == r.material) && r.object) {
        r.material = c.material;
        r.object->setFriction(sqrtMaterial(c.material.friction));
        r.object->setRestitution(sqrtMaterial(c.material.bounciness));
    }
    if (rebuild) {
        // The pairs are forgotten without exit calls. If the rebuilt shape still touches the other
        // side, that is reported as a new enter.
        purgePairs(&r, false);
        BodyRec* body = r.body;
        detachCollider(r);
        attachCollider(r);
        // The collider may have found another owner. The old body must then drop the freed shape
        // from its compound.
        if (body && body != r.body && !body->dead) rebuildBody(*body);
        return;
    }
    if (!r.object) return;
    if (g.layer() != r.layer || (r.trigger && c.triggerLayers != r.tag.triggerLayers)) {
        // Re-added, so that the broadphase asks the pair filter again.
        r.layer = g.layer();
        r.tag.layer = r.layer;
        r.tag.triggerLayers = c.triggerLayers;
        if (r.inWorld) {
            world_->removeCollisionObject(r.object.get());
            addObject(r.object.get(), r.tag);
        }
    }
    if (r.body) return; // followers are placed with their body
    Vector3 p = g.position();
    Quaternion q = g.rotation();
    // Static colliders that stay put cost a comparison and nothing more.
    if (!(p == r.lastPos) || !(q == r.lastRot)) {
        Vector3 sp;
        Quaternion sq;
        colliderWorldPlacement(c, scale, sp, sq);
        r.object->setWorldTransform(toBt(sp, sq));
        if (r.inWorld) world_->updateSingleAabb(r.object.get());
        r.lastPos = p;
        r.lastRot = q;
    }
}

// Brings Bullet in line with what scripts changed since the last step. Bodies come first, together
// with their children, followers and wheels; colliders without a body follow. This runs once
// before the sub-steps, so field changes made during them wait for the next step.
void PhysicsWorld::syncBeforeStep() {
    // Taking an object out drops its cached pairs, and adding it back makes the broadphase ask
    // LayerFilter anew.
    if (filtersDirty_) {
        filtersDirty_ = false;
        for (auto& b : bodies_)
            if (!b->dead && b->inWorld) {
                world_->removeRigidBody(b->body.get());
                world_->addRigidBody(b->body.get(), 1 << b->layer, -1);
            }
        for (auto& c : colliders_)
            if (!c->dead && c->object && c->inWorld) {
                world_->removeCollisionObject(c->object.get());
                addObject(c->object.get(), c->tag);
            }
    }
    for (std::size_t i = 0; i < bodies_.size(); ++i) {
        BodyRec& b = *bodies_[i];
        if (b.dead || !b.rb) continue;
        Rigidbody& rb = *b.rb;
        GameObject& go = rb.gameObject();
        // The centre of mass shifts all offsets, and the layer is fixed when the body is added, so
        // both need a rebuild.
        bool rebuild = !(rb.centerOfMass == b.builtCom) || go.layer() != b.layer;
        for (std::size_t k = 0; k < b.children.size(); ++k) {
            ColliderRec& r = *b.children[k];
            Collider& c = *r.collider;
            Vector3 scale = absScale(c.gameObject());
            if (c.refreshRequested_ || c.shapeFieldsChanged() || !(scale == r.lastScale) || c.isTrigger != r.trigger ||
                c.gameObject().layer() != r.layer || !(c.material == r.material)) {
                // Rebuilt without the body rebuild each time; the body is rebuilt once below.
                purgePairs(&r, false);
                std::erase(b.children, &r);
                // At k = 0 this wraps around and the loop's increment brings it back to 0, which
                // is well defined for an unsigned type. A child that rejoins goes to the end of
                // the list, where its fresh recorded values pass the test.
                --k;
                r.body = nullptr;
                r.shape.reset();
                attachCollider(r); // rejoins b (children or followers) and rebuilds it
                rebuild = true;
            }
        }
        for (std::size_t k = 0; k < b.followers.size(); ++k) {
            ColliderRec& r = *b.followers[k];
            Collider& c = *r.collider;
            Vector3 scale = absScale(c.gameObject());
            // The material is not compared here, since a trigger pushes nothing.
            if (c.refreshRequested_ || c.shapeFieldsChanged() || !(scale == r.lastScale) || c.isTrigger != r.trigger ||
                c.gameObject().layer() != r.layer) {
                purgePairs(&r, false);
                detachCollider(r);
                --k;
                attachCollider(r);
                rebuild = true;
            } else if (c.triggerLayers != r.tag.triggerLayers) {
                // Re-added, so that the broadphase asks the pair filter again.
                r.tag.triggerLayers = c.triggerLayers;
                if (r.object && r.inWorld) {
                    world_->removeCollisionObject(r.object.get());
                    addObject(r.object.get(), r.tag);
                }
            }
        }
        // A rebuild applies the settings as well, so the cheaper branch is needed only without
        // one.
        if (rebuild) {
            rebuildBody(b);
        } else if (rb.mass != b.builtMass || rb.drag != b.builtDrag || rb.angularDrag != b.builtAngularDrag ||
                   rb.useGravity != b.builtGravity || rb.constraints != b.builtConstraints ||
                   rb.canSleep != b.builtCanSleep || rb.collisionDetectionMode != b.builtCcd) {
            applyBodySettings(b);
            b.body->activate(true);
        }
        Vector3 p = go.position();
        Quaternion q = go.rotation();
        if (rb.kinematic_) {
            // Moving the object teleports; movePosition / moveRotation sweep over the step.
            if (!(p == b.lastPos) || !(q == b.lastRot)) teleport(b, p, q);
            b.kinMoving = false;
            if (b.kinTargetSet) {
                // Starts from where the body is now, after any teleport above. The target gets the
                // centre-of-mass offset, because both ends are Bullet transforms.
                b.kinFrom = b.body->getWorldTransform();
                b.kinTo = toBt(b.kinTargetPos + b.kinTargetRot * b.com, b.kinTargetRot);
                b.kinMoving = true;
            }
        } else if (!(p == b.lastPos) || !(q == b.lastRot)) {
            // lastPos and lastRot were taken after the last step's own movement, so a difference
            // means that a script moved the object.
            teleport(b, p, q);
        }
        // Wheel mounts follow their objects.
        Quaternion inv = q.inverse();
        for (WheelCollider* w : b.wheels) {
            GameObject& wg = w->gameObject();
            Vector3 mount = wg.position() + wg.rotation() * Vector3::scale(w->center, absScale(wg));
            // The mount in the body's frame, measured from the centre of mass like the collider
            // offsets.
            w->mountInBody_ = inv * (mount - p) - b.com;
        }
    }
    for (std::size_t i = 0; i < colliders_.size(); ++i) {
        ColliderRec& r = *colliders_[i];
        if (r.dead || !r.collider) continue;
        if (r.body && !r.trigger) continue; // compound children: done with their body
        if (r.body) continue;               // followers: done with their body
        syncCollider(r);
    }
    for (WheelCollider* w : orphanWheels_) {
        if (!w->warnedNoBody_) {
            w->warnedNoBody_ = true;
            Log::warning("WheelCollider on \"" + w->gameObject().name() + "\" has no Rigidbody above it; it does nothing");
        }
    }
}

void PhysicsWorld::physicsStep(float dt) {
    if (!world_ || dt <= 0) return;
    // From here on removals mark records dead and leave them in the lists, so the loops below
    // survive callbacks that remove members.
    inStep_ = true;
    syncBeforeStep();
    const int n = Physics::subSteps();
    // A step of 0.02 s with 4 sub-steps gives 0.005 s.
    const float h = dt / static_cast<float>(n);
    current_.clear();
    currentIndex_.clear();
    for (int s = 0; s < n && world_; ++s) {
        for (auto& bp : bodies_) {
            BodyRec& b = *bp;
            if (b.dead || !b.inWorld) continue;
            // Kept from before the solver changes it; gatherContacts needs the speed at which the
            // two sides met.
            b.preLin = b.body->getLinearVelocity();
            b.preAng = b.body->getAngularVelocity();
            if (b.tag.motion == Motion::Dynamic) {
                // Applied again in each sub-step because Bullet clears forces after stepping. This
                // spreads a force over the whole step, while one added by a listener lasts a
                // single sub-step.
                if (!b.stepForce.fuzzyZero()) b.body->applyCentralForce(b.stepForce);
                if (!b.stepTorque.fuzzyZero()) b.body->applyTorque(b.stepTorque);
            }
        }
        inSubstep_ = true;
        // An index loop, since a callback may register another listener and make the vector
        // reallocate.
        for (std::size_t i = 0; i < listeners_.size(); ++i)
            if (listeners_[i]) listeners_[i]->physicsSubstep(h, s, n);
        for (auto& bp : bodies_) {
            BodyRec& b = *bp;
            if (b.dead || !b.inWorld || b.tag.motion != Motion::Dynamic || b.wheels.empty()) continue;
            int grounded = 0;
            // The count from the sub-step before, as the present one is not complete until the
            // loop ends. It is at least 1, so wheels do not receive zero.
            int before = std::max(1, b.groundedWheels);
            for (std::size_t k = 0; k < b.wheels.size(); ++k) {
                WheelCollider* w = b.wheels[k];
                // The ground is looked up in the first sub-step only, and the later ones work with
                // that result.
                if (s == 0) w->castGround();
                w->simulate(h, before);
                if (w->grounded_) ++grounded;
            }
            b.groundedWheels = grounded;
        }
        inSubstep_ = false;
        // With 4 sub-steps this runs 0.25, 0.5, 0.75, 1, so the last sub-step ends on the target.
        const float f = static_cast<float>(s + 1) / static_cast<float>(n);
        for (auto& bp : bodies_) {
            BodyRec& b = *bp;
            if (b.dead || !b.inWorld) continue;
            if (b.tag.motion == Motion::Kinematic && b.kinMoving) {
                btTransform t;
                t.setOrigin(b.kinFrom.getOrigin().lerp(b.kinTo.getOrigin(), f));
                t.setRotation(b.kinFrom.getRotation().slerp(b.kinTo.getRotation(), f));
                // Moving in small parts lets Bullet see a velocity, so the body pushes what it
                // meets instead of jumping through it.
                b.body->setWorldTransform(t);
            }
        }
        // With a maximum of 0 sub-steps Bullet advances by exactly h, without its own time
        // accumulator or interpolation.
        world_->stepSimulation(h, 0, h);
        for (auto& bp : bodies_) {
            BodyRec& b = *bp;
            if (b.dead || !b.inWorld) continue;
            if (b.tag.motion == Motion::Dynamic) {
                btVector3 w = b.body->getAngularVelocity();
                float maxW = b.rb ? b.rb->maxAngularVelocity : 50.0f;
                // Shortens the spin and keeps its axis: with a limit of 7, a speed of 14 is
                // halved. A limit of zero or less means none.
                if (maxW > 0 && w.length2() > maxW * maxW) b.body->setAngularVelocity(w * (maxW / w.length()));
            }
            if (b.tag.motion == Motion::Dynamic && b.builtConstraints != 0) {
                // A frozen axis keeps no motion at all, not just no new force.
                b.body->setLinearVelocity(b.body->getLinearVelocity() * b.body->getLinearFactor());
                b.body->setAngularVelocity(b.body->getAngularVelocity() * b.body->getAngularFactor());
            }
            placeFollowers(b);
        }
        // Gathered after each sub-step, so a touch that begins and ends within the step is still
        // reported.
        gatherContacts(s);
    }
    for (auto& bp : bodies_) {
        bp->stepForce.setZero();
        bp->stepTorque.setZero();
    }
    // Listeners removed during the sub-steps left null entries behind.
    std::erase(listeners_, nullptr);
    // Done before the events, so that callbacks see the objects where the step left them.
    writeBack();
    ++steps_;
    dispatchEvents();
    inStep_ = false;
    // Safe to free records now that the event loop no longer refers to them.
    if (needCompact_) compact();
    if (teardownPending_ && members_ == 0) teardown();
}

void PhysicsWorld::writeBack() {
    for (auto& bp : bodies_) {
        BodyRec& b = *bp;
        if (b.dead || !b.inWorld || !b.rb) continue;
        GameObject& go = b.rb->gameObject();
        if (b.tag.motion == Motion::Dynamic) {
            const btTransform& t = b.body->getWorldTransform();
            Quaternion q = fromBt(t.getRotation());
            // Takes the centre-of-mass offset off again, because the object's position is its own
            // origin.
            Vector3 p = fromBt(t.getOrigin()) - q * b.com;
            go.position(p);
            go.rotation(q);
            // Read back instead of storing p: the object may return a slightly different value
            // than was set, and the next sync would take that difference for a teleport.
            b.lastPos = go.position();
            b.lastRot = go.rotation();
        } else if (b.kinTargetSet) {
            // The object gets the exact target, free of rounding from the interpolation.
            go.position(b.kinTargetPos);
            go.rotation(b.kinTargetRot);
            b.kinTargetSet = false;
            b.lastPos = go.position();
            b.lastRot = go.rotation();
        }
        b.kinMoving = false;
    }
}

// --- contacts and triggers ---

void PhysicsWorld::gatherContacts(int substep) {
    // Merges this sub-step's contacts into current_, with one entry per pair of colliders for the
    // whole step. Impulses add up over the sub-steps, while the contact points are those of the
    // latest sub-step in which the pair touched.
    const int count = dispatcher_->getNumManifolds();
    for (int i = 0; i < count; ++i) {
        btPersistentManifold* m = dispatcher_->getManifoldByIndexInternal(i);
        const int np = m->getNumContacts();
        if (np == 0) continue;
        const btCollisionObject* o0 = m->getBody0();
        const btCollisionObject* o1 = m->getBody1();
        PhysObj* t0 = tagOf(o0);
        PhysObj* t1 = tagOf(o1);
        if (!t0 || !t1) continue;
        for (int j = 0; j < np; ++j) {
            const btManifoldPoint& p = m->getContactPoint(j);
            // Bullet also keeps points whose surfaces are still slightly apart.
            if (p.getDistance() > kTouch) continue;
            // A manifold belongs to two objects, but a compound's points can lie on different
            // children, so the colliders are looked up for each point.
            ColliderRec* ca = colliderAt(o0, p.m_index0);
            ColliderRec* cb = colliderAt(o1, p.m_index1);
            if (!ca || !cb || ca == cb || ca->dead || cb->dead || !ca->collider || !cb->collider) continue;
            // Seen from the lower serial ("a"); Bullet's normal points from body 1 to body 0.
            btVector3 normalTowardA = p.m_normalWorldOnB;
            btVector3 pointOnB = p.getPositionWorldOnB();
            btVector3 pointOnA = p.getPositionWorldOnA();
            // Keeps one orientation for the pair, whichever object Bullet calls body 0. Colliders,
            // normal and points have to turn together.
            if (ca->serial > cb->serial) {
                std::swap(ca, cb);
                normalTowardA = -normalTowardA;
                std::swap(pointOnA, pointOnB);
            }
            std::uint64_t key = pairKey(ca->serial, cb->serial);
            // The index is stored only for a new key, and the push_back below must follow at once
            // to fill that slot.
            auto [it, inserted] = currentIndex_.try_emplace(key, current_.size());
            if (inserted) {
                PairAcc acc;
                acc.key = key;
                acc.a = ca;
                acc.b = cb;
                acc.trigger = ca->trigger || cb->trigger;
                current_.push_back(acc);
            }
            PairAcc& acc = current_[it->second];
            // A new sub-step starts the points over; the impulse is not reset.
            if (acc.substep != substep) {
                acc.substep = substep;
                acc.count = 0;
            }
            if (!acc.hasRelative) {
                auto pointVel = [](const BodyRec* b, const btVector3& at) {
                    if (!b || b->dead) return btVector3(0, 0, 0);
                    btVector3 rel = at - b->body->getCenterOfMassPosition();
                    // The velocity of a point on a turning body is v + w x r: a spin of (0, 0, 2)
                    // at offset (1, 0, 0) adds (0, 2, 0). Colliders without a body count as
                    // standing still.
                    return b->preLin + b->preAng.cross(rel);
                };
                btVector3 va = pointVel(ca->body, pointOnA), vb = pointVel(cb->body, pointOnB);
                acc.relativeVelocity = fromBt(vb - va);
                acc.hasRelative = true;
            }
            float impulse = p.getAppliedImpulse();
            // The sum of the normal impulses only; friction is not part of it.
            acc.impulseOnA += fromBt(normalTowardA) * impulse;
            // Further points are not stored, but their impulse has been counted above.
            if (acc.count < Collision::kMaxContacts) {
                ContactPoint& cp = acc.points[acc.count];
                cp.point = fromBt(pointOnB); // on b's surface: what a touches
                cp.normal = fromBt(normalTowardA);
                cp.separation = p.getDistance();
                cp.impulse = impulse;
                acc.pointsOnA[acc.count] = fromBt(pointOnA);
                ++acc.count;
            }
        }
    }
}

// Compares the pairs of this step with those of the last by walking two lists sorted by key. With
// {1, 4} before and {1, 7} now, pair 1 stays, 4 exits and 7 enters. previous_ is filled from a
// sorted list, so it needs no sort of its own.
void PhysicsWorld::dispatchEvents() {
    std::sort(current_.begin(), current_.end(), [](const PairAcc& x, const PairAcc& y) { return x.key < y.key; });
    struct Ev {
        int kind; // 0 enter, 1 stay, 2 exit
        std::size_t acc; // index into the copied accumulators, or npos for exits
        PairState state;
    };
    std::vector<Ev> events;
    std::vector<PairAcc> accs;
    // Moved into a local, because a callback that removes a collider makes purgePairs edit
    // current_.
    accs.swap(current_);
    currentIndex_.clear();
    std::size_t i = 0, j = 0;
    while (i < accs.size() || j < previous_.size()) {
        // purgePairs blanks the entries of a collider that went away or was rebuilt.
        if (i < accs.size() && (!accs[i].a || !accs[i].b)) {
            ++i;
            continue;
        }
        if (j >= previous_.size() || (i < accs.size() && accs[i].key < previous_[j].key)) {
            events.push_back({0, i, PairState{accs[i].key, accs[i].a, accs[i].b, accs[i].trigger}});
            ++i;
        } else if (i >= accs.size() || previous_[j].key < accs[i].key) {
            events.push_back({2, static_cast<std::size_t>(-1), previous_[j]});
            ++j;
        } else {
            events.push_back({1, i, PairState{accs[i].key, accs[i].a, accs[i].b, accs[i].trigger}});
            ++i;
            ++j;
        }
    }
    // Replaced before any callback runs, so that removing a collider inside one finds this step's
    // pairs and sends their exits.
    previous_.clear();
    for (const PairAcc& a : accs)
        if (a.a && a.b) previous_.push_back(PairState{a.key, a.a, a.b, a.trigger});
    for (const Ev& e : events) {
        ColliderRec* a = e.state.a;
        ColliderRec* b = e.state.b;
        // An earlier event may have removed either side. The same test is repeated between the two
        // deliveries of a pair.
        if (a->dead || b->dead || !a->collider || !b->collider) continue;
        const PairAcc* acc = e.acc == static_cast<std::size_t>(-1) ? nullptr : &accs[e.acc];
        if (e.state.trigger) {
            deliverTrigger(*a, *b, e.kind);
            if (a->dead || b->dead || !a->collider || !b->collider) continue;
            deliverTrigger(*b, *a, e.kind);
        } else {
            deliverCollision(*a, *b, acc, true, e.kind);
            if (a->dead || b->dead || !a->collider || !b->collider) continue;
            deliverCollision(*b, *a, acc, false, e.kind);
        }
    }
    // Hands the storage back, so the next step can reuse its capacity.
    current_.swap(accs);
    current_.clear();
}

namespace {
// The live components of the collider's object and of its body's object.
void collectTargets(ColliderRec& self, std::vector<Ref<Component>>& out) {
    out.clear();
    // Scripts on the body's object hear the contacts of all its colliders. When the collider sits
    // on that same object, it is listed once.
    GameObject* objs[2] = {&self.collider->gameObject(), nullptr};
    if (self.body && self.body->rb && &self.body->rb->gameObject() != objs[0]) objs[1] = &self.body->rb->gameObject();
    for (GameObject* g : objs) {
        if (!g) continue;
        for (const auto& c : g->components())
            if (c->isActiveAndEnabled()) out.emplace_back(c.get());
    }
}

// A list of targetsOf in use for one delivery: given back when the delivery ends,
// emptied (it holds no references between deliveries) but keeping its room.
struct TargetsInUse {
    std::vector<Ref<Component>>& list;
    std::size_t& depth;
    // Runs on the early returns of the deliver methods too, so the depth stays balanced.
    ~TargetsInUse() {
        list.clear();
        --depth;
    }
};

} // namespace

// A callback can remove a collider and so start another delivery inside this one; each depth
// therefore has its own list. The outer delivery holds a reference into targetLists_ while new
// lists are appended, so the container must not move its elements.
std::vector<Ref<Component>>& PhysicsWorld::targetsOf(ColliderRec& self) {
    if (targetDepth_ >= targetLists_.size()) targetLists_.emplace_back();
    std::vector<Ref<Component>>& list = targetLists_[targetDepth_++];
    collectTargets(self, list);
    return list;
}

// Builds the record as the receiver sees it. The accumulator is stored from the side of "a", so
// for "b" the impulse, relative velocity and normals are negated and the points on a's surface are
// used. Exits come without an accumulator and leave these values at their defaults.
void PhysicsWorld::deliverCollision(ColliderRec& self, ColliderRec& other, const PairAcc* acc, bool selfIsA, int kind) {
    Collision c;
    c.thisCollider = self.collider;
    c.thisRigidbody = self.body && !self.body->dead ? self.body->rb : nullptr;
    c.collider = other.collider;
    c.rigidbody = other.body && !other.body->dead ? other.body->rb : nullptr;
    c.gameObject = c.rigidbody ? &c.rigidbody->gameObject() : &other.collider->gameObject();
    if (acc) {
        c.impulse = selfIsA ? acc->impulseOnA : -acc->impulseOnA;
        c.relativeVelocity = selfIsA ? acc->relativeVelocity : -acc->relativeVelocity;
        c.contactCount = acc->count;
        for (int k = 0; k < acc->count; ++k) {
            ContactPoint& cp = c.contacts[k];
            cp = acc->points[k];
            if (!selfIsA) {
                cp.point = acc->pointsOnA[k];
                cp.normal = -cp.normal;
            }
            cp.thisCollider = self.collider;
            cp.otherCollider = other.collider;
        }
    }
    std::vector<Ref<Component>>& targets = targetsOf(self);
    TargetsInUse inUse{targets, targetDepth_};
    for (auto& t : targets) {
        if (!t || !t->isActiveAndEnabled()) continue;
        // An earlier target's callback may have removed a side; the pointers in c must not be
        // handed on after that.
        if (self.dead || other.dead || !other.collider) return;
        switch (kind) {
        case 0: t->onCollisionEnter(c); break;
        case 1: t->onCollisionStay(c); break;
        default: t->onCollisionExit(c); break;
        }
    }
}

void PhysicsWorld::deliverTrigger(ColliderRec& self, ColliderRec& other, int kind) {
    std::vector<Ref<Component>>& targets = targetsOf(self);
    TargetsInUse inUse{targets, targetDepth_};
    // Holds the other collider by Ref, so the loop notices when a callback destroys it.
    Ref<Collider> otherRef(other.collider);
    for (auto& t : targets) {
        if (!t || !t->isActiveAndEnabled() || !otherRef) continue;
        if (self.dead || other.dead || !other.collider) return;
        switch (kind) {
        case 0: t->onTriggerEnter(*otherRef); break;
        case 1: t->onTriggerStay(*otherRef); break;
        default: t->onTriggerExit(*otherRef); break;
        }
    }
}

// Forgets the pairs of one collider. With notifyOthers, used when it is removed, the other sides
// get an exit call and the collider itself gets none; a rebuild passes false.
void PhysicsWorld::purgePairs(ColliderRec* r, bool notifyOthers) {
    std::vector<PairState> gone;
    for (const PairState& s : previous_)
        if (s.a == r || s.b == r) gone.push_back(s);
    // Dropped before the callbacks, so that a nested removal does not report the same pairs again.
    std::erase_if(previous_, [r](const PairState& s) { return s.a == r || s.b == r; });
    // Blanked and not erased, because currentIndex_ holds positions in this vector.
    for (PairAcc& a : current_)
        if (a.a == r || a.b == r) a.a = a.b = nullptr;
    if (!notifyOthers) return;
    for (const PairState& s : gone) {
        ColliderRec* other = s.a == r ? s.b : s.a;
        // Checked for each pair, as the callback before may have removed this partner.
        if (other->dead || !other->collider || !r->collider) continue;
        if (s.trigger)
            deliverTrigger(*other, *r, 2);
        else
            deliverCollision(*other, *r, nullptr, true, 2);
    }
}

// Frees the dead records. It must not run during a step, when loops and event lists still hold
// plain pointers to them; callers check inStep_ or wait for the end of the step.
void PhysicsWorld::compact() {
    needCompact_ = false;
    std::erase_if(bodies_, [](const std::unique_ptr<BodyRec>& b) { return b->dead; });
    std::erase_if(colliders_, [](const std::unique_ptr<ColliderRec>& c) { return c->dead; });
}

// --- queries ---

std::optional<RaycastHit> PhysicsWorld::raycast(Vector3 origin, Vector3 dir, float maxDistance, const RayFilter& f) const {
    if (!world_) return std::nullopt;
    Vector3 d = dir.normalized();
    // The length of dir does not matter, but a zero direction gives no hit. The negated test also
    // refuses a NaN distance.
    if (d.sqrMagnitude() == 0 || !(maxDistance > 0)) return std::nullopt;
    // An infinite distance would give an end point that is not finite.
    float len = std::min(maxDistance, kFarDistance);
    btVector3 from = toBt(origin), to = toBt(origin + d * len);
    ClosestRay cb(from, to, f);
    world_->rayTest(from, to, cb);
    if (!cb.hasHit() || !cb.hitCollider) return std::nullopt;
    RaycastHit h;
    h.point = fromBt(cb.m_hitPointWorld);
    h.normal = fromBt(cb.m_hitNormalWorld.normalized());
    // The fraction runs along the shortened ray: 0.25 of 40 m is 10 m.
    h.distance = cb.m_closestHitFraction * len;
    h.collider = cb.hitCollider->collider;
    h.triangleIndex = cb.triangle;
    return h;
}

std::vector<RaycastHit> PhysicsWorld::raycastAll(Vector3 origin, Vector3 dir, float maxDistance, const RayFilter& f) const {
    if (!world_) return {};
    Vector3 d = dir.normalized();
    if (d.sqrMagnitude() == 0 || !(maxDistance > 0)) return {};
    float len = std::min(maxDistance, kFarDistance);
    btVector3 from = toBt(origin), to = toBt(origin + d * len);
    AllRays cb(from, to, len, f);
    world_->rayTest(from, to, cb);
    // Stable, so hits at equal distance keep the order in which they were found.
    std::stable_sort(cb.hits.begin(), cb.hits.end(), [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
    return cb.hits;
}

// The distance is how far the sphere's centre travels until it touches, not the distance to the
// contact point. Unlike raycast, it leaves triangleIndex at -1.
std::optional<RaycastHit> PhysicsWorld::sphereCast(Vector3 origin, float radius, Vector3 dir, float maxDistance,
                                                   const RayFilter& f) const {
    if (!world_ || !(radius > 0)) return std::nullopt;
    Vector3 d = dir.normalized();
    if (d.sqrMagnitude() == 0 || !(maxDistance > 0)) return std::nullopt;
    float len = std::min(maxDistance, kFarDistance);
    btSphereShape sphere(radius);
    btTransform from = toBt(origin, Quaternion::identity()), to = toBt(origin + d * len, Quaternion::identity());
    ClosestSweep cb(from.getOrigin(), to.getOrigin(), f);
    world_->convexSweepTest(&sphere, from, to, cb);
    if (!cb.hasHit() || !cb.hitCollider) return std::nullopt;
    RaycastHit h;
    h.point = fromBt(cb.m_hitPointWorld);
    h.normal = fromBt(cb.m_hitNormalWorld.normalized());
    h.distance = cb.m_closestHitFraction * len;
    h.collider = cb.hitCollider->collider;
    return h;
}

std::vector<Collider*> PhysicsWorld::overlapSphere(Vector3 center, float radius, const RayFilter& f) const {
    if (!world_ || !(radius > 0)) return {};
    btSphereShape sphere(radius);
    // A temporary object that is not added to the world; the contact test needs its shape and
    // transform only.
    btCollisionObject probe;
    probe.setCollisionShape(&sphere);
    probe.setWorldTransform(toBt(center, Quaternion::identity()));
    OverlapCollect cb(&probe, f);
    world_->contactTest(&probe, cb);
    // Bullet's order depends on its internal tree, so sorting by serial makes the result
    // repeatable.
    std::sort(cb.found.begin(), cb.found.end(), [](const ColliderRec* a, const ColliderRec* b) { return a->serial < b->serial; });
    std::vector<Collider*> out;
    out.reserve(cb.found.size());
    for (ColliderRec* r : cb.found) out.push_back(r->collider);
    return out;
}

} // namespace Tolvane::Platform::detail
