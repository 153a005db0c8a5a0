#pragma once

class ScriptManager;

// The menu and game bindings: loading and leaving a level, quitting, key reporting, the
// quality settings, the key bindings (a key or button of an action, and an action's mouse
// button) and the Escape acknowledgement (16 Lua globals).
void RegisterMenuBindings(ScriptManager& scripts);
// The LAN bindings: the LAN server list, joining an entry and hosting a LAN game (5 Lua
// globals). Registering them starts the state with no list viewed.
void RegisterLanBindings(ScriptManager& scripts);
