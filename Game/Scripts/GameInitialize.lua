-- Run once at start-up, after every system has started. Defines the functions the program
-- calls by name (EnableKeys, DisableKeys, DeleteMenu, CreateMainMenu), the tables the state
-- machines' scripts look in, and starts the game.

-- The level the game opens on.
DefaultLevel = "quelmarvik"

-- While the keys are disabled (the closing credits), Escape is left to the program's own rule.
KeysEnabled = true
-- Whether the menu is showing; the first Escape in a level brings it up.
MenuShowing = false

function EnableKeys()
    KeysEnabled = true
end

function DisableKeys()
    KeysEnabled = false
end

function DeleteMenu()
    MenuShowing = false
end

function CreateMainMenu()
    MenuShowing = true
    print("Menu: press Escape twice more to quit.")
end

-- What the state machines do, by state name: each entry is a function of the object id.
-- StateInitialActions run when a state is entered, StateActions on every later update, and
-- EdgeChecks (by edge name) answer whether an edge fires.
StateInitialActions = {}
StateActions = {}
EdgeChecks = {}

-- Until the menus are built, the game starts straight into the default level.
LoadMap(DefaultLevel)
