/*
 * Turns each non-empty kind of debug shape into vertices of its own colour and passes them to the
 * draw target as one list per kind: points, then lines, then triangles. Without a target nothing
 * is built.
 */
#include "Physics/DebugRenderer.h"

void DebugRenderer::SetDrawTarget(DebugDrawTarget* target) {
    drawTarget = target;
}

DebugDrawTarget* DebugRenderer::GetDrawTarget() const {
    return drawTarget;
}

void DebugRenderer::RenderData(const Platform::DebugRenderable& data) {
    if (drawTarget == nullptr) {
        return;
    }
    std::vector<DebugVertex> vertices;
    if (!data.points.empty()) {
        vertices.reserve(data.points.size());
        for (const Platform::DebugPoint& point : data.points) {
            vertices.push_back({point.position, point.color});
        }
        drawTarget->DrawDebugPrimitives(DebugPrimitive::POINT_LIST, vertices);
    }
    if (!data.lines.empty()) {
        // One buffer serves all three lists, so it is emptied first; otherwise the points would be
        // drawn again as line ends.
        vertices.clear();
        vertices.reserve(data.lines.size() * 2);
        for (const Platform::DebugLine& line : data.lines) {
            vertices.push_back({line.from, line.color});
            vertices.push_back({line.to, line.color});
        }
        drawTarget->DrawDebugPrimitives(DebugPrimitive::LINE_LIST, vertices);
    }
    if (!data.triangles.empty()) {
        vertices.clear();
        // Each triangle gives three vertices, so 12 triangles reserve room for 36.
        vertices.reserve(data.triangles.size() * 3);
        for (const Platform::DebugTriangle& triangle : data.triangles) {
            for (const Vector3& corner : triangle.corners) {
                vertices.push_back({corner, triangle.color});
            }
        }
        drawTarget->DrawDebugPrimitives(DebugPrimitive::TRIANGLE_LIST, vertices);
    }
}
