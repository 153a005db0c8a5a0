#pragma once

#include <map>
#include <memory>
#include <string>

#include "Graphics/Shader.h"
#include "Platform/Math/Math.h"
#include "System/System.h"

// The "Shader Manager": loads every effect of the game once, at its start (after Graphics has
// made the device), keeps them by name, chooses the level and model effects from the quality
// settings, names the effects of a few model keys, and sets matrices on the effects.
class ShaderManager : public ClientSystem {
public:
    static constexpr const char* MODEL_VIEW_PROJECTION = "ModelViewProj";
    static constexpr const char* POST_PROCESS = "PostProcess";
    static constexpr const char* LAVA = "LavaShader";

    ShaderManager();
    ~ShaderManager() override;

    // Registers the effect table in order (choosing the quality after "Model3"), then the
    // model effects.
    void Start() override;

    // Stores the shader under the name (replacing one there), sets its file and loads it.
    void Register(const std::string& name, const std::string& fileName, std::unique_ptr<Shader> shader);
    // The current map and model effects from the App's quality settings: parallax mapping gives
    // "Map2" and "Model3", else specular mapping "Map1" and "Model2", else normal mapping "Map1"
    // and "Model1", else "Map0" and "Model0".
    void SelectQuality();

    // The shader of the name; null for a name never registered.
    Shader* GetShader(const std::string& name) const;
    // The shaders of the current map and model effects.
    Shader* GetMapShader() const;
    Shader* GetModelShader() const;
    // The shader the model-effects table names for the key, else the current model shader.
    Shader* GetShaderForModel(const std::string& modelKey) const;
    const std::string& GetCurrentMapEffect() const { return currentMapEffect; }
    const std::string& GetCurrentModelEffect() const { return currentModelEffect; }

    // Sets the matrix parameter on every loaded effect, in name order; effects that did not load
    // are skipped.
    void SetMatrixOnAll(const std::string& parameter, const Matrix& matrix);
    // The same on the one named effect.
    void SetMatrixOn(const std::string& effectName, const std::string& parameter, const Matrix& matrix);

private:
    std::map<std::string, std::unique_ptr<Shader>> shaders;
    std::map<std::string, std::string> modelEffects;
    std::string currentMapEffect;
    std::string currentModelEffect;
};
