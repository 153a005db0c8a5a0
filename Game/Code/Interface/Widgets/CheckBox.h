#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "Interface/Widgets/Widgets.h"
#include "System/Event/Message.h"

// What happened to a check box: "Check", "UnCheck", "HoverOn" or "HoverOff". Posted as MSG_GUI_CHECKBOX.
class CheckBoxMessage : public MessageOf<CheckBoxMessage> {
public:
    CheckBoxMessage() = default;
    CheckBoxMessage(std::string widgetName, std::string event)
        : widgetName(std::move(widgetName)), event(std::move(event)) {}
    const void* GetData() const override { return &widgetName; }
    size_t GetDataSize() const override { return 2 * sizeof(std::string); }

    std::string widgetName;
    std::string event;
};

// A box that a left press on it ticks and unticks; releases do nothing.
class CheckBox : public Widget {
public:
    explicit CheckBox(std::string name) : Widget(std::move(name)) {}

    bool HandleMessage(int32_t id, const Message& message) override;

    bool IsChecked() const { return ticked; }
    // Sets the flag and posts "Check" or "UnCheck" when that changes it; otherwise nothing.
    void SetChecked(bool value);

    const HitRectangle& GetPosition() const { return position; }
    void SetPosition(const HitRectangle& rectangle) { position = rectangle; }
    bool IsHovered() const { return hovered; }

private:
    void PostEvent(const char* event) const;

    HitRectangle position;
    bool ticked = false;
    bool hovered = false;
};
