// The town's kerbs with a bus on them: a wheel climbing one lifts the bus with a jolt, and a bus
// driven onto the footway rides on it, not at the road's level; from the driver's seat the kerb
// throws the eyes, while a drive along the road stays calm.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "gameplay/SeatRide.h"
#include "platform/Physics.h"
#include "platform/Vehicle.h"
#include "scenes/RoadGraph.h"
#include "scenes/Town.h"
#include "support/DrivingGround.h"
#include "support/EngineFixture.h"

using namespace engine;

namespace {

constexpr float kFrame = 0.02f;

// A long straight kerb of the town and the footway built behind it.
struct KerbSide {
    TownBox kerb, footway;
    Vector3 along, towardsKerb;  // unit, horizontal; towardsKerb points from the road onto the kerb
};

KerbSide LongKerb()
{
    const TownLayout& town = GameTown();
    for (size_t i = 1; i < town.kerbs.size(); ++i) {
        const TownBox& k = town.kerbs[i - 1];
        const TownBox& f = town.kerbs[i];
        if (k.texture != "kerb" || f.texture != "sidewalk" || k.size.z < 60) continue;
        Vector3 towards = f.center - k.center;
        towards.y = 0;
        return {k, f, HeadingVector(k.heading), towards.Normalized()};
    }
    ADD_FAILURE() << "the town has no straight kerb 60 m long with its footway";
    return {};
}

class KerbTest : public EngineFixture {
protected:
    std::vector<VehicleSettings> buses = LoadBuses();
    KerbSide side = LongKerb();
    VehicleObject bus;

    void BootAt(const VehicleSettings& s, const Vector3& at, const Vector3& facing)
    {
        Boot({[&](Scene& scene) {
            BuildTown(scene, GameTown());
            bus = CreateVehicleObject(scene, s, "Bus");
            bus.root->transform.SetPositionAndRotation({at.x, 0, at.z}, Quaternion::Euler(0, HeadingOf(facing), 0));
        }});
        Frames(100, kFrame);  // settle on the suspension
    }
    float height() const { return bus.root->transform.position().y; }
};

TEST_F(KerbTest, ClimbingTheKerbLiftsTheBusAndTheFootwayCarriesIt)
{
    ASSERT_GE(buses.size(), 2u);
    const VehicleSettings& s = buses[1];
    const float kerbTop = side.kerb.size.y;
    ASSERT_GT(kerbTop, 0.1f) << "a kerb the wheels would not feel";
    ASSERT_LT(kerbTop, s.suspensionTravel) << "a kerb taller than the suspension travel hits the body";

    // On the road 4 m out from the kerb, turned 15 degrees onto it.
    const Vector3 start = side.kerb.center - side.towardsKerb * 4.0f - side.along * 20.0f;
    const float turn = 15 * kDeg2Rad;
    BootAt(s, start, side.along * std::cos(turn) + side.towardsKerb * std::sin(turn));
    const float onRoad = height();
    bus.controller->SetProgrammaticInput({0.35f, 0, 0, false});
    float highest = onRoad, fastestUp = 0;
    const float footwayMiddle = Vector3::Dot(side.footway.center - start, side.towardsKerb);
    const int frames = FramesUntil(
        [&] {
            highest = std::max(highest, height());
            fastestUp = std::max(fastestUp, bus.rigidBody->velocity().y);
            return Vector3::Dot(bus.root->transform.position() - start, side.towardsKerb) >= footwayMiddle;
        },
        kFrame, 30 * 50);
    ASSERT_GT(frames, 0) << "the bus never got onto the footway";
    EXPECT_GT(fastestUp, 0.3f) << "climbing the kerb gives no jolt";
    EXPECT_GT(highest - onRoad, kerbTop * 0.7f);

    // Straight along the footway: it rides at the kerb's height all the way.
    bus.controller->SetProgrammaticInput({0, 1, 0, false});
    Frames(150, kFrame);
    BootAt(s, side.footway.center - side.along * 15.0f, side.along);
    bus.controller->SetProgrammaticInput({0.3f, 0, 0, false});
    float lowest = 1e9f;
    for (int i = 0; i < 150; ++i) {
        engine->Step(kFrame);
        lowest = std::min(lowest, height());
    }
    EXPECT_NEAR(lowest - onRoad, kerbTop, 0.05f) << "the footway must be solid under the whole bus";
}

// How far the eyes ride from the seat fixed to the body: the largest seat travel and the largest
// extra tilt, over the frames stepped.
struct RideSeen {
    float travel = 0, throwDeg = 0;
};

TEST_F(KerbTest, FromTheSeatAKerbIsFeltAndTheRoadIsCalm)
{
    ASSERT_GE(buses.size(), 2u);
    const VehicleSettings& s = buses[1];
    // The driver's eyes, on the left near the windscreen, as the bus models place them.
    const Vector3 eyes{-s.chassisSize.x * 0.25f, s.chassisSize.y * 0.8f, s.chassisSize.z * 0.5f - 1.0f};
    SeatRide ride;
    auto rideUntil = [&](auto done, int frames) {
        RideSeen seen;
        ride.Reset();
        for (int i = 0; i < frames && !done(); ++i) {
            engine->Step(kFrame);
            const Transform& t = bus.root->transform;
            const SeatPose pose = ride.Step(t.TransformPoint(eyes), t.rotation(), kFrame);
            seen.travel = std::max(seen.travel, std::abs(pose.position.y - t.TransformPoint(eyes).y));
            seen.throwDeg = std::max(seen.throwDeg, Quaternion::Angle(pose.rotation, t.rotation()));
        }
        return seen;
    };

    // Along the road, gas then a lane's worth of steering each way: no more than a tremor.
    const Vector3 onRoad = side.kerb.center - side.towardsKerb * 5.0f - side.along * 25.0f;
    BootAt(s, onRoad, side.along);
    bus.controller->SetProgrammaticInput({1, 0, 0, false});
    const RideSeen straight = rideUntil([] { return false; }, 250);
    ASSERT_GT(bus.controller->speedKmh(), 25.0f) << "the bus never got going";
    bus.controller->SetProgrammaticInput({0.3f, 0, 0.25f, false});
    const RideSeen weaving = rideUntil([] { return false; }, 40);
    // A turn in throws the head a little; a straight road hardly at all.
    for (const RideSeen& calm : {straight, weaving}) EXPECT_LT(calm.travel, 0.015f) << "the seat bobs on a plain road";
    EXPECT_LT(straight.throwDeg, 0.3f) << "the view sways on a straight road";
    EXPECT_LT(weaving.throwDeg, 1.0f) << "a gentle turn throws the view about";

    // Onto the kerb at 15 degrees, as in the climb above: a jolt the eyes show.
    const Vector3 start = side.kerb.center - side.towardsKerb * 4.0f - side.along * 20.0f;
    const float turn = 15 * kDeg2Rad;
    BootAt(s, start, side.along * std::cos(turn) + side.towardsKerb * std::sin(turn));
    bus.controller->SetProgrammaticInput({0.35f, 0, 0, false});
    const float footwayMiddle = Vector3::Dot(side.footway.center - start, side.towardsKerb);
    const RideSeen kerb = rideUntil(
        [&] { return Vector3::Dot(bus.root->transform.position() - start, side.towardsKerb) >= footwayMiddle; }, 30 * 50);
    EXPECT_GT(kerb.travel, 0.04f) << "the kerb barely moves the seat";
    EXPECT_GT(kerb.throwDeg, std::max(1.5f, 2 * weaving.throwDeg)) << "the kerb barely tips the view";
    EXPECT_LE(kerb.travel, ride.maxTravel + 1e-4f);
    EXPECT_LE(kerb.throwDeg, std::hypot(ride.maxExtraTiltDeg, ride.maxExtraTiltDeg) + 0.01f);
}

}  // namespace
