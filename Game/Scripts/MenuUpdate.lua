-- Run for every menu event. MessageType names the event; the other globals the program set
-- describe it (ButtonName and ButtonEvent, CheckBoxName and CheckBoxEvent, DropBoxName,
-- DropBoxEvent and DropBoxSelected, TextFieldName, TextFieldEvent and TextFieldEntry, KeyCode).
-- The menus of "Scripts/GameInitialize.lua" handle each kind of event; a start-up script that
-- builds no menus leaves every event unanswered.

local handle = MenuEventHandlers and MenuEventHandlers[MessageType]
if handle then
    handle()
end
