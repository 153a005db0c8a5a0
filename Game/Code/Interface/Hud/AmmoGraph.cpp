/*
 * Keeps the ammunition reserves as the data points of a Bezier curve and turns them into a
 * coloured triangle strip. Update, Consume and SetReserve change only the heights of the data
 * points, so the handles between them are stale until BuildStrip calls ComputeControlPoints. Draw
 * then copies the strip into a vertex buffer that lives for the one call.
 */
#include "Interface/Hud/AmmoGraph.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "Graphics/Graphics.h"
#include "Graphics/PitchColor.h"
#include "Platform/Gfx/Device.h"
#include "Platform/Gfx/VertexBuffer.h"
#include "System/Application.h"
#include "Utility/Singleton.h"
#include "Utility/Timer.h"

namespace {

constexpr Color BASELINE_COLOR = 0xFF000000;

// A pitch this close to the second data point is paid by that data point alone.
constexpr float SECOND_POINT_TOLERANCE = 0.001f;

Vector2 Lerp(const Vector2& a, const Vector2& b, float t) {
    return {(1.0f - t) * a.x + t * b.x, (1.0f - t) * a.y + t * b.y};
}

}  // namespace

// Draw copies the vertices byte by byte and passes this size as the stride, so four floats and a
// 32-bit colour must sit there without padding.
static_assert(sizeof(AmmoGraph::StripVertex) == 20, "a strip vertex is 20 bytes");

AmmoGraph::AmmoGraph() {
    Initialize(DATA_POINT_COUNT);
}

void AmmoGraph::Initialize(int count) {
    // With a single point, pointCount - 1 here and the last index in Consume would be 0, and both
    // are divided by.
    dataPointCount = std::max(count, 2);
    // Every gap between data points holds two handles: 16 points and 15 gaps give 16 + 30 = 46.
    const int pointCount = 3 * dataPointCount - 2;
    points.assign(static_cast<size_t>(pointCount), Vector2{});
    for (int i = 0; i < pointCount; ++i) {
        // The x values are evenly spaced and stay so until the next Initialize, so data point k
        // sits at pitch k / (count - 1), which Consume relies on.
        points[static_cast<size_t>(i)] = {static_cast<float>(i) / static_cast<float>(pointCount - 1), 1.0f};
    }
    recoveryRates.assign(static_cast<size_t>(dataPointCount), RECOVERY_RATE);
}

void AmmoGraph::Update() {
    const Timer* timer = Singleton<Application>::Get()->GetTimer();
    if (timer == nullptr) {
        return;
    }
    const float recovery = static_cast<float>(timer->GetFrameTime()) * RECOVERY_SPEED;
    for (int k = 0; k < dataPointCount; ++k) {
        float& y = points[static_cast<size_t>(3 * k)].y;
        // A frame time of 0.02 gives 0.02 * 15 * 0.005 = 0.0015, so an empty point needs about 667
        // such frames to fill.
        y = std::min(y + recovery * recoveryRates[static_cast<size_t>(k)], 1.0f);
    }
}

float AmmoGraph::GetReserve(int k) const {
    return k >= 0 && k < dataPointCount ? points[static_cast<size_t>(3 * k)].y : 0.0f;
}

void AmmoGraph::SetReserve(int k, float value) {
    if (k >= 0 && k < dataPointCount && !std::isnan(value)) {
        points[static_cast<size_t>(3 * k)].y = std::clamp(value, 0.0f, 1.0f);
    }
}

bool AmmoGraph::Consume(float pitch, float amount) {
    // Written so that a NaN fails every test and is refused.
    if (!(pitch >= 0.0f && pitch <= 1.0f) || !(amount >= 0.0f)) {
        return false;
    }
    const float last = static_cast<float>(dataPointCount - 1);
    const float q = pitch * last;
    const float below = std::floor(q);
    const float above = std::ceil(q);
    if (std::fabs(1.0f / last - pitch) < SECOND_POINT_TOLERANCE) {
        // For pitch 0.066 q is 0.99, nearer to 1 than to 0, so data point 1 pays the whole amount.
        const int k = static_cast<int>(q - below <= above - q ? below : above);
        float& y = points[static_cast<size_t>(3 * k)].y;
        if (y < amount) {
            return false;
        }
        y -= amount;
        return true;
    }
    const int i0 = static_cast<int>(below);
    const int i1 = static_cast<int>(above);
    // Each neighbour pays by its nearness: pitch 0.35 gives q = 5.25, so an amount of 0.2 takes
    // 0.15 from point 5 and 0.05 from point 6. A whole q makes both indices the same point with
    // weights 1 and 0, so it pays once.
    const float w0 = 1.0f - (q - below);
    const float w1 = 1.0f - w0;
    float& y0 = points[static_cast<size_t>(3 * i0)].y;
    float& y1 = points[static_cast<size_t>(3 * i1)].y;
    // Both shares are tested before either is taken, so a refusal leaves both reserves as they
    // were.
    if (!(w0 * amount <= y0 && w1 * amount <= y1)) {
        return false;
    }
    y0 -= w0 * amount;
    y1 -= w1 * amount;
    return true;
}

void AmmoGraph::ComputeControlPoints() {
    const int last = dataPointCount - 1;
    for (int k = 0; k <= last; ++k) {
        const size_t i = static_cast<size_t>(3 * k);
        const float cur = points[i].y;
        // The end points have a handle on one side only, and no neighbour beyond it to read.
        if (k == 0) {
            points[i + 1].y = cur;
            continue;
        }
        if (k == last) {
            points[i - 1].y = cur;
            continue;
        }
        const float prev = points[i - 3].y;
        const float next = points[i + 3].y;
        if ((prev < cur && next < cur) || (prev > cur && next > cur)) {
            // A peak or valley gets level handles, so the curve turns at the data point and not
            // beyond it.
            points[i - 1].y = cur;
            points[i + 1].y = cur;
            continue;
        }
        // A third of the smaller step to a neighbour keeps the curve from overshooting.
        const float d1 = std::fabs(prev - cur);
        const float d2 = std::fabs(next - cur);
        if (d2 <= d1) {
            // Heights 0.2, 0.5 and 0.6 give s = 0.1 / 3 = 0.033 and handles at 0.467 and 0.533, on
            // one line through the point, so the segments join without a kink.
            const float s = (next - cur) / 3.0f;
            points[i - 1].y = cur - s;
            points[i + 1].y = cur + s;
        } else {
            const float s = (prev - cur) / 3.0f;
            points[i - 1].y = cur + s;
            points[i + 1].y = cur - s;
        }
    }
}

Vector2 AmmoGraph::BezierPoint(const std::vector<Vector2>& points, int start, float t) {
    // A segment needs its start and the three points after it.
    if (start < 0 || static_cast<size_t>(start) + 3 >= points.size()) {
        return Vector2{};
    }
    const size_t i = static_cast<size_t>(start);
    if (t == 0.0f) {
        return points[i];
    }
    // De Casteljau's construction: three blends, then two, then one. Heights 1, 1, 0, 0 at t = 0.5
    // go to 1, 0.5, 0, then 0.75, 0.25, then 0.5.
    const Vector2 a = Lerp(points[i], points[i + 1], t);
    const Vector2 b = Lerp(points[i + 1], points[i + 2], t);
    const Vector2 c = Lerp(points[i + 2], points[i + 3], t);
    return Lerp(Lerp(a, b, t), Lerp(b, c, t), t);
}

std::vector<AmmoGraph::StripVertex> AmmoGraph::BuildStrip(float left, float bottom, float width, float height,
                                                          int samples) {
    std::vector<StripVertex> strip;
    if (samples < 1) {
        return strip;
    }
    ComputeControlPoints();
    const int segmentCount = dataPointCount - 1;
    strip.reserve(static_cast<size_t>(segmentCount) * static_cast<size_t>(samples) * 2);
    for (int segment = 0; segment < segmentCount; ++segment) {
        // The last data point itself (t = 1 of the last segment) is not sampled.
        for (int s = 0; s < samples; ++s) {
            const float t = static_cast<float>(s) / static_cast<float>(samples);
            const Vector2 point = BezierPoint(points, 3 * segment, t);
            const float screenX = left + width * point.x;
            // Baseline and curve vertices alternate, so neighbouring samples form a quad of two
            // triangles. Screen y grows downwards, hence the subtraction for height.
            strip.push_back({screenX, bottom, 0.0f, 1.0f, BASELINE_COLOR});
            strip.push_back({screenX, bottom - height * point.y, 0.0f, 1.0f, PitchColor(point.x)});
        }
    }
    return strip;
}

void AmmoGraph::Draw(float left, float bottom, float width, float height, int samples) {
    if (Singleton<Graphics>::Find() == nullptr) {
        return;
    }
    Gfx::Device* device = Singleton<Graphics>::Get()->GetDevice();
    if (device == nullptr) {
        return;
    }
    const std::vector<StripVertex> strip = BuildStrip(left, bottom, width, height, samples);
    // The first triangle takes three vertices, and the unsigned size - 2 below would wrap for an
    // empty strip.
    if (strip.size() < 3) {
        return;
    }
    const uint32_t length = static_cast<uint32_t>(strip.size() * sizeof(StripVertex));
    std::unique_ptr<Gfx::VertexBuffer> buffer;
    if (device->CreateVertexBuffer(length, 0, STRIP_FVF, Gfx::POOL_DEFAULT, buffer) != Gfx::OK || !buffer) {
        return;
    }
    void* data = nullptr;
    if (buffer->Lock(0, 0, &data, 0) != Gfx::OK) {
        return;
    }
    std::memcpy(data, strip.data(), length);
    buffer->Unlock();
    device->SetFVF(STRIP_FVF);
    device->SetTexture(0, nullptr);
    device->SetStreamSource(0, buffer.get(), 0, sizeof(StripVertex));
    device->DrawPrimitive(Gfx::PT_TRIANGLESTRIP, 0, static_cast<uint32_t>(strip.size() - 2));
    // The stream must not keep pointing at the buffer that goes now.
    device->SetStreamSource(0, nullptr, 0, 0);
}
