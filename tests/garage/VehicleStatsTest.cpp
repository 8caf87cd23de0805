// The fleet's figures against its best, as the menus' attribute bars show them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "garage/VehicleStats.h"

namespace {

std::vector<engine::VehicleSettings> Fleet()
{
    std::vector<engine::VehicleSettings> buses;
    const std::string error = engine::LoadVehicleSettings(std::string(BUSDRIVE_SOURCE_DIR) + "/assets/vehicles.json", buses);
    EXPECT_EQ(error, "");
    return buses;
}

}  // namespace

TEST(VehicleStatsTest, RealFleetFollowsThePhysicsFigures)
{
    const auto buses = Fleet();
    ASSERT_EQ(buses.size(), 6u);
    const auto stats = VehicleStats::Normalise(buses);
    ASSERT_EQ(stats.size(), buses.size());

    using Field = float VehicleStats::*;
    for (Field f : {&VehicleStats::topSpeed, &VehicleStats::acceleration, &VehicleStats::torque,
                    &VehicleStats::handling, &VehicleStats::offRoad, &VehicleStats::capacity}) {
        float best = 0;
        for (const auto& s : stats) {
            EXPECT_GE(s.*f, 0.0f);
            EXPECT_LE(s.*f, 1.0f);
            best = std::max(best, s.*f);
        }
        EXPECT_FLOAT_EQ(best, 1.0f);  // the fleet's best fills its bar
    }
    // Ratios of the raw figures survive: the small city bus turns tightest and has the least torque;
    // the double decker (shorter travel) is the weakest off road; the coach is the fastest.
    const auto& hopper = stats[0];
    EXPECT_FLOAT_EQ(hopper.handling, 1.0f);
    for (size_t i = 1; i < stats.size(); ++i) {
        EXPECT_LT(stats[i].handling, hopper.handling) << buses[i].name;
        EXPECT_GT(stats[i].torque, hopper.torque) << buses[i].name;
    }
    EXPECT_NEAR(stats[0].torque, 420.0f / 1900.0f, 1e-5f);
    EXPECT_NEAR(stats[4].offRoad, 0.22f / 0.25f, 1e-5f);
    EXPECT_FLOAT_EQ(stats[5].topSpeed, 1.0f);
    EXPECT_NEAR(stats[3].topSpeed, 65.0f / 90.0f, 1e-5f);
    // Power per tonne: the light city bus out-accelerates the heavy double decker.
    EXPECT_GT(stats[0].acceleration, stats[4].acceleration);
}

TEST(VehicleStatsTest, DegenerateFiguresReadZeroNotNaN)
{
    engine::VehicleSettings good = Fleet().front();
    engine::VehicleSettings bare;  // no wheels, no torque curve
    bare.massKg = 0;
    bare.topSpeedKmh = 0;
    const auto stats = VehicleStats::Normalise({good, bare});
    ASSERT_EQ(stats.size(), 2u);
    for (float v : {stats[1].acceleration, stats[1].handling, stats[1].torque, stats[1].topSpeed}) {
        EXPECT_FALSE(std::isnan(v));
        EXPECT_EQ(v, 0.0f);
    }
    EXPECT_FLOAT_EQ(stats[0].handling, 1.0f);
    EXPECT_TRUE(VehicleStats::Normalise({}).empty());
}
