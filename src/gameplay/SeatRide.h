#pragma once
// How the driver's eyes ride in the seat: on the body, and thrown a little by its jolts. A sprung
// seat and a driver's body lag behind a sudden lift of the body and catch up with an overshoot;
// a sudden tilt of the body throws the head further before it settles. Steady motion (a slope, a
// long turn's lean, the road's own gentle swell) passes through as it is, so a normal drive reads
// calm and a kerb or a hard stop is felt.
#include "platform/Math.h"

struct SeatPose {
    engine::Vector3 position;
    engine::Quaternion rotation;
};

class SeatRide {
public:
    float springHz = 1.6f;          // the seat and the driver's body over it
    float springDamping = 0.35f;    // of critical
    float travelGain = 2.0f;        // how much of the seat's travel the eyes show
    float maxTravel = 0.12f;        // metres, either way
    float tiltFollowPerSecond = 5;  // how fast the head settles onto the body's lean
    float tiltGain = 1.5f;          // the extra a sudden tilt throws the head
    float maxExtraTiltDeg = 4;

    // seat: where the seat is on the body this frame (the body's own rotation). The first call,
    // and any after Reset, takes the pose as it is.
    SeatPose Step(const engine::Vector3& seat, const engine::Quaternion& body, float dt);
    void Reset() { primed = false; }

    // The eyes against the seat, metres up, and the extra tilt they are thrown by, degrees.
    float travel() const { return offset * travelGain; }
    float extraPitchDeg() const { return extraPitch; }
    float extraRollDeg() const { return extraRoll; }

private:
    bool primed = false;
    float lastY = 0, lastVy = 0;
    float offset = 0, offsetSpeed = 0;  // the eyes against the seat, vertical
    float pitchDeg = 0, rollDeg = 0;    // the lean the head has settled onto
    float extraPitch = 0, extraRoll = 0;
};
