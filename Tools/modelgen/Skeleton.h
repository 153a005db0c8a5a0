#pragma once

// Skeletons and their clips. A bone's joint sits at an offset from its parent's joint in the
// rest pose, which has no rotations, so the bind pose of a skinned mesh is the rest pose and a
// bone's offset matrix only moves the mesh from the joint. A clip is a function of time that
// turns joints and shifts them from their rest offsets; sampling it gives the key frames.

#include <functional>
#include <string>
#include <vector>

#include "XFile.h"

namespace modelgen {

struct Bone {
    std::string name;
    int parent = -1;
    Vec3 offset;  // from the parent's joint (from the model's origin for the root)
};

// One joint's state in a pose: its turn and how far it moves from its rest offset.
struct JointPose {
    Quat rotation;
    Vec3 shift;
};

class Skeleton;

// A pose for each bone of a skeleton, all at rest to begin with.
class Pose {
public:
    explicit Pose(const Skeleton& skeleton);
    JointPose& operator[](const std::string& bone);
    const std::vector<JointPose>& Joints() const { return joints; }

    // Turns a joint further: about x, then y, then z, in radians.
    void Turn(const std::string& bone, float x, float y = 0, float z = 0);
    void Shift(const std::string& bone, const Vec3& by);

private:
    const Skeleton& skeleton;
    std::vector<JointPose> joints;
};

class Skeleton {
public:
    // Returns the bone's number; the first bone is the root.
    int Add(const std::string& name, const std::string& parent, const Vec3& offset);
    int Find(const std::string& name) const;
    size_t Size() const { return bones.size(); }
    const Bone& At(size_t bone) const { return bones[bone]; }
    // Where a bone's joint is in the rest pose.
    Vec3 Rest(const std::string& bone) const;
    Vec3 RestOf(size_t bone) const;

    // The frames of the rest pose; the root frame holds the mesh.
    FrameData Frames() const;
    // Per bone: its name and its offset matrix (the inverse of its rest placement).
    std::vector<std::string> Names() const;
    std::vector<Mat4> Offsets() const;
    // Every bone's placement in a pose (local x parent's).
    std::vector<Mat4> Place(const Pose& pose) const;
    // Every rest offset and pose shift multiplied by a scale, and the root moved (used to map a
    // skeleton built in other units).
    void Rescale(float scale, const Vec3& rootShift);

private:
    std::vector<Bone> bones;
};

// A clip as a function: fills the pose for a time of the clip in seconds.
using Motion = std::function<void(float seconds, Pose& pose)>;

// The clip sampled into keys: keyCount + 1 keys from 0 to its length, one track per bone.
// Shifts are multiplied by shiftScale (for skeletons that were rescaled).
AnimationData SampleClip(const Skeleton& skeleton, const std::string& name, float length, int keyCount,
                         const Motion& motion, float shiftScale = 1.0f);

// Smooth steps for clips.
float Ease(float t);                          // 0 to 1, slow at both ends
float Window(float t, float from, float to);  // Ease of where t lies between from and to

}  // namespace modelgen
