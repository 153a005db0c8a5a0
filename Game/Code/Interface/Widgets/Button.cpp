/*
 * Turns cursor and mouse-button messages into hover and click events, using two flags. Button
 * messages count only while the cursor is over the rectangle, and the result is true exactly when
 * an event was posted.
 */
#include "Interface/Widgets/Button.h"

#include "Interface/Widgets/Cursor.h"
#include "System/Event/MessageIds.h"

bool Button::HandleMessage(int32_t id, const Message& message) {
    if (id == MSG_GUI_CURSOR) {
        const auto* cursor = dynamic_cast<const CursorMessage*>(&message);
        if (cursor == nullptr) {
            return false;
        }
        switch (TrackHover(hovered, position, cursor->x, cursor->y)) {
            case HoverChange::ENTERED:
                PostEvent("HoverOn");
                return true;
            case HoverChange::LEFT:
                // Leaving cancels the press: pressing, moving out, coming back and releasing posts
                // no ClickUp.
                pressed = false;
                PostEvent("HoverOff");
                return true;
            case HoverChange::NONE:
                return false;
        }
        return false;
    }
    if ((id != MSG_MOUSE_BUTTON_DOWN && id != MSG_MOUSE_BUTTON_UP) || !hovered) {
        return false;
    }
    if (id == MSG_MOUSE_BUTTON_DOWN) {
        pressed = true;
        PostEvent("ClickDown");
        return true;
    }
    // A release without a press on this button, such as one begun elsewhere, is not a click.
    if (!pressed) {
        return false;
    }
    pressed = false;
    PostEvent("ClickUp");
    return true;
}

void Button::PostEvent(const char* event) const {
    ButtonMessage message(GetName(), event);
    Post(message, MSG_GUI_BUTTON);
}
