// The client's handlers of the player's input and of the server's welcome, spawns, removals and
// states: key and button actions become requests, and replication keeps the Client Entity
// Manager's replicas.

#include <cstdint>
#include <memory>
#include <string>

#include "Graphics/ClientEntityManager.h"
#include "Graphics/Graphics.h"
#include "Graphics/Light.h"
#include "Graphics/Map.h"
#include "Graphics/ParticleManager.h"
#include "Graphics/PitchColor.h"
#include "Graphics/ShaderManager.h"
#include "Input/InputFocus.h"
#include "Input/KeyMap.h"
#include "Network/Client.h"
#include "Network/NetworkManager.h"
#include "Network/PacketBody.h"
#include "Network/PacketMessage.h"
#include "Network/PlayerDisplay.h"
#include "Network/Server.h"
#include "Platform/Clock/Clock.h"
#include "Sound/SoundManager.h"
#include "System/Application.h"
#include "System/Event/Message.h"
#include "System/Event/MessageIds.h"
#include "Utility/DebugOutput.h"
#include "Utility/Singleton.h"

namespace {

// Actions 1 to 4 move the player; the Hud counts the movement keys held.
bool IsMovementAction(uint32_t action) {
    return action >= 1 && action <= 4;
}

const char* const PLAYER_MODEL = "ZilpaWalk";
const char* const PROJECTILE_MODEL = "Sphere";
const char* const GRENADE = "Grenade";
// A shot's particles circle it at 10 units for pitch 1, up to 50 for pitch 0.
constexpr float ORBIT_RADIUS_MIN = 10.0f;
constexpr float ORBIT_RADIUS_RANGE = 40.0f;

// Level objects that take the color of their pitch.
const char* const PITCHED_LEVEL_OBJECTS[] = {"Stalactite1", "Stalactite2", "ExplosionShell", "Boulder"};

bool IsPitchedLevelObject(const std::string& name) {
    for (const char* pitched : PITCHED_LEVEL_OBJECTS) {
        if (name == pitched) {
            return true;
        }
    }
    return false;
}

bool IsHostingGame() {
    NetworkManager* network = Singleton<NetworkManager>::Find();
    return network != nullptr && network->IsHosting();
}

}  // namespace

bool Client::TakesInput() const {
    return connected && IsConsoleClosed() && !IsMenuOpen();
}

// A key held when the console or a menu opens is still let go of, or its walk would go on
// behind them; a key pressed while they were open is not let go of on its own.
uint32_t Client::TrackHeld(uint32_t& held, uint32_t bound, bool press) const {
    if (press) {
        if (!TakesInput()) {
            return 0;
        }
        held = bound;
        return bound;
    }
    const uint32_t ended = held;
    held = 0;
    return ended;
}

void Client::OnKeyDown(const Message& message) {
    HandleKey(message, true);
}

void Client::OnKeyUp(const Message& message) {
    HandleKey(message, false);
}

void Client::HandleKey(const Message& message, bool press) {
    const auto* key = dynamic_cast<const KeyMessage*>(&message);
    if (key == nullptr || key->scanCode >= heldKeyActions.size()) {
        return;
    }
    const uint32_t bound = Singleton<KeyMap>::Get()->GetKeyAction(static_cast<int>(key->scanCode));
    const uint32_t action = TrackHeld(heldKeyActions[key->scanCode], bound, press);
    if (action == 0) {
        return;
    }
    if (IsMovementAction(action)) {
        if (PlayerDisplay* display = Singleton<PlayerDisplay>::Find()) {
            display->SetHeldMovementCount(display->GetHeldMovementCount() + (press ? 1 : -1));
        }
    }
    // A game left while the key was held hears nothing of its release.
    if (connected) {
        RunAction(action, press);
    }
}

void Client::OnMouseButtonDown(const Message& message) {
    HandleMouseButton(message, true);
}

void Client::OnMouseButtonUp(const Message& message) {
    HandleMouseButton(message, false);
}

void Client::HandleMouseButton(const Message& message, bool press) {
    const auto* mouse = dynamic_cast<const MouseMessage*>(&message);
    if (mouse == nullptr || mouse->button < 0 || static_cast<size_t>(mouse->button) >= heldButtonActions.size()) {
        return;
    }
    const uint32_t bound = Singleton<KeyMap>::Get()->GetMouseAction(mouse->button);
    const uint32_t action = TrackHeld(heldButtonActions[static_cast<size_t>(mouse->button)], bound, press);
    if (action != 0 && connected) {
        RunAction(action, press);
    }
}

// The console does not hold the mouse back; an open menu does.
void Client::OnMouseAxis(const Message& message) {
    const auto* mouse = dynamic_cast<const MouseMessage*>(&message);
    if (mouse == nullptr || !connected || IsMenuOpen()) {
        return;
    }
    if (mouse->dx != 0) {
        SendRequest(BuildValuePacket(PKT_MOUSE_X, clientId, mouse->dx));
    } else if (mouse->dy != 0) {
        SendRequest(BuildValuePacket(PKT_MOUSE_Y, clientId, mouse->dy));
    } else if (mouse->dz != 0) {
        SendRequest(BuildValuePacket(PKT_MOUSE_WHEEL, clientId, mouse->dz));
    }
}

void Client::RunAction(uint32_t action, bool press) {
    pressed = press;
    if (action < ACTION_COUNT && actionTable[action] != nullptr) {
        (this->*actionTable[action])();
    }
}

void Client::SendPressOrRelease(uint32_t pressType, uint32_t releaseType) {
    const uint32_t type = pressed ? pressType : releaseType;
    if (type != 0) {
        SendRequest(BuildPacket(type, clientId));
    }
}

void Client::ActionForward() {
    SendPressOrRelease(PKT_FORWARD_DOWN, PKT_FORWARD_UP);
}

void Client::ActionBack() {
    SendPressOrRelease(PKT_BACK_DOWN, PKT_BACK_UP);
}

void Client::ActionLeft() {
    SendPressOrRelease(PKT_LEFT_DOWN, PKT_LEFT_UP);
}

void Client::ActionRight() {
    SendPressOrRelease(PKT_RIGHT_DOWN, PKT_RIGHT_UP);
}

void Client::ActionCrouch() {
    SendPressOrRelease(PKT_CROUCH_DOWN, PKT_CROUCH_UP);
}

void Client::ActionJump() {
    SendPressOrRelease(PKT_JUMP, 0);
}

void Client::Action8() {
    SendPressOrRelease(PKT_ACTION_8, 0);
}

bool Client::Shoot(float cost, uint32_t type) {
    const ClientEntityManager* entities = Singleton<ClientEntityManager>::Find();
    const ClientEntity* player = entities != nullptr ? entities->GetOwnPlayer() : nullptr;
    if (player == nullptr || !(player->GetHealth() > 0.0f)) {
        return false;
    }
    PlayerDisplay* display = Singleton<PlayerDisplay>::Find();
    if (display == nullptr) {
        return false;
    }
    const float selection = display->GetSelectedPitch();
    if (!display->ConsumeAmmunition(selection, cost)) {
        return false;
    }
    SendRequest(BuildFloatPacket(type, clientId, selection));
    return true;
}

void Client::ActionCast() {
    if (!pressed) {
        return;
    }
    PlayerDisplay* display = Singleton<PlayerDisplay>::Find();
    if (display == nullptr) {
        return;
    }
    // The cost falls with the cube of the pitch: 0.3 at pitch 0, 0.02 at pitch 1.
    const long double selection = display->GetSelectedPitch();
    const float cost = static_cast<float>(static_cast<long double>(CAST_COST) -
                                          selection * selection * selection * static_cast<long double>(CAST_COST_FALL));
    if (Shoot(cost, PKT_CAST)) {
        display->PlayShootAnimation(3);
    }
}

void Client::ActionGrenade() {
    if (pressed) {
        Shoot(GRENADE_COST, PKT_GRENADE);
    }
}

void Client::SelectPitch(float selection, uint32_t type) {
    if (!pressed) {
        return;
    }
    if (PlayerDisplay* display = Singleton<PlayerDisplay>::Find()) {
        display->SelectPitch(selection);
    }
    SendRequest(BuildPacket(type, clientId));
}

void Client::ActionSelectPitch0() {
    SelectPitch(0.0f, PKT_SELECT_PITCH_0);
}

void Client::ActionSelectPitch1() {
    SelectPitch(0.25f, PKT_SELECT_PITCH_1);
}

void Client::ActionSelectPitch2() {
    SelectPitch(0.5f, PKT_SELECT_PITCH_2);
}

void Client::ActionSelectPitch3() {
    SelectPitch(0.75f, PKT_SELECT_PITCH_3);
}

void Client::ActionSelectPitch4() {
    SelectPitch(1.0f, PKT_SELECT_PITCH_4);
}

void Client::ActionScoreboard() {
    // A one-player game has no one to list.
    if (IsHostingGame() && Singleton<Server>::Get()->GetMode() == Server::MODE_LOCAL) {
        return;
    }
    if (PlayerDisplay* display = Singleton<PlayerDisplay>::Find()) {
        display->SetScoreboardVisible(pressed);
    }
}

bool Client::ReadWelcome(const Message& message, uint32_t& playerIndex) {
    const auto* welcome = dynamic_cast<const PacketMessage*>(&message);
    int32_t index = 0;
    if (welcome == nullptr || !ReadValueBody(welcome->packet, index) || index < 0) {
        return false;
    }
    playerIndex = static_cast<uint32_t>(index);
    return true;
}

void Client::OnWelcome(const Message& message) {
    uint32_t playerIndex = 0;
    if (!ReadWelcome(message, playerIndex)) {
        return;
    }
    connected = true;
    ownPlayerIndex = playerIndex;
    // The host has its level loaded already.
    if (!IsHostingGame()) {
        if (NetworkManager::IsPlainMapName(currentServer.map)) {
            Singleton<Map>::Get()->LoadMap(currentServer.map);
        } else {
            Singleton<DebugOutput>::Get()->ConsolePrint("The server's map name is not a plain file name: not loaded");
        }
    }
    if (Graphics* graphics = Singleton<Graphics>::Find()) {
        graphics->GetCamera()->FollowOwnPlayer();
    }
    RequestWorld();
    if (Singleton<Application>::Get()->GetSystemHandler() != nullptr) {
        Singleton<Application>::Get()->SetActiveSystems(IN_GAME_SYSTEMS);
    }
    // Quality settings changed in the menus take effect from this game on.
    if (ShaderManager* shaderManager = Singleton<ShaderManager>::Find()) {
        shaderManager->SelectQuality();
    }
}

void Client::OnSpawnEntity(const Message& message) {
    const auto* spawn = dynamic_cast<const PacketMessage*>(&message);
    SpawnBody body;
    if (spawn == nullptr || !ReadSpawnBody(spawn->packet, body)) {
        return;
    }
    std::unique_ptr<ClientEntity> entity = MakeReplica(body);
    if (entity == nullptr) {
        return;
    }
    ClientEntityManager* entities = Singleton<ClientEntityManager>::Get();
    switch (body.kind) {
        case ClientEntity::KIND_PLAYER:
            entities->AddPlayer(std::move(entity));
            break;
        case ClientEntity::KIND_ENEMY:
            entities->AddEnemy(std::move(entity));
            break;
        case ClientEntity::KIND_LEVEL_OBJECT:
            entities->AddLevelObject(std::move(entity));
            break;
        default:
            entities->AddProjectile(std::move(entity));
            break;
    }
}

Color Client::SpawnColor(const SpawnBody& spawn) {
    switch (spawn.kind) {
        case ClientEntity::KIND_ENEMY:
        case ClientEntity::KIND_PROJECTILE:
            return PitchColor(spawn.pitch);
        case ClientEntity::KIND_LEVEL_OBJECT:
            return IsPitchedLevelObject(spawn.name) ? PitchColor(spawn.pitch) : ClientEntity::WHITE;
        default:
            return ClientEntity::WHITE;
    }
}

std::unique_ptr<ClientEntity> Client::MakeReplica(const SpawnBody& body) {
    if (body.kind >= ClientEntity::KIND_COUNT) {
        return nullptr;
    }
    auto entity = std::make_unique<ClientEntity>(body.kind, body.position);
    entity->SetName(body.name);
    entity->SetColor(SpawnColor(body));
    entity->SetStateMark(Platform::PerformanceCounter());
    switch (body.kind) {
        case ClientEntity::KIND_PLAYER: {
            StringMessage joined(body.name);
            joined.SetId(MSG_PLAYER_JOINED);
            Broadcast(joined);
            entity->SetModel(PLAYER_MODEL, 1.0f);
            break;
        }
        case ClientEntity::KIND_ENEMY:
        case ClientEntity::KIND_LEVEL_OBJECT:
            entity->SetModel(body.name, 1.0f);
            break;
        default: {
            const Color pitchColor = entity->GetColor();
            // Higher pitches fly as smaller spheres; a grenade keeps a core of its own.
            const float rest = 1.0f - body.pitch;
            const float scale = body.name == GRENADE ? rest * 4.0f + 1.0f : rest * 5.0f;
            entity->SetModel(PROJECTILE_MODEL, scale);
            ClientEntityManager* entities = Singleton<ClientEntityManager>::Get();
            // The shot lights its way in its own color.
            if (Light* light = entities->CreateRandomLight()) {
                light->SetOwner(entity.get());
                light->SetPosition(body.position);
                light->SetColor(pitchColor);
                entity->SetLight(light);
            }
            // Particles circle the shot in its light's color; a grenade's stay where it was
            // thrown.
            ParticleManager* particles = Singleton<ParticleManager>::Find();
            if (particles != nullptr) {
                const float radius = rest * ORBIT_RADIUS_RANGE + ORBIT_RADIUS_MIN;
                ClientEntity* followed = body.name == GRENADE ? nullptr : entity.get();
                entity->SetEmitter(
                    Singleton<ParticleManager>::Get()->CreateOrbitEmitter(body.position, pitchColor, radius, followed));
            }
            if (SoundManager* soundManager = Singleton<SoundManager>::Find()) {
                soundManager->PlayPitchTone(body.pitch);
            }
            break;
        }
    }
    return entity;
}

void Client::OnRemoveEntity(const Message& message) {
    const auto* removal = dynamic_cast<const PacketMessage*>(&message);
    RemovalBody body;
    if (removal == nullptr || !ReadRemovalBody(removal->packet, body) || body.index > INT32_MAX) {
        return;
    }
    const int index = static_cast<int>(body.index);
    if (!Singleton<ClientEntityManager>::Get()->RemoveEntity(body.kind, index) && inGame) {
        worldOutOfStep = true;
    }
    // The server moves everyone above a departing player down a place. A client still waiting
    // for its world hears of the departures without holding those players, and moves down all
    // the same.
    if (body.kind == ClientEntity::KIND_PLAYER) {
        if (index < clientId) {
            --clientId;
        }
        if (static_cast<uint32_t>(index) < ownPlayerIndex) {
            --ownPlayerIndex;
        }
    }
}

void Client::OnEntityState(const Message& message) {
    const auto* state = dynamic_cast<const PacketMessage*>(&message);
    StateBody body;
    if (state == nullptr || !ReadStateBody(state->packet, body) || body.index > INT32_MAX) {
        return;
    }
    // A state goes out after every departure the same flush sent, with the recipient's slot
    // as it is then: another number here means a departure below this client was lost.
    if (connected && state->packet.id >= 0 && state->packet.id != clientId) {
        AdoptSlot(state->packet.id);
        worldOutOfStep = true;
    }
    if (!inGame) {
        return;
    }
    ClientEntity* entity = Singleton<ClientEntityManager>::Get()->GetEntity(body.kind, static_cast<int>(body.index));
    if (entity == nullptr) {
        worldOutOfStep = true;
        return;
    }
    ApplyState(*entity, body);
    stateMark = entity->GetStateMark();
}

void Client::ApplyState(ClientEntity& entity, const StateBody& body) {
    entity.SetStateMark(Platform::PerformanceCounter());
    entity.SetPosition(body.position);
    entity.SetOrientation(body.orientation);
    entity.SetDirection(body.facing);
    entity.SetHealth(body.health);
    entity.SetAge(body.age);
    if (body.kind == ClientEntity::KIND_PLAYER) {
        entity.SetKills(static_cast<int32_t>(body.kills));
        entity.SetDeaths(static_cast<int32_t>(body.deaths));
    }
    // Only animated models switch; a new name restarts the animation from its beginning.
    const bool animated = body.kind == ClientEntity::KIND_PLAYER || body.kind == ClientEntity::KIND_ENEMY;
    if (animated && body.animation != entity.GetCurrentAnimation()) {
        entity.SetCurrentAnimation(body.animation);
        entity.SetAnimationToApply(body.animation);
    }
}
