#pragma once

#include <cstdint>
#include <string>
#include <utility>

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
