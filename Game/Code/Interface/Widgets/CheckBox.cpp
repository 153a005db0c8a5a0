/*
 * Follows cursor messages to keep a hover flag, flips the tick on a press while that flag is set,
 * and posts hover and tick changes.
 */
#include "Interface/Widgets/CheckBox.h"

#include "Interface/Widgets/Cursor.h"
#include "System/Event/MessageIds.h"

bool CheckBox::HandleMessage(int32_t id, const Message& message) {
    if (id == MSG_GUI_CURSOR) {
        const auto* cursor = dynamic_cast<const CursorMessage*>(&message);
        if (cursor == nullptr) {
            return false;
        }
        const HoverChange change = TrackHover(hovered, position, cursor->x, cursor->y);
        if (change == HoverChange::NONE) {
            return false;
        }
        PostEvent(change == HoverChange::ENTERED ? "HoverOn" : "HoverOff");
        return true;
    }
    // The press is judged by the hover flag from the last cursor message; its own message is not
    // read for a position.
    if (id != MSG_MOUSE_BUTTON_DOWN || !hovered) {
        return false;
    }
    SetChecked(!ticked);
    return true;
}

void CheckBox::SetChecked(bool value) {
    if (value == ticked) {
        return;
    }
    ticked = value;
    PostEvent(ticked ? "Check" : "UnCheck");
}

void CheckBox::PostEvent(const char* event) const {
    CheckBoxMessage message(GetName(), event);
    Post(message, MSG_GUI_CHECKBOX);
}
