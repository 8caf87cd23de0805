#include "gameplay/SeatRide.h"

#include <algorithm>
#include <cmath>

using engine::Quaternion;
using engine::Vector3;

namespace {
// Nose up and right side up, degrees, from the body's axes.
float PitchOf(const Quaternion& q)
{
    return std::asin(std::clamp((q * Vector3::Forward()).y, -1.0f, 1.0f)) * engine::kRad2Deg;
}
float RollOf(const Quaternion& q)
{
    return std::asin(std::clamp((q * Vector3::Right()).y, -1.0f, 1.0f)) * engine::kRad2Deg;
}
}  // namespace

SeatPose SeatRide::Step(const Vector3& seat, const Quaternion& body, float dt)
{
    const float pitch = PitchOf(body), roll = RollOf(body);
    if (!primed) {
        primed = true;
        lastY = seat.y;
        lastVy = 0;
        offset = offsetSpeed = 0;
        pitchDeg = pitch;
        rollDeg = roll;
        extraPitch = extraRoll = 0;
        return {seat, body};
    }
    // Frozen time (a pause) holds the eyes where they were.
    if (dt <= 0) return {seat + Vector3(0, travel(), 0), body * Quaternion::Euler(-extraPitch, 0, extraRoll)};
    // The seat's vertical acceleration drives a mass on a spring: a lift leaves the eyes behind.
    const float vy = (seat.y - lastY) / dt;
    const float ay = (vy - lastVy) / dt;
    lastY = seat.y;
    lastVy = vy;
    const float w = 2 * engine::kPi * springHz;
    offsetSpeed += (-ay - w * w * offset - 2 * springDamping * w * offsetSpeed) * dt;
    offset += offsetSpeed * dt;
    if (std::abs(offset) > maxTravel / travelGain) {
        offset = std::copysign(maxTravel / travelGain, offset);
        offsetSpeed = 0;
    }

    // The head settles onto the body's lean; what it has not caught up with yet, it is thrown by.
    const float follow = 1 - std::exp(-tiltFollowPerSecond * dt);
    pitchDeg += (pitch - pitchDeg) * follow;
    rollDeg += (roll - rollDeg) * follow;
    extraPitch = std::clamp((pitch - pitchDeg) * tiltGain, -maxExtraTiltDeg, maxExtraTiltDeg);
    extraRoll = std::clamp((roll - rollDeg) * tiltGain, -maxExtraTiltDeg, maxExtraTiltDeg);
    return {seat + Vector3(0, travel(), 0), body * Quaternion::Euler(-extraPitch, 0, extraRoll)};
}
