#include "Interface/Menu/MenuNetworkScripting.h"

#include <string>

#include "Graphics/TextureManager.h"
#include "Input/KeyMap.h"
#include "Interface/Menu/MenuController.h"
#include "Network/Client.h"
#include "Network/NetworkManager.h"
#include "Scripting/ScriptArgs.h"
#include "Scripting/ScriptManager.h"
#include "System/Application.h"
#include "System/Event/Message.h"
#include "System/Event/MessageIds.h"
#include "Utility/Singleton.h"

// Every binding reads its arguments in order; a missing or mistyped argument, or a value it
// rejects, makes it do nothing and return no results. None raises a Lua error.

namespace {

int LoadMap(lua_State* state) {
    ScriptArgs args(state);
    std::string mapName;
    if (!args.ReadString(mapName)) {
        return 0;
    }
    StringMessage request(mapName);
    MenuController::PostRequest(request, MSG_LOAD_MAP);
    return 0;
}

int KillGame(lua_State*) {
    Singleton<Application>::Get()->SetActiveSystems(0);
    Singleton<Application>::Get()->SetRunning(false);
    return 0;
}

// Back to the menu; a game this program hosts is closed as well, and one it joined is left.
int CloseLevel(lua_State*) {
    Singleton<Application>::Get()->SetActiveSystems(4);
    NetworkManager* network = Singleton<NetworkManager>::Find();
    const bool hosting = network != nullptr && network->IsHosting();
    Client* client = Singleton<Client>::Find();
    const bool joined = client != nullptr && client->IsConnected();
    if (hosting || joined) {
        ValueMessage request(0);
        MenuController::PostRequest(request, MSG_CLOSE_GAME);
    }
    return 0;
}

int ListenToKeys(lua_State* state) {
    ScriptArgs args(state);
    int value = 0;
    if (!args.ReadInteger(value)) {
        return 0;
    }
    if (MenuController* controller = Singleton<MenuController>::Get()) {
        controller->SetListening(value != 0);
    }
    return 0;
}

// Only the sizes textures load at are taken; the texture manager keeps the size and writes it
// into the TEXTURE_DETAIL setting.
int SetTextureDetail(lua_State* state) {
    ScriptArgs args(state);
    int size = 0;
    if (!args.ReadInteger(size) || !TextureManager::IsTextureSize(size)) {
        return 0;
    }
    Singleton<TextureManager>::Get()->SetTextureSize(size);
    return 0;
}

int GetTextureDetail(lua_State* state) {
    ScriptPushNumber(state, Singleton<TextureManager>::Get()->GetTextureSize());
    return 1;
}

int SetSetting(lua_State* state, Application::Setting setting) {
    ScriptArgs args(state);
    int value = 0;
    if (args.ReadInteger(value)) {
        Singleton<Application>::Get()->SetSetting(setting, value);
    }
    return 0;
}

int GetSetting(lua_State* state, Application::Setting setting) {
    ScriptPushNumber(state, Singleton<Application>::Get()->GetSetting(setting));
    return 1;
}

int SetParallaxMapping(lua_State* state) {
    return SetSetting(state, Application::PARALLAX_MAPPING);
}

int GetParallaxMapping(lua_State* state) {
    return GetSetting(state, Application::PARALLAX_MAPPING);
}

int SetNormalMapping(lua_State* state) {
    return SetSetting(state, Application::NORMAL_MAPPING);
}

int GetNormalMapping(lua_State* state) {
    return GetSetting(state, Application::NORMAL_MAPPING);
}

int SetSpecularMapping(lua_State* state) {
    return SetSetting(state, Application::SPECULAR_MAPPING);
}

int GetSpecularMapping(lua_State* state) {
    return GetSetting(state, Application::SPECULAR_MAPPING);
}

// SetKeyMap(action, key): a key 1 to 255 by scan code, or a mouse button as -1, -2, -3 (buttons
// 0, 1, 2); the result is the action the key or button had before.
int SetKeyMap(lua_State* state) {
    ScriptArgs args(state);
    int action = 0;
    int key = 0;
    if (!args.ReadInteger(action) || !args.ReadInteger(key)) {
        return 0;
    }
    if (key < -3 || key == 0 || key >= KeyMap::KEY_COUNT || action < 0 ||
        action >= static_cast<int>(KeyMap::ACTION_COUNT)) {
        return 0;
    }
    KeyMap* keyMap = Singleton<KeyMap>::Get();
    const uint32_t previous = key > 0 ? keyMap->BindKey(key, static_cast<uint32_t>(action))
                                      : keyMap->BindMouseButton(-(key + 1), static_cast<uint32_t>(action));
    ScriptPushNumber(state, previous);
    return 1;
}

// GetKeyMap(action): the scan code bound to the action, else the mouse button as -1, -2, -3,
// and -1001 when nothing holds it.
int GetKeyMap(lua_State* state) {
    ScriptArgs args(state);
    int action = 0;
    if (!args.ReadInteger(action) || action <= 0 || action >= static_cast<int>(KeyMap::ACTION_COUNT)) {
        return 0;
    }
    const KeyMap* keyMap = Singleton<KeyMap>::Get();
    const uint32_t key = keyMap->FindKey(static_cast<uint32_t>(action));
    if (key < static_cast<uint32_t>(KeyMap::KEY_COUNT)) {
        ScriptPushNumber(state, key);
    } else {
        ScriptPushNumber(state, -static_cast<double>(keyMap->FindMouseButton(static_cast<uint32_t>(action))) - 1.0);
    }
    return 1;
}

// GetMouseButtonMap(action): the mouse button bound to the action as -1, -2, -3, and -1001 when
// no button holds it, whether or not a key holds it as well; GetKeyMap names a key first, so
// the controls menu reads the button here to show both.
int GetMouseButtonMap(lua_State* state) {
    ScriptArgs args(state);
    int action = 0;
    if (!args.ReadInteger(action) || action <= 0 || action >= static_cast<int>(KeyMap::ACTION_COUNT)) {
        return 0;
    }
    const uint32_t button = Singleton<KeyMap>::Get()->FindMouseButton(static_cast<uint32_t>(action));
    ScriptPushNumber(state, -static_cast<double>(button) - 1.0);
    return 1;
}

int AcknowledgeEscapeRequest(lua_State*) {
    Singleton<Application>::Get()->AcknowledgeEscapeRequest();
    return 0;
}

// The LAN list view, kept by the Menu Controller: once set by RefreshLANServerList, every LAN
// binding reads the Network Manager's live list. The list is reached through the manager each
// time, never kept, so a view outliving the manager reads nothing.
const ServerList* ViewedLanList() {
    if (Singleton<MenuController>::Find() == nullptr || !Singleton<MenuController>::Get()->IsLanListViewed() ||
        Singleton<NetworkManager>::Find() == nullptr) {
        return nullptr;
    }
    return &Singleton<NetworkManager>::Get()->GetLanServers();
}

int RefreshLANServerList(lua_State*) {
    if (MenuController* menuController = Singleton<MenuController>::Find()) {
        menuController->SetLanListViewed(true);
    }
    return 0;
}

int GetNumberOfLANServers(lua_State* state) {
    const ServerList* list = ViewedLanList();
    ScriptPushNumber(state, list != nullptr ? static_cast<double>(list->size()) : 0.0);
    return 1;
}

// Names and maps come from the network: they reach the script only as string values.
int GetLANServerInfo(lua_State* state) {
    ScriptArgs args(state);
    int index = 0;
    const ServerList* list = ViewedLanList();
    if (!args.ReadInteger(index) || list == nullptr || index < 0 || static_cast<size_t>(index) >= list->size()) {
        return 0;
    }
    const ServerInfo& info = *(*list)[static_cast<size_t>(index)];
    ScriptPushString(state, info.name.c_str());
    ScriptPushString(state, info.map.c_str());
    ScriptPushNumber(state, info.players);
    ScriptPushNumber(state, info.maximum);
    ScriptPushNumber(state, info.ping);
    return 5;
}

int JoinLANServer(lua_State* state) {
    ScriptArgs args(state);
    int index = 0;
    const ServerList* list = ViewedLanList();
    const size_t count = list != nullptr ? list->size() : 0;
    if (!args.ReadInteger(index) || index < 0 || static_cast<size_t>(index) >= count) {
        return 0;
    }
    ValueMessage request(index);
    MenuController::PostRequest(request, MSG_JOIN_LAN_SERVER);
    return 0;
}

// StartLANServer("name map maximum"): the Network Manager reads the command word, the server
// name, the map and the maximum from the text.
int StartLANServer(lua_State* state) {
    ScriptArgs args(state);
    std::string text;
    if (!args.ReadString(text)) {
        return 0;
    }
    StringMessage request("lan_start " + text);
    MenuController::PostRequest(request, MSG_HOST_LAN);
    return 0;
}

const ScriptBinding MENU_BINDINGS[] = {
    {&LoadMap, "LoadMap"},
    {&KillGame, "KillGame"},
    {&CloseLevel, "CloseLevel"},
    {&ListenToKeys, "ListenToKeys"},
    {&SetTextureDetail, "SetTextureDetail"},
    {&GetTextureDetail, "GetTextureDetail"},
    {&SetParallaxMapping, "SetParallaxMapping"},
    {&GetParallaxMapping, "GetParallaxMapping"},
    {&SetNormalMapping, "SetNormalMapping"},
    {&GetNormalMapping, "GetNormalMapping"},
    {&SetSpecularMapping, "SetSpecularMapping"},
    {&GetSpecularMapping, "GetSpecularMapping"},
    {&SetKeyMap, "SetKeyMap"},
    {&GetKeyMap, "GetKeyMap"},
    {&GetMouseButtonMap, "GetMouseButtonMap"},
    {&AcknowledgeEscapeRequest, "AcknowledgeEscapeRequest"},
};

const ScriptBinding LAN_BINDINGS[] = {
    {&RefreshLANServerList, "RefreshLANServerList"},
    {&GetNumberOfLANServers, "GetNumberOfLANServers"},
    {&GetLANServerInfo, "GetLANServerInfo"},
    {&JoinLANServer, "JoinLANServer"},
    {&StartLANServer, "StartLANServer"},
};

}  // namespace

void RegisterMenuBindings(ScriptManager& scripts) {
    scripts.RegisterFunctions(MENU_BINDINGS);
}

void RegisterLanBindings(ScriptManager& scripts) {
    scripts.RegisterFunctions(LAN_BINDINGS);
}
