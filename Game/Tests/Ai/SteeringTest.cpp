// The steering rules both enemies share, as formulas.

#include <gtest/gtest.h>

#include <cmath>

#include "Ai/Steering.h"
#include "Network/GameObject.h"

namespace {

constexpr float HALF_PI = PI / 2.0f;

// HeadingAngle takes z before x, and the sine and cosine of its result must give x and z back. The
// zero vector has no direction; its heading is fixed at a quarter turn and left out of that check,
// since the sine would be 1 and not 0.
TEST(Steering, HeadingIsMeasuredFromPlusZTowardPlusX) {
    struct Case {
        float x, z;
        float heading;
    };
    const Case cases[] = {{0, 1, 0.0f}, {1, 0, HALF_PI}, {0, -1, PI}, {-1, 0, -HALF_PI}, {0, 0, HALF_PI}};
    for (const Case& c : cases) {
        const float h = HeadingAngle(c.z, c.x);
        EXPECT_NEAR(c.heading, h, 1e-6f) << c.x << " " << c.z;
        if (c.x != 0.0f || c.z != 0.0f) {
            EXPECT_NEAR(c.x, std::sin(h), 1e-6f);
            EXPECT_NEAR(c.z, std::cos(h), 1e-6f);
        }
    }
}

// From 0.1 to 2 PI - 0.1 is nearly a full turn one way but 0.2 the other. In the last case the raw
// gap of 3.5 PI loses a full turn to become 1.5 PI, which is 0.5 PI the other way.
TEST(Steering, AngleDifferenceIsTheSmallerWayRound) {
    struct Case {
        float a, b;
        float difference;
    };
    const Case cases[] = {
        {0.0f, 0.5f, 0.5f},
        {0.5f, 0.0f, 0.5f},
        {0.1f, 2.0f * PI - 0.1f, 0.2f},
        {-HALF_PI, 3.0f * HALF_PI, 0.0f},
        {3.0f * PI, 0.0f, PI},
        {-1.75f * PI, 1.75f * PI, 0.5f * PI},  // any number of turns either way
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(c.difference, AngleDifference(c.a, c.b), 1e-5f) << c.a << " " << c.b;
    }
}

// A step is rate times time: 1.5 * 0.1 moves 0.15 toward a target 1.0 away. In the last case the
// step is 8300 radians, more than the gap of 3, so the result stops on the target.
TEST(Steering, TurnTowardStepsByRateTimesTimeOrReachesTheTarget) {
    struct Case {
        float target, current, rate, dt;
        float result;
    };
    const Case cases[] = {
        {1.0f, 0.0f, 1.5f, 0.1f, 0.15f},              // one step up
        {-1.0f, 0.0f, 1.5f, 0.1f, -0.15f},            // one step down
        {0.1f, 0.0f, 1.5f, 0.1f, 0.1f},               // nearer than a step: there
        {2.0f * PI - 0.5f, 0.0f, 1.0f, 0.1f, -0.1f},  // the short way round
        {PI, 0.0f, 1.0f, 0.1f, -0.1f},                // a tie turns down
        {3.0f, 0.0f, 1000000.0f, 0.0083f, 3.0f},      // the Banshee turns at once
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(c.result, TurnToward(c.target, c.current, c.rate, c.dt), 1e-5f) << c.target << " " << c.current;
    }
}

// The 3 by 4 offset is 5 long whatever the height, and a distance equal to the range counts as
// outside.
TEST(Steering, RangesAreHorizontal) {
    EXPECT_TRUE(IsWithinRange({0, 0, 0}, {3, 1000, 4}, 5.01f));
    EXPECT_FALSE(IsWithinRange({0, 0, 0}, {3, 0, 4}, 5.0f));
    EXPECT_TRUE(IsWithinRange({1, 2, 3}, {1, -500, 3}, 0.001f));
}

// The threshold is the cosine of the widest angle allowed. A point at 45 degrees has cosine 0.707,
// which passes 0.5 but not 0.9. A threshold of -1 would admit every angle, so the false results
// there show that a point with no horizontal offset is refused whatever the threshold.
TEST(Steering, FacingIsWithinTheAngleOfTheThresholdAndNeverStraightUpOrDown) {
    GameObject object;
    object.SetDirection({0.0f, 0.0f, 1.0f});
    struct Case {
        Vector3 point;
        float threshold;
        bool facing;
    };
    const Case cases[] = {
        {{0, 0, 10}, 0.9f, true},     {{10, 0, 10}, 0.5f, true},  // 45 degrees: within 60
        {{10, 0, 10}, 0.9f, false},                               // but not within 25.8
        {{10, 0, -10}, 0.5f, false},                              // behind
        {{0, 100, 0}, -1.0f, false},                              // straight above
        {{0, -100, 0}, -1.0f, false}, {{0, 0, 0}, -1.0f, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.facing, IsFacing(object, c.point, c.threshold))
            << c.point.x << " " << c.point.y << " " << c.point.z;
    }
    // The same holds for the object's own direction: pointing straight up, it has no horizontal
    // part to compare.
    object.SetDirection({0.0f, 1.0f, 0.0f});
    EXPECT_FALSE(IsFacing(object, {0, 0, 10}, -1.0f));
}

}  // namespace
