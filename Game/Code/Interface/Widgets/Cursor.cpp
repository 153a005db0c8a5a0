/*
 * Turns relative mouse motion into an absolute screen position, with the picture's box as the only
 * store of where the cursor is, and posts each new position for the widgets that track hover.
 */
#include "Interface/Widgets/Cursor.h"

#include "System/Event/MessageIds.h"

namespace {

// Held to 0..maximum; a position that is not a number goes back to 0.
float HoldInScreen(float value, float maximum) {
    if (!(value > 0.0f)) {
        return 0.0f;
    }
    return value > maximum ? maximum : value;
}

}  // namespace

Cursor::Cursor(const std::string&) : Widget(NAME) {
    AddTextureBox(BOX_NAME, TEXTURE_KEY, START_X, START_Y, START_X + SIZE, START_Y + SIZE, LAST_LAYER);
}

float Cursor::GetX() {
    const TextureBox* box = GetTextureBox(BOX_NAME);
    return box != nullptr ? box->left : 0.0f;
}

float Cursor::GetY() {
    const TextureBox* box = GetTextureBox(BOX_NAME);
    return box != nullptr ? box->top : 0.0f;
}

void Cursor::MoveTo(float x, float y) {
    TextureBox* box = GetTextureBox(BOX_NAME);
    if (box == nullptr) {
        return;
    }
    box->left = x;
    box->top = y;
    box->right = x + SIZE;
    box->bottom = y + SIZE;
}

bool Cursor::HandleMessage(int32_t id, const Message& message) {
    if (id != MSG_MOUSE_MOVE) {
        return false;
    }
    const auto* mouse = dynamic_cast<const MouseMessage*>(&message);
    // Without the picture GetX and GetY give 0, so going on would post a position near the corner
    // that no picture shows.
    if (mouse == nullptr || GetTextureBox(BOX_NAME) == nullptr) {
        return false;
    }
    // From x = 640 a motion of 400 gives 640 + 400 * 2 = 1440, held to 1278.
    const float x = HoldInScreen(GetX() + static_cast<float>(mouse->dx) * speed, MAX_X);
    const float y = HoldInScreen(GetY() + static_cast<float>(mouse->dy) * speed, MAX_Y);
    MoveTo(x, y);
    CursorMessage position(x, y);
    Post(position, MSG_GUI_CURSOR);
    return true;
}
