// Level drawing: the visible faces batched by texture and lightmap page through the current map
// effect, the lava through its own effect, the fixed-function fallback, and display mode 0's
// every face at once.

#include <algorithm>
#include <cstring>
#include <string>

#include "Graphics/Graphics.h"
#include "Graphics/LightManager.h"
#include "Graphics/LightmapAtlas.h"
#include "Graphics/Map.h"
#include "Graphics/ShaderManager.h"
#include "Graphics/TextureManager.h"
#include "Platform/Gfx/IndexBuffer.h"
#include "Platform/Gfx/VertexBuffer.h"
#include "System/Application.h"
#include "Utility/Singleton.h"
#include "Utility/Timer.h"

namespace {

const char* const MAP_WORLD = "ModelWorld";
const char* const VIEW_VECTOR = "viewVector";
const char* const LIGHTMAP_INTENSITY = "lightIntensityMap0";
const char* const SYSTEM_TIME = "systemTime";
const char* const COLOR_TEXTURE = "texture0";
const char* const NORMAL_MAP = "texture1";
const char* const LIGHTMAP_PAGE = "texture2";
const char* const LIGHT_POSITION = "lightPos";
const char* const LIGHT_INTENSITY = "lightIntensity";
const char* const LIGHT_COLOR = "lightColor";
const char* const COLOR_DEPENDENCE_EFFECT = "ColorDependenceShader";
// The lightmap's weight in the level's effects: the value the frame gives them.
constexpr float LIGHTMAP_WEIGHT = 1.0f;
// Every present light reaches the effects at this intensity, whatever its own.
constexpr float PRESENT_LIGHT_INTENSITY = 1.0f;
constexpr int LIGHT_SLOTS = LightManager::MAX_NEAREST;
constexpr uint32_t LEVEL_VERTEX_STRIDE = sizeof(LevelVertex);

Gfx::Effect* EffectOf(const Shader* shader) {
    return shader != nullptr ? shader->GetEffect() : nullptr;
}

Gfx::Effect* NamedEffect(const std::string& name) {
    ShaderManager* shaders = Singleton<ShaderManager>::Find();
    return shaders != nullptr ? EffectOf(shaders->GetShader(name)) : nullptr;
}

// Selects the shader's technique; a shader without an effect counts as one whose technique
// cannot be set.
bool SelectTechnique(const Shader* shader) {
    Gfx::Effect* effect = EffectOf(shader);
    return effect != nullptr && effect->SetTechnique(shader->GetTechnique()) == Gfx::OK;
}

void SetViewParameters(Gfx::Effect* effect, const Vector4& view) {
    if (effect != nullptr) {
        effect->SetVector(VIEW_VECTOR, view);
    }
}

void SetLevelParameters(Gfx::Effect* effect, const Vector4& view) {
    if (effect == nullptr) {
        return;
    }
    effect->SetMatrix(MAP_WORLD, MatrixIdentity());
    effect->SetVector(VIEW_VECTOR, view);
    const float weight = LIGHTMAP_WEIGHT;
    effect->SetValue(LIGHTMAP_INTENSITY, &weight, sizeof(weight));
}

// The fixed-function stages for the level: stage 0 shows the colour texture (times the
// diffuse colour, which is white: the level has no vertex colours and is unlit), as the
// device's defaults have it, so what draws after the level finds them as it expects; the
// normal maps and lightmaps are not used on this path.
void UseTextureStages(Gfx::Device& device) {
    device.SetTextureStageState(0, Gfx::TSS_COLOROP, Gfx::TOP_MODULATE);
    device.SetTextureStageState(0, Gfx::TSS_COLORARG1, Gfx::TA_TEXTURE);
    device.SetTextureStageState(0, Gfx::TSS_COLORARG2, Gfx::TA_DIFFUSE);
    device.SetTextureStageState(1, Gfx::TSS_COLOROP, Gfx::TOP_DISABLE);
    device.SetTransform(Gfx::TS_WORLD, MatrixIdentity());
}

Gfx::Texture* AtlasPage(int page) {
    return Singleton<LightmapAtlas>::Get()->GetPageTexture(page);
}

}  // namespace

void Map::Render() {
    const Graphics* graphics = Singleton<Graphics>::Find();
    if (graphics != nullptr && graphics->GetRenderPath() == Graphics::SHADER_PATH) {
        DrawShaded();
    } else {
        DrawFixedFunction();
    }
}

void Map::FindVisibleFacesFromCamera() {
    const ViewParameters& view = Singleton<Graphics>::Find()->GetCamera()->GetViewParameters();
    std::array<Plane, 6> planes{};
    view.GetFrustumPlanes(planes.data());
    FindVisibleFaces(*view.GetEye(), *view.GetLookAt(), view.GetFov(), planes);
}

void Map::DrawShaded() {
    Graphics* graphics = Singleton<Graphics>::Find();
    if (!loaded || graphics == nullptr || graphics->GetDevice() == nullptr) {
        return;
    }
    Gfx::Device* device = graphics->GetDevice();
    graphics->SetMapShaderStates();

    const ViewParameters& camera = graphics->GetCamera()->GetViewParameters();
    const Vector3 direction = Vec3Normalize(*camera.GetLookAt() - *camera.GetEye());
    const Vector4 view{direction.x, direction.y, direction.z, 0.0f};
    ShaderManager* shaders = Singleton<ShaderManager>::Find();
    const Shader* mapShader = shaders != nullptr ? shaders->GetMapShader() : nullptr;
    const Shader* lavaShader = shaders != nullptr ? shaders->GetShader(ShaderManager::LAVA) : nullptr;
    SetLevelParameters(EffectOf(mapShader), view);
    SetLevelParameters(EffectOf(lavaShader), view);
    // The models drawn after the level take their view from here.
    SetViewParameters(EffectOf(shaders != nullptr ? shaders->GetModelShader() : nullptr), view);
    SetViewParameters(NamedEffect(COLOR_DEPENDENCE_EFFECT), view);
    SetLevelLights();

    FindVisibleFacesFromCamera();
    device->SetStreamSource(0, deviceVertexBuffer.get(), 0, LEVEL_VERTEX_STRIDE);
    BuildBatches();

    if (!SelectTechnique(mapShader)) {
        graphics->SetRenderPath(Graphics::FIXED_PATH);
    } else {
        Gfx::Effect* effect = mapShader->GetEffect();
        uint32_t passes = 0;
        effect->Begin(passes, 0);
        for (uint32_t pass = 0; pass < passes; ++pass) {
            effect->BeginPass(pass);
            for (const FaceBatch& batch : batches) {
                const std::string& name = textureNames[static_cast<size_t>(batch.nameIndex)];
                effect->SetTexture(COLOR_TEXTURE, GetLevelTexture(name));
                effect->SetTexture(NORMAL_MAP, GetLevelNormalMap(name));
                effect->SetTexture(LIGHTMAP_PAGE, AtlasPage(batch.page));
                effect->CommitChanges();
                DrawBatch(batch, pass == 0);
            }
            effect->EndPass();
        }
        effect->End();
    }

    // The lava: its own effect, its texture and time, one draw per lightmap page.
    Gfx::Effect* lava = EffectOf(lavaShader);
    if (lava != nullptr) {
        lava->SetTexture(COLOR_TEXTURE, GetLevelTexture(LAVA_TEXTURE));
        lava->SetTexture(NORMAL_MAP, GetLevelNormalMap(LAVA_TEXTURE));
        lava->SetFloat(SYSTEM_TIME, static_cast<float>(Singleton<Application>::Get()->GetTimer()->GetTimeSinceStart()));
    }
    if (!SelectTechnique(lavaShader)) {
        graphics->SetRenderPath(Graphics::FIXED_PATH);
        return;
    }
    uint32_t passes = 0;
    lava->Begin(passes, 0);
    for (uint32_t pass = 0; pass < passes; ++pass) {
        lava->BeginPass(pass);
        for (const FaceBatch& batch : lavaBatches) {
            lava->SetTexture(LIGHTMAP_PAGE, AtlasPage(batch.page));
            lava->CommitChanges();
            DrawBatch(batch, pass == 0);
        }
        lava->EndPass();
    }
    lava->End();
}

void Map::SetLevelLights() {
    Graphics* graphics = Singleton<Graphics>::Find();
    ShaderManager* shaders = Singleton<ShaderManager>::Find();
    Gfx::Effect* effect = shaders != nullptr ? EffectOf(shaders->GetMapShader()) : nullptr;
    if (graphics == nullptr || effect == nullptr) {
        return;
    }
    std::vector<Light*> nearest;
    LightManager* lights = Singleton<LightManager>::Find();
    if (lights != nullptr) {
        Singleton<LightManager>::Get()->GetNearestDynamicLights(*graphics->GetCamera()->GetViewParameters().GetEye(),
                                                                nearest);
    }
    for (int slot = 0; slot < LIGHT_SLOTS; ++slot) {
        const std::string digit = std::to_string(slot);
        if (static_cast<size_t>(slot) < nearest.size()) {
            const Light& light = *nearest[static_cast<size_t>(slot)];
            const Vector3 position = light.GetPosition();
            const LightColor color = light.GetColor();
            effect->SetVector(LIGHT_POSITION + digit, {position.x, position.y, position.z, 0.0f});
            effect->SetFloat(LIGHT_INTENSITY + digit, PRESENT_LIGHT_INTENSITY);
            effect->SetVector(LIGHT_COLOR + digit, {color.r, color.g, color.b, color.a});
        } else {
            // An empty slot keeps its last position.
            effect->SetFloat(LIGHT_INTENSITY + digit, 0.0f);
            effect->SetVector(LIGHT_COLOR + digit, {0.0f, 0.0f, 0.0f, 0.0f});
        }
    }
}

void Map::DrawFixedFunction() {
    Graphics* graphics = Singleton<Graphics>::Find();
    if (!loaded || graphics == nullptr || graphics->GetDevice() == nullptr) {
        return;
    }
    Gfx::Device* device = graphics->GetDevice();
    graphics->SetMapShaderStates();
    // The level's own declaration: the same layout as the map effects', also when they failed.
    device->SetVertexDeclaration(levelDeclaration.get());
    UseTextureStages(*device);
    FindVisibleFacesFromCamera();
    device->SetStreamSource(0, deviceVertexBuffer.get(), 0, LEVEL_VERTEX_STRIDE);
    BuildBatches();
    for (const FaceBatch& batch : batches) {
        device->SetTexture(0, GetLevelTexture(textureNames[static_cast<size_t>(batch.nameIndex)]));
        DrawBatch(batch, true);
    }
}

void Map::TraverseRawData(const Vector3&) {
    DrawAllFaces();
}

void Map::DrawAllFaces() {
    Graphics* graphics = Singleton<Graphics>::Find();
    if (graphics == nullptr || graphics->GetDevice() == nullptr || !deviceVertexBuffer) {
        return;
    }
    // Every face of the file with its own texture, through the fixed-function stages: the raw
    // geometry, with nothing culled, sorted or lit.
    Gfx::Device* device = graphics->GetDevice();
    device->SetVertexDeclaration(levelDeclaration.get());
    device->SetRenderState(Gfx::RS_LIGHTING, 0);
    UseTextureStages(*device);
    device->SetStreamSource(0, deviceVertexBuffer.get(), 0, LEVEL_VERTEX_STRIDE);
    for (size_t face = 0; face < faces.size(); ++face) {
        device->SetTexture(0,
                           GetLevelTexture(textureNames[static_cast<size_t>(NameIndexOfFace(static_cast<int>(face)))]));
        DrawFace(static_cast<int>(face));
    }
}

void Map::DrawFace(int face) {
    Graphics* graphics = Singleton<Graphics>::Find();
    if (graphics == nullptr || face < 0 || static_cast<size_t>(face) >= faces.size()) {
        return;
    }
    const FaceRecord& record = faces[static_cast<size_t>(face)];
    graphics->DrawTriangleFan(0, static_cast<uint32_t>(record.firstVertex),
                              static_cast<uint32_t>(record.vertexIndices.size()));
}

template <typename Iterator>
uint32_t Map::TrianglesOf(Iterator first, Iterator last) const {
    uint32_t triangles = 0;
    for (; first != last; ++first) {
        triangles += static_cast<uint32_t>(faces[static_cast<size_t>(*first)].vertexIndices.size()) - 2;
    }
    return triangles;
}

void Map::AddBatch(std::vector<FaceBatch>& into, int nameIndex, int page, std::vector<int>::const_iterator first,
                   std::vector<int>::const_iterator last) {
    FaceBatch batch{nameIndex,
                    page,
                    batchFaces.size(),
                    static_cast<size_t>(last - first),
                    static_cast<uint32_t>(batchIndices.size()),
                    TrianglesOf(first, last)};
    // Each face's fan as triangles of the same winding, one after the other.
    for (auto face = first; face != last; ++face) {
        const FaceRecord& record = faces[static_cast<size_t>(*face)];
        const uint32_t corner = static_cast<uint32_t>(record.firstVertex);
        const uint32_t corners = static_cast<uint32_t>(record.vertexIndices.size());
        for (uint32_t i = 1; i + 1 < corners; ++i) {
            batchIndices.insert(batchIndices.end(), {corner, corner + i, corner + i + 1});
        }
    }
    batchFaces.insert(batchFaces.end(), first, last);
    into.push_back(batch);
}

void Map::BuildBatches() {
    batches.clear();
    lavaBatches.clear();
    batchFaces.clear();
    batchIndices.clear();
    // A list's faces in file order lie one after the other in the vertex buffer.
    for (size_t nameIndex = 0; nameIndex < faceLists.size(); ++nameIndex) {
        for (size_t page = 0; page < faceLists[nameIndex].size(); ++page) {
            std::vector<int>& list = faceLists[nameIndex][page];
            if (!list.empty()) {
                std::sort(list.begin(), list.end());
                AddBatch(batches, static_cast<int>(nameIndex), static_cast<int>(page), list.begin(), list.end());
            }
        }
    }
    std::vector<int> lava = lavaFaces;
    std::sort(lava.begin(), lava.end(), [this](int a, int b) {
        const int pageA = faces[static_cast<size_t>(a)].atlasPage;
        const int pageB = faces[static_cast<size_t>(b)].atlasPage;
        return pageA != pageB ? pageA < pageB : a < b;
    });
    for (auto first = lava.cbegin(); first != lava.cend();) {
        const int page = faces[static_cast<size_t>(*first)].atlasPage;
        const auto last = std::find_if(first, lava.cend(),
                                       [&](int face) { return faces[static_cast<size_t>(face)].atlasPage != page; });
        AddBatch(lavaBatches, -1, page, first, last);
        first = last;
    }
    UploadBatchIndices();
}

// One buffer for the indices of every face of the level is enough for any frame; it is made
// with the first frame drawn and filled anew by each.
void Map::UploadBatchIndices() {
    Graphics* graphics = Singleton<Graphics>::Find();
    if (graphics == nullptr || graphics->GetDevice() == nullptr || batchIndices.empty()) {
        return;
    }
    if (!indexBuffer) {
        uint32_t capacity = 0;
        for (const FaceRecord& record : faces) {
            capacity += 3 * (static_cast<uint32_t>(record.vertexIndices.size()) - 2);
        }
        graphics->GetDevice()->CreateIndexBuffer(capacity, Gfx::POOL_DEFAULT, indexBuffer);
    }
    const uint32_t bytes = static_cast<uint32_t>(batchIndices.size() * sizeof(uint32_t));
    void* data = nullptr;
    if (!indexBuffer || bytes > indexBuffer->GetLength() || indexBuffer->Lock(0, bytes, &data, 0) != Gfx::OK) {
        return;
    }
    std::memcpy(data, batchIndices.data(), bytes);
    indexBuffer->Unlock();
}

void Map::DrawBatch(const FaceBatch& batch, bool countTriangles) {
    Graphics* graphics = Singleton<Graphics>::Find();
    if (graphics == nullptr || graphics->GetDevice() == nullptr || !indexBuffer) {
        return;
    }
    // The whole batch in one draw.
    Gfx::Device* device = graphics->GetDevice();
    device->SetIndices(indexBuffer.get());
    device->DrawIndexedPrimitive(Gfx::PT_TRIANGLELIST, 0, 0, static_cast<uint32_t>(vertexBuffer.size()),
                                 batch.firstIndex, batch.triangleCount);
    // A face drawn again by a later pass of the effect is still one face of the scene.
    if (countTriangles) {
        graphics->SetTriangleCount(graphics->GetTriangleCount() + batch.triangleCount);
    }
}
