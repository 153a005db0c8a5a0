/*
 * Turns widget, input and network messages into script globals and runs the menu script for them.
 * The constructor binds the handlers and preloads the scripts, and Update processes the message
 * queue. Handlers set MessageType and the globals that belong to it before running the script,
 * which takes no arguments. Nothing here clears those globals afterwards, so values from an
 * earlier message can remain and MessageType tells which ones are current. A welcome is the
 * exception: it runs the level-entry script instead.
 */
#include "Interface/Menu/MenuController.h"

#include "Interface/Widgets/Button.h"
#include "Interface/Widgets/CheckBox.h"
#include "Interface/Widgets/DropBox.h"
#include "Interface/Widgets/TextField.h"
#include "Network/Client.h"
#include "Scripting/ScriptManager.h"
#include "System/Event/MessageIds.h"
#include "Utility/Singleton.h"

// Both the preload list and RunMenuScript use this constant, so the path is spelled identically
// when the script is cached and when it is run.
const char* const MENU_SCRIPT = "Scripts/MenuUpdate.lua";

namespace {

// The scripts the program runs again and again, cached once: the menu script and the three
// scripts of the state machines.
const char* const PRELOADED_SCRIPTS[] = {
    MENU_SCRIPT,
    "Scripts\\StateActions.lua",
    "Scripts\\StateInitialActions.lua",
    "Scripts\\EdgeCheck.lua",
};

constexpr uint32_t ESCAPE_SCAN_CODE = 1;

// Play, Host LAN Game and a click on a LAN game enter the level as they start the game; a game
// started any other way (the console's "map", "start", "lan_start") is entered when it welcomes
// this program's client.
const char* const ENTER_LEVEL_SCRIPT = "EnterLevel()";

// The ScriptManager must exist before a MenuController is constructed, since the constructor
// already preloads through this reference.
ScriptManager& Scripts() {
    return *Singleton<ScriptManager>::Get();
}

void RunMenuScript() {
    Scripts().RunScript(MENU_SCRIPT);
}

// OnKeyOrButton is bound to two ids and tells them apart by the message's id; the other handlers
// serve one id each.
constexpr BoundHandlers<MenuController>::Binding HANDLERS[] = {
    {MSG_GUI_BUTTON, &MenuController::OnButton},
    {MSG_GUI_CHECKBOX, &MenuController::OnCheckBox},
    {MSG_GUI_DROPBOX, &MenuController::OnDropBox},
    {MSG_GUI_TEXTFIELD, &MenuController::OnTextField},
    {MSG_KEY_DOWN, &MenuController::OnKeyOrButton},
    {MSG_MOUSE_BUTTON_DOWN, &MenuController::OnKeyOrButton},
    {MSG_SERVER_LIST_CHANGED, &MenuController::OnServerListChanged},
    {MSG_NET_WELCOME, &MenuController::OnWelcome},
    {MSG_CONNECTION_LOST, &MenuController::OnConnectionLost},
};

}  // namespace

MenuController::MenuController() {
    name = "Menu Controller";
    handlers.Bind(HANDLERS);
    for (const char* script : PRELOADED_SCRIPTS) {
        Scripts().PreloadScript(script);
    }
}

MenuController::~MenuController() = default;

// Stamps the id on the caller's message, then broadcasts it through the one controller. Without a
// controller nothing is sent, though the message keeps its new id.
void MenuController::PostRequest(Message& message, int id) {
    message.SetId(id);
    if (MenuController* controller = Singleton<MenuController>::Get()) {
        controller->Broadcast(message);
    }
}

void MenuController::Update() {
    ProcessQueue();
}

void MenuController::OnButton(const Message& message) {
    // The id alone does not prove the message's type. A mismatch returns before a global is
    // touched, so the script never runs with half-set values; the other widget handlers do the
    // same.
    const auto* button = dynamic_cast<const ButtonMessage*>(&message);
    if (button == nullptr) {
        return;
    }
    Scripts().SetGlobalString("MessageType", "Button");
    Scripts().SetGlobalString("ButtonName", button->widgetName);
    Scripts().SetGlobalString("ButtonEvent", button->event);
    RunMenuScript();
}

void MenuController::OnCheckBox(const Message& message) {
    const auto* checkBox = dynamic_cast<const CheckBoxMessage*>(&message);
    if (checkBox == nullptr) {
        return;
    }
    Scripts().SetGlobalString("MessageType", "CheckBox");
    Scripts().SetGlobalString("CheckBoxName", checkBox->widgetName);
    Scripts().SetGlobalString("CheckBoxEvent", checkBox->event);
    RunMenuScript();
}

void MenuController::OnDropBox(const Message& message) {
    const auto* dropBox = dynamic_cast<const DropBoxMessage*>(&message);
    if (dropBox == nullptr) {
        return;
    }
    Scripts().SetGlobalString("MessageType", "DropBox");
    Scripts().SetGlobalString("DropBoxName", dropBox->widgetName);
    Scripts().SetGlobalString("DropBoxEvent", dropBox->event);
    // The chosen index goes over as a number, unlike the name and event strings, so the script can
    // compare it without converting.
    Scripts().SetGlobalNumber("DropBoxSelected", dropBox->index);
    RunMenuScript();
}

void MenuController::OnTextField(const Message& message) {
    const auto* textField = dynamic_cast<const TextFieldMessage*>(&message);
    if (textField == nullptr) {
        return;
    }
    Scripts().SetGlobalString("MessageType", "TextField");
    Scripts().SetGlobalString("TextFieldName", textField->widgetName);
    Scripts().SetGlobalString("TextFieldEvent", textField->event);
    Scripts().SetGlobalString("TextFieldEntry", textField->entry);
    RunMenuScript();
}

// Escape reaches the script at any time, while other keys and the mouse buttons do so only while
// IsListening holds. Keys and buttons share the KeyDown type and the KeyCode global, told apart by
// sign: scan code 2 arrives as 2, mouse button 1 as -2.
void MenuController::OnKeyOrButton(const Message& message) {
    if (message.GetId() == MSG_KEY_DOWN) {
        const auto* key = dynamic_cast<const KeyMessage*>(&message);
        if (key == nullptr) {
            return;
        }
        // Tested before IsListening, and it returns at once, so an Escape press is not also
        // reported as a KeyDown while listening.
        if (key->scanCode == ESCAPE_SCAN_CODE) {
            Scripts().SetGlobalString("MessageType", "Escape");
            RunMenuScript();
            return;
        }
        if (!IsListening()) {
            return;
        }
        Scripts().SetGlobalString("MessageType", "KeyDown");
        Scripts().SetGlobalNumber("KeyCode", key->scanCode);
        RunMenuScript();
        return;
    }
    const auto* mouse = dynamic_cast<const MouseMessage*>(&message);
    if (mouse == nullptr || !IsListening()) {
        return;
    }
    // Buttons reach the script as negative key codes: -1 left, -2 right, -3 middle.
    Scripts().SetGlobalString("MessageType", "KeyDown");
    // The 1 is added because button 0 has no negative of its own: 0 becomes -1 and 2 becomes -3.
    // Converting to double first keeps the sign change out of integer arithmetic, where an
    // unsigned value would wrap.
    Scripts().SetGlobalNumber("KeyCode", -(static_cast<double>(mouse->button) + 1.0));
    RunMenuScript();
}

void MenuController::OnServerListChanged(const Message&) {
    // Only the fact of the change is passed on; no server data is put into the globals here.
    Scripts().SetGlobalString("MessageType", "LANServerListUpdated");
    RunMenuScript();
}

void MenuController::OnWelcome(const Message& message) {
    uint32_t playerIndex = 0;
    // ReadWelcome decides whether the message counts as a welcome, and on false nothing runs. The
    // player index it fills in is not needed here.
    if (Client::ReadWelcome(message, playerIndex)) {
        Scripts().RunString(ENTER_LEVEL_SCRIPT);
    }
}

void MenuController::OnConnectionLost(const Message&) {
    Scripts().SetGlobalString("MessageType", "ConnectionLost");
    RunMenuScript();
}
