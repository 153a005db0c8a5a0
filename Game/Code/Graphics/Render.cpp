// One frame: the camera's matrices, the graphics commands that arrived, one of the two render
// paths, and the camera's first update of the frame.
//
// The render paths fix the order in which everything visible is drawn; each step is one call in
// its place below. Both paths end with the objective text and the credits, each of which draws
// only in its own state, so neither is lost on either path.

#include "Graphics/ClientEntityManager.h"
#include "Graphics/FrontEnd.h"
#include "Graphics/Graphics.h"
#include "Graphics/Map.h"
#include "Graphics/ParticleManager.h"
#include "Graphics/ShaderManager.h"
#include "Physics/Physics.h"
#include "Platform/Window/Window.h"
#include "System/Application.h"
#include "Utility/Singleton.h"

namespace {

const uint32_t CLEAR_FLAGS = Gfx::CLEAR_TARGET | Gfx::CLEAR_ZBUFFER;

// Pass 0 draws the opaque replicas, any other the translucent ones.
void DrawEntities(int pass) {
    if (ClientEntityManager* clientEntityManager = Singleton<ClientEntityManager>::Find()) {
        clientEntityManager->Render(pass);
    }
}

void DrawLevel() {
    if (Map* map = Singleton<Map>::Find()) {
        map->Render();
    }
}

void DrawParticles() {
    if (ParticleManager* particleManager = Singleton<ParticleManager>::Find()) {
        particleManager->Render();
    }
}

// The hosted server's physics shapes, when collision drawing is on. Physics exists only while
// this program hosts a game: a joined game's server is another program's.
void DrawPhysicsShapes(const Graphics& graphics) {
    Physics* physics = Singleton<Physics>::Find();
    if (graphics.GetCollisionDraw() && physics != nullptr) {
        physics->DebugRender();
    }
}

// The objective text and then the credits screen, over everything else.
void DrawLevelOverlays() {
    if (Map* map = Singleton<Map>::Find()) {
        map->DrawObjectiveText();
        map->DrawCredits();
    }
}

// The front end's parts of the frame: the widgets also handle the frame's input as they draw,
// and the first-person arms belong to the 3D pass.
void DrawWidgets() {
    if (FrontEnd* frontEnd = Singleton<FrontEnd>::Find()) {
        frontEnd->DrawWidgets();
    }
}

void DrawGun() {
    if (FrontEnd* frontEnd = Singleton<FrontEnd>::Find()) {
        frontEnd->DrawGun();
    }
}

void DrawHud() {
    if (FrontEnd* frontEnd = Singleton<FrontEnd>::Find()) {
        frontEnd->DrawHud();
    }
}

void DrawConsole() {
    if (FrontEnd* frontEnd = Singleton<FrontEnd>::Find()) {
        frontEnd->DrawConsole();
    }
}

// Whether the device can draw this frame. A lost device waits; one that can be reset is reset
// with the resources made on it, and draws from the next frame on.
bool DeviceReady(Graphics& graphics) {
    const Gfx::Result level = graphics.GetDevice()->TestCooperativeLevel();
    if (level == Gfx::ERR_DEVICELOST) {
        return false;
    }
    if (level == Gfx::ERR_DEVICENOTRESET) {
        graphics.ReleaseDeviceResources();
        graphics.ResetDevice();
        graphics.CreateDeviceResources();
        return false;
    }
    return true;
}

}  // namespace

void Graphics::Update() {
    SetupMatrices(camera.GetViewParameters());
    ProcessQueue();
    const RenderPath path = renderPaths[static_cast<size_t>(renderPath)];
    if (device && path != nullptr) {
        (this->*path)();
    }
    camera.Update();
}

void Graphics::SetupMatrices(const ViewParameters& view) {
    if (!device) {
        return;
    }
    Matrix viewMatrix;
    Matrix projectionMatrix;
    view.GetViewMatrix(viewMatrix);
    view.GetProjectionMatrix(projectionMatrix);
    device->SetTransform(Gfx::TS_VIEW, viewMatrix);
    device->SetTransform(Gfx::TS_PROJECTION, projectionMatrix);
    ShaderManager* shaders = Singleton<ShaderManager>::Find();
    if (shaders != nullptr) {
        ShaderManager* shaders = Singleton<ShaderManager>::Get();
        shaders->SetMatrixOnAll(ShaderManager::MODEL_VIEW_PROJECTION, MatrixMultiply(viewMatrix, projectionMatrix));
        // The post-process quad's positions are in clip space already.
        shaders->SetMatrixOn(ShaderManager::POST_PROCESS, ShaderManager::MODEL_VIEW_PROJECTION, MatrixIdentity());
    }
}

void Graphics::RenderShaderPath() {
    if (!DeviceReady(*this)) {
        return;
    }
    device->Clear(CLEAR_FLAGS, 0x00000000, 1.0f, 0);
    if (device->BeginScene() == Gfx::OK) {
        triangleCount = 0;
        DrawLevel();
        DrawGun();
        DrawEntities(0);
        device->SetFVF(POINT_FVF);
        DrawParticles();
        DrawEntities(1);
        DrawPhysicsShapes(*this);
        DrawHud();
        DrawWidgets();
        DrawConsole();
        DrawLevelOverlays();
        device->EndScene();
    }
    device->Present();
}

void Graphics::RenderFixedPath() {
    if (!DeviceReady(*this)) {
        return;
    }
    if (device->BeginScene() != Gfx::OK) {
        Platform::ShowMessageBox("Could not begin render scene.", "Quelmarvik", nullptr);
    } else {
        triangleCount = 0;
        device->Clear(CLEAR_FLAGS, 0x00000000, 1.0f, 0);
        DrawLevel();
        ShaderManager* shaders = Singleton<ShaderManager>::Find();
        const Shader* modelShader = shaders != nullptr ? shaders->GetModelShader() : nullptr;
        if (modelShader != nullptr && modelShader->GetDeclaration() != nullptr) {
            device->SetVertexDeclaration(modelShader->GetDeclaration());
        }
        DrawEntities(0);
        DrawGun();
        DrawPhysicsShapes(*this);
        DrawWidgets();
        DrawHud();
        DrawConsole();
        DrawLevelOverlays();
        device->EndScene();
    }
    device->Present();
}
