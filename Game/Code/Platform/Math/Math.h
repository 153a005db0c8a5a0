#pragma once

#include <cstdint>

// Vector, matrix, plane, quaternion and colour types with the conventions the engine is written
// in: row vectors multiplied on the left of a matrix (v * M), left-handed coordinates, matrices
// stored row by row with the translation in the fourth row. One place, the graphics layer,
// converts these to GL's clip space.

struct Vector2 {
    float x = 0.0f;
    float y = 0.0f;
};

struct Vector3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    Vector3() = default;
    constexpr Vector3(float x, float y, float z) : x(x), y(y), z(z) {}
    Vector3 operator+(const Vector3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    Vector3 operator-(const Vector3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    Vector3 operator-() const { return {-x, -y, -z}; }
    Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
    Vector3 operator/(float s) const { return {x / s, y / s, z / s}; }
    Vector3& operator+=(const Vector3& o) {
        x += o.x;
        y += o.y;
        z += o.z;
        return *this;
    }
    Vector3& operator-=(const Vector3& o) {
        x -= o.x;
        y -= o.y;
        z -= o.z;
        return *this;
    }
    Vector3& operator*=(float s) {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }
    bool operator==(const Vector3& o) const { return x == o.x && y == o.y && z == o.z; }
    bool operator!=(const Vector3& o) const { return !(*this == o); }
};

struct Vector4 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;
};

// x, y, z is the vector part, w the scalar part; the identity is (0, 0, 0, 1).
struct Quaternion {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 1.0f;
};

// The plane a*x + b*y + c*z + d = 0; (a, b, c) is its normal.
struct Plane {
    float a = 0.0f;
    float b = 0.0f;
    float c = 0.0f;
    float d = 0.0f;
};

// m[row][column]; a point transforms as the row vector (x, y, z, 1) times the matrix.
struct Matrix {
    float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
};

// A colour as 32 bits: alpha, red, green, blue from the top byte down.
using Color = uint32_t;

constexpr Color ColorArgb(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
    return ((a & 0xFF) << 24) | ((r & 0xFF) << 16) | ((g & 0xFF) << 8) | (b & 0xFF);
}
// Channels from 0 to 1, clamped; a NaN channel counts as 0.
Color ColorFromFloats(float r, float g, float b, float a);

// A colour as four floats, red, green, blue and alpha, from 0 to 1.
struct ColorValue {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 0.0f;
};
// Its 32-bit form: each channel clamped to 0..1 and rounded to 8 bits.
inline Color ColorValueToArgb(const ColorValue& c) {
    return ColorFromFloats(c.r, c.g, c.b, c.a);
}
// From the 32-bit form: each byte over 255.
ColorValue ColorValueFromColor(Color color);

constexpr float PI = 3.14159265358979323846f;

float Vec3Dot(const Vector3& a, const Vector3& b);
Vector3 Vec3Cross(const Vector3& a, const Vector3& b);
float Vec3Length(const Vector3& v);
float Vec3LengthSquared(const Vector3& v);
// The unit vector along v; the zero vector (or one that is not finite) gives the zero vector.
Vector3 Vec3Normalize(const Vector3& v);
Vector3 Vec3Lerp(const Vector3& a, const Vector3& b, float t);
// (v, 1) * m, divided by the resulting w.
Vector3 Vec3TransformCoord(const Vector3& v, const Matrix& m);
// (v, 0) * m: directions, without the translation.
Vector3 Vec3TransformNormal(const Vector3& v, const Matrix& m);
// (v, 1) * m, keeping w.
Vector4 Vec3Transform(const Vector3& v, const Matrix& m);
bool IsFinite(const Vector3& v);

Matrix MatrixIdentity();
// a * b: transforms by a, then by b.
Matrix MatrixMultiply(const Matrix& a, const Matrix& b);
Matrix MatrixTranspose(const Matrix& m);
// False (and the identity) when m has no inverse.
bool MatrixInverse(const Matrix& m, Matrix& inverse);
Matrix MatrixTranslation(float x, float y, float z);
Matrix MatrixScaling(float x, float y, float z);
// Rotations by an angle in radians, clockwise when looking along the axis towards the origin.
Matrix MatrixRotationX(float angle);
Matrix MatrixRotationY(float angle);
Matrix MatrixRotationZ(float angle);
Matrix MatrixRotationAxis(const Vector3& axis, float angle);
Matrix MatrixRotationQuaternion(const Quaternion& q);
// The reflection in a plane (normalised first): points on the plane stay, the rest mirror.
Matrix MatrixReflect(const Plane& plane);
// A left-handed view: the eye looks along +z of the view space towards the target.
Matrix MatrixLookAtLH(const Vector3& eye, const Vector3& target, const Vector3& up);
// A left-handed perspective projection with a vertical field of view in radians; depth maps
// to 0 at the near plane and 1 at the far plane.
Matrix MatrixPerspectiveFovLH(float fovY, float aspect, float zNear, float zFar);
// A left-handed orthographic projection of a width by height box.
Matrix MatrixOrthoLH(float width, float height, float zNear, float zFar);

Quaternion QuaternionRotationAxis(const Vector3& axis, float angle);
// The axis (the vector part, not normalised) and angle (2 acos w) of a unit quaternion.
void QuaternionToAxisAngle(const Quaternion& q, Vector3& axis, float& angle);
Quaternion QuaternionRotationMatrix(const Matrix& m);
Quaternion QuaternionMultiply(const Quaternion& a, const Quaternion& b);
Quaternion QuaternionNormalize(const Quaternion& q);
Quaternion QuaternionSlerp(const Quaternion& a, const Quaternion& b, float t);

// The plane through three points, its normal along (p2 - p1) x (p3 - p1), normalised.
Plane PlaneFromPoints(const Vector3& p1, const Vector3& p2, const Vector3& p3);
Plane PlaneFromPointNormal(const Vector3& point, const Vector3& normal);
// Scales the plane so its normal has unit length (a zero normal is left as it is).
Plane PlaneNormalize(const Plane& p);
// a*x + b*y + c*z + d: the signed distance of a point from a normalised plane.
float PlaneDotCoord(const Plane& p, const Vector3& v);
float PlaneDotNormal(const Plane& p, const Vector3& v);
