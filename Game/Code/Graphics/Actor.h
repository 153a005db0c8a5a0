#pragma once

#include <string>

#include "Graphics/Model.h"

class AnimatedModel;
class StaticModel;

// One drawable use of a shared model: a replicated entity's body or the first-person arms.
// The model is borrowed from the Model Manager (valid until it stops); an instance holds the
// scale it was loaded with, and an animated one its own clip time and a pause flag. Render
// picks the effect draw or the fixed-function draw by the render path at each call.
class ModelInstance {
public:
    // Instances are owned through this base (a replicated entity keeps whichever kind it has),
    // so the destructor is virtual.
    virtual ~ModelInstance() = default;

    virtual void Render(const Vector3& position, const RotationList* rotations, const std::string& effectKey,
                        float drawScale, const ColorValue& color);
    // Takes the model of the key (null for a key outside the model table) and the scale.
    virtual void Load(const std::string& modelKey, float drawScale);
    virtual void Update();
    virtual Model* GetModel() const;

    float GetScale() const { return scale; }

protected:
    float scale = 1.0f;
    Model* model = nullptr;
};

// An instance of a static model. A key that names an animated model leaves it without a model.
class StaticModelInstance : public ModelInstance {
public:
    // Path 0: the effect draw with every argument; path 1: the fixed-function draw at scale 1.0
    // in white.
    void Render(const Vector3& position, const RotationList* rotations, const std::string& effectKey, float drawScale,
                const ColorValue& color) override;
    void Load(const std::string& modelKey, float drawScale) override;
    Model* GetModel() const override;

private:
    StaticModel* AsStatic() const;
};

// An instance of an animated model, with its own clip time. A key outside the model table
// leaves it without a model, drawing nothing; a key that names a static model keeps the clip
// it shows.
class AnimatedModelInstance : public ModelInstance {
public:
    static constexpr const char* KEEP_MODEL = "Nothing";

    // Path 0: the effect draw with every argument; path 1: the fixed-function draw at scale 1.0.
    void Render(const Vector3& position, const RotationList* rotations, const std::string& effectKey, float drawScale,
                const ColorValue& color) override;
    // "Nothing" and a static model's key keep the model the instance has; a key outside the
    // table leaves none.
    void Load(const std::string& modelKey, float drawScale) override;
    // Unless paused: the time moves on by the App timer's frame time and the model is posed.
    void Update() override;
    Model* GetModel() const override;

    // The clip of the key from its start (scale 1.0; "Nothing" restarts the current one).
    void SetAnimation(const std::string& modelKey);
    // Whether the time is past the clip's period (false without a clip).
    bool IsFinished() const;
    void SetPaused(bool value) { paused = value; }
    bool IsPaused() const { return paused; }
    float GetTime() const { return time; }
    // Puts the clip at a moment without posing it (the next Update poses it).
    void SetTime(float seconds) { time = seconds; }

private:
    AnimatedModel* AsAnimated() const;

    float time = 0.0f;
    bool paused = false;
};
