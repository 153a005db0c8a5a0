/*
 * Connects drawable instances to the models the ModelManager shares out. Load looks a key up and
 * keeps a borrowed pointer if the model has the matching type, and Render chooses its draw path at
 * each call, doing nothing without a model. An animated instance owns only its clip time: Update
 * and SetAnimation write the pose into the shared model, so Render shows whichever pose was
 * written last, whatever instance wrote it.
 */
#include "Graphics/Actor.h"

#include "Graphics/AnimatedModel.h"
#include "Graphics/Graphics.h"
#include "Graphics/ModelManager.h"
#include "Graphics/StaticModel.h"
#include "System/Application.h"
#include "Utility/Singleton.h"
#include "Utility/Timer.h"

namespace {

constexpr float FIXED_PATH_SCALE = 1.0f;
const ColorValue WHITE{1.0f, 1.0f, 1.0f, 1.0f};

Model* ModelOfKey(const std::string& key) {
    ModelManager* models = Singleton<ModelManager>::Find();
    return models != nullptr ? models->GetModel(key) : nullptr;
}

// Draws through the fixed-function path when Graphics says so (it can switch at any frame).
bool OnFixedPath() {
    // Without a Graphics singleton the answer is false, so Render takes the effect draw.
    Graphics* graphics = Singleton<Graphics>::Find();
    return graphics != nullptr && graphics->GetRenderPath() == Graphics::FIXED_PATH;
}

float FrameTime() {
    Application* application = Singleton<Application>::Find();
    const Timer* timer = application != nullptr ? application->GetTimer() : nullptr;
    return timer != nullptr ? static_cast<float>(timer->GetFrameTime()) : 0.0f;
}

}  // namespace

void ModelInstance::Render(const Vector3&, const RotationList*, const std::string&, float, const ColorValue&) {}

void ModelInstance::Load(const std::string&, float) {}

void ModelInstance::Update() {}

Model* ModelInstance::GetModel() const {
    return nullptr;
}

void StaticModelInstance::Load(const std::string& modelKey, float drawScale) {
    // Only a static model can be drawn by a static instance.
    model = dynamic_cast<StaticModel*>(ModelOfKey(modelKey));
    scale = drawScale;
}

Model* StaticModelInstance::GetModel() const {
    return model;
}

// The unchecked cast holds because Load stores only a pointer that passed the dynamic_cast, or
// null.
StaticModel* StaticModelInstance::AsStatic() const {
    return static_cast<StaticModel*>(model);
}

void StaticModelInstance::Render(const Vector3& position, const RotationList* rotations, const std::string& effectKey,
                                 float drawScale, const ColorValue& color) {
    StaticModel* staticModel = AsStatic();
    if (staticModel == nullptr) {
        return;
    }
    if (OnFixedPath()) {
        staticModel->DrawFixed(position, rotations, effectKey, FIXED_PATH_SCALE, WHITE);
    } else {
        staticModel->Draw(position, rotations, effectKey, drawScale, color);
    }
}

void AnimatedModelInstance::Load(const std::string& modelKey, float drawScale) {
    // Set before the key is examined, so a call that keeps the model still changes the scale:
    // Load("Nothing", 2.0f) leaves the model alone and sets the scale to 2.
    scale = drawScale;
    if (modelKey == KEEP_MODEL) {
        return;
    }
    Model* found = ModelOfKey(modelKey);
    if (found == nullptr) {
        // A key outside the table: there is no model to show, and the instance draws nothing.
        model = nullptr;
        return;
    }
    // A static model's key keeps the clip the instance shows: the animated draw and pose
    // cannot run on a static model.
    if (auto* animated = dynamic_cast<AnimatedModel*>(found)) {
        model = animated;
    }
}

Model* AnimatedModelInstance::GetModel() const {
    return model;
}

AnimatedModel* AnimatedModelInstance::AsAnimated() const {
    return static_cast<AnimatedModel*>(model);
}

void AnimatedModelInstance::Render(const Vector3& position, const RotationList* rotations, const std::string& effectKey,
                                   float drawScale, const ColorValue& color) {
    AnimatedModel* animated = AsAnimated();
    if (animated == nullptr) {
        return;
    }
    if (OnFixedPath()) {
        animated->DrawFixed(position, rotations, effectKey, FIXED_PATH_SCALE);
    } else {
        animated->Draw(position, rotations, effectKey, drawScale, color);
    }
}

void AnimatedModelInstance::Update() {
    if (paused) {
        return;
    }
    // The total keeps growing past the period and is not wrapped, because Animate expects the time
    // since the clip's start.
    time += FrameTime();
    if (AnimatedModel* animated = AsAnimated()) {
        animated->Animate(time);
    }
}

// Time and pose restart even when Load kept the old model. The paused flag is untouched, so a
// paused instance holds the first pose.
void AnimatedModelInstance::SetAnimation(const std::string& modelKey) {
    Load(modelKey, 1.0f);
    time = 0.0f;
    if (AnimatedModel* animated = AsAnimated()) {
        if (Gfx::AnimationController* controller = animated->GetAnimationController()) {
            controller->ResetTime();
        }
        animated->Animate(0.0f);
    }
}

// The comparison is strict: with a period of 2.0, a time of 2.0 is not finished but 2.1 is. A
// looping clip also reports finished after its first pass.
bool AnimatedModelInstance::IsFinished() const {
    const AnimatedModel* animated = AsAnimated();
    return animated != nullptr && animated->GetAnimationController() != nullptr &&
           static_cast<double>(time) > animated->GetPeriod();
}
