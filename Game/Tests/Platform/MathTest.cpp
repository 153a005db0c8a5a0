/*
 * Pins down the conventions of the maths library by sending known points through its matrices,
 * quaternions and planes. Vectors are rows, so in a product the left factor acts first, and the
 * frame is left-handed with +z ahead of the viewer. Rotations are compared by what they do to a
 * vector, not by their components. Degenerate input such as zero vectors, singular matrices and
 * NaN must give a defined result.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Platform/Math/Math.h"

namespace {

// Each component is checked separately, so the tolerance bounds the error per axis and not the
// distance.
void ExpectNear(const Vector3& expected, const Vector3& actual, float tolerance = 1e-5f) {
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
}

TEST(Math, RowVectorsTransformByTheLeftMatrixFirst) {
    const Matrix scaleThenMove = MatrixMultiply(MatrixScaling(2, 2, 2), MatrixTranslation(1, 0, 0));
    // (1, 1, 1) is doubled to (2, 2, 2), then moved to (3, 2, 2); the opposite order would give
    // (4, 2, 2). The normal below ignores the translation.
    ExpectNear({3, 2, 2}, Vec3TransformCoord({1, 1, 1}, scaleThenMove));
    ExpectNear({2, 2, 2}, Vec3TransformNormal({1, 1, 1}, scaleThenMove));
}

TEST(Math, RotationsTurnClockwiseLookingDownTheAxisInALeftHandedFrame) {
    ExpectNear({0, 0, -1}, Vec3TransformCoord({1, 0, 0}, MatrixRotationY(PI / 2)));
    ExpectNear({0, 1, 0}, Vec3TransformCoord({1, 0, 0}, MatrixRotationZ(PI / 2)));
    ExpectNear({0, 0, 1}, Vec3TransformCoord({0, 1, 0}, MatrixRotationX(PI / 2)));
    // The axis form and the quaternion form agree with the single-axis forms.
    ExpectNear(Vec3TransformCoord({1, 2, 3}, MatrixRotationY(0.7f)),
               Vec3TransformCoord({1, 2, 3}, MatrixRotationAxis({0, 5, 0}, 0.7f)));
    // A quaternion and its negation are the same rotation, so the test compares a turned vector,
    // which is equal for both.
    const Quaternion q = QuaternionRotationMatrix(MatrixRotationX(1.1f));
    ExpectNear(Vec3TransformCoord({1, 2, 3}, MatrixRotationX(1.1f)),
               Vec3TransformCoord({1, 2, 3}, MatrixRotationQuaternion(q)));
    // Quaternion products read like matrix products here: the X turn on the left is applied before
    // the Y turn.
    const Quaternion both =
        QuaternionMultiply(QuaternionRotationAxis({1, 0, 0}, 0.4f), QuaternionRotationAxis({0, 1, 0}, 0.9f));
    ExpectNear(Vec3TransformCoord({1, 2, 3}, MatrixMultiply(MatrixRotationX(0.4f), MatrixRotationY(0.9f))),
               Vec3TransformCoord({1, 2, 3}, MatrixRotationQuaternion(both)));
}

TEST(Math, LookAtAndPerspectivePutTheTargetAheadAtTheCentre) {
    const Matrix view = MatrixLookAtLH({0, 0, -10}, {0, 0, 0}, {0, 1, 0});
    ExpectNear({0, 0, 10}, Vec3TransformCoord({0, 0, 0}, view));
    ExpectNear({1, 0, 10}, Vec3TransformCoord({1, 0, 0}, view));  // +x stays to the right
    const Matrix projection = MatrixPerspectiveFovLH(PI / 2, 1.0f, 1.0f, 100.0f);
    const Matrix viewProjection = MatrixMultiply(view, projection);
    // World z = -9 is 1 in front of the eye at -10, the near distance, and maps to depth 0. World
    // z = 90 is 100 in front, the far distance, and maps to 1.
    ExpectNear({0, 0, 0}, Vec3TransformCoord({0, 0, -9}, viewProjection));  // on the near plane
    EXPECT_NEAR(1.0f, Vec3TransformCoord({0, 0, 90}, viewProjection).z, 1e-5f);
    // At distance 10 with a 90-degree view, x = 10 is the right edge of the screen.
    EXPECT_NEAR(1.0f, Vec3TransformCoord({10, 0, 0}, viewProjection).x, 1e-5f);
    Matrix inverse;
    ASSERT_TRUE(MatrixInverse(view, inverse));
    // The view matrix takes the eye to the origin, so its inverse takes the origin back to the
    // eye.
    ExpectNear({0, 0, -10}, Vec3TransformCoord({0, 0, 0}, inverse));
    // A scale of 0 on one axis flattens space and cannot be undone, so the call reports failure.
    EXPECT_FALSE(MatrixInverse(MatrixScaling(0, 1, 1), inverse));
}

TEST(Math, PlanesAndNormalisingAZeroVectorGiveNoNan) {
    // The order of the points decides which side the normal faces: (0, 0, 1) cross (1, 0, 0) is
    // (0, 1, 0), so this plane faces up.
    const Plane floor = PlaneFromPoints({0, 0, 0}, {0, 0, 1}, {1, 0, 0});
    EXPECT_NEAR(1.0f, floor.b, 1e-6f);
    EXPECT_NEAR(5.0f, PlaneDotCoord(floor, {3, 5, 7}), 1e-6f);
    // The whole equation is divided by the normal's length 2, d included, so -4 becomes -2.
    const Plane scaled = PlaneNormalize({0, 2, 0, -4});
    EXPECT_NEAR(-2.0f, scaled.d, 1e-6f);
    ExpectNear({0, 0, 0}, Vec3Normalize({0, 0, 0}));
    ExpectNear({0, 0, 0}, Vec3Normalize({NAN, 0, 0}));
    EXPECT_EQ(1.0f, QuaternionNormalize({0, 0, 0, 0}).w);
    // ColorArgb takes alpha first, while ColorFromFloats takes it last.
    EXPECT_EQ(ColorArgb(255, 255, 0, 128), ColorFromFloats(2.0f, -1.0f, 0.5f, 1.0f));
}

TEST(Math, ColorChannelsAreClampedRoundedAndANanChannelCountsAsZero) {
    const struct {
        const char* name;
        float value;
        uint32_t byte;
    } cases[] = {
        {"zero", 0.0f, 0},
        {"one", 1.0f, 255},
        {"half rounds up", 0.5f, 128},
        {"a fifth", 0.2f, 51},
        {"just above zero", 1e-10f, 0},
        {"below zero", -1.0f, 0},
        {"above one", 2.0f, 255},
        {"infinity", INFINITY, 255},
        {"minus infinity", -INFINITY, 0},
        {"nan", NAN, 0},
        {"negative nan", -NAN, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The value in each channel in turn, the others at 1.
        EXPECT_EQ(ColorArgb(255, c.byte, 255, 255), ColorFromFloats(c.value, 1.0f, 1.0f, 1.0f));
        EXPECT_EQ(ColorArgb(255, 255, c.byte, 255), ColorFromFloats(1.0f, c.value, 1.0f, 1.0f));
        EXPECT_EQ(ColorArgb(255, 255, 255, c.byte), ColorFromFloats(1.0f, 1.0f, c.value, 1.0f));
        EXPECT_EQ(ColorArgb(c.byte, 255, 255, 255), ColorFromFloats(1.0f, 1.0f, 1.0f, c.value));
        EXPECT_EQ(ColorArgb(c.byte, c.byte, c.byte, c.byte), ColorValueToArgb({c.value, c.value, c.value, c.value}));
    }
}

TEST(Math, AReflectionMirrorsPointsThroughItsPlane) {
    // The plane's normal has length 2; the result is a plain mirror only if the plane is
    // normalised first.
    ExpectNear({-1, 2, 3}, Vec3TransformCoord({1, 2, 3}, MatrixReflect({2, 0, 0, 0})));
    // The plane y = 1 (0, 1, 0, -1): a point 3 above it ends 3 below it.
    ExpectNear({5, -2, 0}, Vec3TransformCoord({5, 4, 0}, MatrixReflect({0, 1, 0, -1})));
    // Directions flip with the normal but ignore the plane's offset of 1.
    ExpectNear({0, -1, 0}, Vec3TransformNormal({0, 1, 0}, MatrixReflect({0, 1, 0, -1})));
}

TEST(Math, SlerpRunsBetweenTheTwoRotations) {
    const Quaternion a = QuaternionRotationAxis({0, 1, 0}, 0.0f);
    const Quaternion b = QuaternionRotationAxis({0, 1, 0}, 1.0f);
    const Quaternion half = QuaternionSlerp(a, b, 0.5f);
    ExpectNear(Vec3TransformCoord({1, 0, 0}, MatrixRotationY(0.5f)),
               Vec3TransformCoord({1, 0, 0}, MatrixRotationQuaternion(half)));
}

}  // namespace
