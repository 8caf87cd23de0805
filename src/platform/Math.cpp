/*
 * Rotations built on glm quaternions, with angles in degrees at the interface and radians inside,
 * and scalar helpers for wrapping, stepping and smoothing. Euler and EulerAngles must keep the
 * same rotation order, or angles would not survive a round trip.
 */
#include "platform/Math.h"

#include <algorithm>

namespace engine {

Quaternion Quaternion::Euler(float xDeg, float yDeg, float zDeg)
{
    const glm::quat qx = glm::angleAxis(xDeg * kDeg2Rad, glm::vec3(1, 0, 0));
    const glm::quat qy = glm::angleAxis(yDeg * kDeg2Rad, glm::vec3(0, 1, 0));
    const glm::quat qz = glm::angleAxis(zDeg * kDeg2Rad, glm::vec3(0, 0, 1));
    // The rightmost factor acts first: a vector is turned about z, then x, then y.
    return Quaternion(qy * qx * qz);
}

Quaternion Quaternion::AngleAxis(float deg, const Vector3& axis)
{
    const Vector3 n = axis.Normalized();
    if (n.SqrMagnitude() == 0) return Identity();
    return Quaternion(glm::angleAxis(deg * kDeg2Rad, n.glm()));
}

Quaternion Quaternion::LookRotation(const Vector3& forward, const Vector3& up)
{
    Vector3 f = forward.Normalized();
    if (f.SqrMagnitude() == 0) return Identity();
    Vector3 r = Vector3::Cross(up, f);
    // Also catches a zero up vector, which gives no right direction either.
    if (r.SqrMagnitude() < 1e-10f) {
        // Looking straight along up: any right vector will do, keep it stable.
        r = Vector3::Cross(std::abs(f.y) < 0.99f ? Vector3::Up() : Vector3::Forward(), f);
    }
    r = r.Normalized();
    const Vector3 u = Vector3::Cross(f, r);
    // The columns are the images of the x, y and z axes, so the rotation takes +z to forward.
    const glm::mat3 m(r.glm(), u.glm(), f.glm());
    return Quaternion(glm::normalize(glm::quat_cast(m)));
}

Quaternion Quaternion::Slerp(const Quaternion& a, const Quaternion& b, float t)
{
    return Quaternion(glm::slerp(a.glm(), b.glm(), Mathf::Clamp01(t)));
}

float Quaternion::Angle(const Quaternion& a, const Quaternion& b)
{
    // q and -q are the same rotation, hence abs. Rounding can push the dot product above 1, where
    // acos gives NaN, hence min. For a 90 degree difference d is 0.7071, acos gives 45, doubled to
    // 90.
    const float d = std::min(std::abs(glm::dot(a.glm(), b.glm())), 1.0f);
    return 2.0f * std::acos(d) * kRad2Deg;
}

Vector3 Quaternion::EulerAngles() const
{
    const glm::mat3 m = glm::mat3_cast(glm::normalize(glm()));
    // glm is column-major: m[col][row]. For R = Ry * Rx * Rz, row 1 col 2 is -sin(pitch).
    auto at = [&](int row, int col) { return m[col][row]; };
    const float sp = Mathf::Clamp(-at(1, 2), -1.0f, 1.0f);
    float pitch = std::asin(sp);
    float yaw, roll;
    if (std::abs(sp) < 0.9999f) {
        yaw = std::atan2(at(0, 2), at(2, 2));
        roll = std::atan2(at(1, 0), at(1, 1));
    } else {
        // Near straight up or down, yaw and roll turn about the same axis and cannot be told
        // apart, so yaw takes it all: Euler(90, 50, 20) comes back as (90, 30, 0).
        yaw = std::atan2(-at(2, 0), at(0, 0));
        roll = 0;
    }
    auto wrap = [](float deg) {
        float r = Mathf::Repeat(deg, 360.0f);
        // A tiny negative angle would otherwise read as almost 360 instead of 0.
        return r >= 359.9999f ? 0.0f : r;
    };
    return {wrap(pitch * kRad2Deg), wrap(yaw * kRad2Deg), wrap(roll * kRad2Deg)};
}

namespace Mathf {
// floor rounds down, so negatives wrap upwards: Repeat(-30, 360) is -30 + 360 = 330. length must
// not be zero.
float Repeat(float t, float length) { return Clamp(t - std::floor(t / length) * length, 0.0f, length); }

float DeltaAngle(float current, float target)
{
    float delta = Repeat(target - current, 360.0f);
    // Picks the shorter way round: from 350 to 10 is -340, wrapped to 20; from 10 to 350 is 340,
    // less 360 is -20. Exactly 180 stays positive.
    if (delta > 180.0f) delta -= 360.0f;
    return delta;
}

// The result is not wrapped: halfway from 350 to 10 is 360.
float LerpAngle(float a, float b, float t) { return a + DeltaAngle(a, b) * Clamp01(t); }

float MoveTowards(float current, float target, float maxDelta)
{
    if (std::abs(target - current) <= maxDelta) return target;
    return current + (target > current ? maxDelta : -maxDelta);
}

// In the default rounding mode halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4.
int RoundToInt(float v) { return static_cast<int>(std::nearbyint(v)); }

float SmoothDamp(float current, float target, float& velocity, float smoothTime, float dt)
{
    // Returns before velocity is touched; the caller must keep velocity between calls, as it
    // carries the motion on.
    if (dt <= 0) return current;
    // A critically damped spring, integrated exactly enough with a cubic fit of exp(-omega dt).
    smoothTime = std::max(0.0001f, smoothTime);
    const float omega = 2.0f / smoothTime;
    const float x = omega * dt;
    const float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    const float change = current - target;
    const float temp = (velocity + omega * change) * dt;
    velocity = (velocity - omega * temp) * decay;
    float output = target + (change + temp) * decay;
    // Never overshoot a target we were heading for.
    if ((target - current > 0.0f) == (output > target)) {
        output = target;
        velocity = 0;
    }
    return output;
}
}  // namespace Mathf

}  // namespace engine
