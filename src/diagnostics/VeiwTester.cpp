/*
 * Shortens or lengthens the follow camera's distance according to what a ray from this object hits
 * first. OnCreate takes the camera from the same object, and OnUpdate casts the ray and moves the
 * distance one smoothing step. The velocity and the last blocked point carry over between frames.
 */
#include "diagnostics/VeiwTester.h"

#include "gameplay/SmoothFollowCamera.h"
#include "platform/Physics.h"
#include "platform/Rendering.h"
#include "platform/SceneObject.h"
#include "platform/Time.h"

SmoothFollowCamera* VeiwTester::FollowBehavoiur() const { return follow.Get(); }
void VeiwTester::SetFollowBehavoiur(SmoothFollowCamera* camera) { follow = camera; }

void VeiwTester::OnCreate() { follow = object().GetComponent<SmoothFollowCamera>(); }

void VeiwTester::OnUpdate()
{
    SmoothFollowCamera* camera = follow.Get();
    if (!camera) return;
    // Slightly above the view's centre line (the sum is not normalised, as the view was tuned).
    const engine::Vector3 origin = transform().position();
    // With a level view, a lift of 0.1 on a forward of length 1 tilts the ray up by about 6
    // degrees.
    const engine::Vector3 direction = transform().forward() + engine::Vector3(0, kRayLift, 0);
    engine::RaycastHit hit;
    if (!engine::Physics::Raycast(origin, direction, kRayLength, &hit) || !hit.collider) return;

    const engine::SceneObject& seen = hit.collider->object();
    const float dt = engine::Time::delta;
    const bool isTarget = seen.CompareTag(objectTagToSee);
    // The target is ruled out first, so the vehicle's own renderer never counts as an obstacle. A
    // hit that is neither drawn nor named as terrain changes nothing.
    const bool blocked = !isTarget && camera->distance > minimumDistance &&
                         (engine::HasRenderer(seen) || seen.name.find("Terrain") != std::string::npos);
    if (blocked) {
        // Updated on each blocked frame, so it holds the latest obstruction.
        interruptedPoint = hit.point;
        camera->distance = engine::Mathf::SmoothDamp(camera->distance, minimumDistance, velocity, smoothTime, dt);
    } else if (isTarget && camera->distance < maximumDistance &&
               (origin - interruptedPoint).Magnitude() > maximumDistance - minimumDistance) {
        // With the default distances the camera must be more than 4.5 units from the last blocked
        // point, which keeps it from easing out straight back into the same obstacle.
        camera->distance = engine::Mathf::SmoothDamp(camera->distance, maximumDistance, velocity, smoothTime, dt);
    }
}
