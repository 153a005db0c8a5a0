/*
 * Computes the engine's vector, matrix, quaternion and plane operations as free functions that
 * share no state. Larger operations are built from smaller ones: a rotation about an axis goes
 * through a quaternion, and a view matrix through cross products and normalising. Only matrix
 * inversion is handed to glm. A new Matrix starts as the identity, so the builders write just the
 * entries that differ from it. Lengths of zero or not finite are caught before dividing by them,
 * with a fallback that depends on the type.
 */
#include "Platform/Math/Math.h"

#include <algorithm>
#include <cmath>

#define GLM_FORCE_LEFT_HANDED
#include <glm/glm.hpp>
#include <glm/gtc/type_ptr.hpp>

namespace {

// Our matrices are row-major for row vectors; glm's are column-major for column vectors. The
// same sixteen floats read as a glm matrix are therefore the transpose, which is the same
// transform for column vectors: inversion commutes with it.
glm::mat4 ToGlm(const Matrix& m) {
    return glm::make_mat4(&m.m[0][0]);
}

// Copies the floats back in the same order, which undoes the transposed reading of ToGlm, so the
// result is row-major again.
Matrix FromGlm(const glm::mat4& g) {
    Matrix m;
    const float* values = glm::value_ptr(g);
    std::copy(values, values + 16, &m.m[0][0]);
    return m;
}

}  // namespace

// Halves round away from zero: 0.5 becomes 127.5 and then 128. Red 1, green 0.5, blue 0 and alpha
// 1 give 0xFFFF8000. Infinities clamp to 0 or 1 like other values out of range.
Color ColorFromFloats(float r, float g, float b, float a) {
    // A NaN channel counts as 0: clamping would keep it NaN, and rounding NaN has no value.
    const auto channel = [](float value) {
        const float clamped = std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
        return static_cast<uint32_t>(std::lround(clamped * 255.0f));
    };
    return ColorArgb(channel(a), channel(r), channel(g), channel(b));
}

ColorValue ColorValueFromColor(Color color) {
    constexpr float BYTE_MAX = 255.0f;
    return {static_cast<float>((color >> 16) & 0xFF) / BYTE_MAX, static_cast<float>((color >> 8) & 0xFF) / BYTE_MAX,
            static_cast<float>(color & 0xFF) / BYTE_MAX, static_cast<float>((color >> 24) & 0xFF) / BYTE_MAX};
}

float Vec3Dot(const Vector3& a, const Vector3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// Swapping the operands flips the result, so callers depend on the order: x cross y is +z, y cross
// x is -z.
Vector3 Vec3Cross(const Vector3& a, const Vector3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

float Vec3Length(const Vector3& v) {
    return std::sqrt(Vec3Dot(v, v));
}

// Saves the square root where lengths are only compared, against a squared limit.
float Vec3LengthSquared(const Vector3& v) {
    return Vec3Dot(v, v);
}

Vector3 Vec3Normalize(const Vector3& v) {
    const float length = Vec3Length(v);
    // The negated test also catches NaN, which compares false with everything. A finite vector can
    // end up here too: a component of 1e20 squares past the range of a float, and the length
    // becomes infinite.
    if (!(length > 0.0f) || !std::isfinite(length)) {
        return {0.0f, 0.0f, 0.0f};
    }
    return v / length;
}

// t is not clamped: 0 gives a, 0.5 the midpoint, and values outside 0 to 1 go on along the line.
Vector3 Vec3Lerp(const Vector3& a, const Vector3& b, float t) {
    return a + (b - a) * t;
}

Vector4 Vec3Transform(const Vector3& v, const Matrix& m) {
    Vector4 r;
    r.x = v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0] + m.m[3][0];
    r.y = v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1] + m.m[3][1];
    r.z = v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2] + m.m[3][2];
    r.w = v.x * m.m[0][3] + v.y * m.m[1][3] + v.z * m.m[2][3] + m.m[3][3];
    return r;
}

Vector3 Vec3TransformCoord(const Vector3& v, const Matrix& m) {
    const Vector4 r = Vec3Transform(v, m);
    // A w of 0 has no finite point to divide down to; the coordinates are then returned undivided
    // instead of as infinities or NaN.
    const float w = r.w != 0.0f ? r.w : 1.0f;
    return {r.x / w, r.y / w, r.z / w};
}

// The result is not normalised: a matrix that scales by 2 doubles the length of the direction.
Vector3 Vec3TransformNormal(const Vector3& v, const Matrix& m) {
    return {v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0],
            v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1],
            v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2]};
}

bool IsFinite(const Vector3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

Matrix MatrixIdentity() {
    return Matrix{};
}

// Entry (i, j) is row i of a times column j of b. The sums go into a separate matrix, so assigning
// the result back to an operand works.
Matrix MatrixMultiply(const Matrix& a, const Matrix& b) {
    Matrix r;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) {
                sum += a.m[i][k] * b.m[k][j];
            }
            r.m[i][j] = sum;
        }
    }
    return r;
}

Matrix MatrixTranspose(const Matrix& m) {
    Matrix r;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            r.m[i][j] = m.m[j][i];
        }
    }
    return r;
}

// Only a determinant of exactly 0, or one that is not finite, is refused; a nearly singular matrix
// is still inverted and can give very large entries. m is copied into g first, so both arguments
// may be the same matrix.
bool MatrixInverse(const Matrix& m, Matrix& inverse) {
    const glm::mat4 g = ToGlm(m);
    const float determinant = glm::determinant(g);
    if (determinant == 0.0f || !std::isfinite(determinant)) {
        inverse = MatrixIdentity();
        return false;
    }
    inverse = FromGlm(glm::inverse(g));
    return true;
}

Matrix MatrixTranslation(float x, float y, float z) {
    Matrix r;
    r.m[3][0] = x;
    r.m[3][1] = y;
    r.m[3][2] = z;
    return r;
}

Matrix MatrixScaling(float x, float y, float z) {
    Matrix r;
    r.m[0][0] = x;
    r.m[1][1] = y;
    r.m[2][2] = z;
    return r;
}

// Each point v becomes v - 2 * (n . v + d) * n, with the d part in the fourth row. For the plane y
// = 3, that is (0, 1, 0, -3), m[1][1] is -1 and m[3][1] is 6, so y = 5 goes to 1. A reflection
// turns the winding of triangles round.
Matrix MatrixReflect(const Plane& plane) {
    const Plane p = PlaneNormalize(plane);
    const float n[4] = {p.a, p.b, p.c, p.d};
    Matrix r;
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 3; ++column) {
            r.m[row][column] = (row == column ? 1.0f : 0.0f) - 2.0f * n[row] * n[column];
        }
    }
    return r;
}

// A quarter turn takes +y to +z, since row 1 becomes (0, 0, 1).
Matrix MatrixRotationX(float angle) {
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    Matrix r;
    r.m[1][1] = c;
    r.m[1][2] = s;
    r.m[2][1] = -s;
    r.m[2][2] = c;
    return r;
}

// The sines have the opposite signs to those of the X and Z rotations: a quarter turn takes +z to
// +x, and +x to -z.
Matrix MatrixRotationY(float angle) {
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    Matrix r;
    r.m[0][0] = c;
    r.m[0][2] = -s;
    r.m[2][0] = s;
    r.m[2][2] = c;
    return r;
}

// A quarter turn takes +x to +y.
Matrix MatrixRotationZ(float angle) {
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    Matrix r;
    r.m[0][0] = c;
    r.m[0][1] = s;
    r.m[1][0] = -s;
    r.m[1][1] = c;
    return r;
}

// A zero axis gives the identity whatever the angle, because the quaternion's vector part is then
// zero.
Matrix MatrixRotationAxis(const Vector3& axis, float angle) {
    return MatrixRotationQuaternion(QuaternionRotationAxis(axis, angle));
}

// Expects a unit quaternion and does not normalise it; another length would distort the result. q
// and -q give the same matrix, as each term is a product of two components. For a quarter turn
// about z, z * z and z * w are both 0.5, so m[0][0] is 0 and m[0][1] is 1, as in MatrixRotationZ.
Matrix MatrixRotationQuaternion(const Quaternion& q) {
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    Matrix r;
    r.m[0][0] = 1.0f - 2.0f * (y * y + z * z);
    r.m[0][1] = 2.0f * (x * y + z * w);
    r.m[0][2] = 2.0f * (x * z - y * w);
    r.m[1][0] = 2.0f * (x * y - z * w);
    r.m[1][1] = 1.0f - 2.0f * (x * x + z * z);
    r.m[1][2] = 2.0f * (y * z + x * w);
    r.m[2][0] = 2.0f * (x * z + y * w);
    r.m[2][1] = 2.0f * (y * z - x * w);
    r.m[2][2] = 1.0f - 2.0f * (x * x + y * y);
    return r;
}

Matrix MatrixLookAtLH(const Vector3& eye, const Vector3& target, const Vector3& up) {
    const Vector3 zAxis = Vec3Normalize(target - eye);
    // When up is parallel to the view direction, or eye equals target, this cross product is zero
    // and the matrix cannot be inverted. yAxis needs no normalising, being the cross product of
    // two perpendicular unit vectors.
    const Vector3 xAxis = Vec3Normalize(Vec3Cross(up, zAxis));
    const Vector3 yAxis = Vec3Cross(zAxis, xAxis);
    Matrix r;
    r.m[0][0] = xAxis.x; r.m[0][1] = yAxis.x; r.m[0][2] = zAxis.x;
    r.m[1][0] = xAxis.y; r.m[1][1] = yAxis.y; r.m[1][2] = zAxis.y;
    r.m[2][0] = xAxis.z; r.m[2][1] = yAxis.z; r.m[2][2] = zAxis.z;
    // The axes stand in the columns, which inverts the camera's rotation, so the eye's position
    // has to be measured along each axis and negated. An eye at (0, 0, -5) looking at the origin
    // gives 5 here for z, which puts the origin 5 in front.
    r.m[3][0] = -Vec3Dot(xAxis, eye);
    r.m[3][1] = -Vec3Dot(yAxis, eye);
    r.m[3][2] = -Vec3Dot(zAxis, eye);
    return r;
}

// The field of view must lie between 0 and PI, the aspect must not be 0 and the two depths must
// differ, or the divisions break down. With near 1 and far 101 the depth terms are 1.01 and -1.01:
// z = 1 gives 0, and z = 101 gives 101 / 101 = 1.
Matrix MatrixPerspectiveFovLH(float fovY, float aspect, float zNear, float zFar) {
    const float yScale = 1.0f / std::tan(fovY / 2.0f);
    const float xScale = yScale / aspect;
    Matrix r;
    r.m[0][0] = xScale;
    r.m[1][1] = yScale;
    r.m[2][2] = zFar / (zFar - zNear);
    // Copies the view-space z into w for the later divide. The identity's 1 in m[3][3] has to be
    // cleared below, or w would be z + 1.
    r.m[2][3] = 1.0f;
    r.m[3][2] = -zNear * zFar / (zFar - zNear);
    r.m[3][3] = 0.0f;
    return r;
}

// The box is centred on the view axis: with a width of 800, x = 400 maps to 1 and x = -400 to -1.
// w stays 1, so size does not change with depth.
Matrix MatrixOrthoLH(float width, float height, float zNear, float zFar) {
    Matrix r;
    r.m[0][0] = 2.0f / width;
    r.m[1][1] = 2.0f / height;
    r.m[2][2] = 1.0f / (zFar - zNear);
    r.m[3][2] = -zNear / (zFar - zNear);
    return r;
}

void QuaternionToAxisAngle(const Quaternion& q, Vector3& axis, float& angle) {
    axis = {q.x, q.y, q.z};
    // Rounding can push w slightly past 1, where acos would return NaN. For the identity the angle
    // is 0 and the axis is the zero vector.
    angle = 2.0f * std::acos(std::clamp(q.w, -1.0f, 1.0f));
}

// The half angle makes a quarter turn about z come out as about (0, 0, 0.707, 0.707).
Quaternion QuaternionRotationAxis(const Vector3& axis, float angle) {
    const Vector3 n = Vec3Normalize(axis);
    const float s = std::sin(angle / 2.0f);
    return {n.x * s, n.y * s, n.z * s, std::cos(angle / 2.0f)};
}

// Expects a pure rotation, without scale. Each branch takes its square root for a component that
// is large enough, so that s, four times that component, is never a tiny divisor. A half turn
// about x has the diagonal 1, -1, -1 and a trace of -1: the second branch gets s = 4, x = 1 and w
// = 0.
Quaternion QuaternionRotationMatrix(const Matrix& m) {
    Quaternion q;
    const float trace = m.m[0][0] + m.m[1][1] + m.m[2][2];
    if (trace > 0.0f) {
        const float s = std::sqrt(trace + 1.0f) * 2.0f;
        q.w = 0.25f * s;
        q.x = (m.m[1][2] - m.m[2][1]) / s;
        q.y = (m.m[2][0] - m.m[0][2]) / s;
        q.z = (m.m[0][1] - m.m[1][0]) / s;
    } else if (m.m[0][0] > m.m[1][1] && m.m[0][0] > m.m[2][2]) {
        const float s = std::sqrt(1.0f + m.m[0][0] - m.m[1][1] - m.m[2][2]) * 2.0f;
        q.w = (m.m[1][2] - m.m[2][1]) / s;
        q.x = 0.25f * s;
        q.y = (m.m[1][0] + m.m[0][1]) / s;
        q.z = (m.m[2][0] + m.m[0][2]) / s;
    } else if (m.m[1][1] > m.m[2][2]) {
        const float s = std::sqrt(1.0f + m.m[1][1] - m.m[0][0] - m.m[2][2]) * 2.0f;
        q.w = (m.m[2][0] - m.m[0][2]) / s;
        q.x = (m.m[1][0] + m.m[0][1]) / s;
        q.y = 0.25f * s;
        q.z = (m.m[2][1] + m.m[1][2]) / s;
    } else {
        const float s = std::sqrt(1.0f + m.m[2][2] - m.m[0][0] - m.m[1][1]) * 2.0f;
        q.w = (m.m[0][1] - m.m[1][0]) / s;
        q.x = (m.m[2][0] + m.m[0][2]) / s;
        q.y = (m.m[2][1] + m.m[1][2]) / s;
        q.z = 0.25f * s;
    }
    return QuaternionNormalize(q);
}

// a * b: the rotation a followed by the rotation b, matching the matrix product.
Quaternion QuaternionMultiply(const Quaternion& a, const Quaternion& b) {
    // In the usual quaternion notation this is b times a, the reverse of the argument order;
    // exchanging the operands would apply the rotations in the wrong order.
    return {b.w * a.x + b.x * a.w + b.y * a.z - b.z * a.y,
            b.w * a.y - b.x * a.z + b.y * a.w + b.z * a.x,
            b.w * a.z + b.x * a.y - b.y * a.x + b.z * a.w,
            b.w * a.w - b.x * a.x - b.y * a.y - b.z * a.z};
}

Quaternion QuaternionNormalize(const Quaternion& q) {
    const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    if (!(length > 0.0f) || !std::isfinite(length)) {
        // Falls back to the identity, so the result is still a valid rotation.
        return Quaternion{};
    }
    return {q.x / length, q.y / length, q.z / length, q.w / length};
}

Quaternion QuaternionSlerp(const Quaternion& a, const Quaternion& b, float t) {
    float cosine = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    Quaternion end = b;
    // b and -b are the same rotation, but a negative cosine means b lies the long way round;
    // negating it makes the blend take the shorter arc.
    if (cosine < 0.0f) {
        cosine = -cosine;
        end = {-b.x, -b.y, -b.z, -b.w};
    }
    float weightA = 1.0f - t;
    float weightB = t;
    // For nearly equal rotations the sine approaches 0, so the plain linear weights stay in use.
    // This also keeps a cosine that rounding pushed above 1 away from acos. At t = 0.5 and an
    // angle of 60 degrees both weights are 0.5 / 0.866, about 0.577.
    if (cosine < 0.9999f) {
        const float angle = std::acos(cosine);
        const float sine = std::sin(angle);
        weightA = std::sin((1.0f - t) * angle) / sine;
        weightB = std::sin(t * angle) / sine;
    }
    return QuaternionNormalize({weightA * a.x + weightB * end.x, weightA * a.y + weightB * end.y,
                                weightA * a.z + weightB * end.z, weightA * a.w + weightB * end.w});
}

// The order of the points picks the side the normal faces: (0,0,0), (1,0,0), (0,1,0) gives +z.
// Points on one line give a zero normal and d = 0.
Plane PlaneFromPoints(const Vector3& p1, const Vector3& p2, const Vector3& p3) {
    const Vector3 normal = Vec3Normalize(Vec3Cross(p2 - p1, p3 - p1));
    return {normal.x, normal.y, normal.z, -Vec3Dot(normal, p1)};
}

// The normal is used at the length given, so PlaneDotCoord yields true distances only if it is a
// unit vector.
Plane PlaneFromPointNormal(const Vector3& point, const Vector3& normal) {
    return {normal.x, normal.y, normal.z, -Vec3Dot(normal, point)};
}

Plane PlaneNormalize(const Plane& p) {
    const float length = std::sqrt(p.a * p.a + p.b * p.b + p.c * p.c);
    if (!(length > 0.0f) || !std::isfinite(length)) {
        return p;
    }
    // d is divided as well, or the plane would move: (0, 2, 0, -6) becomes (0, 1, 0, -3), still y
    // = 3.
    return {p.a / length, p.b / length, p.c / length, p.d / length};
}

float PlaneDotCoord(const Plane& p, const Vector3& v) {
    return p.a * v.x + p.b * v.y + p.c * v.z + p.d;
}

// Leaves d out because a direction has no position: the sign tells whether v heads along the
// normal or against it, and 0 means parallel to the plane.
float PlaneDotNormal(const Plane& p, const Vector3& v) {
    return p.a * v.x + p.b * v.y + p.c * v.z;
}
