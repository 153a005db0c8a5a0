#include "Graphics/Model.h"

#include "Graphics/Graphics.h"
#include "Utility/Singleton.h"

Model::~Model() = default;

void Model::ComputeBounds() {}

void Model::CountFaces() const {
    Graphics* graphics = Singleton<Graphics>::Find();
    if (graphics != nullptr) {
        Graphics* graphics = Singleton<Graphics>::Get();
        graphics->SetTriangleCount(graphics->GetTriangleCount() + faceCount);
    }
}

Matrix ModelWorldMatrix(float drawScale, const Vector3& centre, const Vector3* offset, const RotationList* rotations,
                        const Vector3& position) {
    // The left matrix applies first, so the centre is subtracted in scaled units: at scale 6 and
    // centre x 12, a vertex at x 2 lands on 0. Rotations therefore turn the model about its
    // centre.
    Matrix world = MatrixMultiply(MatrixScaling(drawScale, drawScale, drawScale),
                                  MatrixTranslation(-centre.x, -centre.y, -centre.z));
    if (offset != nullptr) {
        world = MatrixMultiply(world, MatrixTranslation(-offset->x, -offset->y, -offset->z));
    }
    if (rotations != nullptr) {
        Matrix turn = MatrixIdentity();
        for (const AxisRotation& rotation : *rotations) {
            turn = MatrixMultiply(turn, MatrixRotationAxis(rotation.axis, rotation.angle));
        }
        world = MatrixMultiply(world, turn);
    }
    return MatrixMultiply(world, MatrixTranslation(position.x, position.y, position.z));
}
