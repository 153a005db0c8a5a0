#pragma once

#include <cstdint>
#include <vector>

#include "Platform/Math/Math.h"
#include "System/System.h"

// The player's ammunition over the pitch spectrum: sixteen data points spread evenly from pitch
// 0 to 1, each a reserve from 0 (empty) to 1 (full) that recovers every frame. A shot at a
// pitch is paid from the one or two data points around it, in full or not at all. The reserves
// are drawn as a smooth curve of cubic Bezier segments through the data points: point 3k of the
// control polygon is data point k, points 3k - 1 and 3k + 1 its handles.
class AmmoGraph : public ClientSystem {
public:
    static constexpr int DATA_POINT_COUNT = 16;
    static constexpr float RECOVERY_RATE = 0.005f;
    // Recovery runs at this many times the frame time.
    static constexpr float RECOVERY_SPEED = 15.0f;

    // One vertex of the drawn strip: pre-transformed screen position and colour.
    struct StripVertex {
        float x, y, z, rhw;
        Color color;
    };
    static constexpr uint32_t STRIP_FVF = 0x44;  // position with rhw, diffuse colour

    // Every reserve full.
    AmmoGraph();

    // Sizes the control polygon for count data points (at least 2), every point at height 1.
    void Initialize(int count);
    // Recovery: each data point gains frame time x 15 x its rate, up to full.
    void Update() override;

    // Takes the amount at the pitch when the reserves hold it, and says whether they did. A
    // pitch outside 0 to 1 (or not a number), or an amount that is negative or not a number, is
    // refused; a refusal changes nothing.
    bool Consume(float pitch, float amount);

    // Draws the curve, rising from the bottom edge of the rectangle, with that many samples per
    // segment; nothing without a graphics device or with fewer than one sample.
    void Draw(float left, float bottom, float width, float height, int samples);
    // The strip Draw sends: the handles set from the data points, then for every segment and
    // sample a baseline vertex (black) and a curve vertex (the colour of its pitch).
    std::vector<StripVertex> BuildStrip(float left, float bottom, float width, float height, int samples);

    // Sets every handle's height from its data point and neighbours, so that the curve passes
    // through the data points without overshooting between them.
    void ComputeControlPoints();
    // The point at t of the cubic segment that starts at point index start.
    static Vector2 BezierPoint(const std::vector<Vector2>& points, int start, float t);

    int GetDataPointCount() const { return dataPointCount; }
    // The reserve of data point k (0 outside the curve), and setting it (held to 0 to 1).
    float GetReserve(int k) const;
    void SetReserve(int k, float value);
    const std::vector<Vector2>& GetPoints() const { return points; }

private:
    int dataPointCount = 0;
    std::vector<Vector2> points;
    std::vector<float> recoveryRates;
};
