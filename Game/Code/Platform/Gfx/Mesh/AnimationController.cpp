/*
 * Turns key-framed clips into local matrices. The constructor of a set filters and sorts the keys
 * once, which the binary search in Sample depends on. AdvanceTime then moves each enabled track,
 * wraps its position into the set's period and has GetTransform write straight into the registered
 * matrices. Tracks are not blended: when two of them animate the same frame, the later track
 * overwrites the earlier one.
 */
#include "Platform/Gfx/Mesh/AnimationController.h"

#include <algorithm>
#include <cmath>

namespace Gfx {

namespace {

bool Finite(const Vector3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool Finite(const Quaternion& q) {
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

// Makes the keys fit for Sample. Bad times have to go before the sort, because a NaN has no place
// in an ordering; the stable sort leaves keys of equal time in the order they were given.
template <typename Value>
void PrepareKeys(std::vector<AnimationSet::Key<Value>>& keys) {
    std::erase_if(keys, [](const AnimationSet::Key<Value>& key) {
        return !std::isfinite(key.time) || key.time < 0.0 || !Finite(key.value);
    });
    std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.time < b.time; });
}

// The two Blend overloads let Sample be one template for vectors and rotations.
Vector3 Blend(const Vector3& a, const Vector3& b, float t) {
    return Vec3Lerp(a, b, t);
}

Quaternion Blend(const Quaternion& a, const Quaternion& b, float t) {
    return QuaternionSlerp(a, b, t);
}

// The value of the keys at a time in ticks; false when there are no keys.
template <typename Value>
bool Sample(const std::vector<AnimationSet::Key<Value>>& keys, double ticks, Value& value) {
    if (keys.empty()) {
        return false;
    }
    // Finds the first key later than the time. With keys at 0, 100 and 200, tick 150 gives the key
    // at 200, the one before it is at 100, and t is 0.5; tick 200 finds none and takes the last
    // value.
    const auto after = std::upper_bound(keys.begin(), keys.end(), ticks,
                                        [](double t, const AnimationSet::Key<Value>& key) { return t < key.time; });
    if (after == keys.begin()) {
        value = keys.front().value;
    } else if (after == keys.end()) {
        value = keys.back().value;
    } else {
        const auto before = after - 1;
        const double span = after->time - before->time;
        const float t = span > 0.0 ? static_cast<float>((ticks - before->time) / span) : 0.0f;
        value = Blend(before->value, after->value, t);
    }
    return true;
}

}  // namespace

AnimationSet::AnimationSet(std::string setName, double ticks, std::vector<Track> setTracks)
    : name(std::move(setName)), tracks(std::move(setTracks)) {
    ticksPerSecond = std::isfinite(ticks) && ticks > 0.0 ? ticks : DEFAULT_TICKS_PER_SECOND;
    double lastTick = 0.0;
    for (Track& track : tracks) {
        PrepareKeys(track.scaleKeys);
        PrepareKeys(track.rotationKeys);
        PrepareKeys(track.positionKeys);
        for (const double last : {track.scaleKeys.empty() ? 0.0 : track.scaleKeys.back().time,
                                  track.rotationKeys.empty() ? 0.0 : track.rotationKeys.back().time,
                                  track.positionKeys.empty() ? 0.0 : track.positionKeys.back().time}) {
            lastTick = std::max(lastTick, last);
        }
    }
    // With a last key at tick 9600 and 4800 ticks per second the period is 2 seconds. A set
    // without keys gets period 0.
    period = lastTick / ticksPerSecond;
}

const char* AnimationSet::GetAnimationNameByIndex(uint32_t index) const {
    return index < tracks.size() ? tracks[index].frameName.c_str() : nullptr;
}

double AnimationSet::GetPeriodicPosition(double position) const {
    // A zero period or an infinite position would make fmod return NaN.
    if (!(period > 0.0) || !std::isfinite(position)) {
        return 0.0;
    }
    // fmod keeps the sign of the position, so with period 2 a position of -0.5 stays -0.5 and is
    // moved up to 1.5. A position of exactly 2 becomes 0, the start of the loop.
    const double wrapped = std::fmod(position, period);
    return wrapped < 0.0 ? wrapped + period : wrapped;
}

bool AnimationSet::GetTransform(double periodicPosition, uint32_t index, Matrix& transform) const {
    if (index >= tracks.size()) {
        return false;
    }
    const Track& track = tracks[index];
    const double ticks = periodicPosition * ticksPerSecond;
    Vector3 scale{1.0f, 1.0f, 1.0f};
    Quaternion rotation;
    Vector3 translation{0.0f, 0.0f, 0.0f};
    // The results are ignored on purpose: a kind without keys leaves its starting value in place.
    Sample(track.scaleKeys, ticks, scale);
    Sample(track.rotationKeys, ticks, rotation);
    Sample(track.positionKeys, ticks, translation);
    transform = MatrixMultiply(MatrixScaling(scale.x, scale.y, scale.z),
                               MatrixRotationQuaternion(QuaternionNormalize(rotation)));
    // The translation goes into the last row after the product, so neither scale nor rotation
    // affects it.
    transform.m[3][0] = translation.x;
    transform.m[3][1] = translation.y;
    transform.m[3][2] = translation.z;
    return true;
}

AnimationController::AnimationController() = default;

void AnimationController::RegisterAnimationSet(std::unique_ptr<AnimationSet> set) {
    if (!set) {
        return;
    }
    sets.push_back(std::move(set));
    // Tracks hold plain pointers to the sets; these stay valid when the vector grows, because each
    // set has its own allocation.
    if (sets.size() == 1) {
        tracks[0] = {sets.front().get(), 0.0, true};
    }
}

void AnimationController::RegisterAnimationOutput(const std::string& outputName, Matrix* matrix) {
    if (matrix != nullptr) {
        outputs.push_back({outputName, matrix});
    }
}

AnimationSet* AnimationController::GetAnimationSet(uint32_t index) const {
    return index < sets.size() ? sets[index].get() : nullptr;
}

// Changes the set but keeps the track's position. A null set also disables the track.
Result AnimationController::SetTrackAnimationSet(uint32_t track, AnimationSet* set) {
    if (track >= MAX_TRACKS) {
        return ERR_INVALIDCALL;
    }
    tracks[track].set = set;
    tracks[track].enabled = set != nullptr;
    return OK;
}

Result AnimationController::SetTrackPosition(uint32_t track, double position) {
    if (track >= MAX_TRACKS || !std::isfinite(position)) {
        return ERR_INVALIDCALL;
    }
    tracks[track].position = position;
    return OK;
}

Result AnimationController::SetTrackEnable(uint32_t track, bool enable) {
    if (track >= MAX_TRACKS) {
        return ERR_INVALIDCALL;
    }
    tracks[track].enabled = enable;
    return OK;
}

double AnimationController::GetTrackPosition(uint32_t track) const {
    return track < MAX_TRACKS ? tracks[track].position : 0.0;
}

Result AnimationController::ResetTime() {
    time = 0.0;
    return OK;
}

// Negative seconds play backwards, and 0 rewrites the matrices at the present positions.
Result AnimationController::AdvanceTime(double seconds) {
    if (!std::isfinite(seconds)) {
        return ERR_INVALIDCALL;
    }
    time += seconds;
    for (Track& track : tracks) {
        if (!track.enabled || track.set == nullptr) {
            continue;
        }
        // The stored position is left unwrapped; only the copy used for sampling is brought into
        // the period.
        track.position += seconds;
        const double periodic = track.set->GetPeriodicPosition(track.position);
        for (uint32_t a = 0; a < track.set->GetNumAnimations(); ++a) {
            const char* frameName = track.set->GetAnimationNameByIndex(a);
            // Every output of that name is written, so several matrices can follow one frame.
            for (const Output& output : outputs) {
                if (output.name == frameName) {
                    track.set->GetTransform(periodic, a, *output.matrix);
                }
            }
        }
    }
    return OK;
}

}  // namespace Gfx
