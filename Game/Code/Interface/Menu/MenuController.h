#pragma once

#include "System/Event/BoundHandlers.h"
#include "System/Event/MessageListener.h"
#include "System/System.h"

// The menu script, run once for every event the controller handles.
extern const char* const MENU_SCRIPT;

// The "Menu Controller": turns widget events, Escape, the keys and buttons it listens to, and
// changes of the LAN list into runs of the menu script, each after setting the globals that
// describe the event. Its listener is also the one through which the game and LAN bindings
// post their requests. When this program's client is welcomed into a game it enters the level
// in the menus, however the game was started; when it loses the game's server, the menus hear
// of it.
class MenuController : public ClientSystem, public MessageListener {
public:
    // Subscribes to the widget, key, mouse-button, server-list and welcome messages and puts the
    // menu and state-machine scripts into the script cache.
    MenuController();
    ~MenuController() override;
    MenuController(const MenuController&) = delete;
    MenuController& operator=(const MenuController&) = delete;

    // Handles the queued messages in arrival order.
    void Update() override;

    // While listening, key and mouse-button presses reach the script as "KeyDown".
    void SetListening(bool value) { listening = value; }
    bool IsListening() const { return listening; }
    // Once set by "RefreshLANServerList", the LAN bindings read the Network Manager's LAN list;
    // unset in a new Menu Controller.
    void SetLanListViewed(bool value) { lanListViewed = value; }
    bool IsLanListViewed() const { return lanListViewed; }

    // Gives the message its id and posts it through the controller's listener, as the game,
    // LAN and display bindings post their requests; nothing once the controller is gone.
    static void PostRequest(Message& message, int id);

    // Each handler sets its event's globals and runs the menu script; a message of another class
    // under its id is dropped.
    void OnButton(const Message& message);
    void OnCheckBox(const Message& message);
    void OnDropBox(const Message& message);
    void OnTextField(const Message& message);
    // Key presses and mouse-button presses.
    void OnKeyOrButton(const Message& message);
    void OnServerListChanged(const Message& message);
    // A welcome the client takes runs the menu scripts' EnterLevel, which closes the menus as
    // Play does (and leaves a level already entered as it is).
    void OnWelcome(const Message& message);
    // The client gave its silent server up and left the game: "ConnectionLost" reaches the menu
    // script, whose menus go back to the main menu as "Leave Game" does.
    void OnConnectionLost(const Message& message);

private:
    BoundHandlers<MenuController> handlers{*this, *this};
    bool listening = false;
    bool lanListViewed = false;
};
