/*
 * Runs a drop-down list as two states, closed and open. Each cursor message stores its point and
 * updates the highlight and, while the list is open, the hovered choice. A press is not read for a
 * point and acts on what the last cursor message stored. Each handler returns whether the input
 * was answered.
 */
#include "Interface/Widgets/DropBox.h"

#include <cmath>

#include "Interface/Widgets/Cursor.h"
#include "System/Event/MessageIds.h"

bool DropBox::InsideHeader(float x, float y) const {
    return geometry.left <= x && x <= geometry.left + geometry.width && geometry.top <= y &&
           y <= geometry.top + geometry.rowHeight;
}

bool DropBox::InsideList(float x, float y) const {
    // One row more than the options, since the header counts as part of the list.
    const float rows = static_cast<float>(options.size()) + 1.0f;
    return geometry.left <= x && x <= geometry.left + geometry.width && geometry.top <= y &&
           y <= geometry.top + rows * geometry.rowHeight;
}

// With top 100, row height 20 and three options, y = 145 gives 45 / 20 = 2.25, cut to 2, less 1:
// option 1. The header gives -1 and the bottom edge at 180 gives 3, so both are none although
// InsideList counts them as inside.
int32_t DropBox::ChoiceAt(float x, float y) const {
    // Rows of no height hold no choice: the division below needs a positive height.
    if (!(geometry.rowHeight > 0.0f) || !(geometry.left <= x && x <= geometry.left + geometry.width)) {
        return NONE;
    }
    // Row 0 is the header, so option i is row i + 1. Worked in double and range-checked before
    // the conversion, so no position, however far out, overflows the index.
    const double row = std::trunc((static_cast<double>(y) - geometry.top) / geometry.rowHeight) - 1.0;
    if (!(row >= 0.0 && row < static_cast<double>(options.size()))) {
        return NONE;
    }
    return static_cast<int32_t>(row);
}

void DropBox::RemoveOption(int32_t index) {
    if (index < 0 || index >= GetOptionCount()) {
        return;
    }
    options.erase(options.begin() + index);
    // An emptied list makes last -1, which is NONE, so the same step clears the selection.
    const int32_t last = GetOptionCount() - 1;
    if (selected > last) {
        selected = last;
    }
    if (hoveredChoice > last) {
        hoveredChoice = NONE;
    }
}

void DropBox::SetSelected(int32_t index) {
    if (index < NONE || index >= GetOptionCount()) {
        return;
    }
    selected = index;
    PostEvent("Select", selected);
}

bool DropBox::HandleMessage(int32_t id, const Message& message) {
    if (id == MSG_GUI_CURSOR) {
        const auto* cursor = dynamic_cast<const CursorMessage*>(&message);
        return cursor != nullptr && OnCursor(cursor->x, cursor->y);
    }
    if (id == MSG_MOUSE_BUTTON_DOWN) {
        return OnPress();
    }
    return false;
}

bool DropBox::OnCursor(float x, float y) {
    cursorX = x;
    cursorY = y;
    bool posted = false;
    if (InsideHeader(x, y) || open) {
        if (!highlighted) {
            highlighted = true;
            PostEvent("HiliteOn", selected);
            posted = true;
        }
    } else if (highlighted) {
        highlighted = false;
        PostEvent("HiliteOff", selected);
        posted = true;
    }
    if (open) {
        const int32_t choice = ChoiceAt(x, y);
        if (choice != hoveredChoice) {
            if (hoveredChoice >= 0) {
                PostEvent("HoverChoiceOff", hoveredChoice);
            }
            hoveredChoice = choice;
            // Leaving the rows posts this too, with index -1.
            PostEvent("HoverChoiceOn", hoveredChoice);
            posted = true;
        }
    }
    return posted;
}

bool DropBox::OnPress() {
    if (!open) {
        if (!InsideHeader(cursorX, cursorY)) {
            return false;
        }
        open = true;
        PostEvent("DropDown", selected);
        return true;
    }
    open = false;
    if (InsideList(cursorX, cursorY)) {
        // Without a hovered option the old selection stays, and "Select" is posted all the same.
        if (hoveredChoice >= 0 && hoveredChoice < GetOptionCount()) {
            selected = hoveredChoice;
        }
        hoveredChoice = NONE;
        PostEvent("Select", selected);
    } else {
        hoveredChoice = NONE;
    }
    PostEvent("DropUp", selected);
    // The open list held the highlight on; once closed with the cursor outside the header, it must
    // go off here or it would last until the next cursor message.
    if (!InsideHeader(cursorX, cursorY)) {
        highlighted = false;
        PostEvent("HiliteOff", selected);
    }
    return true;
}

void DropBox::PostEvent(const char* event, int32_t index) const {
    DropBoxMessage message(GetName(), event, index);
    Post(message, MSG_GUI_DROPBOX);
}
