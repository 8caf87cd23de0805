#pragma once
// Rigid bodies, colliders, trigger volumes and ray casts, on Bullet. One PhysicsWorld per scene,
// stepped once per fixed step (Time::fixedDelta of scaled time) after the behaviours' OnFixedUpdate.
//
// Index
//   Bounds, RaycastHit     value types
//   Collider               base of BoxCollider, SphereCollider, CapsuleCollider, MeshCollider
//   RigidBody
//   PhysicsWorld           the scene system: Bullet world, pose sync, trigger bookkeeping
//   Physics                queries against the active scene's world
//
// Colliders on an object with a RigidBody, or on its descendants, form that body's compound shape;
// a collider with no RigidBody above it is static. Static colliders may still be moved through
// their transform (walking passengers): the world picks the new pose up at the next step or ray.
// It knows what moved by the transforms' write stamps, so a town of statics that stand still
// costs a look at a few stamps each, not a pose.
// Shapes are built when a collider enters the world, with the object's scale of that moment;
// disable and enable the collider to rebuild it after changing its size or scale. isTrigger may
// be changed at any time (AddComponent on a live object enters the world before the caller can
// set it); the collider changes kind at the next step.
//
// Triggers: a pair is (trigger collider, solid collider) that really overlap, not just their
// boxes. Trigger-vs-trigger pairs and pairs where neither side belongs to a body raise nothing.
// Both sides hear OnTriggerEnter once, OnTriggerStay at every later fixed step while they overlap
// and OnTriggerExit once when they part. A collider that belongs to a body on an ancestor also
// speaks for that body: the body's object hears the same calls. A side that is deactivated or
// disabled while inside hears nothing more; the other side gets its Exit at the next step. A side
// that is destroyed cannot be handed over a step later, so the other side gets its Exit as the
// destroyed collider goes (during the end-of-frame removal), while it can still be looked at.
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/Scene.h"

class btCollisionObject;
class btCollisionShape;
class btDiscreteDynamicsWorld;
class btRigidBody;

namespace engine {

class Collider;
class RigidBody;
class PhysicsWorld;
class VehicleController;
struct ColliderRecord;
struct BodyRecord;
struct PhysicsShape;

constexpr float kGravity = 9.81f;

// World-space axis-aligned box.
struct Bounds {
    Vector3 min, max;

    Vector3 center() const { return (min + max) * 0.5f; }
    Vector3 size() const { return max - min; }
    Vector3 extents() const { return size() * 0.5f; }
    // Touching counts: on each axis min <= other.max and other.min <= max.
    bool Intersects(const Bounds& other) const
    {
        return min.x <= other.max.x && other.min.x <= max.x && min.y <= other.max.y && other.min.y <= max.y &&
               min.z <= other.max.z && other.min.z <= max.z;
    }
    bool Contains(const Vector3& p) const
    {
        return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y && p.z >= min.z && p.z <= max.z;
    }
};

struct RaycastHit {
    Collider* collider = nullptr;    // valid until the end of the frame
    RigidBody* rigidbody = nullptr;  // the body the collider belongs to, if any
    Vector3 point;
    Vector3 normal;
    float distance = 0;
};

// --- Colliders ---

class Collider : public Component {
public:
    bool isTrigger = false;
    Vector3 center = Vector3::Zero();  // shape centre in the object's local space
    // Off for static solids no wheel can stand on, such as walls and buildings taller than any
    // chassis is high off the ground: the vehicles' wheel rays pass them by, which saves a walk of
    // the shape's triangles per wheel per step. Bodies and Physics::Raycast still meet them.
    bool carriesWheels = true;

    Collider() = default;
    Collider(const Collider& other)
        : Component(other), isTrigger(other.isTrigger), center(other.center), carriesWheels(other.carriesWheels)
    {
    }
    ~Collider() override;

    // The collider's world-space box, from its object's current transform.
    virtual Bounds bounds() const = 0;
    // The body whose compound this collider is part of (or that carries this trigger); none for
    // static colliders and while the collider is not in a world.
    RigidBody* attachedRigidbody() const;
    bool inWorld() const { return record != nullptr; }

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

protected:
    friend class PhysicsWorld;
    // Bullet shape for the given absolute scale, centred on the shape's own origin (center is
    // applied by the caller). None, with a logged error, when the collider's data is unusable.
    virtual std::unique_ptr<PhysicsShape> BuildShape(const Vector3& scale) const = 0;
    virtual bool StaticOnly() const { return false; }
    Vector3 WorldCenter() const;

private:
    PhysicsWorld* world = nullptr;
    ColliderRecord* record = nullptr;
};

class BoxCollider : public Collider {
public:
    Vector3 size = Vector3::One();
    BoxCollider() = default;
    explicit BoxCollider(const Vector3& size_, const Vector3& center_ = Vector3::Zero()) : size(size_) { center = center_; }
    Bounds bounds() const override;

protected:
    std::unique_ptr<PhysicsShape> BuildShape(const Vector3& scale) const override;
};

class SphereCollider : public Collider {
public:
    float radius = 0.5f;
    SphereCollider() = default;
    explicit SphereCollider(float radius_, const Vector3& center_ = Vector3::Zero()) : radius(radius_) { center = center_; }
    Bounds bounds() const override;

protected:
    std::unique_ptr<PhysicsShape> BuildShape(const Vector3& scale) const override;
};

// Upright along the object's local Y; height includes both caps.
class CapsuleCollider : public Collider {
public:
    float radius = 0.5f;
    float height = 2.0f;
    CapsuleCollider() = default;
    CapsuleCollider(float radius_, float height_, const Vector3& center_ = Vector3::Zero()) : radius(radius_), height(height_)
    {
        center = center_;
    }
    Bounds bounds() const override;

protected:
    std::unique_ptr<PhysicsShape> BuildShape(const Vector3& scale) const override;
};

// A static triangle mesh (ground, roads, kerbs): never part of a body's compound. Vertices are in
// the object's local space (center is added to them); three indices a triangle, either winding.
class MeshCollider : public Collider {
public:
    std::vector<Vector3> vertices;
    std::vector<int> indices;
    MeshCollider() = default;
    MeshCollider(std::vector<Vector3> v, std::vector<int> i) : vertices(std::move(v)), indices(std::move(i)) {}
    Bounds bounds() const override;

protected:
    std::unique_ptr<PhysicsShape> BuildShape(const Vector3& scale) const override;
    bool StaticOnly() const override { return true; }
};

// --- Rigid body ---

// The fields are read at every fixed step, so setting them directly works too; SetKinematic also
// acts at once, so a body switched to kinematic reads as still straight away.
class RigidBody : public Component {
public:
    float mass = 1.0f;          // kg
    float drag = 0.0f;          // per second, linear velocity
    float angularDrag = 0.05f;  // per second
    bool useGravity = true;
    // On: the body is held where it stands and moves only with its transform. Off: physics drives it.
    bool isKinematic = false;
    Vector3 centerOfMass = Vector3::Zero();  // offset from the object's origin, local axes, metres

    RigidBody() = default;
    RigidBody(const RigidBody& other)
        : Component(other), mass(other.mass), drag(other.drag), angularDrag(other.angularDrag),
          useGravity(other.useGravity), isKinematic(other.isKinematic), centerOfMass(other.centerOfMass)
    {
    }
    ~RigidBody() override;

    void SetKinematic(bool value);
    Vector3 velocity() const;  // m/s, world
    void SetVelocity(const Vector3& value);
    Vector3 angularVelocity() const;  // rad/s, world axes
    void SetAngularVelocity(const Vector3& value);
    // Newtons, world axes, for the next fixed step only (call it from OnFixedUpdate to keep pushing).
    void AddForce(const Vector3& force);
    void AddForceAtPosition(const Vector3& force, const Vector3& worldPoint);
    Vector3 worldCenterOfMass() const;
    bool inWorld() const { return record != nullptr; }

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    // The Bullet body while in a world, for engine parts built on it (the vehicle controller).
    btRigidBody* bulletBody() const;

private:
    friend class PhysicsWorld;
    PhysicsWorld* world = nullptr;
    BodyRecord* record = nullptr;
};

// --- The world ---

class PhysicsWorld : public SceneSystem {
public:
    explicit PhysicsWorld(Scene& scene);
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    void FixedStep(float fixedDelta) override;

    bool Raycast(const Vector3& origin, const Vector3& direction, float maxDistance, RaycastHit* hit = nullptr,
                 bool hitTriggers = false);
    Vector3 gravity() const { return gravity_; }
    void SetGravity(const Vector3& value);

    // Brings Bullet up to date with the scene (new colliders and bodies, moved statics). Steps and
    // queries call it; there is no need to call it from game code.
    void Sync();

    btDiscreteDynamicsWorld& bullet() { return *dynamics; }
    std::uint64_t stepCount() const { return steps; }
    size_t colliderCount() const { return colliders.size(); }
    size_t bodyCount() const { return bodies.size(); }
    size_t triggerPairCount() const;

private:
    friend class Collider;
    friend class RigidBody;
    friend class VehicleController;
    struct Bullet;
    struct TriggerPair;
    struct TriggerEvent;
    struct TriggerCandidate;

    void AddCollider(Collider& collider);
    void RemoveCollider(Collider& collider);
    void ColliderDestroyed(Collider& collider);
    void AddBody(RigidBody& body);
    void RemoveBody(RigidBody& body);
    void AddVehicle(VehicleController& vehicle);
    void RemoveVehicle(VehicleController& vehicle);
    void DetachVehiclesOn(BodyRecord& body);

    void Resolve();
    BodyRecord* OwnerBody(const Collider& collider) const;
    void RebuildBody(BodyRecord& body);
    void ApplyBodySettings(BodyRecord& body, bool force);
    void AddToWorld(BodyRecord& body);
    void EnsureOwnObject(ColliderRecord& record);
    void DropOwnObject(ColliderRecord& record);
    void PushPoses();
    void PushColliderPose(ColliderRecord& record);
    void WriteBack();
    void SyncTriggerPoses();
    void DozeFarKinematics(float fixedDelta);
    void FindTriggerPairs();
    void Dispatch(std::vector<TriggerEvent>& events);
    void AttachPendingVehicles();

    Scene* scene_;
    Vector3 gravity_{0, -kGravity, 0};
    std::unique_ptr<Bullet> bt;
    btDiscreteDynamicsWorld* dynamics = nullptr;
    std::vector<std::shared_ptr<ColliderRecord>> colliders;  // in the world, in registration order
    // Those of them that are Bullet objects of their own, solid and trigger, in the same order: the
    // per-step looks at their stamps go over these only.
    std::vector<ColliderRecord*> ownSolids, ownTriggers;
    std::vector<std::unique_ptr<BodyRecord>> bodies;
    std::vector<VehicleController*> vehicles;
    std::vector<TriggerPair> pairs;  // overlapping pairs, in the order they began
    // FindTriggerPairs' working lists, kept between steps so that a step allocates nothing.
    std::vector<TriggerCandidate> candidates;
    std::vector<std::pair<std::uint64_t, size_t>> pairIndex;
    std::vector<ColliderRecord*> touching;
    std::vector<TriggerPair> keptPairs;
    std::vector<TriggerEvent> stepEvents;
    std::vector<Bounds> movingBoxes;  // DozeFarKinematics' working list
    // Raycast's working lists.
    std::vector<std::pair<float, btCollisionObject*>> rayCandidates;  // where the ray enters a box, and whose
    std::vector<const btCollisionObject*> rayTested;
    bool structureDirty = false;
    std::uint64_t nextId = 1;
    std::uint64_t steps = 0;
};

class Physics {
public:
    // The first collider hit along the ray in the active scene; triggers only when asked.
    static bool Raycast(const Vector3& origin, const Vector3& direction, float maxDistance, RaycastHit* hit = nullptr,
                        bool hitTriggers = false);
};

}  // namespace engine
