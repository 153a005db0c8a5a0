#pragma once

#include <cstdint>
#include <string>

#include "Interface/Widgets/Widgets.h"
#include "System/Event/Message.h"

// Where the cursor now is, in layout units. Posted as MSG_GUI_CURSOR; the WidgetManager hands
// it to every widget in the next frame.
class CursorMessage : public MessageOf<CursorMessage> {
public:
    CursorMessage() = default;
    CursorMessage(float x, float y) : x(x), y(y) {}
    const void* GetData() const override { return &x; }
    size_t GetDataSize() const override { return 2 * sizeof(float); }

    float x = 0.0f;
    float y = 0.0f;
};

// The mouse cursor: the widget "Cursor" with its picture "CursorTexture" in the top layer. Mouse
// motion moves the picture, held inside the screen, and reports the new position.
class Cursor : public Widget {
public:
    static constexpr const char* NAME = "Cursor";
    static constexpr const char* BOX_NAME = "CursorTexture";
    static constexpr const char* TEXTURE_KEY = "cursor";
    // The picture's side, and the furthest its top-left corner may go.
    static constexpr float SIZE = 30.0f;
    static constexpr float MAX_X = 1278.0f;
    static constexpr float MAX_Y = 958.0f;
    // Where the cursor starts: the middle of the screen.
    static constexpr float START_X = 640.0f;
    static constexpr float START_Y = 480.0f;
    // Layout units per unit of mouse motion.
    static constexpr float SPEED = 2.0f;

    // Always named "Cursor"; the name argument keeps the shape of the other kinds.
    explicit Cursor(const std::string& name = NAME);

    bool HandleMessage(int32_t id, const Message& message) override;

    // The picture's left and top; 0 without the picture.
    float GetX();
    float GetY();
    // Moves the picture to (x, y) as it is, without a message; nothing without the picture.
    void MoveTo(float x, float y);

private:
    float speed = SPEED;
};
