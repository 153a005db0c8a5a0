#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Gfx/Resource.h"
#include "Platform/Gfx/Types.h"
#include "Platform/Math/Math.h"

namespace Gfx {

class Device;
class Texture;
struct EffectSource;
struct EffectTechnique;

// Names a technique of an effect; null names none.
using TechniqueHandle = const EffectTechnique*;

// Begin leaves the device's states as the passes set them, instead of putting them back at End.
constexpr uint32_t FX_DONOTSAVESTATE = 1;

// An effect file of Code/Shaders (its format: Code/Shaders/README.md): named parameters,
// techniques of passes, each pass with render and sampler states and a vertex and a fragment
// program in GLSL 330. Every program compiles when the effect is made; a technique is valid
// when each of its passes links. Parameter values wait in the effect until a pass begins or
// CommitChanges sends them; texture parameters take the texture stages in the order they are
// declared.
class Effect : public Resource {
public:
    // ERR_NOTFOUND when the file cannot be read, ERR_FAIL when it does not parse or a program
    // does not compile; errors then holds the compiler's text.
    static Result CreateFromFile(Device& device, const std::string& path, std::unique_ptr<Effect>& effect,
                                 std::string& errors);
    // The same from text in memory; name stands for the file in the error text. Text in memory
    // cannot include files.
    static Result CreateFromText(Device& device, const std::string& text, const std::string& name,
                                 std::unique_ptr<Effect>& effect, std::string& errors);
    ~Effect() override;

    TechniqueHandle GetTechniqueByName(const std::string& name) const;
    uint32_t GetTechniqueCount() const;
    // OK when every pass of the technique linked.
    Result ValidateTechnique(TechniqueHandle technique) const;
    // The first valid technique after `after` (from the first when null); ERR_NOTFOUND and a
    // null handle when there is none.
    Result FindNextValidTechnique(TechniqueHandle after, TechniqueHandle& next) const;
    // ERR_INVALIDCALL for a handle of another effect or one that does not validate.
    Result SetTechnique(TechniqueHandle technique);
    TechniqueHandle GetCurrentTechnique() const { return current; }
    // The link or compile text of a technique that does not validate.
    std::string GetValidationLog(TechniqueHandle technique) const;

    Result Begin(uint32_t& passes, uint32_t flags);
    Result BeginPass(uint32_t pass);
    Result CommitChanges();
    Result EndPass();
    Result End();

    // Values by parameter name. A vector fills as many components as the parameter has; a float
    // sets the first. ERR_NOTFOUND for a name the effect does not declare, ERR_INVALIDCALL for a
    // value of the wrong kind.
    Result SetMatrix(const std::string& name, const Matrix& matrix);
    Result SetVector(const std::string& name, const Vector4& vector);
    Result SetFloat(const std::string& name, float value);
    Result SetInt(const std::string& name, int value);
    Result SetBool(const std::string& name, bool value);
    Result SetValue(const std::string& name, const void* data, size_t bytes);
    Result SetTexture(const std::string& name, Texture* texture);
    bool HasParameter(const std::string& name) const;

    struct Parameter;

private:
    explicit Effect(std::shared_ptr<DeviceCore> core);
    static Result CreateFromSource(Device& device, const EffectSource& source, const std::string& name,
                                   std::unique_ptr<Effect>& effect, std::string& errors);
    void ReleaseGpu() override;
    void OnResourceGone(const Resource* resource) override;
    Parameter* Find(const std::string& name);
    void Upload(bool onlyChanged);

    std::vector<std::unique_ptr<Parameter>> parameters;
    std::vector<std::unique_ptr<EffectTechnique>> techniques;
    std::vector<uint32_t> shaders;
    TechniqueHandle current = nullptr;
    bool begun = false;
    int activePass = -1;
    bool savedState = false;
    struct SavedStates;
    std::unique_ptr<SavedStates> saved;
};

}  // namespace Gfx
