// The scene's physics world: Bullet objects for the components, the fixed step, ray casts.
//
// Index
//   --- Setup ---
//   --- Registration ---        called from the components' OnEnable/OnDisable/OnDestroy
//   --- Structure ---           which collider belongs to which body; compound rebuilds
//   --- Body settings ---
//   --- The step ---
//   --- Queries ---
// The trigger pairs and their calls are in PhysicsTriggers.cpp.
#include "platform/Physics.h"

#include <algorithm>
#include <cmath>

#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/PhysicsInternal.h"
#include "platform/SceneObject.h"
#include "platform/Vehicle.h"

namespace engine {

namespace {
constexpr float kMaxRayDistance = 1.0e4f;  // an "infinite" ray; longer ones lose precision in floats
constexpr float kMinMass = 1.0e-3f;

// The step's narrow phase leaves trigger pairs alone: they raise no contacts, and what they
// overlap is tested once, after the step, where the poses are final.
void SkipTriggerPairs(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info)
{
    if (IsTrigger(static_cast<btCollisionObject*>(pair.m_pProxy0->m_clientObject)) ||
        IsTrigger(static_cast<btCollisionObject*>(pair.m_pProxy1->m_clientObject)))
        return;
    btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
}

Pose ObjectPose(const SceneObject& o) { return {o.transform.position(), o.transform.rotation()}; }

Pose ColliderPose(const Collider& c) { return {c.transform().TransformPoint(c.center), c.transform().rotation()}; }

// The body's Bullet frame sits at its centre of mass.
btTransform ComFrame(const Pose& objectPose, const Vector3& centerOfMass)
{
    return btTransform(ToBt(objectPose.rotation), ToBt(objectPose.position + objectPose.rotation * centerOfMass));
}

// Our drag is "per second" like the game data expects; Bullet's damping is the fraction of
// velocity lost per second, applied as (1 - d)^dt.
btScalar DragToDamping(float drag) { return drag <= 0 ? 0 : btScalar(1.0f - std::exp(-drag)); }

Vector3 AbsScale(const Transform& t)
{
    const Vector3 s = t.lossyScale();
    return {std::abs(s.x), std::abs(s.y), std::abs(s.z)};
}
}  // namespace

struct PhysicsWorld::Bullet {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
};

// --- Setup ---

PhysicsWorld::PhysicsWorld(Scene& scene) : scene_(&scene), bt(std::make_unique<Bullet>())
{
    dynamics = &bt->world;
    dynamics->setGravity(ToBt(gravity_));
    bt->dispatcher.setNearCallback(SkipTriggerPairs);
    // Static things keep their boxes until we move them (PushPoses); only moving bodies need a
    // fresh box every step.
    dynamics->setForceUpdateAllAabbs(false);
    bt->broadphase.setVelocityPrediction(1);
    // Objects kept across a scene load arrive enabled without a new OnEnable: take them in.
    for (RigidBody* rb : scene.FindAll<RigidBody>())
        if (!rb->world && rb->isActiveAndEnabled()) AddBody(*rb);
    for (Collider* c : scene.FindAll<Collider>())
        if (!c->world && c->isActiveAndEnabled()) AddCollider(*c);
    for (VehicleController* v : scene.FindAll<VehicleController>())
        if (!v->world && v->isActiveAndEnabled()) AddVehicle(*v);
}

PhysicsWorld::~PhysicsWorld()
{
    // Whatever is still here belongs to objects kept across the load that replaced this scene.
    for (VehicleController* v : vehicles) {
        if (v->attachedBody) v->Detach(*dynamics);
        v->attachedBody = nullptr;
        v->world = nullptr;
    }
    vehicles.clear();
    pairs.clear();
    for (auto& c : colliders) {
        DropOwnObject(*c);
        if (Collider* comp = c->collider.Get()) {
            comp->world = nullptr;
            comp->record = nullptr;
        }
    }
    for (auto& b : bodies) {
        dynamics->removeRigidBody(b->body.get());
        if (RigidBody* rb = b->rigidBody.Get()) {
            rb->world = nullptr;
            rb->record = nullptr;
        }
    }
    bodies.clear();
    colliders.clear();
}

void PhysicsWorld::SetGravity(const Vector3& value)
{
    gravity_ = value;
    dynamics->setGravity(ToBt(value));
}

// --- Registration ---

void PhysicsWorld::AddCollider(Collider& collider)
{
    if (collider.world == this) return;
    auto rec = std::make_shared<ColliderRecord>();
    rec->id = nextId++;
    rec->collider = &collider;
    rec->live = &collider;
    rec->xf = &collider.transform();
    rec->trigger = collider.isTrigger;
    collider.world = this;
    collider.record = rec.get();
    colliders.push_back(std::move(rec));
    structureDirty = true;
}

void PhysicsWorld::RemoveCollider(Collider& collider)
{
    ColliderRecord* rec = collider.record;
    if (!rec) return;
    rec->registered = false;
    rec->live = nullptr;
    DropOwnObject(*rec);
    if (rec->body && !rec->trigger) {
        // The compound keeps pointing at this shape until the rebuild; body->built keeps it alive.
        rec->body->structureDirty = true;
        structureDirty = true;
    }
    rec->body = nullptr;
    collider.world = nullptr;
    collider.record = nullptr;
    std::erase(ownSolids, rec);
    std::erase(ownTriggers, rec);
    std::erase_if(colliders, [rec](const auto& c) { return c.get() == rec; });
}

void PhysicsWorld::AddBody(RigidBody& rb)
{
    if (rb.world == this) return;
    auto rec = std::make_unique<BodyRecord>();
    rec->rigidBody = &rb;
    rec->compound = std::make_unique<btCompoundShape>(true, 0);
    btRigidBody::btRigidBodyConstructionInfo info(std::max(rb.mass, kMinMass), nullptr, rec->compound.get());
    rec->body = std::make_unique<btRigidBody>(info);
    rec->body->setUserPointer(rec.get());
    const Pose pose = ObjectPose(rb.object());
    rec->body->setWorldTransform(ComFrame(pose, rb.centerOfMass));
    rec->body->setInterpolationWorldTransform(rec->body->getWorldTransform());
    rec->written = pose;
    rec->writtenAt = Transform::Clock();
    rec->centerOfMass = rb.centerOfMass;
    rb.world = this;
    rb.record = rec.get();
    BodyRecord& ref = *rec;
    bodies.push_back(std::move(rec));
    ApplyBodySettings(ref, true);
    AddToWorld(ref);
    structureDirty = true;  // colliders below it may have been static until now
}

void PhysicsWorld::RemoveBody(RigidBody& rb)
{
    BodyRecord* rec = rb.record;
    if (!rec) return;
    DetachVehiclesOn(*rec);
    dynamics->removeRigidBody(rec->body.get());
    for (auto& c : colliders)
        if (c->body == rec) {
            c->body = nullptr;
            c->childIndex = -1;
        }
    rb.world = nullptr;
    rb.record = nullptr;
    std::erase_if(bodies, [rec](const auto& b) { return b.get() == rec; });
    structureDirty = true;
}

void PhysicsWorld::AddVehicle(VehicleController& vehicle)
{
    if (vehicle.world == this) return;
    vehicle.world = this;
    vehicle.attachedBody = nullptr;
    vehicles.push_back(&vehicle);
}

void PhysicsWorld::RemoveVehicle(VehicleController& vehicle)
{
    if (vehicle.world != this) return;
    if (vehicle.attachedBody) {
        vehicle.attachedBody->keepAwake--;
        vehicle.Detach(*dynamics);
        vehicle.attachedBody = nullptr;
    }
    vehicle.world = nullptr;
    std::erase(vehicles, &vehicle);
}

void PhysicsWorld::DetachVehiclesOn(BodyRecord& body)
{
    for (VehicleController* v : vehicles)
        if (v->attachedBody == &body) {
            body.keepAwake--;
            v->Detach(*dynamics);
            v->attachedBody = nullptr;
        }
}

void PhysicsWorld::AttachPendingVehicles()
{
    for (VehicleController* v : vehicles) {
        if (v->attachedBody) continue;
        RigidBody* rb = v->object().GetComponent<RigidBody>();
        if (!rb || rb->world != this || !rb->record) continue;
        BodyRecord& body = *rb->record;
        // Chassis spawned into each other push apart violently; say so instead of exploding quietly.
        btVector3 mn, mx;
        body.body->getAabb(mn, mx);
        for (VehicleController* other : vehicles) {
            if (other == v || !other->attachedBody) continue;
            btVector3 omn, omx;
            other->attachedBody->body->getAabb(omn, omx);
            if (TestAabbAgainstAabb2(mn, mx, omn, omx))
                Log::Error("Vehicles " + v->object().Path() + " and " + other->object().Path() +
                           " overlap where they stand; spawn vehicles apart");
        }
        v->Attach(*dynamics, *body.body);
        v->attachedBody = &body;
        body.keepAwake++;
        body.body->forceActivationState(DISABLE_DEACTIVATION);
    }
}

// --- Structure ---

BodyRecord* PhysicsWorld::OwnerBody(const Collider& collider) const
{
    for (const SceneObject* o = &collider.object(); o;
         o = o->transform.parent() ? &o->transform.parent()->object() : nullptr)
        if (RigidBody* rb = o->GetComponent<RigidBody>(); rb && rb->world == this && rb->record) return rb->record;
    return nullptr;
}

void PhysicsWorld::Resolve()
{
    if (!structureDirty) return;
    structureDirty = false;
    for (auto& ptr : colliders) {
        ColliderRecord& rec = *ptr;
        Collider* c = rec.collider.Get();
        if (!c) continue;
        if (!rec.shape && !rec.shapeFailed) {
            rec.shape = c->BuildShape(AbsScale(c->transform()));
            rec.shapeFailed = !rec.shape;
        }
        if (!rec.shape) continue;
        BodyRecord* owner = OwnerBody(*c);
        if (owner && c->StaticOnly() && !rec.trigger) {
            if (rec.objects.empty())
                Log::Error(c->TypeName() + " on " + c->object().Path() +
                           " is below a RigidBody; mesh colliders are static only, it stays where it is put");
            owner = nullptr;
        }
        if (rec.trigger) {
            // Its broadphase group says whether it rides a body (what it may meet): re-add it when that changed.
            const int group = owner ? kBodyTriggerGroup : kTriggerGroup;
            if (!rec.objects.empty() && rec.objects.front()->getBroadphaseHandle()->m_collisionFilterGroup != group)
                DropOwnObject(rec);
            rec.body = owner;
            EnsureOwnObject(rec);
        } else if (owner) {
            DropOwnObject(rec);
            if (rec.body != owner) {
                if (rec.body) rec.body->structureDirty = true;
                rec.body = owner;
                owner->structureDirty = true;
            }
        } else {
            if (rec.body) rec.body->structureDirty = true;
            rec.body = nullptr;
            EnsureOwnObject(rec);
        }
    }
    for (auto& b : bodies)
        if (b->structureDirty) RebuildBody(*b);
    ownSolids.clear();
    ownTriggers.clear();
    for (auto& rec : colliders)
        if (!rec->objects.empty()) (rec->trigger ? ownTriggers : ownSolids).push_back(rec.get());
}

void PhysicsWorld::EnsureOwnObject(ColliderRecord& rec)
{
    if (!rec.objects.empty()) return;
    Collider* c = rec.collider.Get();
    const Pose pose = ColliderPose(*c);
    auto add = [&](btCollisionShape* shape) {
        if (rec.trigger) {
            auto obj = std::make_unique<btCollisionObject>();
            obj->setCollisionShape(shape);
            obj->setCollisionFlags(obj->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
            obj->setWorldTransform(ToBt(pose));
            obj->setUserPointer(&rec);
            if (rec.body)
                dynamics->addCollisionObject(obj.get(), kBodyTriggerGroup, kBodyTriggerMask);
            else
                dynamics->addCollisionObject(obj.get(), kTriggerGroup, kTriggerMask);
            obj->forceActivationState(ISLAND_SLEEPING);  // its box is refreshed when it moves (SyncTriggerPoses)
            rec.objects.push_back(std::move(obj));
        } else {
            btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, shape);
            info.m_startWorldTransform = ToBt(pose);
            auto body = std::make_unique<btRigidBody>(info);
            body->setUserPointer(&rec);
            dynamics->addRigidBody(body.get(), kStaticGroup, kStaticMask);
            rec.objects.push_back(std::move(body));
        }
    };
    if (rec.shape->cells.empty())
        add(rec.shape->shape.get());
    else
        for (const auto& cell : rec.shape->cells) add(cell->shape.get());
    rec.pushed = pose;
    rec.pushedAt = Transform::Clock();
    rec.pushedCenter = c->center;
}

void PhysicsWorld::DropOwnObject(ColliderRecord& rec)
{
    for (auto& o : rec.objects) {
        if (auto* body = btRigidBody::upcast(o.get()))
            dynamics->removeRigidBody(body);
        else
            dynamics->removeCollisionObject(o.get());
    }
    rec.objects.clear();
}

void PhysicsWorld::RebuildBody(BodyRecord& b)
{
    b.structureDirty = false;
    RigidBody* rb = b.rigidBody.Get();
    if (!rb) return;
    std::vector<std::shared_ptr<ColliderRecord>> members;
    for (auto& c : colliders)
        if (c->body == &b && !c->trigger && c->shape) members.push_back(c);

    const Pose pose = ObjectPose(rb->object());
    const btTransform frame = ComFrame(pose, rb->centerOfMass);
    const btTransform toBody = frame.inverse();
    auto compound = std::make_unique<btCompoundShape>(true, static_cast<int>(members.size()));
    for (size_t i = 0; i < members.size(); ++i) {
        const Collider* c = members[i]->collider.Get();
        compound->addChildShape(toBody * ToBt(ColliderPose(*c)), members[i]->shape->shape.get());
        members[i]->childIndex = static_cast<int>(i);
    }
    dynamics->removeRigidBody(b.body.get());
    b.body->setCollisionShape(compound.get());
    b.compound = std::move(compound);
    b.built = std::move(members);  // shapes of colliders that left go here, now nothing points at them
    b.body->setWorldTransform(frame);
    b.body->setInterpolationWorldTransform(frame);
    b.written = pose;
    b.writtenAt = Transform::Clock();
    b.centerOfMass = rb->centerOfMass;
    ApplyBodySettings(b, true);
    AddToWorld(b);
}

// --- Body settings ---

void PhysicsWorld::AddToWorld(BodyRecord& b)
{
    btRigidBody& body = *b.body;
    b.dozing = false;
    b.boxedAt = kNeverBoxed;  // Bullet gives a body that enters the world a box without the contact margin
    if (b.kinematic)
        dynamics->addRigidBody(&body, kKinematicGroup, kKinematicMask);
    else
        dynamics->addRigidBody(&body, kDynamicGroup, kDynamicMask);
    if (b.kinematic || b.keepAwake > 0) {
        body.forceActivationState(DISABLE_DEACTIVATION);
    } else {
        body.forceActivationState(ACTIVE_TAG);
        body.activate(true);
    }
}

void PhysicsWorld::ApplyBodySettings(BodyRecord& b, bool force)
{
    RigidBody* rb = b.rigidBody.Get();
    if (!rb) return;
    if (rb->centerOfMass != b.centerOfMass) {
        b.structureDirty = true;
        structureDirty = true;
    }
    const float mass = std::max(rb->mass, kMinMass);
    const bool kinematic = rb->isKinematic;
    if (!force && kinematic == b.kinematic && mass == b.mass && rb->drag == b.drag && rb->angularDrag == b.angularDrag &&
        rb->useGravity == b.gravity)
        return;
    if (rb->mass < kMinMass && b.mass != mass)
        Log::Error("RigidBody on " + rb->object().Path() + ": mass " + std::to_string(rb->mass) + " is not positive; using " +
                   std::to_string(kMinMass) + " kg");

    btRigidBody& body = *b.body;
    const bool regroup = !force && kinematic != b.kinematic;
    const bool released = !force && b.kinematic && !kinematic;
    if (regroup) dynamics->removeRigidBody(&body);
    if (kinematic) {
        // setMassProps(0) marks the body static; a kinematic body must not be, or Bullet stops
        // tracking the moves we give it through its transform.
        body.setMassProps(0, btVector3(0, 0, 0));
        body.setCollisionFlags((body.getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT) |
                               btCollisionObject::CF_KINEMATIC_OBJECT);
        body.setLinearVelocity(btVector3(0, 0, 0));
        body.setAngularVelocity(btVector3(0, 0, 0));
    } else {
        btVector3 inertia(0, 0, 0);
        if (b.compound->getNumChildShapes() > 0) b.compound->calculateLocalInertia(mass, inertia);
        body.setCollisionFlags(body.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT);
        body.setMassProps(mass, inertia);
        if (released) {
            // Handed back to physics from rest, where it was held.
            body.setLinearVelocity(btVector3(0, 0, 0));
            body.setAngularVelocity(btVector3(0, 0, 0));
        }
    }
    body.updateInertiaTensor();
    body.setDamping(DragToDamping(rb->drag), DragToDamping(rb->angularDrag));
    if (rb->useGravity) {
        body.setFlags(body.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
        body.setGravity(ToBt(gravity_));
    } else {
        body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
        body.setGravity(btVector3(0, 0, 0));
    }
    body.clearForces();
    b.kinematic = kinematic;
    b.mass = mass;
    b.drag = rb->drag;
    b.angularDrag = rb->angularDrag;
    b.gravity = rb->useGravity;
    if (regroup) AddToWorld(b);
}

// --- The step ---

void PhysicsWorld::Sync()
{
    for (auto& b : bodies) ApplyBodySettings(*b, false);
    // isTrigger set after the collider entered the world (AddComponent on a live object enables
    // it at once, before the caller's next line): it changes kind at the next step.
    for (auto& c : colliders) {
        const Collider* comp = c->live;
        if (!comp) continue;
        c->carriesWheels = comp->carriesWheels;
        if (comp->isTrigger == c->trigger) continue;
        DropOwnObject(*c);
        if (c->body && !c->trigger) c->body->structureDirty = true;
        c->body = nullptr;
        c->childIndex = -1;
        c->trigger = comp->isTrigger;
        structureDirty = true;
    }
    Resolve();
    AttachPendingVehicles();
    PushPoses();
}

void PhysicsWorld::PushPoses()
{
    for (auto& b : bodies) {
        RigidBody* rb = b->rigidBody.Get();
        if (!rb || !rb->transform().ChangedSince(b->writtenAt)) continue;
        b->writtenAt = Transform::Clock();
        const Pose now = ObjectPose(rb->object());
        if (now == b->written) continue;
        // Kinematic bodies move with their transform (Bullet derives their velocity from the
        // move); a dynamic body whose transform was set by game code is teleported.
        b->body->setWorldTransform(ComFrame(now, b->centerOfMass));
        if (!b->kinematic) {
            b->body->setInterpolationWorldTransform(b->body->getWorldTransform());
            b->body->activate(true);
            for (VehicleController* v : vehicles)
                if (v->attachedBody == b.get()) v->OnTeleported();
        }
        dynamics->updateSingleAabb(b->body.get());
        b->boxedAt = steps;
        b->written = now;
    }
    for (ColliderRecord* c : ownSolids)
        if (c->MayHaveMoved()) PushColliderPose(*c);
}

void PhysicsWorld::PushColliderPose(ColliderRecord& c)
{
    const Collider* comp = c.live;
    if (!c.MayHaveMoved()) return;
    c.pushedAt = Transform::Clock();
    c.pushedCenter = comp->center;
    const Pose now = ColliderPose(*comp);
    if (now == c.pushed) return;
    const btTransform pose = ToBt(now);
    for (auto& o : c.objects) {
        o->setWorldTransform(pose);
        dynamics->updateSingleAabb(o.get());
    }
    c.pushed = now;
}

void PhysicsWorld::WriteBack()
{
    for (auto& b : bodies) {
        if (b->kinematic || !b->body->isActive()) continue;
        RigidBody* rb = b->rigidBody.Get();
        if (!rb) continue;
        const btTransform& t = b->body->getWorldTransform();
        const Quaternion rotation = FromBt(t.getRotation());
        rb->transform().SetPosition(FromBt(t.getOrigin()) - rotation * b->centerOfMass);
        rb->transform().SetRotation(rotation);
        b->written = ObjectPose(rb->object());
        b->writtenAt = Transform::Clock();
    }
}

namespace {
// How much nearer than its reach a kinematic body keeps awake: more than anything moves in a step.
constexpr float kDozeMargin = 4.0f;
}  // namespace

// Bullet works out every kinematic body's velocity from its move at every step and refreshes its
// box, for the contacts it may make. A kinematic body whose reach (its box and the broadphase's
// fattening of it) is far from every body physics moves can make none, so it dozes through the
// step instead. Its box is still refreshed once a step as Bullet would, and it wakes with the pose
// of the step before, so the velocity Bullet then works out is the one it would have had. The
// vehicles' chassis never doze: the vehicle reads their velocity.
void PhysicsWorld::DozeFarKinematics(float fixedDelta)
{
    auto boxOf = [](const btRigidBody& body) {
        const btBroadphaseProxy* proxy = body.getBroadphaseHandle();
        return Bounds{FromBt(proxy->m_aabbMin), FromBt(proxy->m_aabbMax)};
    };
    auto reachOf = [](const Bounds& b) {
        const Vector3 e = b.extents();
        return std::max({e.x, e.y, e.z});
    };
    movingBoxes.clear();
    for (auto& b : bodies)
        if (!b->kinematic && b->body->getBroadphaseHandle()) movingBoxes.push_back(boxOf(*b->body));
    for (auto& b : bodies) {
        btRigidBody& body = *b->body;
        if (!b->kinematic || b->keepAwake > 0 || !body.getBroadphaseHandle()) continue;
        const Bounds box = boxOf(body);
        bool far = true;
        for (const Bounds& moving : movingBoxes) {
            const float reach = reachOf(box) + reachOf(moving) + kDozeMargin;
            const Vector3 r(reach, reach, reach);
            if (Bounds{box.min - r, box.max + r}.Intersects(moving)) {
                far = false;
                break;
            }
        }
        if (far) {
            b->dozeFrom = b->dozing ? b->dozeAt : body.getInterpolationWorldTransform();
            b->dozeAt = body.getWorldTransform();
            b->dozeStep = fixedDelta;
            b->dozing = true;
            body.forceActivationState(ISLAND_SLEEPING);  // Bullet's step leaves it alone; awake again after it
            if (b->boxedAt == kNeverBoxed) {
                dynamics->updateSingleAabb(&body);
            } else if (b->boxedAt != steps) {
                // Standing still since its box was last worked out: Bullet would set the same box again.
                btBroadphaseProxy* proxy = body.getBroadphaseHandle();
                const btVector3 lo = proxy->m_aabbMin, hi = proxy->m_aabbMax;
                dynamics->getBroadphase()->setAabb(proxy, lo, hi, dynamics->getDispatcher());
            }
            b->boxedAt = steps;
        } else if (b->dozing) {
            b->dozing = false;
            body.setInterpolationWorldTransform(b->dozeAt);
            body.forceActivationState(DISABLE_DEACTIVATION);
        }
    }
}

void PhysicsWorld::SyncTriggerPoses()
{
    for (ColliderRecord* c : ownTriggers)
        if (c->MayHaveMoved()) PushColliderPose(*c);
}

void PhysicsWorld::FixedStep(float fixedDelta)
{
    Sync();
    for (VehicleController* v : vehicles)
        if (v->attachedBody) v->PreStep(fixedDelta);
    DozeFarKinematics(fixedDelta);
    // One Bullet step per fixed step: the engine already runs fixed steps at the rate the vehicle
    // tuning was made for, and Bullet's own accumulator would only add a second clock.
    dynamics->stepSimulation(fixedDelta, 0);
    // Outside the step a dozing body is as awake as any: the trigger tests leave sleepers out.
    for (auto& b : bodies)
        if (b->dozing) b->body->forceActivationState(DISABLE_DEACTIVATION);
    ++steps;
    WriteBack();
    // Only the bodies the step moved need their boxes again for the trigger pairs: kinematic ones
    // move with their transforms (PushPoses saw to them), and Bullet's own pass would look at
    // every static and trigger in the town to find those few.
    for (auto& b : bodies)
        if (!b->kinematic && b->body->isActive()) dynamics->updateSingleAabb(b->body.get());
    SyncTriggerPoses();
    for (VehicleController* v : vehicles)
        if (v->attachedBody) v->PostStep(fixedDelta);
    FindTriggerPairs();
}

// --- Queries ---

namespace {
struct RayCallback : btCollisionWorld::ClosestRayResultCallback {
    bool hitTriggers;
    int childIndex = -1;

    RayCallback(const btVector3& from, const btVector3& to, bool triggers)
        : ClosestRayResultCallback(from, to), hitTriggers(triggers)
    {
    }
    bool needsCollision(btBroadphaseProxy* proxy) const override
    {
        const PhysicsRecord* r = RecordOf(static_cast<const btCollisionObject*>(proxy->m_clientObject));
        if (!r) return false;
        if (r->kind == RecordKind::Body) return !static_cast<const BodyRecord*>(r)->built.empty();
        const auto* c = static_cast<const ColliderRecord*>(r);
        return c->registered && (hitTriggers || !c->trigger);
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& result, bool normalInWorldSpace) override
    {
        // For compound shapes Bullet reports the child's index as the triangle index.
        childIndex = result.m_localShapeInfo ? result.m_localShapeInfo->m_triangleIndex : -1;
        return ClosestRayResultCallback::addSingleResult(result, normalInWorldSpace);
    }
};

// What a stretch of the ray passes: the objects whose boxes it enters, with where it enters them.
struct RayCandidates : btBroadphaseRayCallback {
    // Fraction of the whole ray where it enters the object's box, and the object.
    using Entry = std::pair<btScalar, btCollisionObject*>;
    const RayCallback& filter;
    btVector3 from, to;  // the whole ray
    std::vector<Entry>& found;

    RayCandidates(const RayCallback& f, const btVector3& a, const btVector3& b, std::vector<Entry>& out)
        : filter(f), from(a), to(b), found(out)
    {
    }
    void Aim(const btVector3& a, const btVector3& b)
    {
        const btVector3 dir = (b - a).normalized();
        for (int i = 0; i < 3; ++i) m_rayDirectionInverse[i] = dir[i] == 0 ? btScalar(BT_LARGE_FLOAT) : 1 / dir[i];
        for (int i = 0; i < 3; ++i) m_signs[i] = m_rayDirectionInverse[i] < 0;
        m_lambda_max = dir.dot(b - a);
    }
    bool process(const btBroadphaseProxy* proxy) override
    {
        auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
        if (!filter.needsCollision(o->getBroadphaseHandle())) return true;
        btScalar at = 1;
        btVector3 normal;
        if (btRayAabb(from, to, proxy->m_aabbMin, proxy->m_aabbMax, at, normal)) found.emplace_back(at, o);
        return true;
    }
};

// A body whose compound is all boxes (a bus, a car) meets the ray box by box with the slab test,
// which Bullet's own test does by casting a point at each box, at many times the cost. False, and
// nothing done, for any other shape. A ray that starts inside a box does not meet it, as with
// Bullet's test.
bool RayTestBoxes(const btVector3& from, const btVector3& to, const btCollisionObject& object, RayCallback& ray)
{
    const btCollisionShape* shape = object.getCollisionShape();
    if (shape->getShapeType() != COMPOUND_SHAPE_PROXYTYPE) return false;
    const auto* compound = static_cast<const btCompoundShape*>(shape);
    for (int i = 0; i < compound->getNumChildShapes(); ++i)
        if (compound->getChildShape(i)->getShapeType() != BOX_SHAPE_PROXYTYPE) return false;
    for (int i = 0; i < compound->getNumChildShapes(); ++i) {
        const btTransform frame = object.getWorldTransform() * compound->getChildTransform(i);
        const btVector3 half = static_cast<const btBoxShape*>(compound->getChildShape(i))->getHalfExtentsWithMargin();
        btScalar at = ray.m_closestHitFraction;
        btVector3 normal(0, 0, 0);
        if (!btRayAabb(frame.invXform(from), frame.invXform(to), -half, half, at, normal) ||
            !(at < ray.m_closestHitFraction) || normal.length2() == 0)
            continue;
        btCollisionWorld::LocalShapeInfo part;
        part.m_shapePart = -1;
        part.m_triangleIndex = i;  // as Bullet reports a compound's child
        btCollisionWorld::LocalRayResult hit(&object, &part, frame.getBasis() * -normal, at);  // btRayAabb's points in
        ray.addSingleResult(hit, true);
    }
    return true;
}

// Stretches of a long ray that the broadphase is asked about in turn, as fractions of the ray.
constexpr btScalar kRayStretchStart = 32;  // metres: a broadphase walk costs much the same for any length
constexpr btScalar kRayStretchGrowth = 4;
}  // namespace

bool PhysicsWorld::Raycast(const Vector3& origin, const Vector3& direction, float maxDistance, RaycastHit* hit,
                           bool hitTriggers)
{
    const Vector3 dir = direction.Normalized();
    if (dir.SqrMagnitude() == 0 || !(maxDistance > 0)) return false;
    const float length = std::min(maxDistance, kMaxRayDistance);
    Sync();
    const btVector3 from = ToBt(origin);
    const btVector3 to = ToBt(origin + dir * length);
    RayCallback ray(from, to, hitTriggers);
    // The ray goes out in growing stretches, and the objects a stretch enters are tested nearest box
    // first, each against the whole ray, so the hit is the one a single world ray test finds. A
    // hit inside the stretches so far ends it: what lies beyond them cannot be nearer. A camera's
    // long ray that meets the bus a few metres out no longer walks every mesh down the street.
    std::vector<RayCandidates::Entry>& found = rayCandidates;
    std::vector<const btCollisionObject*>& tested = rayTested;
    tested.clear();
    RayCandidates stretch(ray, from, to, found);
    const btTransform fromFrame(btQuaternion::getIdentity(), from), toFrame(btQuaternion::getIdentity(), to);
    for (btScalar start = 0, end = std::min<btScalar>(kRayStretchStart, length); start < length;
         start = end, end = std::min<btScalar>(end * kRayStretchGrowth, length)) {
        const btVector3 a = from + (to - from) * (start / length), b = from + (to - from) * (end / length);
        found.clear();
        stretch.Aim(a, b);
        dynamics->getBroadphase()->rayTest(a, b, stretch);
        std::sort(found.begin(), found.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
        for (const auto& [at, object] : found) {
            if (at > ray.m_closestHitFraction) break;
            if (std::find(tested.begin(), tested.end(), object) != tested.end()) continue;
            tested.push_back(object);
            if (!RayTestBoxes(from, to, *object, ray))
                btCollisionWorld::rayTestSingle(fromFrame, toFrame, object, object->getCollisionShape(),
                                                object->getWorldTransform(), ray);
        }
        if (ray.hasHit() && ray.m_closestHitFraction * length <= end) break;
    }
    if (!ray.hasHit()) return false;

    PhysicsRecord* r = RecordOf(ray.m_collisionObject);
    ColliderRecord* rec = nullptr;
    RigidBody* rb = nullptr;
    if (r && r->kind == RecordKind::Body) {
        auto* b = static_cast<BodyRecord*>(r);
        rb = b->rigidBody.Get();
        const int index = ray.childIndex;
        if (index >= 0 && index < static_cast<int>(b->built.size()))
            rec = b->built[static_cast<size_t>(index)].get();
        else if (!b->built.empty())
            rec = b->built.front().get();
    } else if (r) {
        rec = static_cast<ColliderRecord*>(r);
        if (rec->body) rb = rec->body->rigidBody.Get();
    }
    Collider* collider = rec ? rec->collider.Get() : nullptr;
    if (!collider) return false;
    if (hit) {
        hit->collider = collider;
        hit->rigidbody = rb;
        hit->point = FromBt(ray.m_hitPointWorld);
        hit->normal = FromBt(ray.m_hitNormalWorld.length2() > 0 ? ray.m_hitNormalWorld.normalized() : ray.m_hitNormalWorld);
        hit->distance = ray.m_closestHitFraction * length;
    }
    return true;
}

bool Physics::Raycast(const Vector3& origin, const Vector3& direction, float maxDistance, RaycastHit* hit,
                      bool hitTriggers)
{
    Engine* engine = Engine::Instance();
    if (!engine || !engine->HasScene()) return false;
    PhysicsWorld* world = engine->ActiveScene().FindSystem<PhysicsWorld>();
    return world && world->Raycast(origin, direction, maxDistance, hit, hitTriggers);
}

}  // namespace engine
