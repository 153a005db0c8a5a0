#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Gfx/Types.h"
#include "Platform/Math/Math.h"

namespace Gfx {

// One clip of key frames: for each animated frame (by name) its position, rotation and scale
// keys. Times are in ticks of the file; the set's period in seconds is its last key's time over
// the ticks per second. A set plays in a loop: a position past the period maps back into it.
class AnimationSet {
public:
    template <typename Value>
    struct Key {
        double time = 0.0;  // ticks
        Value value;
    };
    struct Track {
        std::string frameName;
        std::vector<Key<Vector3>> scaleKeys;
        std::vector<Key<Quaternion>> rotationKeys;  // rotations in the engine's convention
        std::vector<Key<Vector3>> positionKeys;
    };

    // The ticks per second D3DX takes for a file that names none.
    static constexpr double DEFAULT_TICKS_PER_SECOND = 4800.0;

    // Keys are put in time order; ticks per second that are not a positive number take the
    // default; keys whose time or value is not finite are dropped.
    AnimationSet(std::string name, double ticksPerSecond, std::vector<Track> tracks);

    const std::string& GetName() const { return name; }
    double GetPeriod() const { return period; }
    double GetSourceTicksPerSecond() const { return ticksPerSecond; }
    uint32_t GetNumAnimations() const { return static_cast<uint32_t>(tracks.size()); }
    // Null outside the tracks.
    const char* GetAnimationNameByIndex(uint32_t index) const;
    // The position within one period (0 for a set of period 0).
    double GetPeriodicPosition(double position) const;
    // The local matrix of a track at a periodic position: scale, then rotation, then
    // translation, each interpolated between its keys (rotations on the shorter arc), held at
    // the first and last key outside them; a kind without keys is the identity. False outside
    // the tracks.
    bool GetTransform(double periodicPosition, uint32_t track, Matrix& transform) const;

private:
    std::string name;
    double ticksPerSecond = DEFAULT_TICKS_PER_SECOND;
    double period = 0.0;
    std::vector<Track> tracks;
};

// Plays animation sets into frame matrices. Each output is a frame's matrix registered by the
// frame's name; a track plays one set, and advancing the time writes, for every animated frame
// of that set that has an output, its local matrix at the track's position.
class AnimationController {
public:
    static constexpr uint32_t MAX_TRACKS = 2;

    AnimationController();

    // The set is kept by the controller; the first set also goes on track 0.
    void RegisterAnimationSet(std::unique_ptr<AnimationSet> set);
    // Frames of that name get their matrix written; the matrix must outlive the controller's use.
    void RegisterAnimationOutput(const std::string& name, Matrix* matrix);

    uint32_t GetNumAnimationSets() const { return static_cast<uint32_t>(sets.size()); }
    // Null outside the sets.
    AnimationSet* GetAnimationSet(uint32_t index) const;
    Result SetTrackAnimationSet(uint32_t track, AnimationSet* set);
    Result SetTrackPosition(uint32_t track, double position);
    Result SetTrackEnable(uint32_t track, bool enable);
    double GetTrackPosition(uint32_t track) const;

    // The global time back to 0; the tracks keep their positions.
    Result ResetTime();
    // Moves the global time and every enabled track's position on by the seconds, then writes
    // the outputs of each enabled track's set at its position.
    Result AdvanceTime(double seconds);
    double GetTime() const { return time; }

private:
    struct Track {
        AnimationSet* set = nullptr;
        double position = 0.0;
        bool enabled = false;
    };
    struct Output {
        std::string name;
        Matrix* matrix;
    };

    std::vector<std::unique_ptr<AnimationSet>> sets;
    std::vector<Output> outputs;
    Track tracks[MAX_TRACKS];
    double time = 0.0;
};

}  // namespace Gfx
