#include "Ai/BotScripting/BotScripting.h"

#include <cmath>

#include "Ai/Banshee.h"
#include "Ai/Boss.h"
#include "Ai/StateMachines/StateMachines.h"
#include "Graphics/Map.h"
#include "Network/GameObject.h"
#include "Network/Server.h"
#include "Network/ServerEntityManager.h"
#include "Physics/Raycast.h"
#include "Scripting/ScriptArgs.h"
#include "Scripting/ScriptManager.h"
#include "Utility/Singleton.h"

namespace {

// The running server's entity manager; null while no game is hosted.
ServerEntityManager* Entities() {
    Server* server = Singleton<Server>::Find();
    return server != nullptr ? server->GetEntityManager() : nullptr;
}

// A number that is finite also as the float the game keeps it in.
bool ReadFinite(ScriptArgs& args, float& value) {
    double number = 0.0;
    if (!args.ReadNumber(number) || !std::isfinite(static_cast<float>(number))) {
        return false;
    }
    value = static_cast<float>(number);
    return true;
}

bool ReadVector(ScriptArgs& args, Vector3& value) {
    return ReadFinite(args, value.x) && ReadFinite(args, value.y) && ReadFinite(args, value.z);
}

// A binding's call: its arguments, and the enemy its first argument names once the server
// and that enemy are found.
struct BotCall {
    explicit BotCall(lua_State* state) : state(state), args(state) {}

    // Reads the id and finds its enemy; false when the id is missing or no such enemy exists.
    bool FindBot() {
        int id = 0;
        if (!args.ReadInteger(id)) {
            return false;
        }
        manager = Entities();
        bot = manager != nullptr ? manager->GetEnemy(id) : nullptr;
        return bot != nullptr;
    }

    // Finds the enemy as FindBot does, and the first player; null when either is missing.
    GameObject* FindBotAndPlayer() { return FindBot() ? manager->GetPlayer(0) : nullptr; }

    int Push(double value) const {
        ScriptPushNumber(state, value);
        return 1;
    }

    lua_State* state;
    ScriptArgs args;
    ServerEntityManager* manager = nullptr;
    GameObject* bot = nullptr;
};

float TickStep() {
    return Singleton<Server>::Get()->GetTickStep();
}

// The time value scripts read and set is when the enemy's behaviour entered its state; only
// the two enemies' records have one.
float* RecordTime(AiRecord* record) {
    if (BansheeRecord* banshee = dynamic_cast<BansheeRecord*>(record)) {
        return &banshee->stateTime;
    }
    if (BossRecord* boss = dynamic_cast<BossRecord*>(record)) {
        return &boss->stateTime;
    }
    return nullptr;
}

// A controlled bot is placed with its controller, whose actor follows: the actor alone would
// be put back by the controller's next move.
int PositionBot(lua_State* state) {
    BotCall call(state);
    Vector3 position;
    if (!call.FindBot() || !ReadVector(call.args, position)) {
        return 0;
    }
    if (call.bot->GetController() != nullptr) {
        call.bot->SetControllerPosition(position);
    } else {
        call.bot->SetPosition(position);
    }
    return 0;
}

int SetBotVelocity(lua_State* state) {
    BotCall call(state);
    Vector3 velocity;
    if (!call.FindBot() || !ReadVector(call.args, velocity)) {
        return 0;
    }
    const double x = velocity.x;
    const double y = velocity.y;
    const double z = velocity.z;
    const float speed = static_cast<float>(std::sqrt(x * x + y * y + z * z));
    if (!std::isfinite(speed)) {
        return 0;
    }
    call.bot->SetSpeed(speed);
    if (speed > 0.0f) {
        call.bot->SetDirection(velocity / speed);
    }
    return 0;
}

// The displacement is the speed per call, whatever the tick's length.
int MoveBot(lua_State* state) {
    BotCall call(state);
    if (!call.FindBot()) {
        return 0;
    }
    const float step = TickStep();
    call.bot->ApplyGravity(2.0f * step);
    call.bot->MoveController(call.bot->GetDirection() * call.bot->GetSpeed(), 2.0f * step);
    return 0;
}

int OrientateBot(lua_State* state) {
    BotCall call(state);
    Vector3 direction;
    if (!call.FindBot() || !ReadVector(call.args, direction)) {
        return 0;
    }
    const float angle = std::atan2(-direction.x, -direction.z);
    call.bot->SetBotOrientation(Quaternion{0.0f, std::sin(angle), 0.0f, std::cos(angle)});
    return 0;
}

int GetVectorToPlayer(lua_State* state) {
    BotCall call(state);
    GameObject* player = call.FindBotAndPlayer();
    if (player == nullptr) {
        return 0;
    }
    const Vector3 toPlayer = player->GetPosition() - call.bot->GetPosition();
    call.Push(toPlayer.x);
    call.Push(toPlayer.y);
    call.Push(toPlayer.z);
    return 3;
}

// Only level geometry blocks the line: the player's own controller stands at its far end.
int LineOfSightToPlayerTest(lua_State* state) {
    BotCall call(state);
    GameObject* player = call.FindBotAndPlayer();
    if (player == nullptr) {
        return 0;
    }
    return call.Push(LineOfSight(call.bot->GetPosition(), player->GetPosition()) ? 1.0 : 0.0);
}

int GetBotHealth(lua_State* state) {
    BotCall call(state);
    return call.FindBot() ? call.Push(call.bot->GetHealth()) : 0;
}

int SetBotHealth(lua_State* state) {
    BotCall call(state);
    float health = 0.0f;
    if (call.FindBot() && ReadFinite(call.args, health)) {
        call.bot->SetHealth(health);
    }
    return 0;
}

// The entity update removes the bot at its end; the enemies behind it move down one id.
int KillBot(lua_State* state) {
    BotCall call(state);
    if (call.FindBot()) {
        call.bot->SetRemoveFlag(true);
    }
    return 0;
}

int SetCurState(lua_State* state) {
    BotCall call(state);
    std::string name;
    if (!call.FindBot() || !call.args.ReadString(name)) {
        return 0;
    }
    if (AiRecord* record = call.bot->GetAiRecord()) {
        record->scriptState = name;
    }
    return 0;
}

int GetCurState(lua_State* state) {
    BotCall call(state);
    if (!call.FindBot()) {
        return 0;
    }
    const AiRecord* record = call.bot->GetAiRecord();
    if (record == nullptr) {
        return 0;
    }
    ScriptPushString(state, record->scriptState.c_str());
    return 1;
}

int SetBotAnimation(lua_State* state) {
    BotCall call(state);
    std::string name;
    if (call.FindBot() && call.args.ReadString(name)) {
        call.bot->SetAnimation(name);
    }
    return 0;
}

int GetBotAnimation(lua_State* state) {
    BotCall call(state);
    if (!call.FindBot()) {
        return 0;
    }
    ScriptPushString(state, call.bot->GetAnimation().c_str());
    return 1;
}

int SetBotTime(lua_State* state) {
    BotCall call(state);
    float time = 0.0f;
    if (!call.FindBot() || !ReadFinite(call.args, time)) {
        return 0;
    }
    if (float* recordTime = RecordTime(call.bot->GetAiRecord())) {
        *recordTime = time;
    }
    return 0;
}

int GetBotTime(lua_State* state) {
    BotCall call(state);
    if (!call.FindBot()) {
        return 0;
    }
    const float* recordTime = RecordTime(call.bot->GetAiRecord());
    return recordTime != nullptr ? call.Push(*recordTime) : 0;
}

// The server's timer lives only while a game is hosted; without one there is no game time.
int GetGameTime(lua_State* state) {
    if (Entities() == nullptr) {
        return 0;
    }
    const Timer* timer = Singleton<Server>::Get()->GetTimer();
    if (timer == nullptr) {
        return 0;
    }
    ScriptPushNumber(state, timer->GetTimeSinceStart());
    return 1;
}

const ScriptBinding BOT_BINDINGS[] = {
    {&PositionBot, "PositionBot"},
    {&SetBotVelocity, "SetBotVelocity"},
    {&MoveBot, "MoveBot"},
    {&OrientateBot, "OrientateBot"},
    {&GetVectorToPlayer, "GetVectorToPlayer"},
    {&LineOfSightToPlayerTest, "LineOfSightToPlayerTest"},
    {&GetBotHealth, "GetBotHealth"},
    {&SetBotHealth, "SetBotHealth"},
    {&KillBot, "KillBot"},
    {&SetCurState, "SetCurState"},
    {&GetCurState, "GetCurState"},
    {&SetBotAnimation, "SetBotAnimation"},
    {&GetBotAnimation, "GetBotAnimation"},
    {&SetBotTime, "SetBotTime"},
    {&GetBotTime, "GetBotTime"},
    {&GetGameTime, "GetGameTime"},
};

}  // namespace

void RegisterBotBindings(ScriptManager& scripts) {
    scripts.RegisterFunctions(BOT_BINDINGS);
}

void BotStateUpdate(int botId, std::string& currentState, const std::string& machineName, const Vector3& point) {
    const ServerEntityManager* manager = Entities();
    GameObject* player = manager != nullptr ? manager->GetPlayer(0) : nullptr;
    if (player == nullptr || !IsPotentiallyVisible(player->GetPosition(), point)) {
        return;
    }
    if (StateMachineManager* machines = Singleton<StateMachineManager>::Get()) {
        machines->Update(machineName, botId, currentState);
    }
}
