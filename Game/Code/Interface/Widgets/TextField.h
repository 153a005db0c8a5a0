#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "Interface/Widgets/Widgets.h"
#include "System/Event/Message.h"

// What happened to a text field, with its entry as it now stands. Posted as MSG_GUI_TEXTFIELD.
class TextFieldMessage : public MessageOf<TextFieldMessage> {
public:
    TextFieldMessage() = default;
    TextFieldMessage(std::string widgetName, std::string event, std::string entry)
        : widgetName(std::move(widgetName)), event(std::move(event)), entry(std::move(entry)) {}
    const void* GetData() const override { return &widgetName; }
    size_t GetDataSize() const override { return 3 * sizeof(std::string); }

    std::string widgetName;
    std::string event;
    std::string entry;
};

// A line of typed text. A left press on the field activates it with the caret at the start;
// while active, typed characters overwrite the entry from the caret on (appending at its end up
// to the maximum length), Backspace cuts the entry short before the caret, and Return, keypad
// Enter or a press elsewhere deactivate it. The entry is only ever text: nothing runs it.
class TextField : public Widget {
public:
    static constexpr int32_t DEFAULT_MAXIMUM_LENGTH = 20;
    // The scan codes the field acts on.
    static constexpr uint32_t RETURN_KEY = 0x1C;
    static constexpr uint32_t KEYPAD_ENTER_KEY = 0x9C;
    static constexpr uint32_t BACKSPACE_KEY = 0x0E;
    static constexpr uint32_t LEFT_SHIFT_KEY = 0x2A;
    static constexpr uint32_t RIGHT_SHIFT_KEY = 0x36;

    explicit TextField(std::string name) : Widget(std::move(name)) {}

    bool HandleMessage(int32_t id, const Message& message) override;

    const HitRectangle& GetPosition() const { return position; }
    void SetPosition(const HitRectangle& rectangle) { position = rectangle; }

    const std::string& GetEntry() const { return entry; }
    // Replaces the entry without a message; the caret stays, moved back to the entry's end when
    // it would lie beyond it.
    void SetEntry(const std::string& text);
    int32_t GetMaximumLength() const { return maximumLength; }
    void SetMaximumLength(int32_t length) { maximumLength = length; }
    // Always within 0 to the entry's length.
    int32_t GetCaret() const { return caret; }

    bool IsActive() const { return active; }
    bool IsHovered() const { return hovered; }

private:
    bool OnCursor(float x, float y);
    bool OnPress();
    bool OnKeyDown(uint32_t scanCode, uint32_t character);
    void OnKeyUp(uint32_t scanCode);
    void Type(char character);
    void PostEvent(const char* event) const;

    HitRectangle position;
    int32_t maximumLength = DEFAULT_MAXIMUM_LENGTH;
    std::string entry;
    bool active = false;
    bool hovered = false;
    int32_t caret = 0;
    bool leftShiftHeld = false;
    bool rightShiftHeld = false;
};
