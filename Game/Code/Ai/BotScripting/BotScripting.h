#pragma once

#include <string>

#include "Platform/Math/Math.h"

class ScriptManager;

// The bot bindings (16 Lua globals): scripts steer the running server's enemies, each
// addressed by its position in the enemy list (a number, truncated toward zero). A binding
// does nothing and returns nothing when an argument is missing or of the wrong type, when no
// server runs, or when the id names no enemy. Positions, directions, speeds, health and times
// that are not finite numbers are refused.
void RegisterBotBindings(ScriptManager& scripts);

// Steps the named state machine for the bot, with the bot's current state name, while the
// first player is there and the point may be seen from where that player stands.
void BotStateUpdate(int botId, std::string& currentState, const std::string& machineName, const Vector3& point);
