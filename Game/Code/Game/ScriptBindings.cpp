// The script bindings of the layers above the script host, registered as the program is
// assembled, in their fixed order.

#include "Ai/BotScripting/BotScripting.h"
#include "Ai/StateMachines/StateMachineScripting.h"
#include "Game/App.h"
#include "Interface/Menu/MenuDisplayScripting.h"
#include "Interface/Menu/MenuNetworkScripting.h"
#include "Interface/Widgets/WidgetScripting.h"
#include "Scripting/ScriptManager.h"

namespace {

using BindingGroup = void (*)(ScriptManager& scripts);

// The GUI bindings, the menu and game bindings, the LAN bindings, the display-mode bindings of
// the options menu, the state-machine bindings, the bot bindings.
const BindingGroup BINDING_GROUPS[] = {
    &RegisterGuiBindings,     &RegisterMenuBindings,         &RegisterLanBindings,
    &RegisterDisplayBindings, &RegisterStateMachineBindings, &RegisterBotBindings,
};

}  // namespace

void RegisterScriptBindings(ScriptManager& scripts) {
    for (const BindingGroup group : BINDING_GROUPS) {
        group(scripts);
    }
}
