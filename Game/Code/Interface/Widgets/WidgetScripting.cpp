#include "Interface/Widgets/WidgetScripting.h"

#include <cfloat>
#include <cmath>
#include <string>

#include "Interface/Widgets/Button.h"
#include "Interface/Widgets/CheckBox.h"
#include "Interface/Widgets/Cursor.h"
#include "Interface/Widgets/DropBox.h"
#include "Interface/Widgets/TextField.h"
#include "Interface/Widgets/Widgets.h"
#include "Scripting/ScriptArgs.h"
#include "Scripting/ScriptManager.h"
#include "Utility/Singleton.h"

// Every binding reads all its arguments before it changes anything, so a call that fails part
// way leaves everything as it was.

namespace {

// The layer of boxes and texts made without one.
constexpr int DEFAULT_LAYER = 1;

struct Style {
    const char* word;
    int32_t fontId;
};

// The style words of texts and the fonts they name; the first is also the word of every
// other font id, and the font of every other word.
const Style STYLES[] = {
    {"CONSOLE", 0},
    {"TITLE", 1},
    {"HEADING", 2},
};

// The match is exact and case matters: "TITLE" gives 1, while "title" falls through to font 0.
int32_t FontOfStyle(const std::string& word) {
    for (const Style& style : STYLES) {
        if (word == style.word) {
            return style.fontId;
        }
    }
    return STYLES[0].fontId;
}

// Undoes FontOfStyle for the listed fonts only: font 7 reads as "CONSOLE", and setting that word
// again gives font 0.
const char* StyleOfFont(int32_t fontId) {
    for (const Style& style : STYLES) {
        if (fontId == style.fontId) {
            return style.word;
        }
    }
    return STYLES[0].word;
}

// Null once the manager is gone at shutdown: every binding then does nothing.
WidgetManager* Widgets() {
    return Singleton<WidgetManager>::Get();
}

// A position or colour: any number a float holds; not-a-number and infinities are refused, so
// no later arithmetic on them can reach an index.
bool ReadFloat(ScriptArgs& args, float& value) {
    double number = 0.0;
    // The range is tested on the double, because converting a number such as 1e39, beyond what a
    // float holds, would be undefined.
    if (!args.ReadNumber(number) || !std::isfinite(number) || std::fabs(number) > FLT_MAX) {
        return false;
    }
    value = static_cast<float>(number);
    return true;
}

// An optional integer: a missing argument (or one that is not a number) takes the fallback; a
// number that no integer holds is refused.
bool ReadOptionalInteger(ScriptArgs& args, int fallback, int& value) {
    double number = 0.0;
    if (!args.ReadNumber(number)) {
        value = fallback;
        return true;
    }
    return ScriptNumberToInteger(number, value);
}

// The && chain runs left to right and stops at the first failure, so its order is the argument
// order: 10, 20, 110, 50 is left, top, right, bottom. After a failure the rectangle may be partly
// filled, so callers must drop it.
bool ReadRectangle(ScriptArgs& args, HitRectangle& rectangle) {
    return ReadFloat(args, rectangle.left) && ReadFloat(args, rectangle.top) && ReadFloat(args, rectangle.right) &&
           ReadFloat(args, rectangle.bottom);
}

// The last two numbers are a width and a row height, not a right and a bottom edge as in
// ReadRectangle.
bool ReadGeometry(ScriptArgs& args, DropBox::Geometry& geometry) {
    return ReadFloat(args, geometry.left) && ReadFloat(args, geometry.top) && ReadFloat(args, geometry.width) &&
           ReadFloat(args, geometry.rowHeight);
}

// The widget named by the next argument, when it is of the kind; null otherwise.
template <class Kind>
Kind* ReadWidget(ScriptArgs& args) {
    std::string name;
    WidgetManager* widgets = Widgets();
    if (!args.ReadString(name) || widgets == nullptr) {
        return nullptr;
    }
    // A widget of another kind gives null, so a drop box call with a check box's name does
    // nothing; asking for Widget accepts every kind.
    return dynamic_cast<Kind*>(widgets->GetWidget(name));
}

// Pushes in the order ReadRectangle reads, so a script can hand the results straight back to the
// matching set function.
void PushRectangle(lua_State* state, const HitRectangle& rectangle) {
    ScriptPushNumber(state, rectangle.left);
    ScriptPushNumber(state, rectangle.top);
    ScriptPushNumber(state, rectangle.right);
    ScriptPushNumber(state, rectangle.bottom);
}

// The look a text or box has, as its create and set bindings read it.
struct BoxValues {
    std::string textureKey;
    HitRectangle rectangle;
    int layer = DEFAULT_LAYER;
};

// The layer comes last because it may be left out; a missing one becomes 1.
bool ReadBoxValues(ScriptArgs& args, BoxValues& values) {
    return args.ReadString(values.textureKey) && ReadRectangle(args, values.rectangle) &&
           ReadOptionalInteger(args, DEFAULT_LAYER, values.layer);
}

struct TextValues {
    std::string style;
    std::string text;
    float x = 0.0f;
    float y = 0.0f;
    float red = 0.0f;
    float green = 0.0f;
    float blue = 0.0f;
    float alpha = 0.0f;
    int layer = DEFAULT_LAYER;
};

// GetText pushes its results in this same order, so a change to the order here has to be made
// there too.
bool ReadTextValues(ScriptArgs& args, TextValues& values) {
    return args.ReadString(values.style) && args.ReadString(values.text) && ReadFloat(args, values.x) &&
           ReadFloat(args, values.y) && ReadFloat(args, values.red) && ReadFloat(args, values.green) &&
           ReadFloat(args, values.blue) && ReadFloat(args, values.alpha) &&
           ReadOptionalInteger(args, DEFAULT_LAYER, values.layer);
}

// The interactive kinds are made from a name, a box name, a texture key and a rectangle: the
// widget, then its hit rectangle, then its one box over the same rectangle in layer 1.
struct MadeWidget {
    std::string name;
    std::string boxName;
    std::string textureKey;
};

bool ReadMadeWidget(ScriptArgs& args, MadeWidget& made) {
    return args.ReadString(made.name) && args.ReadString(made.boxName) && args.ReadString(made.textureKey);
}

template <class Kind>
int CreateWithRectangle(lua_State* state) {
    ScriptArgs args(state);
    MadeWidget made;
    HitRectangle rectangle;
    // Everything is read before Create runs, so a bad argument leaves no widget behind without its
    // rectangle or box.
    if (!ReadMadeWidget(args, made) || !ReadRectangle(args, rectangle)) {
        return 0;
    }
    WidgetManager* widgets = Widgets();
    Kind* widget = widgets != nullptr ? widgets->Create<Kind>(made.name) : nullptr;
    if (widget == nullptr) {
        return 0;
    }
    widget->SetPosition(rectangle);
    widget->AddTextureBox(made.boxName, made.textureKey, rectangle.left, rectangle.top, rectangle.right,
                          rectangle.bottom, DEFAULT_LAYER);
    return 0;
}

template <class Kind>
int GetPosition(lua_State* state) {
    ScriptArgs args(state);
    const Kind* widget = ReadWidget<Kind>(args);
    if (widget == nullptr) {
        return 0;
    }
    PushRectangle(state, widget->GetPosition());
    // Tells Lua how many of the pushed values are results, so it must match what PushRectangle
    // pushes.
    return 4;
}

template <class Kind>
int SetPosition(lua_State* state) {
    ScriptArgs args(state);
    Kind* widget = ReadWidget<Kind>(args);
    HitRectangle rectangle;
    if (widget == nullptr || !ReadRectangle(args, rectangle)) {
        return 0;
    }
    // For a check box or text field this moves the area that answers the mouse and not the
    // picture, which SetTextureBox moves.
    widget->SetPosition(rectangle);
    return 0;
}

// Takes no arguments, as the name and the starting place are fixed by Cursor.
int CreateCursor(lua_State*) {
    if (WidgetManager* widgets = Widgets()) {
        widgets->Create<Cursor>(Cursor::NAME);
    }
    return 0;
}

Cursor* TheCursor() {
    WidgetManager* widgets = Widgets();
    // The kind is checked because CreateWidget can make a plain widget under this name; that one
    // counts as no cursor.
    return widgets != nullptr ? dynamic_cast<Cursor*>(widgets->GetWidget(Cursor::NAME)) : nullptr;
}

int GetCursorPosition(lua_State* state) {
    Cursor* cursor = TheCursor();
    if (cursor == nullptr) {
        return 0;
    }
    // A cursor without its picture still answers, with 0 and 0; only a missing cursor gives no
    // results.
    ScriptPushNumber(state, cursor->GetX());
    ScriptPushNumber(state, cursor->GetY());
    return 2;
}

int SetCursorPosition(lua_State* state) {
    ScriptArgs args(state);
    float x = 0.0f;
    float y = 0.0f;
    Cursor* cursor = TheCursor();
    if (cursor == nullptr || !ReadFloat(args, x) || !ReadFloat(args, y)) {
        return 0;
    }
    // The point is not held inside the screen, and widgets keep their hover state until the next
    // cursor message. The next motion counts from here: from x = 2000, a motion of 1 gives 2002,
    // held to 1278.
    cursor->MoveTo(x, y);
    return 0;
}

int IsChecked(lua_State* state) {
    ScriptArgs args(state);
    const CheckBox* checkBox = ReadWidget<CheckBox>(args);
    if (checkBox == nullptr) {
        return 0;
    }
    // A number and not a boolean: in Lua 0 counts as true, so a script has to compare the result
    // with 1 or 0.
    ScriptPushNumber(state, checkBox->IsChecked() ? 1.0 : 0.0);
    return 1;
}

// Any number but 0 ticks, fractions and numbers no integer holds among them: the script asks a
// yes or no, not a count. Not-a-number answers neither and is refused.
int Check(lua_State* state) {
    ScriptArgs args(state);
    CheckBox* checkBox = ReadWidget<CheckBox>(args);
    double value = 0.0;
    if (checkBox == nullptr || !args.ReadNumber(value) || std::isnan(value)) {
        return 0;
    }
    checkBox->SetChecked(value != 0.0);
    return 0;
}

int CreateDropBox(lua_State* state) {
    ScriptArgs args(state);
    MadeWidget made;
    DropBox::Geometry geometry;
    if (!ReadMadeWidget(args, made) || !ReadGeometry(args, geometry)) {
        return 0;
    }
    WidgetManager* widgets = Widgets();
    DropBox* dropBox = widgets != nullptr ? widgets->Create<DropBox>(made.name) : nullptr;
    if (dropBox == nullptr) {
        return 0;
    }
    dropBox->SetGeometry(geometry);
    // The picture covers the header row only: left 100, top 50, width 200 and row height 20 give a
    // box from 100, 50 to 300, 70.
    dropBox->AddTextureBox(made.boxName, made.textureKey, geometry.left, geometry.top, geometry.left + geometry.width,
                           geometry.top + geometry.rowHeight, DEFAULT_LAYER);
    return 0;
}

int GetDropBoxPosition(lua_State* state) {
    ScriptArgs args(state);
    const DropBox* dropBox = ReadWidget<DropBox>(args);
    if (dropBox == nullptr) {
        return 0;
    }
    const DropBox::Geometry& geometry = dropBox->GetGeometry();
    ScriptPushNumber(state, geometry.left);
    ScriptPushNumber(state, geometry.top);
    ScriptPushNumber(state, geometry.width);
    ScriptPushNumber(state, geometry.rowHeight);
    return 4;
}

int SetDropBoxPosition(lua_State* state) {
    ScriptArgs args(state);
    DropBox* dropBox = ReadWidget<DropBox>(args);
    DropBox::Geometry geometry;
    if (dropBox == nullptr || !ReadGeometry(args, geometry)) {
        return 0;
    }
    // Moves the rows that answer the mouse; the header's picture and the options stay as they are.
    dropBox->SetGeometry(geometry);
    return 0;
}

// The widget is looked up first: without it no option text is read.
int DropBoxAddOption(lua_State* state) {
    ScriptArgs args(state);
    DropBox* dropBox = ReadWidget<DropBox>(args);
    if (dropBox == nullptr) {
        return 0;
    }
    std::string option;
    // Takes any number of texts and stops at the first argument that does not read as one. Options
    // are added as they are read, so those before the stop stay in the list.
    while (args.ReadString(option)) {
        dropBox->AddOption(option);
    }
    return 0;
}

int DropBoxRemoveOption(lua_State* state) {
    ScriptArgs args(state);
    DropBox* dropBox = ReadWidget<DropBox>(args);
    int index = 0;
    if (dropBox == nullptr || !args.ReadInteger(index)) {
        return 0;
    }
    // An index outside the list needs no check here, as RemoveOption ignores it.
    dropBox->RemoveOption(index);
    return 0;
}

int DropBoxGetOption(lua_State* state) {
    ScriptArgs args(state);
    const DropBox* dropBox = ReadWidget<DropBox>(args);
    int index = 0;
    // Checked here because the vector's [] does not check: with three options 0 to 2 pass, and 3
    // gives no result.
    if (dropBox == nullptr || !args.ReadInteger(index) || index < 0 || index >= dropBox->GetOptionCount()) {
        return 0;
    }
    ScriptPushString(state, dropBox->GetOptions()[static_cast<size_t>(index)].c_str());
    return 1;
}

int DropBoxNumberOfOptions(lua_State* state) {
    ScriptArgs args(state);
    const DropBox* dropBox = ReadWidget<DropBox>(args);
    if (dropBox == nullptr) {
        return 0;
    }
    ScriptPushNumber(state, dropBox->GetOptionCount());
    return 1;
}

int GetDropBoxSelected(lua_State* state) {
    ScriptArgs args(state);
    const DropBox* dropBox = ReadWidget<DropBox>(args);
    if (dropBox == nullptr) {
        return 0;
    }
    // This is -1 when nothing is selected, an index that DropBoxGetOption answers with no result.
    ScriptPushNumber(state, dropBox->GetSelected());
    return 1;
}

int SetDropBoxSelected(lua_State* state) {
    ScriptArgs args(state);
    DropBox* dropBox = ReadWidget<DropBox>(args);
    int index = 0;
    // Stricter than SetSelected, which takes -1 to clear the selection: from a script -1 does
    // nothing.
    if (dropBox == nullptr || !args.ReadInteger(index) || index < 0 || index >= dropBox->GetOptionCount()) {
        return 0;
    }
    dropBox->SetSelected(index);
    return 0;
}

int GetTextFieldEntry(lua_State* state) {
    ScriptArgs args(state);
    const TextField* field = ReadWidget<TextField>(args);
    if (field == nullptr) {
        return 0;
    }
    ScriptPushString(state, field->GetEntry().c_str());
    return 1;
}

int SetTextFieldEntry(lua_State* state) {
    ScriptArgs args(state);
    TextField* field = ReadWidget<TextField>(args);
    std::string text;
    if (field == nullptr || !args.ReadString(text)) {
        return 0;
    }
    // The text is not cut to the maximum length: 30 characters stay 30 in a field with a maximum
    // of 20, and typing can then only overwrite them until Backspace shortens the entry.
    field->SetEntry(text);
    return 0;
}

int GetTextFieldData(lua_State* state) {
    ScriptArgs args(state);
    const TextField* field = ReadWidget<TextField>(args);
    if (field == nullptr) {
        return 0;
    }
    // The results are the maximum length and then the caret; SetTextFieldData takes back only the
    // first.
    ScriptPushNumber(state, field->GetMaximumLength());
    ScriptPushNumber(state, field->GetCaret());
    return 2;
}

int SetTextFieldData(lua_State* state) {
    ScriptArgs args(state);
    TextField* field = ReadWidget<TextField>(args);
    int length = 0;
    if (field == nullptr || !args.ReadInteger(length)) {
        return 0;
    }
    // No range is checked. A maximum of 0 or less stops appending, since the caret is never below
    // it, and a smaller maximum does not shorten the present entry.
    field->SetMaximumLength(length);
    return 0;
}

int CreateWidget(lua_State* state) {
    ScriptArgs args(state);
    std::string name;
    WidgetManager* widgets = Widgets();
    if (args.ReadString(name) && widgets != nullptr) {
        // Made without a box or text of its own; CreateTextureBox and CreateText give it something
        // to show.
        widgets->Create<Widget>(name);
    }
    return 0;
}

int RemoveWidget(lua_State* state) {
    ScriptArgs args(state);
    std::string name;
    WidgetManager* widgets = Widgets();
    if (args.ReadString(name) && widgets != nullptr) {
        widgets->RemoveWidget(name);
    }
    return 0;
}

int RemoveAllWidgets(lua_State*) {
    if (WidgetManager* widgets = Widgets()) {
        widgets->RemoveAll();
    }
    return 0;
}

int CreateTextureBox(lua_State* state) {
    ScriptArgs args(state);
    // Asking for Widget lets boxes be added to buttons, drop boxes and the cursor as well as to
    // plain widgets.
    Widget* widget = ReadWidget<Widget>(args);
    std::string boxName;
    BoxValues values;
    if (widget == nullptr || !args.ReadString(boxName) || !ReadBoxValues(args, values)) {
        return 0;
    }
    const HitRectangle& r = values.rectangle;
    widget->AddTextureBox(boxName, values.textureKey, r.left, r.top, r.right, r.bottom, values.layer);
    return 0;
}

int RemoveTextureBox(lua_State* state) {
    ScriptArgs args(state);
    Widget* widget = ReadWidget<Widget>(args);
    std::string boxName;
    if (widget == nullptr || !args.ReadString(boxName)) {
        return 0;
    }
    // This reaches the cursor's own box too: without "CursorTexture" the Cursor ignores mouse
    // motion and posts no more positions.
    widget->RemoveTextureBox(boxName);
    return 0;
}

// The box named by the next two arguments (widget, box name), or null.
TextureBox* ReadTextureBox(ScriptArgs& args) {
    Widget* widget = ReadWidget<Widget>(args);
    std::string boxName;
    if (widget == nullptr || !args.ReadString(boxName)) {
        return nullptr;
    }
    // The pointer leads to the widget's own box, so what SetTextureBox writes through it changes
    // that box directly.
    return widget->GetTextureBox(boxName);
}

int GetTextureBox(lua_State* state) {
    ScriptArgs args(state);
    const TextureBox* box = ReadTextureBox(args);
    if (box == nullptr) {
        return 0;
    }
    // The order matches the arguments of SetTextureBox after the two names, so a script can read a
    // box, change one value and write it back.
    ScriptPushString(state, box->textureKey.c_str());
    ScriptPushNumber(state, box->left);
    ScriptPushNumber(state, box->top);
    ScriptPushNumber(state, box->right);
    ScriptPushNumber(state, box->bottom);
    ScriptPushNumber(state, box->layer);
    return 6;
}

int SetTextureBox(lua_State* state) {
    ScriptArgs args(state);
    TextureBox* box = ReadTextureBox(args);
    BoxValues values;
    if (box == nullptr || !ReadBoxValues(args, values)) {
        return 0;
    }
    // The fields are written directly and not through AddTextureBox, so the new key is registered
    // here.
    Widget::RegisterTextureKey(values.textureKey);
    box->textureKey = values.textureKey;
    box->left = values.rectangle.left;
    box->top = values.rectangle.top;
    box->right = values.rectangle.right;
    box->bottom = values.rectangle.bottom;
    // A call without a layer puts the box in layer 1 and does not keep the layer it had.
    box->layer = values.layer;
    return 0;
}

int CreateText(lua_State* state) {
    ScriptArgs args(state);
    Widget* widget = ReadWidget<Widget>(args);
    std::string textName;
    TextValues values;
    if (widget == nullptr || !args.ReadString(textName) || !ReadTextValues(args, values)) {
        return 0;
    }
    // The style word becomes a font id here; an unknown word still makes the text, in font 0.
    widget->AddText(textName, FontOfStyle(values.style), values.text, values.x, values.y, values.red, values.green,
                    values.blue, values.alpha, values.layer);
    return 0;
}

int RemoveText(lua_State* state) {
    ScriptArgs args(state);
    Widget* widget = ReadWidget<Widget>(args);
    std::string textName;
    if (widget == nullptr || !args.ReadString(textName)) {
        return 0;
    }
    widget->RemoveText(textName);
    return 0;
}

// The text named by the next two arguments (widget, text name), or null.
WidgetText* ReadWidgetText(ScriptArgs& args) {
    Widget* widget = ReadWidget<Widget>(args);
    std::string textName;
    if (widget == nullptr || !args.ReadString(textName)) {
        return nullptr;
    }
    return widget->GetText(textName);
}

int GetText(lua_State* state) {
    ScriptArgs args(state);
    const WidgetText* text = ReadWidgetText(args);
    if (text == nullptr) {
        return 0;
    }
    ScriptPushString(state, StyleOfFont(text->fontId));
    ScriptPushString(state, text->text.c_str());
    ScriptPushNumber(state, text->x);
    ScriptPushNumber(state, text->y);
    ScriptPushNumber(state, text->red);
    ScriptPushNumber(state, text->green);
    ScriptPushNumber(state, text->blue);
    ScriptPushNumber(state, text->alpha);
    ScriptPushNumber(state, text->layer);
    return 9;
}

int SetText(lua_State* state) {
    ScriptArgs args(state);
    WidgetText* text = ReadWidgetText(args);
    TextValues values;
    // The whole text is replaced, so every value must be given except the layer, which falls back
    // to 1. The initialiser below fills WidgetText by position, so its order has to follow the
    // fields of that struct.
    if (text == nullptr || !ReadTextValues(args, values)) {
        return 0;
    }
    *text = WidgetText{FontOfStyle(values.style),
                       values.text,
                       values.x,
                       values.y,
                       values.red,
                       values.green,
                       values.blue,
                       values.alpha,
                       values.layer};
    return 0;
}

// The template functions appear once for each kind, so Button, CheckBox and TextField share code
// under script names of their own. Scripts call by the text here: renaming a C++ function does not
// affect them, but changing the text breaks their calls.
const ScriptBinding GUI_BINDINGS[] = {
    {&CreateCursor, "CreateCursor"},
    {&GetCursorPosition, "GetCursorPosition"},
    {&SetCursorPosition, "SetCursorPosition"},
    {&CreateWithRectangle<Button>, "CreateButton"},
    {&GetPosition<Button>, "GetButtonPosition"},
    {&SetPosition<Button>, "SetButtonPosition"},
    {&CreateWithRectangle<CheckBox>, "CreateCheckBox"},
    {&GetPosition<CheckBox>, "GetCheckBoxPosition"},
    {&SetPosition<CheckBox>, "SetCheckBoxPosition"},
    {&IsChecked, "IsChecked"},
    {&Check, "Check"},
    {&CreateDropBox, "CreateDropBox"},
    {&GetDropBoxPosition, "GetDropBoxPosition"},
    {&SetDropBoxPosition, "SetDropBoxPosition"},
    {&DropBoxAddOption, "DropBoxAddOption"},
    {&DropBoxRemoveOption, "DropBoxRemoveOption"},
    {&DropBoxGetOption, "DropBoxGetOption"},
    {&DropBoxNumberOfOptions, "DropBoxNumberOfOptions"},
    {&GetDropBoxSelected, "GetDropBoxSelected"},
    {&SetDropBoxSelected, "SetDropBoxSelected"},
    {&CreateWithRectangle<TextField>, "CreateTextField"},
    {&GetPosition<TextField>, "GetTextFieldPosition"},
    {&SetPosition<TextField>, "SetTextFieldPosition"},
    {&GetTextFieldEntry, "GetTextFieldEntry"},
    {&SetTextFieldEntry, "SetTextFieldEntry"},
    {&GetTextFieldData, "GetTextFieldData"},
    {&SetTextFieldData, "SetTextFieldData"},
    {&CreateWidget, "CreateWidget"},
    {&RemoveWidget, "RemoveWidget"},
    {&RemoveAllWidgets, "RemoveAllWidgets"},
    {&CreateTextureBox, "CreateTextureBox"},
    {&RemoveTextureBox, "RemoveTextureBox"},
    {&GetTextureBox, "GetTextureBox"},
    {&SetTextureBox, "SetTextureBox"},
    {&CreateText, "CreateText"},
    {&RemoveText, "RemoveText"},
    {&GetText, "GetText"},
    {&SetText, "SetText"},
};

// Stops the build when a row is added or dropped without changing the count.
static_assert(sizeof(GUI_BINDINGS) / sizeof(GUI_BINDINGS[0]) == 38, "the GUI group has 38 bindings");

}  // namespace

// Needs no WidgetManager yet, because the bindings look for it when a script calls them.
void RegisterGuiBindings(ScriptManager& scripts) {
    scripts.RegisterFunctions(GUI_BINDINGS);
}
