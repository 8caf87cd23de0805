/*
 * Pins down the angle, rotation and rounding conventions of the maths layer with small worked
 * values, comparing floats within a tolerance where trigonometry or wrapping is involved.
 */
#include <gtest/gtest.h>

#include "platform/Math.h"
#include "platform/Transform.h"

using namespace engine;

struct AngleCase {
    float from, to, t, expected;
};
class LerpAngleTest : public ::testing::TestWithParam<AngleCase> {};
TEST_P(LerpAngleTest, GoesTheShortWayRound)
{
    const auto c = GetParam();
    // Repeat brings the result into one turn before comparing: 350 to 10 at half way is 350 + 20 *
    // 0.5 = 360, which becomes 0.
    EXPECT_NEAR(Mathf::Repeat(Mathf::LerpAngle(c.from, c.to, c.t), 360), c.expected, 1e-3);
}
// A gap of exactly 180 goes upwards, 90 + 180 * 0.25 = 135, and t = 2 is clamped to 1, giving 60.
INSTANTIATE_TEST_SUITE_P(Cases, LerpAngleTest,
                         ::testing::Values(AngleCase{350, 10, 0.5f, 0}, AngleCase{10, 350, 0.5f, 0},
                                           AngleCase{0, 180, 0.5f, 90}, AngleCase{90, 270, 0.25f, 135},
                                           AngleCase{30, 60, 2.0f, 60}));

TEST(Math, EulerRoundTripsAndForwardFollowsYaw)
{
    for (Vector3 e : {Vector3{0, 90, 0}, Vector3{10, 200, 0}, Vector3{-20, 45, 30}}) {
        const Quaternion q = Quaternion::Euler(e);
        // Rotations are compared, not angles, because different angles can describe the same
        // rotation, such as -20 and 340.
        const Quaternion back = Quaternion::Euler(q.EulerAngles());
        EXPECT_LT(Quaternion::Angle(q, back), 0.1f) << e.x << " " << e.y << " " << e.z;
    }
    const Vector3 f = Quaternion::Euler(0, 90, 0) * Vector3::Forward();
    EXPECT_NEAR(f.x, 1, 1e-5);
    EXPECT_NEAR(f.z, 0, 1e-5);
    const Quaternion look = Quaternion::LookRotation({1, 0, 0});
    EXPECT_NEAR(look.EulerAngles().y, 90, 1e-3);
}

TEST(Math, RoundToIntGoesToTheEvenNeighbour)
{
    EXPECT_EQ(Mathf::RoundToInt(0.5f), 0);
    EXPECT_EQ(Mathf::RoundToInt(1.5f), 2);
    EXPECT_EQ(Mathf::RoundToInt(2.5f), 2);
    EXPECT_EQ(Mathf::RoundToInt(60.4f), 60);
}
