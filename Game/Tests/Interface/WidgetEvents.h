#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Interface/Widgets/Button.h"
#include "Interface/Widgets/CheckBox.h"
#include "Interface/Widgets/Cursor.h"
#include "Interface/Widgets/DropBox.h"
#include "Interface/Widgets/TextField.h"
#include "Interface/Widgets/Widgets.h"
#include "Support/AppCore.h"
#include "System/Application.h"
#include "System/Event/BoundHandlers.h"
#include "System/Event/MessageBus.h"
#include "System/Event/MessageIds.h"
#include "System/Event/MessageListener.h"
#include "Utility/Singleton.h"

// Every GUI message that reaches the App's bus, written down as one line each:
// "<widget> <event>", with the index of a drop box's message and the entry of a text field's
// in quotes, and "cursor <x> <y>" for a cursor position.
class WidgetEventLog : public MessageListener {
public:
    WidgetEventLog() {
        static const BoundHandlers<WidgetEventLog>::Binding BINDINGS[] = {
            {MSG_GUI_CURSOR, &WidgetEventLog::OnCursor},       {MSG_GUI_BUTTON, &WidgetEventLog::OnButton},
            {MSG_GUI_CHECKBOX, &WidgetEventLog::OnCheckBox},   {MSG_GUI_DROPBOX, &WidgetEventLog::OnDropBox},
            {MSG_GUI_TEXTFIELD, &WidgetEventLog::OnTextField},
        };
        handlers.Bind(BINDINGS);
    }

    // What arrived since the last call.
    std::vector<std::string> Take() {
        Singleton<Application>::Get()->GetMessageBus()->Dispatch();
        ProcessQueue();
        std::vector<std::string> taken;
        taken.swap(lines);
        return taken;
    }

private:
    void OnCursor(const Message& message) {
        const auto& cursor = dynamic_cast<const CursorMessage&>(message);
        lines.push_back("cursor " + Number(cursor.x) + " " + Number(cursor.y));
    }
    void OnButton(const Message& message) {
        const auto& button = dynamic_cast<const ButtonMessage&>(message);
        lines.push_back(button.widgetName + " " + button.event);
    }
    void OnCheckBox(const Message& message) {
        const auto& checkBox = dynamic_cast<const CheckBoxMessage&>(message);
        lines.push_back(checkBox.widgetName + " " + checkBox.event);
    }
    void OnDropBox(const Message& message) {
        const auto& dropBox = dynamic_cast<const DropBoxMessage&>(message);
        lines.push_back(dropBox.widgetName + " " + dropBox.event + " " + std::to_string(dropBox.index));
    }
    void OnTextField(const Message& message) {
        const auto& field = dynamic_cast<const TextFieldMessage&>(message);
        lines.push_back(field.widgetName + " " + field.event + " '" + field.entry + "'");
    }
    static std::string Number(float value) {
        char text[32];
        std::snprintf(text, sizeof(text), "%g", static_cast<double>(value));
        return text;
    }

    BoundHandlers<WidgetEventLog> handlers{*this, *this};
    std::vector<std::string> lines;
};

// One input of a frame, as Input or the cursor would post it.
struct InputStep {
    enum Kind { CURSOR, PRESS, RELEASE, MOVE, KEY_DOWN, KEY_UP };
    Kind kind;
    float x = 0.0f;  // the cursor position, or the motion
    float y = 0.0f;
    int32_t button = 0;
    uint32_t scanCode = 0;
    uint32_t character = 0;
};

inline InputStep At(float x, float y) {
    return {InputStep::CURSOR, x, y};
}
inline InputStep Press(int32_t button = 0) {
    return {InputStep::PRESS, 0, 0, button};
}
inline InputStep Release(int32_t button = 0) {
    return {InputStep::RELEASE, 0, 0, button};
}
inline InputStep Move(float dx, float dy) {
    return {InputStep::MOVE, dx, dy};
}
inline InputStep KeyDown(uint32_t scanCode, uint32_t character) {
    return {InputStep::KEY_DOWN, 0, 0, 0, scanCode, character};
}
inline InputStep KeyUp(uint32_t scanCode, uint32_t character = 0) {
    return {InputStep::KEY_UP, 0, 0, 0, scanCode, character};
}

// The App's core and the Widget Manager: each input step is one frame, posted on the bus and
// handled when the manager draws, as in the game.
class WidgetFixture : public ::testing::Test {
protected:
    void SetUp() override { Singleton<WidgetManager>::Create(); }
    void TearDown() override { Singleton<WidgetManager>::Destroy(); }

    WidgetManager& Widgets() { return *Singleton<WidgetManager>::Get(); }

    void Frame(const InputStep& step) {
        std::unique_ptr<Message> message;
        int id = -1;
        switch (step.kind) {
            case InputStep::CURSOR:
                message = std::make_unique<CursorMessage>(step.x, step.y);
                id = MSG_GUI_CURSOR;
                break;
            case InputStep::PRESS:
            case InputStep::RELEASE:
                message = std::make_unique<MouseMessage>(step.button, 0, 0, 0);
                id = step.kind == InputStep::PRESS ? MSG_MOUSE_BUTTON_DOWN : MSG_MOUSE_BUTTON_UP;
                break;
            case InputStep::MOVE:
                message =
                    std::make_unique<MouseMessage>(-1, static_cast<int32_t>(step.x), static_cast<int32_t>(step.y), 0);
                id = MSG_MOUSE_MOVE;
                break;
            case InputStep::KEY_DOWN:
            case InputStep::KEY_UP:
                message = std::make_unique<KeyMessage>(step.scanCode, step.character);
                id = step.kind == InputStep::KEY_DOWN ? MSG_KEY_DOWN : MSG_KEY_UP;
                break;
        }
        message->SetId(id);
        if (step.kind == InputStep::CURSOR) {
            // Handed to the manager's own handler, as the bus would, so that the log hears only
            // the positions the cursor widget posts.
            Widgets().HandleMessage(*message);
        } else {
            Singleton<Application>::Get()->GetMessageBus()->Post(std::move(message));
            Singleton<Application>::Get()->GetMessageBus()->Dispatch();
        }
        Widgets().Render();
    }

    // Runs the steps a frame each and gives back every GUI message they caused.
    std::vector<std::string> Run(const std::vector<InputStep>& steps) {
        std::vector<std::string> events;
        for (const InputStep& step : steps) {
            Frame(step);
            for (std::string& line : log.Take()) {
                events.push_back(std::move(line));
            }
        }
        return events;
    }

    ScopedAppCore core;
    WidgetEventLog log;
};
