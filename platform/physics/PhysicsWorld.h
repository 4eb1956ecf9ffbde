#pragma once
// Inside the physics layer: the Bullet world of the loaded worlds and the records that
// tie components to Bullet objects. Only the physics .cpp files include this header.
//
// The world exists while at least one body, collider or wheel is enabled; it is made
// on the first and destroyed after the last (a fresh engine therefore starts from a
// fresh Bullet world, which keeps runs with the same inputs identical).

#include <cstdint>
#include <deque>
#include <memory>
#include <unordered_map>
#include <vector>

#include <btBulletDynamicsCommon.h>

#include "platform/engine/Engine.h"
#include "platform/engine/Object.h"
#include "platform/physics/CharacterController.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Collision.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/WheelCollider.h"

namespace Tolvane::Platform::detail {

inline btVector3 toBt(Vector3 v) { return {v.x, v.y, v.z}; }
inline Vector3 fromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion toBt(Quaternion q) { return {q.x, q.y, q.z, q.w}; }
inline Quaternion fromBt(const btQuaternion& q) { return {q.x(), q.y(), q.z(), q.w()}; }
inline btTransform toBt(Vector3 p, Quaternion q) { return btTransform(toBt(q), toBt(p)); }

enum class Motion : std::uint8_t { Static, Kinematic, Dynamic };

struct BodyRec;
struct ColliderRec;

// The user pointer of every Bullet object.
struct PhysObj {
    Motion motion = Motion::Static;
    bool trigger = false;
    int layer = 0;
    std::uint32_t triggerLayers = 0xFFFFFFFFu; // a trigger's: the layers it meets
    BodyRec* body = nullptr;         // body objects, and triggers that follow a body
    ColliderRec* collider = nullptr; // objects of one collider (static, trigger, character)
};

struct ColliderRec {
    Collider* collider = nullptr;
    std::uint32_t serial = 0;
    BodyRec* body = nullptr; // attached body: a compound child, or a trigger following it
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btCollisionObject> object; // own object (static, trigger, character)
    PhysObj tag;
    int childIndex = -1;
    btTransform localInBody = btTransform::getIdentity(); // in the body's centre-of-mass frame
    Vector3 lastPos, lastScale;
    Quaternion lastRot;
    int layer = 0;
    PhysicMaterial material; // as built
    bool trigger = false;
    bool inWorld = false;
    bool dead = false;
};

struct BodyRec {
    Rigidbody* rb = nullptr;
    std::uint32_t serial = 0;
    std::unique_ptr<btRigidBody> body;
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btCollisionShape> empty;
    PhysObj tag;
    std::vector<ColliderRec*> children;  // compound children, in order
    std::vector<ColliderRec*> followers; // triggers attached to the body
    std::vector<WheelCollider*> wheels;
    Vector3 com;                         // centre of mass in the object's axes
    Vector3 lastPos;
    Quaternion lastRot;
    // Values the Bullet body was last given.
    float builtMass = -1, builtDrag = -1, builtAngularDrag = -1, builtMaxAngular = 0;
    bool builtGravity = true, builtCanSleep = true, builtKinematic = false;
    std::int32_t builtConstraints = -1;
    CollisionDetectionMode builtCcd = CollisionDetectionMode::Discrete;
    Vector3 builtCom;
    btVector3 stepForce{0, 0, 0}, stepTorque{0, 0, 0};
    bool kinTargetSet = false, kinMoving = false;
    Vector3 kinTargetPos;
    Quaternion kinTargetRot;
    btTransform kinFrom, kinTo;
    btVector3 preLin{0, 0, 0}, preAng{0, 0, 0};
    int groundedWheels = 0;
    int layer = 0;
    bool inWorld = false;
    bool dead = false;
};

// One pair of touching colliders within a step.
struct PairAcc {
    std::uint64_t key = 0;
    ColliderRec* a = nullptr; // the lower serial
    ColliderRec* b = nullptr;
    bool trigger = false;
    int substep = -1;
    int count = 0;
    ContactPoint points[Collision::kMaxContacts]; // seen from a
    Vector3 pointsOnA[Collision::kMaxContacts];   // the same points on a's surface
    Vector3 impulseOnA;
    Vector3 relativeVelocity; // b relative to a
    bool hasRelative = false;
};

struct PairState {
    std::uint64_t key = 0;
    ColliderRec* a = nullptr;
    ColliderRec* b = nullptr;
    bool trigger = false;
};

class PhysicsWorld final : public EngineSystem {
public:
    static PhysicsWorld& get();

    bool exists() const { return world_ != nullptr; }
    btDiscreteDynamicsWorld* world() const { return world_.get(); }
    bool inStep() const { return inStep_; }
    bool inSubstep() const { return inSubstep_; }
    long long stepCount() const { return steps_; }
    int bodyCount() const;
    int awakeObjectCount() const;
    int colliderCount() const;

    FramePhase phase() const override { return FramePhase::Physics; }
    void physicsStep(float dt) override;

    void addBody(Rigidbody& rb);
    void removeBody(Rigidbody& rb);
    void addCollider(Collider& c);
    void removeCollider(Collider& c);
    void addWheel(WheelCollider& w);
    void removeWheel(WheelCollider& w);
    void addListener(PhysicsSubstepListener* l);
    void removeListener(PhysicsSubstepListener* l);

    // Applies the kinematic switch and the other body settings now.
    void rebuildBody(BodyRec& b);
    void teleport(BodyRec& b, Vector3 objectPos, Quaternion objectRot);
    void refreshFilters(); // after a change of the layer matrix
    void gravityChanged();

    // Queries.
    struct RayFilter {
        std::uint32_t mask = Physics::kDefaultRaycastLayers;
        bool hitTriggers = false;
        const BodyRec* ignore = nullptr;
    };
    std::optional<RaycastHit> raycast(Vector3 origin, Vector3 dir, float maxDistance, const RayFilter& f) const;
    std::vector<RaycastHit> raycastAll(Vector3 origin, Vector3 dir, float maxDistance, const RayFilter& f) const;
    std::optional<RaycastHit> sphereCast(Vector3 origin, float radius, Vector3 dir, float maxDistance,
                                         const RayFilter& f) const;
    std::vector<Collider*> overlapSphere(Vector3 center, float radius, const RayFilter& f) const;
    // The collider of a Bullet object (and a compound child index).
    static ColliderRec* colliderAt(const btCollisionObject* obj, int childIndex);
    static bool acceptForQuery(const btCollisionObject* obj, const RayFilter& f);

    // Placement of a collider's shape in world space, and its absolute scale.
    static void colliderWorldPlacement(Collider& c, Vector3 scale, Vector3& pos, Quaternion& rot);
    static Vector3 absScale(const GameObject& o);

private:
    PhysicsWorld() = default;
    void ensureWorld();
    void memberAdded();
    void memberRemoved();
    void teardown();

    Rigidbody* findBodyFor(Collider& c) const;
    void attachCollider(ColliderRec& r);
    void detachCollider(ColliderRec& r);
    void addObject(btCollisionObject* o, PhysObj& tag);
    void adoptInSubtree(BodyRec& b);
    void releaseChildren(BodyRec& b);
    void applyBodySettings(BodyRec& b);
    void syncBeforeStep();
    void syncCollider(ColliderRec& r);
    void placeFollowers(BodyRec& b);
    void writeBack();
    void gatherContacts(int substep);
    void dispatchEvents();
    void purgePairs(ColliderRec* r, bool notifyOthers);
    void compact();
    void deliverCollision(ColliderRec& self, ColliderRec& other, const PairAcc* acc, bool selfIsA, int kind);
    void deliverTrigger(ColliderRec& self, ColliderRec& other, int kind);
    // The components a contact is told to, in lists kept between deliveries (a
    // callback may start another delivery: each depth has its own list).
    std::vector<Ref<Component>>& targetsOf(ColliderRec& self);
    std::deque<std::vector<Ref<Component>>> targetLists_; // a deque: growing it moves no list in use
    std::size_t targetDepth_ = 0;

    std::unique_ptr<btDefaultCollisionConfiguration> config_;
    std::unique_ptr<btCollisionDispatcher> dispatcher_;
    std::unique_ptr<btBroadphaseInterface> broadphase_;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver_;
    std::unique_ptr<btOverlapFilterCallback> filter_;
    std::unique_ptr<btDiscreteDynamicsWorld> world_;

    std::vector<std::unique_ptr<BodyRec>> bodies_;
    std::vector<std::unique_ptr<ColliderRec>> colliders_;
    std::vector<WheelCollider*> orphanWheels_; // enabled wheels without a body yet
    std::vector<PhysicsSubstepListener*> listeners_;
    std::vector<PairAcc> current_;
    std::unordered_map<std::uint64_t, std::size_t> currentIndex_;
    std::vector<PairState> previous_;
    int members_ = 0;
    std::uint32_t nextSerial_ = 1;
    long long steps_ = 0;
    bool inStep_ = false;
    bool inSubstep_ = false;
    bool teardownPending_ = false;
    bool filtersDirty_ = false;
    bool needCompact_ = false;
};

} // namespace Tolvane::Platform::detail
