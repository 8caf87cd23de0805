// The bus driving model on btRaycastVehicle.
//
// Index
//   --- Wheel rays ---
//   --- Lifecycle ---
//   --- Attaching to the world ---   called by PhysicsWorld when the chassis body exists
//   --- Driving ---                  PreStep: inputs to engine force, brakes and steering
//   --- Read-outs ---
//   --- Building a bus object ---
#include "platform/Vehicle.h"

#include <algorithm>
#include <cmath>

#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/Physics.h"
#include "platform/PhysicsInternal.h"
#include "platform/Scene.h"
#include "platform/SceneObject.h"

namespace engine {

namespace {
constexpr float kStandstillKmh = 1.5f;     // below this the brake pedal turns into reverse
// An automatic bus stands on the brake for a moment before the pedal selects reverse: without the
// pause, a driver braking to a stop rolls straight back the instant the bus halts.
constexpr float kReverseAfterStandSeconds = 0.3f;
constexpr float kReverseTopKmh = 20.0f;
constexpr float kGovernorBandKmh = 3.0f;   // engine force fades out over the last km/h before top speed
constexpr float kDriveEfficiency = 0.85f;  // gearbox and axle losses
constexpr float kShiftPauseSeconds = 0.6f; // no second shift straight after one
constexpr float kUpshiftFraction = 0.9f;   // of maxRpm
constexpr float kDownshiftFraction = 0.65f;  // of the upshift rpm, seen from the lower gear
constexpr float kCoastDecel = 0.4f;        // m/s^2 of rolling resistance and engine braking, pedals up
constexpr float kHoldGrade = 0.5f;         // a standing bus with pedals up holds on this slope (rise/run)

float Clamp1(float v) { return Mathf::Clamp(std::isfinite(v) ? v : 0.0f, -1.0f, 1.0f); }
}  // namespace

// --- Wheel rays ---

// The wheels' rays of one step all fall in a box a little larger than the vehicle: one broadphase
// query for that box finds everything any of them can meet, and each ray then looks at those few
// boxes only. A broadphase walk per wheel costs more than the ground it finds. The rays meet the
// same shapes with the same arithmetic as a world ray test, so they hit the same points.
struct VehicleController::Raycaster : ChassisSkippingRaycaster {
    struct Candidate {
        const btCollisionObject* object;
        btVector3 min, max;
    };
    btScalar reach;     // how far another wheel's ray of the same step can reach from this one's
    bool stale = true;  // a new step: the chassis moved, and so may have anything else
    btVector3 regionMin, regionMax;
    std::vector<Candidate> candidates;

    Raycaster(btDynamicsWorld* w, const btCollisionObject* chassis, btScalar reach_)
        : ChassisSkippingRaycaster(w, chassis, true), reach(reach_)
    {
    }

    // A triangle mesh's footprint, where the ray's box finds nothing of it, spares the walk.
    static bool UnderFootprint(const btCollisionObject* o, const btVector3& from, const btVector3& to)
    {
        const btCollisionShape* shape = o->getCollisionShape();
        if (shape->getShapeType() != TRIANGLE_MESH_SHAPE_PROXYTYPE || !shape->getUserPointer()) return true;
        const btTransform& pose = o->getWorldTransform();
        btVector3 lo = pose.invXform(from), hi = lo;
        const btVector3 end = pose.invXform(to);
        lo.setMin(end);
        hi.setMax(end);
        return static_cast<const MeshLookup*>(shape->getUserPointer())->footprint.MayHold(lo, hi);
    }

    static const MeshRayGrid* RayGrid(const btCollisionObject* o)
    {
        const btCollisionShape* shape = o->getCollisionShape();
        if (shape->getShapeType() != TRIANGLE_MESH_SHAPE_PROXYTYPE || !shape->getUserPointer()) return nullptr;
        return &static_cast<const MeshLookup*>(shape->getUserPointer())->rays;
    }

    void Gather(const btVector3& lo, const btVector3& hi)
    {
        struct Collect : btBroadphaseAabbCallback {
            Raycaster& owner;
            explicit Collect(Raycaster& o) : owner(o) {}
            bool process(const btBroadphaseProxy* proxy) override
            {
                const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
                if (owner.Meets(o)) owner.candidates.push_back({o, proxy->m_aabbMin, proxy->m_aabbMax});
                return true;
            }
        } collect(*this);
        const btVector3 margin(reach, reach, reach);
        regionMin = lo - margin;
        regionMax = hi + margin;
        candidates.clear();
        world->getBroadphase()->aabbTest(regionMin, regionMax, collect);
        stale = false;
    }

    void* castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) override
    {
        btVector3 lo = from, hi = from;
        lo.setMin(to);
        hi.setMax(to);
        auto inside = [&] {
            for (int a = 0; a < 3; ++a)
                if (lo[a] < regionMin[a] || hi[a] > regionMax[a]) return false;
            return true;
        };
        if (stale || !inside()) Gather(lo, hi);
        btCollisionWorld::ClosestRayResultCallback ray(from, to);
        const btTransform fromFrame(btQuaternion::getIdentity(), from), toFrame(btQuaternion::getIdentity(), to);
        for (const Candidate& c : candidates) {
            if (ray.m_closestHitFraction == 0) break;
            btScalar entry = 1;
            btVector3 normal;
            if (!btRayAabb(from, to, c.min, c.max, entry, normal)) continue;
            if (!UnderFootprint(c.object, from, to)) continue;
            if (const MeshRayGrid* grid = RayGrid(c.object); grid && grid->RayTest(*c.object, from, to, ray)) continue;
            btCollisionWorld::rayTestSingle(fromFrame, toFrame, const_cast<btCollisionObject*>(c.object),
                                            c.object->getCollisionShape(), c.object->getWorldTransform(), ray);
        }
        return Report(ray, result);
    }
};

// --- Lifecycle ---

VehicleController::VehicleController(const VehicleController& other)
    : Behaviour(other), settings(other.settings), useAccelerometerForSteering(other.useAccelerometerForSteering),
      useSteeringWheelForSteering(other.useSteeringWheelForSteering), tiltSensitivity(other.tiltSensitivity),
      steerSpeedDegPerSec(other.steerSpeedDegPerSec)
{
}

VehicleController::VehicleController(VehicleSettings s) : settings(std::move(s)) {}

VehicleController::~VehicleController()
{
    if (world) world->RemoveVehicle(*this);
}

void VehicleController::ApplySettingsToBody()
{
    if (RigidBody* rb = object().GetComponent<RigidBody>()) {
        rb->mass = settings.massKg;
        rb->centerOfMass = settings.centerOfMass;
    }
}

// Runs before the object's RigidBody enters the world, so the body is made with the bus's mass.
void VehicleController::OnCreate() { ApplySettingsToBody(); }

void VehicleController::OnEnable()
{
    ApplySettingsToBody();
    if (settings.wheels.empty())
        Log::Error("VehicleController on " + object().Path() + " has no wheels in its settings; it cannot drive");
    scene().System<PhysicsWorld>().AddVehicle(*this);
}

void VehicleController::OnDisable()
{
    if (world) world->RemoveVehicle(*this);
}

void VehicleController::OnStart()
{
    gear = 1;
    sinceShift = kShiftPauseSeconds;
    standingOnBrake = 0;
    rpm = settings.idleRpm;
    steerDeg = 0;
}

void VehicleController::SetProgrammaticInput(const VehicleInput& input)
{
    programmatic = true;
    programmaticInput = input;
}

void VehicleController::ClearProgrammaticInput()
{
    programmatic = false;
    programmaticInput = {};
}

// --- Attaching to the world ---

void VehicleController::Attach(btDiscreteDynamicsWorld& dynamicsWorld, btRigidBody& body)
{
    chassis = &body;
    float span = 0;
    for (const WheelSettings& a : settings.wheels)
        for (const WheelSettings& b : settings.wheels) span = std::max(span, (a.position - b.position).Magnitude());
    const float rayLength = settings.suspensionRestLength + settings.wheelRadius;
    raycaster = std::make_unique<Raycaster>(&dynamicsWorld, &body, span + rayLength + 0.5f);
    const int count = static_cast<int>(settings.wheels.size());
    btRaycastVehicle::btVehicleTuning tuning;
    tuning.m_suspensionStiffness = settings.suspensionStiffness;
    tuning.m_suspensionCompression = settings.suspensionCompression;
    tuning.m_suspensionDamping = settings.suspensionDamping;
    tuning.m_maxSuspensionTravelCm = settings.suspensionTravel * 100.0f;
    tuning.m_frictionSlip = settings.frictionSlip;
    // Bullet caps each wheel at 6 kN by default, a fifth of what one bus wheel carries standing
    // still: the bus would sink onto its body. Let one wheel carry the whole bus over a bump.
    tuning.m_maxSuspensionForce = settings.massKg * kGravity;
    vehicle = std::make_unique<btRaycastVehicle>(tuning, &body, raycaster.get());
    vehicle->setCoordinateSystem(0, 1, 2);  // Bullet's vehicle assumes Z up otherwise

    // Bullet's chassis frame sits at the centre of mass.
    const RigidBody* rb = object().GetComponent<RigidBody>();
    const Vector3 com = rb ? rb->centerOfMass : settings.centerOfMass;
    for (const WheelSettings& w : settings.wheels) {
        const Vector3 connection = w.position + Vector3(0, settings.suspensionRestLength, 0) - com;
        btWheelInfo& info = vehicle->addWheel(ToBt(connection), btVector3(0, -1, 0), btVector3(-1, 0, 0),
                                              settings.suspensionRestLength, settings.wheelRadius, tuning, w.steer);
        info.m_rollInfluence = settings.rollInfluence;
    }
    vehicle->resetSuspension();
    dynamicsWorld.addAction(vehicle.get());
    poses.assign(static_cast<size_t>(count), WheelPose{});
    FindWheelObjects();
    PostStep(0);
}

void VehicleController::FindWheelObjects()
{
    wheelObjects.assign(settings.wheels.size(), Handle<SceneObject>());
    const Transform* group = transform().Find("Wheels");
    if (!group) return;
    for (size_t i = 0; i < settings.wheels.size(); ++i)
        if (Transform* t = group->Find(settings.wheels[i].name)) wheelObjects[i] = &t->object();
}

void VehicleController::Detach(btDiscreteDynamicsWorld& dynamicsWorld)
{
    if (vehicle) dynamicsWorld.removeAction(vehicle.get());
    vehicle.reset();
    raycaster.reset();
    chassis = nullptr;
}

void VehicleController::OnTeleported()
{
    if (vehicle) vehicle->resetSuspension();
}

// --- Driving ---

VehicleInput VehicleController::ReadSources(bool& brakeReverses) const
{
    brakeReverses = true;
    VehicleInput in;
    const bool gas = Input::GetKey(Key::Up) || Input::GetKey(Key::W) || VehicleInputs::gas;
    const bool brake = Input::GetKey(Key::Down) || Input::GetKey(Key::S) || VehicleInputs::brake;
    in.throttle = gas ? 1.0f : 0.0f;
    in.brake = brake ? 1.0f : 0.0f;
    in.handbrake = Input::GetKey(Key::Space) || VehicleInputs::handbrake;
    if (useSteeringWheelForSteering) {
        in.steer = Clamp1(VehicleInputs::wheel);
    } else if (useAccelerometerForSteering) {
        in.steer = Clamp1(Input::acceleration().x * tiltSensitivity);
    } else {
        const bool left = Input::GetKey(Key::Left) || Input::GetKey(Key::A) || VehicleInputs::left;
        const bool right = Input::GetKey(Key::Right) || Input::GetKey(Key::D) || VehicleInputs::right;
        in.steer = (right ? 1.0f : 0.0f) - (left ? 1.0f : 0.0f);
    }
    return in;
}

float VehicleController::ForwardSpeedKmh() const
{
    if (!chassis) return 0;
    const btVector3 forward = chassis->getWorldTransform().getBasis().getColumn(2);
    return static_cast<float>(forward.dot(chassis->getLinearVelocity())) * 3.6f;
}

float VehicleController::MaxSteerDeg(float speed) const
{
    const float low = settings.maxSteerLowSpeedDeg;
    const float high = std::min(settings.maxSteerHighSpeedDeg, low);
    const float v = std::max(std::abs(speed), kSteerFadeStartKmh);
    if (v <= kSteerFadeStartKmh) return low;
    const float top = std::max(settings.topSpeedKmh, kSteerFadeStartKmh);
    if (v >= top) return high;
    const float ratio = top / v;
    const float lock = std::atan(std::tan(high * kDeg2Rad) * ratio * ratio) * kRad2Deg;
    return Mathf::Clamp(lock, high, low);
}

float VehicleController::RpmFor(float speed, int forGear) const
{
    if (forGear == 0 || settings.gearRatios.empty()) return 0;
    const float ratio = forGear < 0 ? settings.reverseRatio
                                    : settings.gearRatios[static_cast<size_t>(
                                          std::min<int>(forGear, static_cast<int>(settings.gearRatios.size())) - 1)];
    const float wheelRpm = std::abs(speed) / 3.6f / (2.0f * kPi * settings.wheelRadius) * 60.0f;
    return wheelRpm * ratio * settings.finalDrive;
}

void VehicleController::UpdateGear(float speed, float drive, float dt)
{
    sinceShift += dt;
    if (drive < 0) {
        if (gear != -1) gear = -1, sinceShift = 0;
        return;
    }
    if (drive > 0 && gear < 1) gear = 1, sinceShift = 0;
    if (gear < 1 || sinceShift < kShiftPauseSeconds) return;  // reverse stays in while coasting
    const int top = static_cast<int>(settings.gearRatios.size());
    const float upshift = settings.maxRpm * kUpshiftFraction;
    // The downshift point sits well below the upshift one seen from the same gear: no hunting.
    if (gear < top && RpmFor(speed, gear) > upshift) {
        ++gear;
        sinceShift = 0;
    } else if (gear > 1 && RpmFor(speed, gear - 1) < upshift * kDownshiftFraction) {
        --gear;
        sinceShift = 0;
    }
}

void VehicleController::PreStep(float dt)
{
    if (raycaster) raycaster->stale = true;
    if (!vehicle || settings.wheels.empty()) return;
    bool brakeReverses = false;
    VehicleInput in = programmatic ? programmaticInput : ReadSources(brakeReverses);
    in.throttle = Clamp1(in.throttle);
    in.brake = Mathf::Clamp01(std::isfinite(in.brake) ? in.brake : 0.0f);
    in.steer = Clamp1(in.steer);
    if (brakeHold) {
        in.throttle = 0;
        in.brake = 1;
        brakeReverses = false;  // held, the pedal never turns into reverse
    }

    const float speed = ForwardSpeedKmh();
    float drive = in.throttle;
    float brake = in.brake;
    const bool pedalReverses = brakeReverses && brake > 0 && drive <= 0 && speed < kStandstillKmh;
    standingOnBrake = pedalReverses && speed > -kStandstillKmh ? standingOnBrake + dt : 0.0f;
    // Already rolling backwards, the pedal keeps reversing; standing, it first holds the bus.
    if (pedalReverses && (speed <= -kStandstillKmh || standingOnBrake >= kReverseAfterStandSeconds)) {
        drive = -brake;  // the brake pedal of a standing bus is its reverse pedal
        brake = 0;
    }
    // Asked to go the other way than it rolls: brake to a stand first.
    if (drive > 0 && speed < -kStandstillKmh) {
        brake = std::max(brake, drive);
        drive = 0;
    } else if (drive < 0 && speed > kStandstillKmh) {
        brake = std::max(brake, -drive);
        drive = 0;
    }
    UpdateGear(speed, drive, dt);

    // Engine: below the clutch's bite point the engine holds its launch rpm while the clutch slips.
    const float wheelDrivenRpm = RpmFor(speed, gear);
    float peakRpm = settings.idleRpm;
    float peakTorque = -1;
    for (const auto& [r, t] : settings.torqueCurve)
        if (t > peakTorque) peakTorque = t, peakRpm = r;
    const float launchRpm = Mathf::Lerp(settings.idleRpm, std::max(settings.idleRpm, peakRpm), 0.5f);
    const float engineAt = std::max(wheelDrivenRpm, drive != 0 ? launchRpm : settings.idleRpm);
    rpm = std::min(engineAt, settings.maxRpm);
    const float ratio = gear < 0 ? settings.reverseRatio
                                 : settings.gearRatios.empty() ? 0
                                 : settings.gearRatios[static_cast<size_t>(std::max(1, gear)) - 1];
    float force = settings.TorqueAt(engineAt) * std::abs(drive) * ratio * settings.finalDrive * kDriveEfficiency /
                  settings.wheelRadius;
    const float top = drive < 0 ? kReverseTopKmh : settings.topSpeedKmh;
    force *= Mathf::Clamp01((top - std::abs(speed)) / kGovernorBandKmh);
    if (drive < 0) force = -force;

    const int count = static_cast<int>(settings.wheels.size());
    const int driven = static_cast<int>(
        std::count_if(settings.wheels.begin(), settings.wheels.end(), [](const WheelSettings& w) { return w.drive; }));
    // Bullet's brake value is the most impulse a wheel's rolling friction may take in one step.
    const float share = settings.massKg / static_cast<float>(count);
    float baseBrakeForce = brake * settings.brakeTorque / settings.wheelRadius;
    if (drive == 0 && brake == 0)
        baseBrakeForce = std::abs(speed) < kStandstillKmh ? share * kGravity * kHoldGrade : share * kCoastDecel;
    for (int i = 0; i < count; ++i) {
        const WheelSettings& w = settings.wheels[static_cast<size_t>(i)];
        float brakeForce = baseBrakeForce;
        if (in.handbrake && w.handbrake) brakeForce += settings.handbrakeTorque / settings.wheelRadius;
        const bool braking = brake > 0 || (in.handbrake && w.handbrake);
        // Bullet ignores the brake of a wheel that has engine force: braking wins.
        const float engine = w.drive && driven > 0 && !braking ? force / static_cast<float>(driven) : 0.0f;
        vehicle->applyEngineForce(engine, i);
        vehicle->setBrake(engine != 0 ? 0.0f : brakeForce * dt, i);
    }

    const float target = in.steer * MaxSteerDeg(speed);
    steerDeg = Mathf::MoveTowards(steerDeg, target, steerSpeedDegPerSec * dt);
    for (int i = 0; i < count; ++i)
        vehicle->setSteeringValue(settings.wheels[static_cast<size_t>(i)].steer ? steerDeg * kDeg2Rad : 0.0f, i);

    applied = {drive, brake, in.steer, in.handbrake};
}

// --- Read-outs ---

void VehicleController::PostStep(float)
{
    if (!vehicle) return;
    speedKmh_ = ForwardSpeedKmh();
    for (int i = 0; i < vehicle->getNumWheels(); ++i) {
        WheelPose& p = poses[static_cast<size_t>(i)];
        const btWheelInfo& w = vehicle->getWheelInfo(i);
        // Read before updateWheelTransform: it recomputes the wheel's frame and clears the contact
        // flag that the step's ray left there.
        p.grounded = w.m_raycastInfo.m_isInContact;
        vehicle->updateWheelTransform(i, false);
        p.position = FromBt(w.m_worldTransform.getOrigin());
        p.rotation = FromBt(w.m_worldTransform.getRotation());
        p.steerAngleDeg = w.m_steering * kRad2Deg;
        if (i < static_cast<int>(wheelObjects.size()))
            if (SceneObject* o = wheelObjects[static_cast<size_t>(i)].Get())
                o->transform.SetPositionAndRotation(p.position, p.rotation);
    }
}

int VehicleController::WheelsOnGround() const
{
    return static_cast<int>(std::count_if(poses.begin(), poses.end(), [](const WheelPose& p) { return p.grounded; }));
}

bool VehicleController::drivable() const
{
    const auto* body = object().GetComponent<RigidBody>();
    return attached() && !(body && body->isKinematic);
}

bool VehicleController::IsGrounded() const { return !poses.empty() && WheelsOnGround() * 2 > static_cast<int>(poses.size()); }

void VehicleController::Describe(nlohmann::ordered_json& out) const
{
    out["vehicle"] = settings.name;
    out["speedKmh"] = speedKmh_;
    out["engineRpm"] = rpm;
    out["gear"] = gear;
    out["grounded"] = IsGrounded();
    out["tiltSteering"] = useAccelerometerForSteering;
    out["wheelSteering"] = useSteeringWheelForSteering;
    out["programmatic"] = programmatic;
    out["brakeHold"] = brakeHold;
}

// --- Building a bus object ---

VehicleObject CreateVehicleObject(Scene& scene, const VehicleSettings& settings, std::string name, SceneObject* parent)
{
    VehicleObject out;
    SceneObject& root = scene.CreateObject(std::move(name), parent);
    out.root = &root;
    out.rigidBody = &root.AddComponent<RigidBody>();
    out.rigidBody->mass = settings.massKg;
    out.rigidBody->centerOfMass = settings.centerOfMass;
    out.controller = &root.AddComponent<VehicleController>(settings);

    SceneObject& body = scene.CreateObject("Body", &root);
    body.AddComponent<BoxCollider>(settings.chassisSize,
                                   Vector3(0, settings.groundClearance + settings.chassisSize.y * 0.5f, 0));
    out.body = &body;

    SceneObject& doors = scene.CreateObject("Doors", &root);
    for (size_t i = 0; i < settings.doors.size(); ++i) {
        SceneObject& door = scene.CreateObject("Door" + std::to_string(i + 1), &doors);
        door.transform.localPosition = settings.doors[i];
    }
    out.doors = &doors;

    SceneObject& wheels = scene.CreateObject("Wheels", &root);
    // Twin tyres stand side by side: a wheel box as wide as a third of its diameter keeps them apart.
    const float width = settings.wheelRadius * 0.6f;
    for (const WheelSettings& w : settings.wheels) {
        SceneObject& wheel = scene.CreateObject(w.name, &wheels);
        wheel.transform.localPosition = w.position;
        wheel.AddComponent<WheelCollider>(settings.wheelRadius, width);
        out.wheels.push_back(&wheel);
    }
    out.wheelGroup = &wheels;
    return out;
}

}  // namespace engine
