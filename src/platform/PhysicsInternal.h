#pragma once
// Bookkeeping shared by the physics and vehicle sources. Not for game code: it pulls in Bullet.
#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/Handle.h"
#include "platform/Physics.h"
#include "platform/Transform.h"

namespace engine {

inline btVector3 ToBt(const Vector3& v) { return {v.x, v.y, v.z}; }
inline Vector3 FromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion ToBt(const Quaternion& q)
{
    btQuaternion out(q.x, q.y, q.z, q.w);
    const btScalar len = out.length();
    return len > btScalar(1e-6) ? out / len : btQuaternion::getIdentity();
}
inline Quaternion FromBt(const btQuaternion& q) { return {q.x(), q.y(), q.z(), q.w()}; }

// The squares of a triangle mesh's local X-Z plane that its triangles reach. A wheel ray over a kerb or plaza cell that holds nothing under it skips the walk down
// the cell's tree.
struct MeshFootprint {
    float x0 = 0, z0 = 0, square = 1;
    int columns = 0, rows = 0;
    std::vector<std::uint8_t> marks;  // by row, then column; none for a mesh that covers its area
    void Build(const std::vector<float>& vertices, const std::vector<int>& indices);
    // Whether anything of the mesh may lie within the local X-Z box lo..hi.
    bool MayHold(const btVector3& lo, const btVector3& hi) const;
};

// The leaves of a triangle mesh's tree filed by squares of its local X-Z plane. A short ray (a
// wheel's) looks at the leaves of the one or two squares under it instead of walking down the tree
// from the top: the walk costs more than the triangles it ends at. The leaves a square hands over
// are tested as the walk tests them and in the walk's order, and each triangle goes to Bullet's own
// triangle test, so the ray meets what Bullet's ray test of the mesh meets, to the bit.
class MeshRayGrid {
public:
    // The vertices (x, y, z runs) and indices the shape was built on; they must outlive the grid.
    void Build(btBvhTriangleMeshShape& shape, const float* vertices, const int* indices, int triangles);
    // Bullet's rayTestSingle of the mesh on object for the world ray from..to, reporting to result.
    // False, with nothing done, for a ray that reaches over more squares than a wheel's does.
    bool RayTest(const btCollisionObject& object, const btVector3& from, const btVector3& to,
                 btCollisionWorld::RayResultCallback& result) const;
    bool built() const { return bvh != nullptr; }

private:
    struct Leaf {
        btVector3 bounds[2];            // the box the walk tests the ray against, worked out once
        unsigned short min[3], max[3];  // the tree's quantized box
        int part, triangle;
    };
    const btQuantizedBvh* bvh = nullptr;
    const float* vertices = nullptr;
    const int* indices = nullptr;
    btVector3 scaling{1, 1, 1};  // the mesh's, as Bullet applies it to each corner
    std::vector<Leaf> leaves;    // in the tree's order
    float x0 = 0, z0 = 0, square = 1;
    int columns = 0, rows = 0;
    std::vector<int> firstOf;  // by row, then column: where the square's run in filed starts; one more at the end
    std::vector<int> filed;    // leaf numbers, rising within each square
};

// What a triangle mesh shape's user pointer points at.
struct MeshLookup {
    MeshFootprint footprint;
    MeshRayGrid rays;
};

// A Bullet shape. A mesh shape also holds the arrays it points into; colliders built from the
// same triangles share one (Bullet only reads a shape while it collides).
struct PhysicsShape {
    std::shared_ptr<btCollisionShape> shape;
    // A mesh spread over a wide area comes as cells instead, and shape stays empty. Each cell is a
    // Bullet object of its own, in the same local space: the broadphase then hands a wheel ray or a
    // walker's box the one or two cells it reaches, where a town-wide object is reached by every
    // query and walked down its whole tree.
    std::vector<std::unique_ptr<PhysicsShape>> cells;
};

struct Pose {
    Vector3 position;
    Quaternion rotation;
    bool operator==(const Pose&) const = default;
};

inline btTransform ToBt(const Pose& p) { return btTransform(ToBt(p.rotation), ToBt(p.position)); }

// Broadphase groups. Kinematic and static things never need contacts with each other. Triggers
// pair in the broadphase with what they can meet, so the pair cache holds their candidates, but
// they take no part in the step: their overlaps are looked up after it. A trigger with no body
// meets bodies only, so it stays out of the statics' pairs altogether: a cone by the road would
// otherwise pair with every mesh of the town, and the pair cache would carry all of those.
constexpr int kDynamicGroup = 1;
constexpr int kStaticGroup = 2;
constexpr int kKinematicGroup = 4;
constexpr int kTriggerGroup = 16;      // a trigger with no body
constexpr int kBodyTriggerGroup = 32;  // a trigger riding a body
constexpr int kAnyTriggerGroup = kTriggerGroup | kBodyTriggerGroup;
constexpr int kDynamicMask = kDynamicGroup | kStaticGroup | kKinematicGroup | kAnyTriggerGroup;
constexpr int kStaticMask = kDynamicGroup | kBodyTriggerGroup;
constexpr int kKinematicMask = kDynamicGroup | kAnyTriggerGroup;
constexpr int kTriggerMask = kDynamicGroup | kKinematicGroup;
constexpr int kBodyTriggerMask = kDynamicGroup | kStaticGroup | kKinematicGroup;

inline bool IsTrigger(const btCollisionObject* o)
{
    return (o->getBroadphaseHandle()->m_collisionFilterGroup & kAnyTriggerGroup) != 0;
}

// What a Bullet object's user pointer points at. The records belong to the world and outlive the
// Bullet objects they describe; the components they stand for are reached through handles only.
enum class RecordKind { Collider, Body };
struct PhysicsRecord {
    explicit PhysicsRecord(RecordKind k) : kind(k) {}
    RecordKind kind;
};

inline PhysicsRecord* RecordOf(const btCollisionObject* o)
{
    return o ? static_cast<PhysicsRecord*>(o->getUserPointer()) : nullptr;
}

struct ColliderRecord : PhysicsRecord, std::enable_shared_from_this<ColliderRecord> {
    ColliderRecord() : PhysicsRecord(RecordKind::Collider) {}
    std::uint64_t id = 0;
    Handle<Collider> collider;
    const Transform* xf = nullptr;  // the collider's transform, for the per-step look at its stamps
    // The same collider while it is in the world, for the per-step loops: a collider takes itself
    // out of the world before it goes, so a registered record never points at a dead one.
    Collider* live = nullptr;
    bool registered = true;  // false once the collider left the world; pairs may still hold the record
    bool trigger = false;
    bool carriesWheels = true;  // the collider's, as of the last sync
    bool shapeFailed = false;
    std::unique_ptr<PhysicsShape> shape;
    BodyRecord* body = nullptr;  // the body whose compound holds this collider, or that carries this trigger
    int childIndex = -1;         // in that body's compound
    // Static colliders and triggers are Bullet objects of their own (one per cell of a wide mesh,
    // all at the collider's pose). Static ones are rigid bodies of mass 0, because the vehicle's
    // wheels treat whatever they stand on as a rigid body.
    std::vector<std::unique_ptr<btCollisionObject>> objects;
    bool owns(const btCollisionObject* o) const
    {
        for (const auto& mine : objects)
            if (mine.get() == o) return true;
        return false;
    }
    Pose pushed;
    // The transform clock and the collider's centre when pushed was last checked: a town has
    // hundreds of statics and few of them ever move, so most steps look at a stamp and go on.
    std::uint64_t pushedAt = 0;
    Vector3 pushedCenter;
    bool MayHaveMoved() const { return live && (xf->ChangedSince(pushedAt) || !(live->center == pushedCenter)); }
};

constexpr std::uint64_t kNeverBoxed = ~std::uint64_t{0};

struct BodyRecord : PhysicsRecord {
    BodyRecord() : PhysicsRecord(RecordKind::Body) {}
    Handle<RigidBody> rigidBody;
    // Declared in this order so the body goes before its compound and the compound before the
    // member records (and their shapes) that it points into.
    std::vector<std::shared_ptr<ColliderRecord>> built;  // compound children, in child order
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btRigidBody> body;
    bool structureDirty = true;
    int keepAwake = 0;  // vehicles on this chassis
    // Settings as last applied to Bullet.
    bool kinematic = false;
    float mass = 0, drag = -1, angularDrag = -1;
    bool gravity = true;
    Vector3 centerOfMass;
    Pose written;  // the object's pose as we last left it; anything else is a teleport
    std::uint64_t writtenAt = 0;  // the transform clock when written was last checked
    // A kinematic body far from every body physics moves dozes through Bullet's steps (see
    // PhysicsWorld::DozeFarKinematics), with its poses at the last two of them and their length.
    bool dozing = false;
    btTransform dozeFrom, dozeAt;
    float dozeStep = 0;
    std::uint64_t boxedAt = kNeverBoxed;  // the step count when the world last worked its box out
};

struct PhysicsWorld::TriggerPair {
    std::shared_ptr<ColliderRecord> trigger, other;
    std::uint64_t seenStep = 0;
};

enum class TriggerKind { Enter, Stay, Exit };

struct PhysicsWorld::TriggerEvent {
    TriggerKind kind;
    std::shared_ptr<ColliderRecord> a, b;
    bool bothSides = true;  // false: only a hears it (the other side is being destroyed)
};

// A trigger and something solid whose boxes meet, from the broadphase's pair cache.
struct PhysicsWorld::TriggerCandidate {
    ColliderRecord* trigger;
    const btCollisionObject* self;  // the trigger's own object (a wide mesh has several)
    const btCollisionObject* other;
};

// Bullet's own vehicle ray caster hits the chassis it belongs to, and then the suspension never
// works; this one skips the chassis, triggers and anything that is not a rigid body, and, when
// asked, the static colliders that carry no wheels.
struct ChassisSkippingRaycaster : btVehicleRaycaster {
    btDynamicsWorld* world;
    const btCollisionObject* self;
    bool skipWheelless = false;

    ChassisSkippingRaycaster(btDynamicsWorld* w, const btCollisionObject* s, bool skipNoWheels = false)
        : world(w), self(s), skipWheelless(skipNoWheels)
    {
    }

    bool Meets(const btCollisionObject* o) const
    {
        if (o == self || !o->hasContactResponse() || btRigidBody::upcast(o) == nullptr) return false;
        if (!skipWheelless) return true;
        const PhysicsRecord* r = RecordOf(o);
        return !r || r->kind != RecordKind::Collider || static_cast<const ColliderRecord*>(r)->carriesWheels;
    }

    static void* Report(const btCollisionWorld::ClosestRayResultCallback& ray, btVehicleRaycasterResult& result)
    {
        if (!ray.hasHit()) return nullptr;
        const btRigidBody* body = btRigidBody::upcast(ray.m_collisionObject);
        if (!body) return nullptr;
        result.m_hitPointInWorld = ray.m_hitPointWorld;
        result.m_hitNormalInWorld = ray.m_hitNormalWorld.normalized();
        result.m_distFraction = ray.m_closestHitFraction;
        return const_cast<btRigidBody*>(body);  // the vehicle applies friction impulses to it
    }

    void* castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) override
    {
        struct Callback : btCollisionWorld::ClosestRayResultCallback {
            const ChassisSkippingRaycaster& caster;
            Callback(const btVector3& a, const btVector3& b, const ChassisSkippingRaycaster& c)
                : ClosestRayResultCallback(a, b), caster(c)
            {
            }
            bool needsCollision(btBroadphaseProxy* proxy) const override
            {
                return caster.Meets(static_cast<const btCollisionObject*>(proxy->m_clientObject));
            }
        } ray(from, to, *this);
        world->rayTest(from, to, ray);
        return Report(ray, result);
    }
};

}  // namespace engine
