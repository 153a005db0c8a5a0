#pragma once

#include <cstdint>
#include <string>
#include <utility>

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
