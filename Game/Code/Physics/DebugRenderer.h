#pragma once

#include <vector>

#include "Platform/Math/Math.h"
#include "Platform/Physics/PhysicsSdk.h"

// One vertex of the physics debug shapes: position and diffuse colour, 16 bytes (the
// position + diffuse vertex format).
struct DebugVertex {
    Vector3 position;
    Color color = 0;
};
static_assert(sizeof(DebugVertex) == 16, "debug vertices are 16 bytes");

enum class DebugPrimitive {
    POINT_LIST,
    LINE_LIST,
    TRIANGLE_LIST,
};

// Where the debug shapes are drawn: the graphics device, which draws each list from user
// memory with the identity world transform, lighting off and no texture on stage 0, and turns
// lighting back on afterwards.
class DebugDrawTarget {
public:
    virtual ~DebugDrawTarget() = default;
    virtual void DrawDebugPrimitives(DebugPrimitive primitive, const std::vector<DebugVertex>& vertices) = 0;
};

// Turns the scene's debug shapes into vertex lists for the draw target.
class DebugRenderer : public Platform::DebugRenderCallback {
public:
    // Points as a point list, lines as a line list (both ends in the line's colour) and
    // triangles as a triangle list; the lists are temporary. Nothing without a draw target.
    void RenderData(const Platform::DebugRenderable& data) override;

    // Where this renderer draws (the graphics device sets itself); null for none.
    void SetDrawTarget(DebugDrawTarget* target);
    DebugDrawTarget* GetDrawTarget() const;

private:
    DebugDrawTarget* drawTarget = nullptr;
};
