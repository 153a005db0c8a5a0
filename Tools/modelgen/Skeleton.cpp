/*
 * Keeps a skeleton as a flat list of bones and derives the rest frames, offset matrices and posed
 * placements from it. Bones are added parents first, so one pass in list order can build on each
 * parent's result. A Pose holds joint turns and shifts by bone number. SampleClip gives a motion
 * function a new Pose for each key time and copies the joints into the animation tracks.
 */
#include "Skeleton.h"

#include <algorithm>
#include <cmath>

namespace modelgen {

// The pose keeps a reference, so the skeleton must outlive it; bones added afterwards would have
// no joint here.
Pose::Pose(const Skeleton& owner) : skeleton(owner), joints(owner.Size()) {}

JointPose& Pose::operator[](const std::string& bone) {
    return joints[static_cast<size_t>(skeleton.Find(bone))];
}

void Pose::Turn(const std::string& bone, float x, float y, float z) {
    JointPose& joint = (*this)[bone];
    // Turns add up: Run leans the spine after Stride has already twisted it.
    joint.rotation = Then(joint.rotation, Euler(x, y, z));
}

void Pose::Shift(const std::string& bone, const Vec3& by) {
    (*this)[bone].shift += by;
}

int Skeleton::Add(const std::string& name, const std::string& parent, const Vec3& offset) {
    // The parent is looked up before the new bone joins the list, so its number is always lower
    // than the child's.
    bones.push_back({name, parent.empty() ? -1 : Find(parent), offset});
    return static_cast<int>(bones.size() - 1);
}

int Skeleton::Find(const std::string& name) const {
    for (size_t i = 0; i < bones.size(); ++i) {
        if (bones[i].name == name) {
            return static_cast<int>(i);
        }
    }
    std::abort();  // a clip names a bone the skeleton lacks: a mistake in this program
}

Vec3 Skeleton::RestOf(size_t bone) const {
    Vec3 position;
    for (int b = static_cast<int>(bone); b >= 0; b = bones[static_cast<size_t>(b)].parent) {
        position += bones[static_cast<size_t>(b)].offset;
    }
    return position;
}

Vec3 Skeleton::Rest(const std::string& bone) const {
    return RestOf(static_cast<size_t>(Find(bone)));
}

FrameData Skeleton::Frames() const {
    std::vector<FrameData> frames(bones.size());
    for (size_t b = 0; b < bones.size(); ++b) {
        frames[b].name = bones[b].name;
        frames[b].transform = Translation(bones[b].offset);
    }
    // Children are attached from the last bone back, so each subtree is complete when moved.
    for (size_t b = bones.size(); b-- > 1;) {
        // Every bone after the first needs a parent here, since -1 is no index.
        FrameData& parent = frames[static_cast<size_t>(bones[b].parent)];
        // Inserting at the front while walking backwards keeps children in the order they were
        // added.
        parent.children.insert(parent.children.begin(), std::move(frames[b]));
    }
    frames[0].holdsMesh = true;
    return std::move(frames[0]);
}

std::vector<std::string> Skeleton::Names() const {
    std::vector<std::string> names;
    for (const Bone& bone : bones) {
        names.push_back(bone.name);
    }
    return names;
}

std::vector<Mat4> Skeleton::Offsets() const {
    std::vector<Mat4> offsets;
    for (size_t b = 0; b < bones.size(); ++b) {
        offsets.push_back(Translation(-RestOf(b)));
    }
    return offsets;
}

std::vector<Mat4> Skeleton::Place(const Pose& pose) const {
    std::vector<Mat4> placed(bones.size());
    for (size_t b = 0; b < bones.size(); ++b) {
        const JointPose& joint = pose.Joints()[b];
        // The turn comes before the translation, so a joint turns about itself and its own offset
        // stays unturned.
        const Mat4 local = Multiply(Rotation(joint.rotation), Translation(bones[b].offset + joint.shift));
        placed[b] = bones[b].parent < 0 ? local : Multiply(local, placed[static_cast<size_t>(bones[b].parent)]);
    }
    return placed;
}

void Skeleton::Rescale(float scale, const Vec3& rootShift) {
    for (Bone& bone : bones) {
        bone.offset = bone.offset * scale;
    }
    // Added after scaling, so rootShift is in the new units.
    bones[0].offset += rootShift;
}

AnimationData SampleClip(const Skeleton& skeleton, const std::string& name, float length, int keyCount,
                         const Motion& motion, float shiftScale) {
    AnimationData animation;
    animation.name = name;
    animation.tracks.resize(skeleton.Size());
    for (size_t b = 0; b < skeleton.Size(); ++b) {
        animation.tracks[b].frame = skeleton.At(b).name;
    }
    // Both ends get a key, and keyCount must be at least 1 because it divides. A 1 second clip
    // with 16 steps has 17 keys, 300 ticks apart at 4800 per second.
    for (int k = 0; k <= keyCount; ++k) {
        const float seconds = length * static_cast<float>(k) / static_cast<float>(keyCount);
        Pose pose(skeleton);
        motion(seconds, pose);
        const auto ticks = static_cast<uint32_t>(std::lround(seconds * static_cast<float>(animation.ticksPerSecond)));
        for (size_t b = 0; b < skeleton.Size(); ++b) {
            KeyTrack& track = animation.tracks[b];
            const JointPose& joint = pose.Joints()[b];
            track.times.push_back(ticks);
            track.rotations.push_back(joint.rotation);
            track.scales.push_back({1, 1, 1});
            // A position key stands in for the frame's own translation, so it holds the full
            // offset from the parent, not just the shift.
            track.positions.push_back(skeleton.At(b).offset + joint.shift * shiftScale);
        }
    }
    return animation;
}

float Ease(float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    // The slope is 0 at both ends: 0.25 gives 0.15625 and 0.5 gives 0.5.
    return t * t * (3 - 2 * t);
}

float Window(float t, float from, float to) {
    // from and to must differ. Times outside the span are clamped by Ease to 0 or 1.
    return Ease((t - from) / (to - from));
}

}  // namespace modelgen
