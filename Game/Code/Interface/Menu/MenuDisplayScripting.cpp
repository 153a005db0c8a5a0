#include "Interface/Menu/MenuDisplayScripting.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "Graphics/Graphics.h"
#include "Interface/Menu/MenuController.h"
#include "Scripting/ScriptArgs.h"
#include "Scripting/ScriptManager.h"
#include "System/Application.h"
#include "System/Event/ConsoleMessages.h"
#include "System/Event/MessageIds.h"
#include "Utility/Singleton.h"

// Like the other menu bindings: a missing or mistyped argument does nothing and returns no
// results, and none raises a Lua error.

namespace {

using Resolution = std::pair<int, int>;

// The sizes a resolution request can succeed with (the adapter lists them at 60 Hz or more),
// each once, smallest first.
std::vector<Resolution> SupportedResolutions() {
    std::vector<Resolution> sizes;
    if (Singleton<Graphics>::Find() == nullptr) {
        return sizes;
    }
    const std::vector<Gfx::DisplayMode> modes = Singleton<Graphics>::Get()->GetDisplayModes();
    for (const Gfx::DisplayMode& mode : modes) {
        const Resolution size{static_cast<int>(mode.width), static_cast<int>(mode.height)};
        if (Graphics::ListsModeAtSixtyHertz(modes, size.first, size.second)) {
            sizes.push_back(size);
        }
    }
    std::sort(sizes.begin(), sizes.end());
    sizes.erase(std::unique(sizes.begin(), sizes.end()), sizes.end());
    return sizes;
}

int GetNumberOfDisplayModes(lua_State* state) {
    ScriptPushNumber(state, static_cast<double>(SupportedResolutions().size()));
    return 1;
}

// GetDisplayMode(index): the width and height of the 0-based entry; nothing out of range.
int GetDisplayMode(lua_State* state) {
    ScriptArgs args(state);
    int index = 0;
    const std::vector<Resolution> sizes = SupportedResolutions();
    if (!args.ReadInteger(index) || index < 0 || static_cast<size_t>(index) >= sizes.size()) {
        return 0;
    }
    ScriptPushNumber(state, sizes[static_cast<size_t>(index)].first);
    ScriptPushNumber(state, sizes[static_cast<size_t>(index)].second);
    return 2;
}

int GetResolution(lua_State* state) {
    ScriptPushNumber(state, Singleton<Application>::Get()->GetSetting(Application::WIDTHSAVED));
    ScriptPushNumber(state, Singleton<Application>::Get()->GetSetting(Application::HEIGHTSAVED));
    return 2;
}

// SetResolution(width, height): Graphics changes to a size the adapter supports and refuses any
// other on the console.
int SetResolution(lua_State* state) {
    ScriptArgs args(state);
    int width = 0;
    int height = 0;
    if (!args.ReadInteger(width) || !args.ReadInteger(height)) {
        return 0;
    }
    ResolutionMessage request(width, height);
    MenuController::PostRequest(request, MSG_SET_RESOLUTION);
    return 0;
}

int GetWindowed(lua_State* state) {
    ScriptPushNumber(state, Singleton<Application>::Get()->GetSetting(Application::WINDOWED));
    return 1;
}

int SetWindowed(lua_State* state) {
    ScriptArgs args(state);
    int value = 0;
    if (!args.ReadInteger(value)) {
        return 0;
    }
    FlagMessage request(value != 0 ? 1 : 0);
    MenuController::PostRequest(request, MSG_SET_WINDOWED);
    return 0;
}

const ScriptBinding DISPLAY_BINDINGS[] = {
    {&GetNumberOfDisplayModes, "GetNumberOfDisplayModes"},
    {&GetDisplayMode, "GetDisplayMode"},
    {&GetResolution, "GetResolution"},
    {&SetResolution, "SetResolution"},
    {&GetWindowed, "GetWindowed"},
    {&SetWindowed, "SetWindowed"},
};

}  // namespace

void RegisterDisplayBindings(ScriptManager& scripts) {
    scripts.RegisterFunctions(DISPLAY_BINDINGS);
}
