/*
 * Draws the Hud's health bar, ammunition box and pitch marker from constants given as fractions of
 * the reference layout. Initialize must come first, as it registers the graph and marker textures
 * and resets the selection that Hud::OnMouseWheel then changes. Render reads the own player's
 * health, lets AmmoGraph draw the curve and lays the marker over it. DrawTexturedRect is handed
 * layout units, whereas DrawScreenQuad and AmmoGraph get values already multiplied by the layout
 * scale.
 */
#include "Interface/Hud/AmmoDisplay.h"

#include <memory>

#include "Graphics/ClientEntity.h"
#include "Graphics/Graphics.h"
#include "Graphics/TextureManager.h"
#include "Interface/Hud/AmmoGraph.h"
#include "Interface/Hud/HudDrawing.h"
#include "Network/Client.h"
#include "System/Application.h"
#include "Utility/Singleton.h"

namespace {

// The block in fractions of the reference layout (width and height).
constexpr float BAR_LEFT = 0.0084375f;
constexpr float BAR_TOP = 0.8566667f;
constexpr float BAR_RIGHT = 0.2084375f;  // at full health; the health fraction scales it
constexpr float BAR_BOTTOM = 0.89f;
constexpr float FRAME_RIGHT = 0.2115625f;
constexpr float FRAME_BOTTOM = 0.9920833f;
constexpr float BOX_LEFT = 0.01f;
constexpr float BOX_TOP = 0.89f;
constexpr float BOX_RIGHT = 0.21f;
constexpr float BOX_BOTTOM = 0.99f;
// The marker is 0.01 wide, so at selection 0 or 1 half of it stands outside the box.
constexpr float MARKER_HALF_WIDTH = 0.005f;
constexpr float FULL_HEALTH = 100.0f;
constexpr int CURVE_SAMPLES = 8;
constexpr Color OPAQUE_WHITE = 0xFFFFFFFF;

Gfx::Texture* TextureOf(const char* key) {
    TextureManager* textures = Singleton<TextureManager>::Find();
    return textures != nullptr ? textures->GetTexture(key) : nullptr;
}

}  // namespace

void AmmoDisplay::Initialize() {
    TextureManager* textures = Singleton<TextureManager>::Find();
    if (textures != nullptr) {
        TextureManager* textures = Singleton<TextureManager>::Get();
        textures->Add(TextureRecord(GRAPH_TEXTURE, std::string(TextureManager::TEXTURE_DIRECTORY) + GRAPH_TEXTURE));
        textures->Add(
            TextureRecord(SELECTION_TEXTURE, std::string(TextureManager::TEXTURE_DIRECTORY) + SELECTION_TEXTURE));
    }
    wheelSensitivity = WHEEL_SENSITIVITY;
    barWidth = BAR_WIDTH;
    // Hud::Start calls this each time, so a restarted Hud selects the middle pitch again.
    selection = INITIAL_SELECTION;
}

void AmmoDisplay::Render() const {
    if (Singleton<Graphics>::Find() == nullptr || Singleton<Graphics>::Get()->GetDevice() == nullptr) {
        return;
    }
    Graphics* graphics = Singleton<Graphics>::Get();
    Application* app = Singleton<Application>::Get();
    const float w = static_cast<float>(app->GetSetting(Application::WIDTHDEFAULT));
    const float h = static_cast<float>(app->GetSetting(Application::HEIGHTDEFAULT));
    const Vector2 scale = graphics->GetLayoutScale();
    graphics->SetTextured2DStates();
    const ClientEntityManager* entities = Singleton<ClientEntityManager>::Find();
    const ClientEntity* own = entities != nullptr ? entities->GetOwnPlayer() : nullptr;
    if (own != nullptr) {
        // The right edge is the full bar's scaled by the health left, so low health can turn it
        // past the left edge.
        const float fraction = own->GetHealth() / FULL_HEALTH;
        // At health 50 the right edge is 0.2084375 * 0.5 = 0.1042 of the width. At health 4 it is
        // 0.0083, already left of BAR_LEFT.
        graphics->DrawTexturedRect({BAR_LEFT * w, BAR_TOP * h}, {BAR_RIGHT * w * fraction, BAR_BOTTOM * h},
                                   OPAQUE_WHITE, TextureOf(HEALTH_BAR_TEXTURE));
    }
    DrawScreenQuad({BAR_LEFT * w * scale.x, BAR_TOP * h * scale.y},
                   {FRAME_RIGHT * w * scale.x, FRAME_BOTTOM * h * scale.y}, TextureOf(HEALTH_FRAME_TEXTURE));
    AmmoGraph* ammoGraph = Singleton<AmmoGraph>::Find();
    if (ammoGraph != nullptr) {
        Singleton<AmmoGraph>::Get()->Draw(BOX_LEFT * w * scale.x, BOX_BOTTOM * h * scale.y,
                                          (BOX_RIGHT - BOX_LEFT) * w * scale.x, (BOX_BOTTOM - BOX_TOP) * h * scale.y,
                                          CURVE_SAMPLES);
    }
    // barWidth equals the box's width, so selections 0 to 1 span it exactly: 0.5 * 0.2 + 0.01 =
    // 0.11, the middle of 0.01 to 0.21.
    const float marker = selection * barWidth + BOX_LEFT;
    // Set again because AmmoGraph::Draw leaves its own vertex format and no texture on the device.
    graphics->SetTextured2DStates();
    graphics->DrawTexturedRect({(marker - MARKER_HALF_WIDTH) * w, BOX_TOP * h},
                               {(marker + MARKER_HALF_WIDTH) * w, BOX_BOTTOM * h}, OPAQUE_WHITE,
                               TextureOf(SELECTION_TEXTURE));
}
