/*
 * Draws the in-game overlay and the first-person gun, and keeps the small state behind them. Start
 * rebuilds that state, Update refreshes the stat values and pauses or resumes the gun, and Render
 * and RenderGun draw only while the active systems equal IN_GAME_MASK. The respawn countdown and
 * the join notices lose their time inside their draw methods, so they stand still in frames where
 * Render does not reach them. AnimationCallbacks is given the gun model's raw pointer, so
 * ForgetFirstPersonModel has to run before that model is replaced or destroyed.
 */
#include "Interface/Hud/Hud.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include "Interface/Hud/AmmoGraph.h"

#include "Graphics/Actor.h"
#include "Graphics/AnimationCallbacks.h"
#include "Graphics/ClientEntity.h"
#include "Graphics/ClientEntityManager.h"
#include "Graphics/Graphics.h"
#include "Graphics/Map.h"
#include "Graphics/Shader.h"
#include "Graphics/ShaderManager.h"
#include "Graphics/TextureManager.h"
#include "Interface/Font/FontManager.h"
#include "Interface/Hud/HudDrawing.h"
#include "Network/Client.h"
#include "Network/ClientRecord.h"
#include "System/Application.h"
#include "System/Event/MessageIds.h"
#include "Utility/Singleton.h"
#include "Utility/Timer.h"

namespace {

constexpr BoundHandlers<Hud>::Binding HUD_HANDLERS[] = {
    {MSG_MOUSE_WHEEL, &Hud::OnMouseWheel},
    {MSG_PLAYER_JOINED, &Hud::OnPlayerJoined},
};

// The stat lines: their height as a fraction of the screen, and what each shows.
struct StatLineRow {
    float height;
    StatLine::Getter getter;
};
// Update calls each getter through its line and the getter stores into that line's value, so a new
// statistic needs a row here and a larger STAT_LINE_COUNT.
constexpr StatLineRow STAT_LINE_ROWS[Hud::STAT_LINE_COUNT] = {
    {0.08f, &Hud::StoreFrameRate},     {0.12f, &Hud::StoreTriangleCount},  {0.16f, &Hud::StoreCameraCluster},
    {0.20f, &Hud::StoreTextureMemory}, {0.24f, &Hud::StoreFlushThreshold},
};
constexpr float STAT_LINE_X = 0.9f;
constexpr Color STAT_LINE_COLOR = 0xFF00FF00;
constexpr float BYTES_PER_MEGABYTE = 1000000.0f;

// The reticle, in fractions of the reference layout.
constexpr float RETICLE_LEFT = 0.48f;
constexpr float RETICLE_TOP = 0.475f;
constexpr float RETICLE_RIGHT = 0.52f;
constexpr float RETICLE_BOTTOM = 0.525f;
constexpr Color RETICLE_COLOR = 0x9F00FF00;
constexpr const char* RETICLE_TEXTURE = "redicule";

constexpr const char* SCOREBOARD_TEXTURE = "statisticImage";
// Given to DrawScreenQuad without the layout scale, so the board covers the same 320 by 320 units
// at every resolution.
const Vector2 SCOREBOARD_TOP_LEFT{10.0f, 10.0f};
const Vector2 SCOREBOARD_BOTTOM_RIGHT{330.0f, 330.0f};

// FontManager::DrawTextAt reads these as list indices, not ids, so they pick the intended fonts
// only while FONT_TABLE stands in id order.
constexpr int TEXT_FONT = FontManager::CONSOLE_FONT;
constexpr int COUNTDOWN_FONT = FontManager::LARGE_FONT;

const Vector3 UP{0.0f, 1.0f, 0.0f};
const ColorValue NO_COLOR{0.0f, 0.0f, 0.0f, 0.0f};

float FrameTime() {
    Application* application = Singleton<Application>::Find();
    const Timer* timer = application != nullptr ? application->GetTimer() : nullptr;
    // Zero when there is no clock, so timers simply do not advance and StoreFrameRate reports 0.
    return timer != nullptr ? static_cast<float>(timer->GetFrameTime()) : 0.0f;
}

Gfx::Texture* TextureOf(const char* key) {
    TextureManager* textures = Singleton<TextureManager>::Find();
    return textures != nullptr ? textures->GetTexture(key) : nullptr;
}

void DrawTextAt(const std::string& text, float x, float y, const ColorValue& color, bool centre, int font) {
    FontManager* fonts = Singleton<FontManager>::Find();
    if (fonts != nullptr) {
        // A copy, because the manager writes the centred x back into the vector it is given.
        Vector2 position{x, y};
        Singleton<FontManager>::Get()->DrawTextAt(text, position, color, centre, font);
    }
}

// A player's name as the records hold it: text only, cut to their capacity.
std::string ShownName(const ClientEntity& player) {
    return player.GetName().substr(0, ClientRecord::NAME_CAPACITY);
}

bool InGame() {
    Application* application = Singleton<Application>::Find();
    // An exact match, so one additional active system already counts as not in game.
    return application != nullptr && application->GetActiveSystems() == Hud::IN_GAME_MASK;
}

}  // namespace

Hud::Hud() {
    name = "Hud";
}

Hud::~Hud() {
    // Runs while the model still exists, since members are destroyed after this body.
    ForgetFirstPersonModel();
}

void Hud::Start() {
    Application* app = Singleton<Application>::Get();
    const float screenWidth = static_cast<float>(app->GetSetting(Application::WIDTHSAVED));
    const float screenHeight = static_cast<float>(app->GetSetting(Application::HEIGHTSAVED));
    statLines.clear();
    for (const StatLineRow& row : STAT_LINE_ROWS) {
        statLines.push_back({Vector3(STAT_LINE_X * screenWidth, row.height * screenHeight, 0.0f), 0, STAT_LINE_COLOR,
                             row.getter, 0.0f});
    }
    // The assignment below destroys the old model, and a waiting callback would be left with its
    // address.
    ForgetFirstPersonModel();
    firstPersonModel = std::make_unique<AnimatedModelInstance>();
    firstPersonModel->Load(WALK_ANIMATION, 1.0f);
    gunAnimation = WALK_ANIMATION;
    ammoDisplay.Initialize();
    scoreboardVisible = false;
    statLinesVisible = false;
    // OnPlayerJoined adds the spacing before it places a notice, so starting one step above puts
    // the first at y = 0.
    nextNoticePosition = Vector3(0.0f, -NOTICE_SPACING, 0.0f);
    handlers.Unbind();
    handlers.Bind(HUD_HANDLERS);
    heldMovementCount = 0;
}

void Hud::Update() {
    ProcessQueue();
    for (StatLine& line : statLines) {
        (this->*line.getter)(line);
    }
    if (firstPersonModel) {
        // heldMovementCount is 0 after Start, so the gun stands still until a movement raises it.
        firstPersonModel->SetPaused(heldMovementCount < 1);
    }
}

void Hud::Stop() {
    ForgetFirstPersonModel();
    firstPersonModel.reset();
    joinNotices.clear();
    // These are raw pointers to notices that the line above has just deleted.
    expiredNotices.clear();
}

void Hud::ForgetFirstPersonModel() {
    // A handover still waiting must not outlive the model it would hand over.
    AnimationCallbacks* callbacks = Singleton<AnimationCallbacks>::Find();
    if (firstPersonModel && callbacks != nullptr) {
        Singleton<AnimationCallbacks>::Get()->Forget(firstPersonModel.get());
    }
}

bool Hud::ConsumeAmmunition(float pitch, float cost) {
    // Get without a Find first, so the AmmoGraph has to exist when this is called. False means
    // that nothing was taken.
    return Singleton<AmmoGraph>::Get()->Consume(pitch, cost);
}

void Hud::PlayShootAnimation(int32_t) {
    if (!firstPersonModel) {
        return;
    }
    firstPersonModel->SetAnimation(SHOOT_ANIMATION);
    gunAnimation = SHOOT_ANIMATION;
    if (AnimationCallbacks* animationCallbacks = Singleton<AnimationCallbacks>::Find()) {
        animationCallbacks->Register(firstPersonModel.get(), &Hud::OnShootAnimationFinished);
    }
}

void Hud::OnShootAnimationFinished(AnimatedModelInstance* instance) {
    instance->SetAnimation(WALK_ANIMATION);
    Hud* hud = Singleton<Hud>::Find();
    // The callback receives only the instance, so gunAnimation is reset only when that instance is
    // still this Hud's model.
    if (hud != nullptr && hud->GetFirstPersonModel() == instance) {
        Singleton<Hud>::Get()->gunAnimation = WALK_ANIMATION;
    }
}

void Hud::OnMouseWheel(const Message& message) {
    const auto* wheel = dynamic_cast<const MouseMessage*>(&message);
    if (wheel == nullptr || wheel->dz == 0) {
        return;
    }
    // The selection wraps to the other end exactly, without carrying what passed the end.
    ammoDisplay.selection -= static_cast<float>(wheel->dz) * ammoDisplay.wheelSensitivity;
    // With a dz of 120 a step is 120 * 0.00025 = 0.03: 0.5 becomes 0.47, and 0.02 would become
    // -0.01 and so turns to 1.
    if (ammoDisplay.selection > 1.0f) {
        ammoDisplay.selection = 0.0f;
    } else if (ammoDisplay.selection < 0.0f) {
        ammoDisplay.selection = 1.0f;
    }
}

void Hud::OnPlayerJoined(const Message& message) {
    const auto* joined = dynamic_cast<const StringMessage*>(&message);
    if (joined == nullptr) {
        return;
    }
    nextNoticePosition.y += NOTICE_SPACING;
    joinNotices.push_back(std::make_unique<JoinNotice>(
        JoinNotice{joined->text.substr(0, ClientRecord::NAME_CAPACITY), NOTICE_LIFETIME, nextNoticePosition}));
}

void Hud::StoreFrameRate(StatLine& line) {
    const float frame = FrameTime();
    line.value = frame > 0.0f ? 1.0f / frame : 0.0f;
}

void Hud::StoreTriangleCount(StatLine& line) {
    Graphics* graphics = Singleton<Graphics>::Find();
    line.value = graphics != nullptr ? static_cast<float>(graphics->GetTriangleCount()) : 0.0f;
}

void Hud::StoreCameraCluster(StatLine& line) {
    Map* map = Singleton<Map>::Find();
    line.value = map != nullptr ? static_cast<float>(map->GetCameraCluster()) : 0.0f;
}

void Hud::StoreTextureMemory(StatLine& line) {
    const Graphics* graphics = Singleton<Graphics>::Find();
    line.value = graphics != nullptr && graphics->GetDevice() != nullptr
                     ? static_cast<float>(graphics->GetDevice()->GetAvailableTextureMem()) / BYTES_PER_MEGABYTE
                     : 0.0f;
}

void Hud::StoreFlushThreshold(StatLine& line) {
    const Graphics* graphics = Singleton<Graphics>::Find();
    // Uses the same megabytes as StoreTextureMemory, so this line can be compared with the free
    // memory shown just above it.
    line.value =
        graphics != nullptr && graphics->GetDevice() != nullptr
            ? Graphics::FLUSH_FRACTION * static_cast<float>(graphics->GetStartTextureMemory()) / BYTES_PER_MEGABYTE
            : 0.0f;
}

void Hud::RenderGun() {
    Graphics* graphics = Singleton<Graphics>::Find();
    if (graphics == nullptr || graphics->GetDevice() == nullptr || !firstPersonModel || !InGame()) {
        return;
    }
    // Comes before the shader lookup, so the animation moves on even when no effect is available
    // to draw it.
    firstPersonModel->Update();
    const ViewParameters& view = graphics->GetCamera()->GetViewParameters();
    const Vector3 direction = Vec3Normalize(*view.GetLookAt() - *view.GetEye());
    // Looking along -z gives yaw 0 and along +x gives -pi/2, so the yaw is measured from -z.
    const float yaw = std::atan2(-direction.x, -direction.z);
    ShaderManager* shaders = Singleton<ShaderManager>::Find();
    const Shader* shader = shaders != nullptr ? shaders->GetShaderForModel(GUN_SHADER_KEY) : nullptr;
    Gfx::Effect* effect = shader != nullptr ? shader->GetEffect() : nullptr;
    if (effect == nullptr) {
        return;
    }
    Gfx::Device* device = graphics->GetDevice();
    if (shader->GetDeclaration() != nullptr) {
        device->SetVertexDeclaration(shader->GetDeclaration());
    }
    // The early returns all stand before Begin, which must be paired with End.
    if (effect->SetTechnique(shader->GetTechnique()) != Gfx::OK) {
        return;
    }
    const RotationList rotations{{UP, yaw}, {Vec3Normalize(view.GetRight()), -std::sin(direction.y)}};
    uint32_t passes = 0;
    effect->Begin(passes, 0);
    for (uint32_t pass = 0; pass < passes; ++pass) {
        effect->BeginPass(pass);
        firstPersonModel->Render(*view.GetEye(), &rotations, GUN_EFFECT_KEY, GUN_SCALE, NO_COLOR);
        effect->EndPass();
    }
    effect->End();
}

void Hud::Render() {
    Graphics* graphics = Singleton<Graphics>::Find();
    if (graphics == nullptr || graphics->GetDevice() == nullptr) {
        return;
    }
    graphics->SetTextured2DStates();
    if (!InGame()) {
        return;
    }
    DrawReticle();
    ammoDisplay.Render();
    if (scoreboardVisible) {
        DrawScoreboard();
    }
    const ClientEntityManager* entities = Singleton<ClientEntityManager>::Find();
    // Without an own player the countdown neither runs nor resets.
    if (const ClientEntity* own = entities != nullptr ? entities->GetOwnPlayer() : nullptr) {
        DrawNameTags(*own);
        DrawRespawnCountdown(*own);
    }
    DrawJoinNotices();
    if (statLinesVisible) {
        DrawStatLines();
    }
}

void Hud::DrawReticle() {
    Application* app = Singleton<Application>::Get();
    const float w = static_cast<float>(app->GetSetting(Application::WIDTHDEFAULT));
    const float h = static_cast<float>(app->GetSetting(Application::HEIGHTDEFAULT));
    Singleton<Graphics>::Get()->DrawTexturedRect({RETICLE_LEFT * w, RETICLE_TOP * h},
                                                 {RETICLE_RIGHT * w, RETICLE_BOTTOM * h}, RETICLE_COLOR,
                                                 TextureOf(RETICLE_TEXTURE));
}

void Hud::DrawScoreboard() {
    DrawScreenQuad(SCOREBOARD_TOP_LEFT, SCOREBOARD_BOTTOM_RIGHT, TextureOf(SCOREBOARD_TEXTURE));
    if (Singleton<ClientEntityManager>::Find() == nullptr) {
        return;
    }
    float y = SCOREBOARD_FIRST_ROW;
    for (const std::unique_ptr<ClientEntity>& player :
         *Singleton<ClientEntityManager>::Get()->GetList(ClientEntity::KIND_PLAYER)) {
        DrawTextAt(ShownName(*player), SCOREBOARD_NAME_X, y, TEXT_COLOR, false, TEXT_FONT);
        DrawTextAt(std::to_string(player->GetKills()), SCOREBOARD_KILLS_X, y, TEXT_COLOR, false, TEXT_FONT);
        DrawTextAt(std::to_string(player->GetDeaths()), SCOREBOARD_DEATHS_X, y, TEXT_COLOR, false, TEXT_FONT);
        y += SCOREBOARD_ROW_SPACING;
    }
}

void Hud::DrawNameTags(const ClientEntity& own) {
    if (Singleton<ClientEntityManager>::Find() == nullptr) {
        return;
    }
    const Gfx::Device& device = *Singleton<Graphics>::Get()->GetDevice();
    const int32_t clientId = Singleton<Client>::Get()->GetClientId();
    const auto& players = *Singleton<ClientEntityManager>::Get()->GetList(ClientEntity::KIND_PLAYER);
    for (size_t i = 0; i < players.size(); ++i) {
        // The own player is recognised by its place in the list, so this depends on the list being
        // in client id order. The 64-bit cast keeps the comparison signed, and a negative id
        // matches nobody.
        if (static_cast<int64_t>(i) == clientId) {
            continue;
        }
        const ClientEntity& other = *players[i];
        const Vector3 offset = other.GetPosition() - own.GetPosition();
        Vector2 screen;
        // A point behind the player can also project onto the screen, so the dot product rejects
        // it first: looking along (0, 0, 1), an offset of (5, 0, -2) gives -2. The screen position
        // is read only after ProjectToScreen has succeeded.
        if (!IsPotentiallyVisible(other.GetPosition(), own.GetPosition()) ||
            Vec3Dot(offset, own.GetDirection()) <= 0.0f || !ProjectToScreen(device, other.GetPosition(), screen)) {
            continue;
        }
        DrawTextAt(ShownName(other), screen.x, screen.y, TEXT_COLOR, true, TEXT_FONT);
    }
}

void Hud::DrawRespawnCountdown(const ClientEntity& own) {
    if (own.GetHealth() > 0.0f) {
        respawnTime = RESPAWN_SECONDS;
        shownRespawnSeconds = RESPAWN_SECONDS;
        return;
    }
    respawnTime -= FrameTime();
    // From 5, a remaining 4.98 still rounds up to 5 and the text stays; at 4 or less the ceiling
    // is below 5 and it drops to 4. It falls by at most 1 a frame, so after a long frame it
    // catches up over the next ones.
    if (std::ceil(respawnTime) < shownRespawnSeconds) {
        shownRespawnSeconds -= 1.0f;
    }
    // respawnTime keeps falling below zero while the player is dead, so the shown value is held at
    // 0.
    shownRespawnSeconds = std::max(shownRespawnSeconds, 0.0f);
    char text[64];
    std::snprintf(text, sizeof(text), RESPAWN_FORMAT, static_cast<int>(shownRespawnSeconds));
    Application* app = Singleton<Application>::Get();
    // DrawTextAt takes pixels, hence the saved screen size; only x is centred, and the text's top
    // edge lies at half the height.
    DrawTextAt(text, static_cast<float>(app->GetSetting(Application::WIDTHSAVED)) / 2.0f,
               static_cast<float>(app->GetSetting(Application::HEIGHTSAVED)) / 2.0f, TEXT_COLOR, true, COUNTDOWN_FONT);
}

void Hud::DrawJoinNotices() {
    const float frame = FrameTime();
    for (const std::unique_ptr<JoinNotice>& notice : joinNotices) {
        notice->remainingTime -= frame;
        if (notice->remainingTime < 0.0f) {
            expiredNotices.push_back(notice.get());
            // The next notice goes to this y minus EXPIRED_NOTICE_STEP plus NOTICE_SPACING; when
            // several expire in one frame, the last in the list decides.
            nextNoticePosition = notice->position;
            nextNoticePosition.y -= EXPIRED_NOTICE_STEP;
        } else {
            ColorValue color = TEXT_COLOR;
            // Fades in a straight line: half the lifetime left gives alpha 0.5.
            color.a = notice->remainingTime / NOTICE_LIFETIME;
            DrawTextAt(notice->name + JOINED_TEXT, notice->position.x, notice->position.y, color, false, TEXT_FONT);
        }
    }
    // Erased only now because removing elements inside the loop above would invalidate its
    // iterators. The pointers are compared, never dereferenced.
    for (const JoinNotice* expired : expiredNotices) {
        std::erase_if(joinNotices,
                      [expired](const std::unique_ptr<JoinNotice>& notice) { return notice.get() == expired; });
    }
    expiredNotices.clear();
}

void Hud::DrawStatLines() {
    if (Singleton<FontManager>::Find() == nullptr) {
        return;
    }
    for (const StatLine& line : statLines) {
        char text[64];
        // %f writes six decimals, so 60 shows as 60.000000; even the largest float takes 46
        // characters and fits.
        std::snprintf(text, sizeof(text), "%f", static_cast<double>(line.value));
        Singleton<FontManager>::Get()->DrawText(line.fontId, text, line.position, ColorValueFromColor(line.color));
    }
}
