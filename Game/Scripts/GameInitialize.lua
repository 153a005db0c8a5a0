-- Run once at start-up, after every system has started. Builds the game's menus out of widgets
-- and opens the main menu. Defines the functions the program calls by name (EnableKeys,
-- DisableKeys, DeleteMenu, CreateMainMenu, EnterLevel), the handlers "Scripts/MenuUpdate.lua"
-- runs for each menu event (MenuEventHandlers), and the tables the state machines' scripts look
-- in.
--
-- Positions are layout units: 1280 x 960, scaled to the screen.

-- The level "Play" opens, and the levels a LAN game can be hosted on (files under
-- "Art Assets/Maps/", without ".qmp").
DefaultLevel = "quelmarvik"
LanLevels = {"vask2", "quelmarvik"}
LanMaximums = {"2", "4", "8", "16", "32"}
DefaultLanMaximum = 2
TextureDetails = {"512", "256", "128", "64", "32"}

-- While the keys are disabled (the closing credits), Escape is left to the program's own rule.
KeysEnabled = true
-- The menu on screen ("main", "options", "controls", "host", "join", "ingame"), nil for none.
CurrentMenu = nil
MenuShowing = false
-- Whether a level is being played (hosted or joined).
InLevel = false
-- The action waiting for its new key in the controls menu, nil when none.
ListeningFor = nil

-- The looks of the menus.
Colors = {
    title = {1.0, 0.72, 0.32, 1.0},
    heading = {0.96, 0.86, 0.62, 1.0},
    label = {0.88, 0.86, 0.8, 1.0},
    hover = {1.0, 0.93, 0.55, 1.0},
    dim = {0.62, 0.6, 0.56, 1.0},
}
-- The average width of a character of the fonts the styles name, to centre labels.
CharacterWidths = {CONSOLE = 10, HEADING = 25, TITLE = 70}
ButtonWidth = 400
ButtonHeight = 70
RowHeight = 40

-- ---------------------------------------------------------------------------------------------
-- Widgets of the current menu, by widget name.

Buttons = {}       -- name -> {action = function, normal = key, hover = key, label = text}
CheckBoxes = {}    -- name -> function(ticked)
DropBoxes = {}     -- name -> function(index, text)
TextFields = {}    -- name -> true

local function Text(widget, name, style, text, x, y, color, layer)
    CreateText(widget, name, style, text, x, y, color[1], color[2], color[3], color[4], layer or 2)
end

local function TextWidth(style, text)
    return string.len(text) * CharacterWidths[style]
end

-- A plain widget with one text, for titles and labels.
local function Label(name, style, text, x, y, color)
    CreateWidget(name)
    Text(name, "Text", style, text, x, y, color or Colors.label)
end

local function CentredLabel(name, style, text, y, color)
    Label(name, style, text, (1280 - TextWidth(style, text)) / 2, y, color)
end

-- A button with its label centred on it; the action runs on the click (the release).
local function AddButton(name, label, left, top, action, width, height)
    width = width or ButtonWidth
    height = height or ButtonHeight
    CreateButton(name, "Box", "button", left, top, left + width, top + height)
    local style = height >= ButtonHeight and "HEADING" or "CONSOLE"
    local textHeight = style == "HEADING" and 50 or 20
    Text(name, "Label", style, label, left + (width - TextWidth(style, label)) / 2,
         top + (height - textHeight) / 2, Colors.label)
    Buttons[name] = {action = action, normal = "button", hover = "buttonHover", label = label}
end

local function AddCheckBox(name, label, x, y, ticked, changed)
    Label(name .. "Label", "CONSOLE", label, x, y + 8)
    CreateCheckBox(name, "Box", ticked and "checkBoxTicked" or "checkBox", x + 420, y, x + 456, y + 36)
    if ticked then
        Check(name, 1)
    end
    CheckBoxes[name] = changed
end

-- A drop box with its options; the header shows the chosen option (or `shown` when none is), the
-- open list its rows.
local function AddDropBox(name, label, x, y, width, options, selected, chosen, shown)
    Label(name .. "Label", "CONSOLE", label, x, y + 10)
    CreateDropBox(name, "Box", "dropBox", x + 420, y, width, RowHeight)
    for _, option in ipairs(options) do
        DropBoxAddOption(name, option)
    end
    local first = DropBoxGetOption(name, selected) or shown or ""
    Text(name, "Value", "CONSOLE", first, x + 432, y + 10, Colors.label)
    DropBoxes[name] = chosen
    if selected >= 0 and selected < DropBoxNumberOfOptions(name) then
        SetDropBoxSelected(name, selected)
    end
end

local function AddTextField(name, label, x, y, width, entry, maximum)
    Label(name .. "Label", "CONSOLE", label, x, y + 10)
    CreateTextField(name, "Box", "textField", x + 420, y, x + 420 + width, y + RowHeight)
    SetTextFieldEntry(name, entry)
    SetTextFieldData(name, maximum)
    Text(name, "Entry", "CONSOLE", entry, x + 432, y + 10, Colors.label)
    TextFields[name] = true
end

-- The cursor keeps its place from menu to menu.
local SavedCursor = nil

local function OpenMenu(name)
    local x, y = GetCursorPosition()
    if x then
        SavedCursor = {x, y}
    end
    RemoveAllWidgets()
    Buttons, CheckBoxes, DropBoxes, TextFields = {}, {}, {}, {}
    CurrentMenu = name
    MenuShowing = name ~= nil
    if name == nil then
        return
    end
    -- A press that was not answered does not carry over to the next screen.
    AcknowledgeEscapeRequest()
end

local function ShowCursor()
    CreateCursor()
    if SavedCursor then
        SetCursorPosition(SavedCursor[1], SavedCursor[2])
    end
end

-- The backdrop of the menus under the main menu: the cavern, a pane of smoked glass behind the
-- menu's rows, and the title.
local function Backdrop(title)
    CreateWidget("Backdrop")
    CreateTextureBox("Backdrop", "Background", "menuBackground", 0, 0, 1280, 960, 0)
    CreateTextureBox("Backdrop", "Pane", "panel", 90, 60, 1190, 750, 0)
    if title then
        CentredLabel("Title", "HEADING", title, 110, Colors.title)
    end
end

local function StopListening()
    if ListeningFor then
        ListeningFor = nil
        ListenToKeys(0)
    end
end

-- ---------------------------------------------------------------------------------------------
-- The functions the program calls by name.

function EnableKeys()
    KeysEnabled = true
end

function DisableKeys()
    KeysEnabled = false
end

function DeleteMenu()
    StopListening()
    OpenMenu(nil)
end

-- Entering a level: the menu goes and the first Escape starts afresh. Play, Start and a click on
-- a LAN game enter as they start the game; the program calls it when its client is welcomed into
-- a game, however that game was started. A level entered already stays as it is, the level's
-- menu too if the player has opened it.
function EnterLevel()
    if InLevel then
        return
    end
    DeleteMenu()
    InLevel = true
    AcknowledgeEscapeRequest()
end

function CreateMainMenu()
    StopListening()
    InLevel = false
    OpenMenu("main")
    CreateWidget("Backdrop")
    CreateTextureBox("Backdrop", "Background", "menuBackground", 0, 0, 1280, 960, 0)
    CentredLabel("Title", "TITLE", "QUELMARVIK", 80, Colors.title)
    CentredLabel("Subtitle", "CONSOLE", "Find an escape, and let the pitch of every shot decide who falls.", 250,
                 Colors.dim)
    local left = (1280 - ButtonWidth) / 2
    local items = {
        {"MainPlay", "Play", function()
            EnterLevel()
            LoadMap(DefaultLevel)
        end},
        {"MainHost", "Host LAN Game", function() CreateHostMenu() end},
        {"MainJoin", "Join LAN Game", function() CreateJoinMenu() end},
        {"MainOptions", "Options", function() CreateOptionsMenu() end},
        {"MainControls", "Controls", function() CreateControlsMenu() end},
        {"MainQuit", "Quit", function() KillGame() end},
    }
    for i, item in ipairs(items) do
        AddButton(item[1], item[2], left, 320 + (i - 1) * 90, item[3])
    end
    ShowCursor()
end

-- ---------------------------------------------------------------------------------------------
-- Options: every change takes effect at once and is saved with the settings at exit.

local function IndexOf(list, value)
    for i, entry in ipairs(list) do
        if entry == value then
            return i - 1
        end
    end
    return -1
end

local function Flag(ticked)
    if ticked then
        return 1
    end
    return 0
end

-- The screen sizes the options list at most: as many rows as fit below it.
MaxListedSizes = 16

function CreateOptionsMenu()
    OpenMenu("options")
    Backdrop("Options")
    local x = 250
    -- The sizes the adapter offers, smallest first; the largest ones when there are more than
    -- the list shows. The current one is chosen.
    local sizes, names = {}, {}
    local count = GetNumberOfDisplayModes()
    for i = math.max(0, count - MaxListedSizes), count - 1 do
        local width, height = GetDisplayMode(i)
        sizes[#sizes + 1] = {width, height}
        names[#names + 1] = width .. " x " .. height
    end
    local width, height = GetResolution()
    AddCheckBox("OptionsWindowed", "Windowed", x, 260, GetWindowed() ~= 0, function(ticked)
        if Flag(ticked) ~= GetWindowed() then
            SetWindowed(Flag(ticked))
        end
    end)
    AddCheckBox("OptionsParallax", "Parallax mapping", x, 400, GetParallaxMapping() ~= 0,
                function(ticked) SetParallaxMapping(Flag(ticked)) end)
    AddCheckBox("OptionsNormal", "Normal mapping", x, 470, GetNormalMapping() ~= 0,
                function(ticked) SetNormalMapping(Flag(ticked)) end)
    AddCheckBox("OptionsSpecular", "Specular mapping", x, 540, GetSpecularMapping() ~= 0,
                function(ticked) SetSpecularMapping(Flag(ticked)) end)
    AddDropBox("OptionsDetail", "Texture detail", x, 330, 200, TextureDetails,
               IndexOf(TextureDetails, tostring(GetTextureDetail())), function(index, text)
        local size = tonumber(text)
        if size and size ~= GetTextureDetail() then
            SetTextureDetail(size)
        end
    end)
    AddDropBox("OptionsResolution", "Resolution", x, 190, 300, names,
               IndexOf(names, width .. " x " .. height), function(index)
        local size = sizes[index + 1]
        local currentWidth, currentHeight = GetResolution()
        if size and (size[1] ~= currentWidth or size[2] ~= currentHeight) then
            SetResolution(size[1], size[2])
        end
    end, width .. " x " .. height)
    Label("OptionsNote", "CONSOLE", "Texture detail applies to textures loaded from now on.", x, 620, Colors.dim)
    AddButton("OptionsBack", "Back", (1280 - ButtonWidth) / 2, 780, function() CreateMainMenu() end)
    ShowCursor()
end

-- ---------------------------------------------------------------------------------------------
-- Controls: each action shows its key and its mouse button; a click on it, then the new key or
-- mouse button. The key map moves the action there, off the key and the button it had.

ActionNames = {
    {1, "Forward"}, {2, "Back"}, {3, "Strafe left"}, {4, "Strafe right"}, {5, "Crouch"}, {6, "Jump"},
    {7, "Fire"}, {9, "Grenade"}, {10, "Pitch 0"}, {11, "Pitch 0.25"}, {12, "Pitch 0.5"},
    {13, "Pitch 0.75"}, {14, "Pitch 1"}, {15, "Scoreboard"},
}

-- Key names by scan code; mouse buttons are -1, -2, -3 and an unbound action -1001.
KeyNames = {
    [-1001] = "(none)", [-1] = "Left Mouse", [-2] = "Right Mouse", [-3] = "Middle Mouse",
    [1] = "Escape", [12] = "-", [13] = "=", [14] = "Backspace", [15] = "Tab", [26] = "[", [27] = "]",
    [28] = "Enter", [29] = "Left Ctrl", [39] = ";", [40] = "'", [41] = "`", [42] = "Left Shift", [43] = "\\",
    [51] = ",", [52] = ".", [53] = "/", [54] = "Right Shift", [55] = "Keypad *", [56] = "Left Alt",
    [57] = "Space", [58] = "Caps Lock", [69] = "Num Lock", [70] = "Scroll Lock", [71] = "Keypad 7",
    [72] = "Keypad 8", [73] = "Keypad 9", [74] = "Keypad -", [75] = "Keypad 4", [76] = "Keypad 5",
    [77] = "Keypad 6", [78] = "Keypad +", [79] = "Keypad 1", [80] = "Keypad 2", [81] = "Keypad 3",
    [82] = "Keypad 0", [83] = "Keypad .", [87] = "F11", [88] = "F12", [156] = "Keypad Enter",
    [157] = "Right Ctrl", [181] = "Keypad /", [184] = "Right Alt", [199] = "Home", [200] = "Up",
    [201] = "Page Up", [203] = "Left", [205] = "Right", [207] = "End", [208] = "Down", [209] = "Page Down",
    [210] = "Insert", [211] = "Delete",
}
do
    local runs = {{2, "1234567890"}, {16, "QWERTYUIOP"}, {30, "ASDFGHJKL"}, {44, "ZXCVBNM"}}
    for _, run in ipairs(runs) do
        for i = 1, string.len(run[2]) do
            KeyNames[run[1] + i - 1] = string.sub(run[2], i, i)
        end
    end
    for i = 1, 10 do
        KeyNames[58 + i] = "F" .. i
    end
end

function KeyName(code)
    return KeyNames[code] or ("Key " .. code)
end

-- The key button of an action, and the left press that bound a mouse button while over a
-- button: that press's own click is not an order.
local ControlButtons = {}
local SwallowedClick = nil

local function ControlButtonName(action)
    return "ControlsKey" .. action
end

-- The key and the mouse button of an action (GetKeyMap answers a button only when no key holds
-- the action).
local function BindingText(action)
    local names = {}
    local key = GetKeyMap(action)
    if key and key >= 0 then
        names[#names + 1] = KeyName(key)
    end
    local button = GetMouseButtonMap(action)
    if button and button ~= -1001 then
        names[#names + 1] = KeyName(button)
    end
    if #names == 0 then
        return KeyName(-1001)
    end
    return table.concat(names, " / ")
end

local function ShowBinding(action)
    local name = ControlButtonName(action)
    local _, _, x, y = GetText(name, "Label")
    if x == nil then
        return
    end
    local left, top, right, bottom = GetButtonPosition(name)
    local text = BindingText(action)
    if ListeningFor == action then
        text = "press a key..."
    end
    SetText(name, "Label", "CONSOLE", text, left + (right - left - TextWidth("CONSOLE", text)) / 2, y,
            ListeningFor == action and Colors.hover[1] or Colors.label[1],
            ListeningFor == action and Colors.hover[2] or Colors.label[2],
            ListeningFor == action and Colors.hover[3] or Colors.label[3], 1, 2)
end

local function ShowBindings()
    for _, entry in ipairs(ActionNames) do
        ShowBinding(entry[1])
    end
    local prompt = "Click an action, then press its new key or mouse button."
    if ListeningFor then
        prompt = "Press the new key or mouse button; Escape keeps the old one."
    end
    SetText("ControlsPrompt", "Text", "CONSOLE", prompt, (1280 - TextWidth("CONSOLE", prompt)) / 2, 700,
            Colors.dim[1], Colors.dim[2], Colors.dim[3], 1, 2)
end

local function ListenFor(action)
    ListeningFor = action
    ListenToKeys(1)
    ShowBindings()
end

-- The button under the cursor, if any.
local function ButtonUnderCursor()
    local x, y = GetCursorPosition()
    if x == nil then
        return nil
    end
    for name in pairs(Buttons) do
        local left, top, right, bottom = GetButtonPosition(name)
        if left and left <= x and x <= right and top <= y and y <= bottom then
            return name
        end
    end
    return nil
end

function CreateControlsMenu()
    OpenMenu("controls")
    Backdrop("Controls")
    ControlButtons = {}
    for i, entry in ipairs(ActionNames) do
        local column = (i - 1) % 2
        local row = math.floor((i - 1) / 2)
        local x = 140 + column * 540
        local y = 210 + row * 64
        local action = entry[1]
        Label("ControlsName" .. action, "CONSOLE", entry[2], x, y + 14)
        AddButton(ControlButtonName(action), "", x + 220, y, function() ListenFor(action) end, 240, 48)
        ControlButtons[ControlButtonName(action)] = action
    end
    Label("ControlsPrompt", "CONSOLE", "", 0, 700, Colors.dim)
    ShowBindings()
    AddButton("ControlsBack", "Back", (1280 - ButtonWidth) / 2, 780, function() CreateMainMenu() end)
    ShowCursor()
end

local function BindListenedKey(code)
    local action = ListeningFor
    StopListening()
    SetKeyMap(action, code)
    if code == -1 then
        SwallowedClick = ButtonUnderCursor()
    end
    ShowBindings()
end

-- ---------------------------------------------------------------------------------------------
-- Hosting and joining LAN games.

-- A server name is one word of letters, digits, '_' and '-': the host request separates its
-- fields by blanks, so anything else typed becomes '_'.
function ServerNameOf(entry)
    local name = string.gsub(entry, "[^%w_%-]", "_")
    if name == "" then
        name = "Quelmarvik"
    end
    return name
end

function CreateHostMenu()
    OpenMenu("host")
    Backdrop("Host a LAN Game")
    local x = 250
    AddTextField("HostName", "Server name", x, 230, 400, "Quelmarvik", 20)
    AddDropBox("HostMaximum", "Maximum players", x, 370, 200, LanMaximums, DefaultLanMaximum, function() end)
    AddDropBox("HostLevel", "Level", x, 300, 300, LanLevels, 0, function() end)
    AddButton("HostStart", "Start", 240, 780, function()
        local name = ServerNameOf(GetTextFieldEntry("HostName"))
        local level = LanLevels[GetDropBoxSelected("HostLevel") + 1] or LanLevels[1]
        local maximum = LanMaximums[GetDropBoxSelected("HostMaximum") + 1] or LanMaximums[DefaultLanMaximum + 1]
        EnterLevel()
        StartLANServer(name .. " " .. level .. ".qmp " .. maximum)
    end)
    AddButton("HostBack", "Back", 640, 780, function() CreateMainMenu() end)
    ShowCursor()
end

-- The LAN games on screen at most, one row each.
MaxListedGames = 8

local function Shorten(text, length)
    if string.len(text) > length then
        return string.sub(text, 1, length - 3) .. "..."
    end
    return text
end

function ShowLanGames()
    for i = 1, MaxListedGames do
        RemoveWidget("JoinGame" .. i)
        Buttons["JoinGame" .. i] = nil
    end
    local count = GetNumberOfLANServers()
    local shown = math.min(count, MaxListedGames)
    for i = 1, shown do
        local name, map, players, maximum, ping = GetLANServerInfo(i - 1)
        if name then
            local button = "JoinGame" .. i
            local top = 250 + (i - 1) * 52
            local index = i - 1
            AddButton(button, "", 140, top, function()
                EnterLevel()
                JoinLANServer(index)
            end, 1000, 44)
            Text(button, "Name", "CONSOLE", Shorten(name, 30), 160, top + 12, Colors.label)
            Text(button, "Map", "CONSOLE", Shorten(map, 20), 560, top + 12, Colors.label)
            Text(button, "Players", "CONSOLE", players .. " / " .. maximum, 840, top + 12, Colors.label)
            Text(button, "Ping", "CONSOLE", math.floor(ping) .. " ms", 1010, top + 12, Colors.label)
        end
    end
    local status = "Click a game to join it."
    if count == 0 then
        status = "Looking for games on the network..."
    end
    SetText("JoinStatus", "Text", "CONSOLE", status, (1280 - TextWidth("CONSOLE", status)) / 2, 690,
            Colors.dim[1], Colors.dim[2], Colors.dim[3], 1, 2)
end

function CreateJoinMenu()
    OpenMenu("join")
    Backdrop("Join a LAN Game")
    RefreshLANServerList()
    Label("JoinHeadings", "CONSOLE", "", 0, 0)
    Text("JoinHeadings", "Name", "CONSOLE", "Server", 160, 215, Colors.heading)
    Text("JoinHeadings", "Map", "CONSOLE", "Level", 560, 215, Colors.heading)
    Text("JoinHeadings", "Players", "CONSOLE", "Players", 840, 215, Colors.heading)
    Text("JoinHeadings", "Ping", "CONSOLE", "Ping", 1010, 215, Colors.heading)
    Label("JoinStatus", "CONSOLE", "", 0, 690, Colors.dim)
    ShowLanGames()
    AddButton("JoinRefresh", "Refresh", 240, 780, function() ShowLanGames() end)
    AddButton("JoinBack", "Back", 640, 780, function() CreateMainMenu() end)
    ShowCursor()
end

-- ---------------------------------------------------------------------------------------------
-- The menu in a level.

function CreateInGameMenu()
    OpenMenu("ingame")
    CreateWidget("Panel")
    CreateTextureBox("Panel", "Box", "panel", 390, 230, 890, 730, 0)
    CentredLabel("Title", "HEADING", "Menu", 270, Colors.title)
    local left = (1280 - ButtonWidth) / 2
    AddButton("GameResume", "Resume", left, 380, function()
        DeleteMenu()
        AcknowledgeEscapeRequest()
    end)
    AddButton("GameLeave", "Leave Game", left, 480, function()
        CloseLevel()
        CreateMainMenu()
    end)
    AddButton("GameQuit", "Quit", left, 580, function() KillGame() end)
    ShowCursor()
end

-- ---------------------------------------------------------------------------------------------
-- The events, as "Scripts/MenuUpdate.lua" hands them on.

local function Recolor(widget, textName, color)
    local style, text, x, y, _, _, _, _, layer = GetText(widget, textName)
    if style then
        SetText(widget, textName, style, text, x, y, color[1], color[2], color[3], color[4], layer)
    end
end

local function SetLook(widget, textureKey)
    local _, left, top, right, bottom, layer = GetTextureBox(widget, "Box")
    if left then
        SetTextureBox(widget, "Box", textureKey, left, top, right, bottom, layer)
    end
end

local function OnButton(name, event)
    local button = Buttons[name]
    if button == nil then
        return
    end
    if event == "HoverOn" then
        SetLook(name, button.hover)
        Recolor(name, "Label", Colors.hover)
    elseif event == "HoverOff" then
        SetLook(name, button.normal)
        Recolor(name, "Label", Colors.label)
        if SwallowedClick == name then
            SwallowedClick = nil
        end
    elseif SwallowedClick == name then
        if event == "ClickUp" then
            SwallowedClick = nil
        end
    elseif event == "ClickUp" and not ListeningFor then
        button.action()
    end
end

local function OnCheckBox(name, event)
    local changed = CheckBoxes[name]
    if changed == nil then
        return
    end
    if event == "Check" or event == "UnCheck" then
        SetLook(name, event == "Check" and "checkBoxTicked" or "checkBox")
        changed(event == "Check")
    elseif event == "HoverOn" then
        Recolor(name .. "Label", "Text", Colors.hover)
    elseif event == "HoverOff" then
        Recolor(name .. "Label", "Text", Colors.label)
    end
end

local function DropRows(name, open)
    local count = DropBoxNumberOfOptions(name) or 0
    local left, top, width, rowHeight = GetDropBoxPosition(name)
    for i = 0, count - 1 do
        RemoveTextureBox(name, "Row" .. i)
        RemoveText(name, "RowText" .. i)
        if open then
            local rowTop = top + (i + 1) * rowHeight
            CreateTextureBox(name, "Row" .. i, "dropBoxRow", left, rowTop, left + width, rowTop + rowHeight, 3)
            Text(name, "RowText" .. i, "CONSOLE", DropBoxGetOption(name, i), left + 12, rowTop + 10, Colors.label, 4)
        end
    end
end

local function SetRowLook(name, index, textureKey, color)
    local _, left, top, right, bottom, layer = GetTextureBox(name, "Row" .. index)
    if left then
        SetTextureBox(name, "Row" .. index, textureKey, left, top, right, bottom, layer)
        Recolor(name, "RowText" .. index, color)
    end
end

local function OnDropBox(name, event, index)
    local chosen = DropBoxes[name]
    if chosen == nil then
        return
    end
    if event == "DropDown" then
        DropRows(name, true)
    elseif event == "DropUp" then
        DropRows(name, false)
    elseif event == "HiliteOn" then
        SetLook(name, "dropBoxHover")
    elseif event == "HiliteOff" then
        SetLook(name, "dropBox")
    elseif event == "HoverChoiceOn" and index >= 0 then
        SetRowLook(name, index, "dropBoxRowHover", Colors.hover)
    elseif event == "HoverChoiceOff" and index >= 0 then
        SetRowLook(name, index, "dropBoxRow", Colors.label)
    elseif event == "Select" and index >= 0 then
        local text = DropBoxGetOption(name, index) or ""
        local style, _, x, y, r, g, b, a, layer = GetText(name, "Value")
        if style then
            SetText(name, "Value", style, text, x, y, r, g, b, a, layer)
        end
        chosen(index, text)
    end
end

-- What a player types is shown as text and read back as text; it is never run.
local function OnTextField(name, event, entry)
    if TextFields[name] == nil then
        return
    end
    if event == "Entry" then
        local style, _, x, y, r, g, b, a, layer = GetText(name, "Entry")
        if style then
            SetText(name, "Entry", style, entry, x, y, r, g, b, a, layer)
        end
    elseif event == "Activate" or event == "HoverOn" then
        SetLook(name, "textFieldActive")
    elseif event == "Deactivate" or event == "HoverOff" then
        SetLook(name, "textField")
    end
end

-- The first Escape in a level brings up the level's menu; in a menu under the main menu it goes
-- back to the main menu. In the main menu and the level's menu it is not answered, so the
-- program's rule ends the game on the next press. While a key is awaited it keeps the old key.
local function OnEscape()
    if not KeysEnabled then
        return
    end
    if ListeningFor then
        StopListening()
        AcknowledgeEscapeRequest()
        ShowBindings()
    elseif CurrentMenu == nil then
        if InLevel then
            AcknowledgeEscapeRequest()
            CreateInGameMenu()
        end
    elseif CurrentMenu ~= "main" and CurrentMenu ~= "ingame" then
        AcknowledgeEscapeRequest()
        CreateMainMenu()
    end
end

local function OnKeyDown(code)
    if ListeningFor then
        BindListenedKey(code)
    end
end

local function OnLanListUpdated()
    if CurrentMenu == "join" then
        ShowLanGames()
    end
end

-- The program has left a game whose server fell silent: back to the main menu, as Leave Game
-- goes.
local function OnConnectionLost()
    CloseLevel()
    CreateMainMenu()
end

MenuEventHandlers = {
    Button = function() OnButton(ButtonName, ButtonEvent) end,
    CheckBox = function() OnCheckBox(CheckBoxName, CheckBoxEvent) end,
    DropBox = function() OnDropBox(DropBoxName, DropBoxEvent, DropBoxSelected) end,
    TextField = function() OnTextField(TextFieldName, TextFieldEvent, TextFieldEntry) end,
    Escape = OnEscape,
    KeyDown = function() OnKeyDown(KeyCode) end,
    LANServerListUpdated = OnLanListUpdated,
    ConnectionLost = OnConnectionLost,
}

-- ---------------------------------------------------------------------------------------------
-- What the state machines do, by state name: each entry is a function of the object id.
-- StateInitialActions run when a state is entered, StateActions on every later update, and
-- EdgeChecks (by edge name) answer whether an edge fires.
StateInitialActions = {}
StateActions = {}
EdgeChecks = {}

-- The game opens on the main menu.
CreateMainMenu()
