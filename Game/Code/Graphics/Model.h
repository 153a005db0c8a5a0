#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Platform/Math/Math.h"

// One turn of a drawn model: an axis and an angle in radians. A list of them orients a model,
// applied in list order.
struct AxisRotation {
    Vector3 axis;
    float angle = 0.0f;
};
using RotationList = std::vector<AxisRotation>;

// What every model shares: its bounding sphere (already at the model scale), the draw offset,
// the bounding box (in file units) and the number of triangles each draw adds to the frame's
// count. Models are drawn at six times their file units.
class Model {
public:
    static constexpr float MODEL_SCALE = 6.0f;

    virtual ~Model();
    // Writes the bounds and the face count at the end of a load; the base has none to write.
    virtual void ComputeBounds();

    // The draw offset (the first-person arms take one); (0, 0, 0) until set.
    void SetOffset(const Vector3& value) { offset = value; }
    const Vector3& GetOffset() const { return offset; }
    uint32_t GetFaceCount() const { return faceCount; }
    const Vector3& GetCentre() const { return centre; }
    float GetRadius() const { return radius; }
    const Vector3& GetBoxMinimum() const { return boxMinimum; }
    const Vector3& GetBoxMaximum() const { return boxMaximum; }
    float GetScale() const { return scale; }

    // Gives the effect of the key the four lights nearest the position: "lightPos<i>",
    // "lightIntensity<i>" (1.0 for a light, 0.0 for none) and "lightColor<i>".
    void SetLights(const Vector3& position, const std::string& effectKey) const;

protected:
    Model() = default;
    // Adds the face count to the frame's triangle counter.
    void CountFaces() const;

    Vector3 centre;
    float radius = 0.0f;
    Vector3 offset;
    Vector3 boxMinimum;
    Vector3 boxMaximum;
    float scale = MODEL_SCALE;
    uint32_t faceCount = 0;
};

// The world matrix of a draw: the model scaled, its centre (and the offset, when given) taken
// off, the rotations in list order, then moved to the position.
Matrix ModelWorldMatrix(float drawScale, const Vector3& centre, const Vector3* offset, const RotationList* rotations,
                        const Vector3& position);
