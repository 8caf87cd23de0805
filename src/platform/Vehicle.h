#pragma once
// The driving model: a VehicleController on the object that carries the RigidBody turns that body
// into a bus on btRaycastVehicle, with an engine torque curve, an automatic gearbox,
// speed-sensitive steering, brakes and a handbrake.
//
// Input sources, chosen by the two switches: neither on, steering from the keys (arrows / WASD)
// and the on-screen left and right buttons; useAccelerometerForSteering, from the device's tilt;
// useSteeringWheelForSteering, from the on-screen wheel. Gas, brake and handbrake always come from
// the keys and the on-screen buttons. A programmatic input (the automation's `drive`, the
// autopilot) overrides every source until it is cleared.
//
// Pedals: gas drives forward; brake slows the bus and, once it has stood still on the brake for
// 0.3 s (or while it rolls backwards), drives it in reverse. A programmatic throttle below 0
// reverses; its brake only brakes.
#include <memory>
#include <vector>

#include "platform/Component.h"
#include "platform/Handle.h"
#include "platform/Math.h"
#include "platform/Physics.h"
#include "platform/VehicleSettings.h"

class btDiscreteDynamicsWorld;
class btRigidBody;
class btRaycastVehicle;

namespace engine {

class PhysicsWorld;
class RigidBody;
class Scene;
class SceneObject;
struct BodyRecord;

// Full low-speed lock up to this speed. Above it the lock narrows so that a full turn pulls the
// same sideways acceleration as the high-speed lock does at top speed (tan(lock) falls with the
// square of the speed): a lock that shrank linearly instead would still spin a bus out at half
// its top speed.
constexpr float kSteerFadeStartKmh = 10.0f;

// The on-screen controls as the window front end last saw them (held buttons, wheel -1..1).
struct VehicleInputs {
    static inline bool gas = false;
    static inline bool brake = false;
    static inline bool left = false;
    static inline bool right = false;
    static inline bool handbrake = false;
    static inline float wheel = 0;  // -1 full left .. 1 full right
    static void Reset() { gas = brake = left = right = handbrake = false, wheel = 0; }
};

struct VehicleInput {
    float throttle = 0;  // -1..1; below 0 drives in reverse
    float brake = 0;     // 0..1
    float steer = 0;     // -1 full left .. 1 full right
    bool handbrake = false;
};

struct WheelPose {
    Vector3 position;     // wheel centre, world
    Quaternion rotation;  // includes steering and spin
    float steerAngleDeg = 0;
    bool grounded = false;
};

class VehicleController : public Behaviour {
public:
    VehicleSettings settings;
    bool useAccelerometerForSteering = false;
    bool useSteeringWheelForSteering = false;
    float tiltSensitivity = 2.5f;     // accelerometer x of 0.4 is full lock
    float steerSpeedDegPerSec = 90;   // how fast the wheels follow the steering input
    // Set by the game while something must keep the vehicle standing (a bus's door interlock):
    // whatever the pedals or a driver ask, it stands on its brakes and drives nothing.
    bool brakeHold = false;

    VehicleController() = default;
    explicit VehicleController(VehicleSettings s);
    VehicleController(const VehicleController& other);
    ~VehicleController() override;

    void SetProgrammaticInput(const VehicleInput& input);
    void ClearProgrammaticInput();
    bool HasProgrammaticInput() const { return programmatic; }

    // --- Read-outs, as of the last fixed step ---
    float speedKmh() const { return speedKmh_; }  // along the bus's forward axis; negative when reversing
    float engineRpm() const { return rpm; }
    int currentGear() const { return gear; }  // 1.. forward, -1 reverse
    bool IsGrounded() const;                  // more than half of the wheels touch the ground
    int WheelsOnGround() const;
    const std::vector<WheelPose>& wheelPoses() const { return poses; }
    float steerAngle() const { return steerDeg; }  // degrees, + to the right
    // The steering lock the controller allows at a speed, degrees.
    float MaxSteerDeg(float speedKmh) const;
    const VehicleInput& appliedInput() const { return applied; }
    bool attached() const { return vehicle != nullptr; }
    // Can be driven now: in its world and its body not held still (kinematic), as a bus is while
    // people board or a mission ends.
    bool drivable() const;

    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;
    // A game subclass extends this (calling it first) to set its steering scheme.
    void OnStart() override;
    void Describe(nlohmann::ordered_json& out) const override;

private:
    friend class PhysicsWorld;
    struct Raycaster;

    void ApplySettingsToBody();
    void Attach(btDiscreteDynamicsWorld& world, btRigidBody& chassis);
    void Detach(btDiscreteDynamicsWorld& world);
    void PreStep(float dt);
    void PostStep(float dt);
    void OnTeleported();
    VehicleInput ReadSources(bool& brakeReverses) const;
    float ForwardSpeedKmh() const;
    void FindWheelObjects();
    void UpdateGear(float speed, float drive, float dt);
    float RpmFor(float speed, int forGear) const;

    PhysicsWorld* world = nullptr;
    BodyRecord* attachedBody = nullptr;
    std::unique_ptr<Raycaster> raycaster;
    std::unique_ptr<btRaycastVehicle> vehicle;
    btRigidBody* chassis = nullptr;

    bool programmatic = false;
    VehicleInput programmaticInput;
    VehicleInput applied;
    float speedKmh_ = 0;
    float rpm = 0;
    int gear = 1;
    float sinceShift = 0;
    float standingOnBrake = 0;  // seconds the brake pedal has held a standing bus
    float steerDeg = 0;
    std::vector<WheelPose> poses;
    std::vector<Handle<SceneObject>> wheelObjects;  // by wheel index; empty handles where there is none
};

// The collider of one wheel: a box of the wheel's width and diameter that follows the wheel (its
// steering and the suspension travel) for area tests such as bounds(). It takes no part in physics
// or trigger pairs: the raycast vehicle already does the wheel's contact with the ground, and a
// second, solid wheel would drag along it.
class WheelCollider : public BoxCollider {
public:
    WheelCollider() = default;
    WheelCollider(float radius, float width) : BoxCollider(Vector3(width, radius * 2, radius * 2)) {}
    void OnEnable() override {}
    void OnDisable() override {}
    void OnDestroy() override {}
};

// Builds a bus object from its settings: the root carries the RigidBody and the controller; a
// child "Body" carries the body's BoxCollider, a child "Doors" one child per door ("Door1", ...),
// a child "Wheels" one child per wheel named after it ("FL", "RR2", ...) with a WheelCollider.
// The controller moves the wheel objects with the wheels: any object named after a wheel under a
// child "Wheels" of the controller's object follows its wheel. Tags and the game's own behaviours
// are the caller's.
struct VehicleObject {
    SceneObject* root = nullptr;
    SceneObject* body = nullptr;
    SceneObject* doors = nullptr;
    RigidBody* rigidBody = nullptr;
    VehicleController* controller = nullptr;
    SceneObject* wheelGroup = nullptr;
    std::vector<SceneObject*> wheels;  // in the order of settings.wheels
};
VehicleObject CreateVehicleObject(Scene& scene, const VehicleSettings& settings, std::string name,
                                  SceneObject* parent = nullptr);

}  // namespace engine
