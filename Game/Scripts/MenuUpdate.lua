-- Run for every menu event. MessageType names the event; the other globals the program set
-- describe it (ButtonName and ButtonEvent, CheckBoxName and CheckBoxEvent, DropBoxName,
-- DropBoxEvent and DropBoxSelected, TextFieldName, TextFieldEvent and TextFieldEntry, KeyCode).

if MessageType == "Escape" then
    -- The first Escape in a level is answered here and brings up the menu; with the menu
    -- showing it is not answered, so the program's rule ends the game on the next press.
    if KeysEnabled and not MenuShowing then
        AcknowledgeEscapeRequest()
        CreateMainMenu()
    end
end
