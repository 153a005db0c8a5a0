#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "Interface/Widgets/Widgets.h"
#include "System/Event/Message.h"

// What happened to a button: "ClickDown", "ClickUp", "HoverOn" or "HoverOff". Posted as MSG_GUI_BUTTON.
class ButtonMessage : public MessageOf<ButtonMessage> {
public:
    ButtonMessage() = default;
    ButtonMessage(std::string widgetName, std::string event)
        : widgetName(std::move(widgetName)), event(std::move(event)) {}
    const void* GetData() const override { return &widgetName; }
    size_t GetDataSize() const override { return 2 * sizeof(std::string); }

    std::string widgetName;
    std::string event;
};

// A push button: the cursor entering and leaving its rectangle, a left press on it and the
// release that follows without the cursor leaving in between ("ClickUp" is the click).
class Button : public Widget {
public:
    explicit Button(std::string name) : Widget(std::move(name)) {}

    bool HandleMessage(int32_t id, const Message& message) override;

    const HitRectangle& GetPosition() const { return position; }
    void SetPosition(const HitRectangle& rectangle) { position = rectangle; }
    bool IsPressed() const { return pressed; }
    bool IsHovered() const { return hovered; }

private:
    void PostEvent(const char* event) const;

    HitRectangle position;
    bool pressed = false;
    bool hovered = false;
};
