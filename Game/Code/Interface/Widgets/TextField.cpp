/*
 * Edits one line of text from key messages, with the caret as the place where the next character
 * goes. Cursor messages set the hover flag, a press copies that flag into the active flag, and
 * characters are taken only while active. Shift keys arrive as key messages without a character
 * and are kept as two flags that Type reads.
 */
#include "Interface/Widgets/TextField.h"

#include "Interface/Widgets/Cursor.h"
#include "System/Event/MessageIds.h"

namespace {

// Key messages carry one byte's character; anything above is not a character the key table
// types.
constexpr uint32_t LARGEST_CHARACTER = 0xFF;

// Only a to z change: 'q' becomes 'Q', while '1' stays '1' even with shift held.
char UpperCase(char character) {
    return character >= 'a' && character <= 'z' ? static_cast<char>(character - 'a' + 'A') : character;
}

}  // namespace

void TextField::SetEntry(const std::string& text) {
    entry = text;
    // With the caret at 5, a new entry of 3 characters moves it to 3; Type and Backspace rely on
    // the caret never passing the end.
    if (static_cast<size_t>(caret) > entry.size()) {
        caret = static_cast<int32_t>(entry.size());
    }
}

bool TextField::HandleMessage(int32_t id, const Message& message) {
    switch (id) {
        case MSG_GUI_CURSOR: {
            const auto* cursor = dynamic_cast<const CursorMessage*>(&message);
            return cursor != nullptr && OnCursor(cursor->x, cursor->y);
        }
        case MSG_MOUSE_BUTTON_DOWN:
            return OnPress();
        case MSG_KEY_DOWN: {
            const auto* key = dynamic_cast<const KeyMessage*>(&message);
            return key != nullptr && OnKeyDown(key->scanCode, key->character);
        }
        case MSG_KEY_UP: {
            if (const auto* key = dynamic_cast<const KeyMessage*>(&message)) {
                OnKeyUp(key->scanCode);
            }
            // Releases are left unanswered, even those that clear a shift flag.
            return false;
        }
        default:
            return false;
    }
}

bool TextField::OnCursor(float x, float y) {
    const HoverChange change = TrackHover(hovered, position, x, y);
    if (change == HoverChange::NONE) {
        return false;
    }
    // An active field keeps its look while the cursor comes and goes, but the change is its own.
    if (!active) {
        PostEvent(change == HoverChange::ENTERED ? "HoverOn" : "HoverOff");
    }
    return true;
}

bool TextField::OnPress() {
    // Equal flags mean a press on the active field or one away from an inactive field; neither
    // changes anything, so the caret keeps its place.
    if (active == hovered) {
        return false;
    }
    active = hovered;
    caret = 0;
    PostEvent(active ? "Activate" : "Deactivate");
    return true;
}

bool TextField::OnKeyDown(uint32_t scanCode, uint32_t character) {
    if (!active) {
        return false;
    }
    if (character == 0) {
        if (scanCode == LEFT_SHIFT_KEY) {
            leftShiftHeld = true;
        } else if (scanCode == RIGHT_SHIFT_KEY) {
            rightShiftHeld = true;
        }
        return false;
    }
    if (scanCode == RETURN_KEY || scanCode == KEYPAD_ENTER_KEY) {
        active = false;
        caret = 0;
        PostEvent("Deactivate");
        return true;
    }
    if (scanCode == BACKSPACE_KEY) {
        if (caret == 0) {
            return false;
        }
        // With "HELLO" and the caret at 3 this leaves "HE" and the caret at 2: the text after the
        // caret goes too.
        entry.resize(static_cast<size_t>(caret - 1));
        --caret;
        PostEvent("Entry");
        return true;
    }
    if (character > LARGEST_CHARACTER) {
        return false;
    }
    Type(static_cast<char>(static_cast<unsigned char>(character)));
    PostEvent("Entry");
    return true;
}

void TextField::Type(char character) {
    const char typed = leftShiftHeld || rightShiftHeld ? UpperCase(character) : character;
    // The maximum limits appending only: an entry already longer can be overwritten to its end,
    // and at the end of a full entry the character is dropped.
    if (static_cast<size_t>(caret) < entry.size()) {
        entry[static_cast<size_t>(caret)] = typed;
        ++caret;
    } else if (caret < maximumLength) {
        entry.push_back(typed);
        ++caret;
    }
}

// A shift released while the field is inactive is forgotten as well, so no shift stays held
// after the key is up.
void TextField::OnKeyUp(uint32_t scanCode) {
    if (scanCode == LEFT_SHIFT_KEY) {
        leftShiftHeld = false;
    } else if (scanCode == RIGHT_SHIFT_KEY) {
        rightShiftHeld = false;
    }
}

void TextField::PostEvent(const char* event) const {
    TextFieldMessage message(GetName(), event, entry);
    Post(message, MSG_GUI_TEXTFIELD);
}
