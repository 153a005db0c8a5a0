/*
 * Builds the game's effects from a table at start and answers lookups by name from one map that
 * owns them. Start passes each row to Register, which stores the shader, gives it its file and
 * loads it; the quality is picked part-way through, and the model keys are filled in last. The
 * current map and model effects are held as names, not pointers, so a shader registered again
 * under the same name is found without choosing again.
 */
#include "Graphics/ShaderManager.h"

#include "System/Application.h"
#include "Utility/Singleton.h"

namespace {

using ShaderFactory = std::unique_ptr<Shader> (*)();

// Gives every shader class the same plain function type, so a table row can hold its maker as a
// pointer. The object itself is made only when Start calls it.
template <class Class>
std::unique_ptr<Shader> Make() {
    return std::make_unique<Class>();
}

struct EffectRow {
    const char* name;
    const char* file;
    ShaderFactory make;
};

// Every effect of the game, in the order they load.
const EffectRow EFFECT_TABLE[] = {
    {"Map0", "Code/Shaders/MapShader0.fx", &Make<MapShader>},
    {"Map1", "Code/Shaders/MapShader1.fx", &Make<MapShader>},
    {"Map2", "Code/Shaders/MapShader2.fx", &Make<MapShader>},
    {"LavaShader", "Code/Shaders/LavaShader.fx", &Make<MapShader>},
    {"Model0", "Code/Shaders/ModelShader0.fx", &Make<ModelShader>},
    {"Model1", "Code/Shaders/ModelShader1.fx", &Make<ModelShader>},
    {"Model2", "Code/Shaders/ModelShader2.fx", &Make<ModelShader>},
    {"Model3", "Code/Shaders/ModelShader3.fx", &Make<ModelShader>},
    {"ColorDependenceShader", "Code/Shaders/ColorDependenceShader.fx", &Make<ModelShader>},
    {"EnemyWithFreqShader", "Code/Shaders/EnemyWithFreqShader.fx", &Make<ModelShader>},
    {"BulletShader", "Code/Shaders/BulletShader.fx", &Make<ModelShader>},
    {"ExplosionShellShader", "Code/Shaders/ExplosionShellShader.fx", &Make<ModelShader>},
    {"PostProcess", "Code/Shaders/PostProcessShader.fx", &Make<PostProcessShader>},
};

// The quality is chosen once the effects it may name have loaded.
const char* const SELECT_QUALITY_AFTER = "Model3";

struct ModelEffectRow {
    const char* modelKey;
    const char* effect;
};

// Only models with an effect of their own need a row. The effect must be a name from EFFECT_TABLE:
// a wrong one makes GetShaderForModel return null, not the current model shader.
const ModelEffectRow MODEL_EFFECTS[] = {
    {"Stalactite1", "ColorDependenceShader"},
    {"Projectile", "BulletShader"},
    {"Grenade", "BulletShader"},
    {"ExplosionShell", "ExplosionShellShader"},
    {"BansheeAttack", "EnemyWithFreqShader"},
    {"BansheeCrawl", "EnemyWithFreqShader"},
    {"Boulder", "ColorDependenceShader"},
};

struct QualityRow {
    int setting;  // App setting that must be on; -1 for the last row, which always applies
    const char* mapEffect;
    const char* modelEffect;
};

// The first row that applies wins, so the order is the priority. The -1 row has to stay last,
// because rows after it would never be reached.
const QualityRow QUALITY_TABLE[] = {
    {Application::PARALLAX_MAPPING, "Map2", "Model3"},
    {Application::SPECULAR_MAPPING, "Map1", "Model2"},
    {Application::NORMAL_MAPPING, "Map1", "Model1"},
    {-1, "Map0", "Model0"},
};

}  // namespace

ShaderManager::ShaderManager() {
    name = "Shader Manager";
}

ShaderManager::~ShaderManager() = default;

void ShaderManager::Start() {
    for (const EffectRow& row : EFFECT_TABLE) {
        Register(row.name, row.file, row.make());
        // One side is made a std::string so that the characters are compared; two plain char
        // pointers would compare addresses.
        if (std::string(row.name) == SELECT_QUALITY_AFTER) {
            SelectQuality();
        }
    }
    for (const ModelEffectRow& row : MODEL_EFFECTS) {
        modelEffects[row.modelKey] = row.effect;
    }
}

void ShaderManager::Register(const std::string& effectName, const std::string& fileName,
                             std::unique_ptr<Shader> shader) {
    if (!shader) {
        return;
    }
    // Taken before the move, which empties the unique_ptr. The map keeps the object alive for the
    // calls below, and the file name must be set before Load needs it.
    Shader* stored = shader.get();
    shaders[effectName] = std::move(shader);
    stored->SetFilename(fileName);
    stored->Load();
}

void ShaderManager::SelectQuality() {
    const Application* app = Singleton<Application>::Get();
    for (const QualityRow& row : QUALITY_TABLE) {
        // The sign is tested first so that -1 is never passed to GetSetting. Without an App only
        // the last row applies, giving Map0 and Model0.
        if (row.setting < 0 || (app != nullptr && app->GetSetting(row.setting) != 0)) {
            currentMapEffect = row.mapEffect;
            currentModelEffect = row.modelEffect;
            return;
        }
    }
}

Shader* ShaderManager::GetShader(const std::string& effectName) const {
    const auto found = shaders.find(effectName);
    return found != shaders.end() ? found->second.get() : nullptr;
}

Shader* ShaderManager::GetMapShader() const {
    return GetShader(currentMapEffect);
}

Shader* ShaderManager::GetModelShader() const {
    return GetShader(currentModelEffect);
}

Shader* ShaderManager::GetShaderForModel(const std::string& modelKey) const {
    const auto found = modelEffects.find(modelKey);
    return found != modelEffects.end() ? GetShader(found->second) : GetModelShader();
}

void ShaderManager::SetMatrixOnAll(const std::string& parameter, const Matrix& matrix) {
    for (const auto& [effectName, shader] : shaders) {
        // A shader whose effect failed to load stays in the map, so the entry alone does not prove
        // there is an effect to call.
        if (shader->GetEffect() != nullptr) {
            shader->GetEffect()->SetMatrix(parameter, matrix);
        }
    }
}

void ShaderManager::SetMatrixOn(const std::string& effectName, const std::string& parameter, const Matrix& matrix) {
    const Shader* shader = GetShader(effectName);
    if (shader != nullptr && shader->GetEffect() != nullptr) {
        shader->GetEffect()->SetMatrix(parameter, matrix);
    }
}
