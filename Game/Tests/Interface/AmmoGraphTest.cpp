/*
 * Exercises a graph of 16 reserves spread evenly over pitch 0 to 1, first as numbers and at the
 * end as pixels. Reserves are set by index, spent by pitch through Consume and refilled by Update
 * from the App timer's frame time. ComputeControlPoints shapes the Bezier curve through them,
 * three control points to a segment, so data point k sits at index 3k. BuildStrip gives the
 * vertices of the filled curve, and Draw puts it on the device. The drawing test alone needs the
 * graphics fixture.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Graphics/GraphicsFixture.h"
#include "Graphics/PitchColor.h"
#include "Interface/Hud/AmmoGraph.h"
#include "Support/AppCore.h"
#include "Utility/Timer.h"

namespace {

// Ordered comparisons with this value are false, so a range check written as "below 0 or above 1"
// would let it through.
constexpr float NOT_A_NUMBER = std::numeric_limits<float>::quiet_NaN();
constexpr float TOLERANCE = 1e-5f;

// A data point's reserve after the case, for the points the case changes.
struct Reserve {
    int dataPoint;
    float value;
};

struct ConsumeCase {
    const char* name;
    std::vector<Reserve> before;  // set first; every other point is full
    float pitch;
    float amount;
    bool granted;
    std::vector<Reserve> after;  // every point not listed keeps its value
};

// Sixteen points make 15 segments of three control points and one closing point: 15 * 3 + 1 = 46.
// Their x runs in steps of 1/45.
TEST(AmmoGraph, StartsWithSixteenFullDataPointsAndTheirHandles) {
    AmmoGraph graph;
    ASSERT_EQ(16, graph.GetDataPointCount());
    ASSERT_EQ(46u, graph.GetPoints().size());
    for (size_t i = 0; i < graph.GetPoints().size(); ++i) {
        EXPECT_FLOAT_EQ(static_cast<float>(i) / 45.0f, graph.GetPoints()[i].x) << i;
        EXPECT_FLOAT_EQ(1.0f, graph.GetPoints()[i].y) << i;
    }
}

// The pitch maps to q = pitch * 15, and the two points around q share the cost by nearness. At
// 0.25, q = 3.75: point 3 pays 0.25 * 0.3 = 0.075 and point 4 pays 0.225. Both must afford their
// share or neither pays. At 0.0667, q = 1.0005 and point 1 pays everything; the 0.00025 that a
// plain split would charge point 2 is well above the tolerance and would fail the case.
TEST(AmmoGraph, ConsumeTakesTheCostInFullOrNotAtAll) {
    const std::vector<ConsumeCase> cases = {
        {"a pitch above 1 is refused", {}, 1.5f, 0.1f, false, {}},
        {"a pitch below 0 is refused", {}, -0.1f, 0.1f, false, {}},
        {"a pitch that is not a number is refused", {}, NOT_A_NUMBER, 0.1f, false, {}},
        {"an amount that is not a number is refused", {}, 0.5f, NOT_A_NUMBER, false, {}},
        {"a negative amount is refused", {{7, 0.5f}}, 0.5f, -0.2f, false, {{7, 0.5f}}},
        {"halfway between points 7 and 8", {}, 0.5f, 0.3f, true, {{7, 0.85f}, {8, 0.85f}}},
        {"a quarter of the way: q = 3.75", {}, 0.25f, 0.3f, true, {{3, 0.925f}, {4, 0.775f}}},
        {"pitch 1 takes from the last point", {}, 1.0f, 0.4f, true, {{15, 0.6f}}},
        {"pitch 0 takes from the first point", {}, 0.0f, 0.4f, true, {{0, 0.6f}}},
        {"near the second point it pays alone", {}, 0.0667f, 0.5f, true, {{1, 0.5f}}},
        {"a point's share beyond its reserve refuses all", {{7, 0.1f}}, 0.5f, 0.3f, false, {{7, 0.1f}, {8, 1.0f}}},
        {"on a data point the whole amount is its own", {{4, 0.3f}}, 4.0f / 15.0f, 0.3f, true, {{4, 0.0f}, {5, 1.0f}}},
        {"on a data point that cannot pay", {{4, 0.29f}}, 4.0f / 15.0f, 0.3f, false, {{4, 0.29f}}},
    };
    for (const ConsumeCase& c : cases) {
        AmmoGraph graph;
        for (const Reserve& reserve : c.before) {
            graph.SetReserve(reserve.dataPoint, reserve.value);
        }
        std::vector<float> expected;
        // Read back after the setup and before Consume, so points the case leaves out are checked
        // against their own earlier value.
        for (int k = 0; k < graph.GetDataPointCount(); ++k) {
            expected.push_back(graph.GetReserve(k));
        }
        for (const Reserve& reserve : c.after) {
            expected[static_cast<size_t>(reserve.dataPoint)] = reserve.value;
        }
        EXPECT_EQ(c.granted, graph.Consume(c.pitch, c.amount)) << c.name;
        for (int k = 0; k < graph.GetDataPointCount(); ++k) {
            EXPECT_NEAR(expected[static_cast<size_t>(k)], graph.GetReserve(k), TOLERANCE) << c.name << ", point " << k;
        }
    }
}

TEST(AmmoGraph, EveryDataPointRecoversFifteenFrameTimesItsRateUpToFull) {
    ScopedAppCore app;
    AmmoGraph graph;
    for (int k = 0; k < graph.GetDataPointCount(); ++k) {
        graph.SetReserve(k, 0.0f);
    }
    // So near to full that these frames would carry it past 1; it must stop there, which is why
    // the loop below leaves point 15 out.
    graph.SetReserve(15, 0.999f);
    Timer* timer = app->GetTimer();
    double elapsed = 0.0;
    for (const double frame : {0.005, 0.012, 0.004, 0.02, 0.007, 0.005, 0.009, 0.016, 0.003, 0.011}) {
        timer->TickBy(frame);
        // Summing what the timer reports, not the literal frame, keeps the expectation in step
        // with the time Update works from.
        elapsed += timer->GetFrameTime();
        graph.Update();
    }
    // 0.075 a second: an empty point is full again after 13 1/3 seconds.
    const float expected = static_cast<float>(elapsed) * 15.0f * AmmoGraph::RECOVERY_RATE;
    for (int k = 0; k < 15; ++k) {
        EXPECT_NEAR(expected, graph.GetReserve(k), 1e-4f) << k;
    }
    EXPECT_FLOAT_EQ(1.0f, graph.GetReserve(15));
}

TEST(PitchColor, RunsThroughTheSpectrum) {
    // Full hues sit 0.2 apart, from red through yellow, green, cyan and blue to magenta. Between
    // neighbours one channel moves: 0.1 is half-way from red to yellow, so green is 0x80. Values
    // outside 0 to 1 take the nearer end's color.
    const struct {
        float value;
        Color color;
    } cases[] = {
        {-3.0f, 0xFFFF0000}, {0.0f, 0xFFFF0000}, {0.1f, 0xFFFF8000}, {0.2f, 0xFFFFFF00},
        {0.4f, 0xFF00FF00},  {0.5f, 0xFF00FF80}, {0.6f, 0xFF00FFFF}, {0.8f, 0xFF0000FF},
        {0.9f, 0xFF8000FF},  {1.0f, 0xFFFF00FF}, {7.0f, 0xFFFF00FF}, {NOT_A_NUMBER, 0xFFFF0000},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.color, PitchColor(c.value)) << c.value;
    }
}

// Data point k has its left handle at 3k - 1 and its right one at 3k + 1. A handle is level at a
// peak or an end; elsewhere it moves by a third of the smaller neighbouring step.
TEST(AmmoGraph, HandlesFollowTheNeighbouringDataPointsWithoutOvershooting) {
    AmmoGraph graph;
    graph.SetReserve(0, 0.3f);  // the first point has only its right handle
    graph.SetReserve(4, 0.4f);
    graph.SetReserve(5, 0.9f);  // a peak between 4 and 6
    graph.SetReserve(6, 0.4f);
    graph.SetReserve(9, 0.2f);  // rising through 10: the smaller step is to 11
    graph.SetReserve(10, 0.5f);
    graph.SetReserve(11, 0.6f);
    graph.SetReserve(13, 0.8f);  // falling through 14: the smaller step is to 13
    graph.SetReserve(14, 0.7f);
    graph.SetReserve(15, 0.2f);  // the last point has only its left handle
    graph.ComputeControlPoints();
    const std::vector<Vector2>& points = graph.GetPoints();
    EXPECT_FLOAT_EQ(0.3f, points[1].y);
    EXPECT_FLOAT_EQ(0.9f, points[14].y);
    EXPECT_FLOAT_EQ(0.9f, points[16].y);
    // Point 10 rises 0.3 from point 9 but only 0.1 to point 11, so its handles lie 0.1 / 3 below
    // and above 0.5.
    EXPECT_NEAR(0.5f - 0.1f / 3.0f, points[29].y, TOLERANCE);
    EXPECT_NEAR(0.5f + 0.1f / 3.0f, points[31].y, TOLERANCE);
    EXPECT_NEAR(0.7f + 0.1f / 3.0f, points[41].y, TOLERANCE);
    EXPECT_NEAR(0.7f - 0.1f / 3.0f, points[43].y, TOLERANCE);
    EXPECT_FLOAT_EQ(0.2f, points[44].y);
    for (size_t i = 0; i < points.size(); ++i) {
        EXPECT_FLOAT_EQ(static_cast<float>(i) / 45.0f, points[i].x) << "x never moves, point " << i;
    }
}

TEST(AmmoGraph, BezierPointsFollowDeCasteljau) {
    const std::vector<Vector2> points = {{0.0f, 0.0f}, {1.0f, 2.0f}, {2.0f, 2.0f}, {3.0f, 0.0f}};
    const Vector2 start = AmmoGraph::BezierPoint(points, 0, 0.0f);
    EXPECT_FLOAT_EQ(0.0f, start.x);
    EXPECT_FLOAT_EQ(0.0f, start.y);
    const Vector2 middle = AmmoGraph::BezierPoint(points, 0, 0.5f);
    EXPECT_FLOAT_EQ(1.5f, middle.x);
    EXPECT_FLOAT_EQ(1.5f, middle.y);
    const Vector2 quarter = AmmoGraph::BezierPoint(points, 0, 0.25f);
    EXPECT_FLOAT_EQ(0.75f, quarter.x);
    EXPECT_FLOAT_EQ(1.125f, quarter.y);
    // A segment needs three points after its start.
    const Vector2 outside = AmmoGraph::BezierPoint(points, 1, 0.5f);
    EXPECT_FLOAT_EQ(0.0f, outside.x);
    EXPECT_FLOAT_EQ(0.0f, outside.y);
}

TEST(AmmoGraph, TheStripPairsABlackBaselineWithTheColoredCurve) {
    AmmoGraph graph;
    graph.SetReserve(15, 0.5f);
    const std::vector<AmmoGraph::StripVertex> strip = graph.BuildStrip(100.0f, 500.0f, 450.0f, 300.0f, 8);
    // 15 segments of 8 samples, with two vertices to a sample.
    ASSERT_EQ(240u, strip.size());
    for (size_t j = 0; j < strip.size(); ++j) {
        const AmmoGraph::StripVertex& vertex = strip[j];
        EXPECT_FLOAT_EQ(0.0f, vertex.z);
        EXPECT_FLOAT_EQ(1.0f, vertex.rhw);
        // Even vertices lie on the bottom edge and the odd one after each is the curve point at
        // the same x, so the strip fills the area between.
        if (j % 2 == 0) {
            EXPECT_FLOAT_EQ(500.0f, vertex.y) << j;
            EXPECT_EQ(0xFF000000u, vertex.color) << j;
        } else {
            EXPECT_FLOAT_EQ(strip[j - 1].x, vertex.x) << j;
        }
    }
    // In a unit box a vertex's x is its pitch: the curve takes the pitch's color.
    const std::vector<AmmoGraph::StripVertex> unit = graph.BuildStrip(0.0f, 0.0f, 1.0f, 1.0f, 8);
    for (size_t j = 1; j < unit.size(); j += 2) {
        EXPECT_EQ(PitchColor(unit[j].x), unit[j].color) << j;
    }
    EXPECT_FLOAT_EQ(100.0f, strip[0].x);
    EXPECT_FLOAT_EQ(200.0f, strip[1].y);  // full at pitch 0: the whole height
    // The strip ends one sample step before pitch 1: t = 7/8 of the last segment.
    EXPECT_NEAR(100.0f + 450.0f * (42.0f + 3.0f * 7.0f / 8.0f) / 45.0f, strip.back().x, 1e-3f);
    EXPECT_GT(strip.back().y, 200.0f);  // the curve falls towards the half-full last point
    EXPECT_TRUE(graph.BuildStrip(0.0f, 0.0f, 1.0f, 1.0f, 0).empty());
}

class AmmoGraphDrawing : public GraphicsFixture {};

TEST_F(AmmoGraphDrawing, TheCurveFillsItsBoxFromTheBottomEdgeUp) {
    AmmoGraph graph;
    // A reserve of 0.25 in a box 400 high puts the curve 100 pixels above the bottom edge at 500.
    // At x = 500 the fill therefore starts at y = 400, between the two pixels probed there.
    for (int k = 8; k < 16; ++k) {
        graph.SetReserve(k, 0.25f);
    }
    Gfx::Device* device = graphics->GetDevice();
    ASSERT_NE(nullptr, device);
    device->Clear(Gfx::CLEAR_TARGET | Gfx::CLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    device->BeginScene();
    device->SetRenderState(Gfx::RS_ZENABLE, 0);
    graph.Draw(100.0f, 500.0f, 450.0f, 400.0f, 8);
    device->EndScene();
    uint32_t width = 0;
    uint32_t height = 0;
    // The pixels come back without alpha: the ground cleared to 0xFF000000 reads as 0.
    const std::vector<uint32_t> pixels = ReadBack(width, height);
    // The lambda below indexes without a bounds check, so the frame must reach past the furthest
    // pixels read, x = 500 and y = 510.
    ASSERT_GE(width, 600u);
    ASSERT_GE(height, 520u);
    const auto at = [&](uint32_t x, uint32_t y) { return pixels[y * width + x]; };
    // Just under the curve at pitch 0 the fill is nearly the curve's red.
    EXPECT_GT((at(101, 110) >> 16) & 0xFF, 200u);
    // Where the reserves are a quarter full, the fill stops a quarter of the way up.
    EXPECT_EQ(0u, at(500, 300));
    EXPECT_NE(0u, at(500, 490));
    // Nothing left of the box or below it.
    EXPECT_EQ(0u, at(50, 300));
    EXPECT_EQ(0u, at(300, 510));
}

}  // namespace
