/*
 * Compiles an effect file together with its vertex layout, and moves drawing to the fixed path
 * when that fails. Errors go to the log channel that the constructor opens.
 */
#include "Graphics/Shader.h"

#include "Graphics/Graphics.h"
#include "Platform/Path/Path.h"
#include "Platform/Window/Window.h"
#include "Utility/DebugOutput.h"
#include "Utility/Singleton.h"

namespace {

DebugOutput* Log() {
    return Singleton<DebugOutput>::Get();
}

}  // namespace

Shader::Shader() {
    if (Log() != nullptr) {
        Log()->OpenLog(LOG_CHANNEL, LOG_FILE);
    }
}

Shader::~Shader() = default;

// Earlier results are dropped first, so a failed load leaves no old effect or technique behind.
// The declaration is made before the compile and outlives its failure; the fixed path still uses
// the model shader's.
void Shader::LoadWithLayout(const Gfx::VertexElement* elements) {
    declaration.reset();
    effect.reset();
    technique = nullptr;
    Graphics* graphics = Singleton<Graphics>::Find();
    Gfx::Device* device = graphics != nullptr ? graphics->GetDevice() : nullptr;
    std::string errors;
    Gfx::Result result = Gfx::ERR_INVALIDCALL;
    if (device != nullptr) {
        device->CreateVertexDeclaration(elements, declaration);
        result = Gfx::Effect::CreateFromFile(*device, Platform::NativePath(fileName), effect, errors);
    } else {
        // The result stays ERR_INVALIDCALL here, so a missing device ends in the same failure
        // steps as a bad file.
        errors = fileName + ": no graphics device to compile on\n";
    }
    if (result == Gfx::OK && effect) {
        effect->FindNextValidTechnique(nullptr, technique);
        if (technique == nullptr && Log() != nullptr) {
            // Drawing finds no technique to set and takes the fixed-function path then.
            Log()->Write(LOG_CHANNEL, "%s: no technique validates\n", fileName.c_str());
        }
        return;
    }
    effect.reset();
    if (!errors.empty() && Log() != nullptr) {
        Log()->Write(LOG_CHANNEL, "%s", errors.c_str());
    }
    Platform::ShowMessageBox(PROBLEM_TEXT, PROBLEM_TEXT, nullptr);
    // The path belongs to Graphics, so one failed shader switches the whole frame.
    if (graphics != nullptr) {
        graphics->SetRenderPath(Graphics::FIXED_PATH);
    }
}
