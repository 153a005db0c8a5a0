/*
 * Runs the sliding debug console: its bounded list of printed lines, its slide, its typing and its
 * drawing. Each frame Update handles the queued key messages, collects lines from other threads
 * and lets Advance run the current state's operation, which sets progress, 0 for closed and 1 for
 * open. Render places the box by that progress. Key presses reach OnCharacter through OnKeyDown,
 * and Enter passes the finished line to Execute, which looks the command up in a table the
 * constructor fills.
 */
#include "Interface/Console/Console.h"

#include <cstdio>
#include <cstring>

#include "Graphics/Graphics.h"
#include "Graphics/TextureManager.h"
#include "Interface/Font/FontManager.h"
#include "System/Application.h"
#include "System/Event/MessageIds.h"
#include "Utility/Singleton.h"
#include "Utility/Timer.h"

namespace {

const char* const BOX_TEXTURE = "debugConsole";

// Below this the box counts as closed and is not drawn.
constexpr float VISIBLE_PROGRESS = 0.00001f;
// The text: font 0, white at half opacity; the input line 20 units above the box's bottom and
// each printed line 15 units above the one before it.
constexpr int TEXT_FONT = FontManager::CONSOLE_FONT;
constexpr ColorValue TEXT_COLOR{1.0f, 1.0f, 1.0f, 0.5f};
constexpr float INPUT_LINE_OFFSET = 20.0f;
constexpr float LINE_SPACING = 15.0f;

// What a character becomes while shift is held, besides the letters, which become capitals.
const char SHIFT_FROM[] = "1234567890-=`[]\\;',./";
const char SHIFT_TO[] = "!@#$%^&*()_+~{}|:\"<>?";
static_assert(sizeof(SHIFT_FROM) == sizeof(SHIFT_TO), "every shifted character has its counterpart");

// The input line stores one byte per character, so larger codes are dropped.
constexpr uint32_t MAXIMUM_CHARACTER = 0xFF;

uint32_t Shifted(uint32_t character) {
    if (character >= 'a' && character <= 'z') {
        return character - 'a' + 'A';
    }
    for (size_t i = 0; i + 1 < sizeof(SHIFT_FROM); ++i) {
        if (character == static_cast<unsigned char>(SHIFT_FROM[i])) {
            return static_cast<unsigned char>(SHIFT_TO[i]);
        }
    }
    return character;
}

// Linear mix of the two corners: with closed y -480, open y 0 and progress 0.25 the result is
// -360.
Vector3 Blend(const Vector3& closed, const Vector3& open, float progress) {
    return closed * (1.0f - progress) + open * progress;
}

constexpr BoundHandlers<Console>::Binding KEY_BINDINGS[] = {
    {MSG_KEY_DOWN, &Console::OnKeyDown},
    {MSG_KEY_UP, &Console::OnKeyUp},
};

}  // namespace

// Output box.

ConsoleOutputBox::ConsoleOutputBox() : owner(std::this_thread::get_id()) {}

void ConsoleOutputBox::Print(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
    if (std::this_thread::get_id() != owner) {
        const std::lock_guard<std::mutex> lock(handOverMutex);
        Append(handedOver, line);
        return;
    }
    // Lines waiting from other threads go in first, so they stand before this newer one.
    TakeHandedOverLines();
    Append(lines, line);
}

// The lock covers just the swap, so a printing thread waits briefly; appending to lines needs no
// lock because the owning thread alone touches them.
void ConsoleOutputBox::TakeHandedOverLines() {
    std::deque<std::string> taken;
    {
        const std::lock_guard<std::mutex> lock(handOverMutex);
        taken.swap(handedOver);
    }
    for (const std::string& line : taken) {
        Append(lines, line);
    }
}

// Both lists are trimmed here, so the hand-over list stays bounded too while the owner is not
// collecting. At a maximum of 50, the 51st line drops the first.
void ConsoleOutputBox::Append(std::deque<std::string>& into, const std::string& line) const {
    into.push_back(line);
    while (static_cast<int>(into.size()) > maximumLines) {
        into.pop_front();
    }
}

// Console.

const Console::StateOperation Console::STATE_OPERATIONS[4] = {
    &Console::WhileOpening,
    &Console::WhileOpen,
    &Console::WhileClosing,
    &Console::WhileClosed,
};

Console::Console() {
    for (const CommandEntry& entry : COMMANDS) {
        RegisterCommand(entry.word, entry.operation);
    }
    keyHandlers.Bind(KEY_BINDINGS);
}

Console::~Console() = default;

void Console::Setup(const ConsoleRectangle& open, const ConsoleRectangle& closed, Color tint, float seconds) {
    openRectangle = open;
    closedRectangle = closed;
    color = tint;
    slideTime = seconds;
    if (TextureManager* textureManager = Singleton<TextureManager>::Find()) {
        textureManager->Activate(BOX_TEXTURE);
    }
}

// Keys come before the slide, so a toggle pressed this frame already moves the box in this frame's
// Advance.
void Console::Update() {
    ProcessQueue();
    TakeHandedOverLines();
    Advance(static_cast<float>(Singleton<Application>::Get()->GetTimer()->GetFrameTime()));
}

void Console::Advance(float frameTime) {
    elapsed += frameTime;
    // SetState accepts any integer, so the range is checked before it indexes the four-entry
    // table.
    if (state >= OPENING && state <= CLOSED) {
        const StateOperation operation = STATE_OPERATIONS[state];
        (this->*operation)();
    }
}

void Console::WhileOpening() {
    if (elapsed >= slideTime) {
        state = OPEN;
    }
    // With slideTime 0.5 and elapsed 0.2 progress is 0.4; a slide time of zero opens at once
    // instead of dividing by it.
    progress = slideTime > 0.0f ? elapsed / slideTime : 1.0f;
}

void Console::WhileOpen() {
    // Settles on exactly 1, since the last opening step may end a little past slideTime.
    progress = 1.0f;
}

void Console::WhileClosing() {
    if (elapsed >= slideTime) {
        state = CLOSED;
    }
    progress = slideTime > 0.0f ? 1.0f - elapsed / slideTime : 0.0f;
}

void Console::WhileClosed() {
    progress = 0.0f;
    // Unfinished text is dropped once the box is fully closed; a closing slide that is turned back
    // keeps it.
    inputLine.clear();
}

void Console::Toggle() {
    // A slide under way turns back from where it is: what is left of it becomes the new one's
    // elapsed time.
    if (state == OPEN || state == OPENING) {
        // With slideTime 1, turning back at elapsed 0.3 (progress 0.3) gives elapsed 0.7, and
        // closing computes 1 - 0.7 = 0.3, so the box does not jump.
        elapsed = state == OPEN ? 0.0f : slideTime - elapsed;
        state = CLOSING;
    } else {
        elapsed = state == CLOSED ? 0.0f : slideTime - elapsed;
        state = OPENING;
    }
}

void Console::OnKeyDown(const Message& message) {
    const auto* key = dynamic_cast<const KeyMessage*>(&message);
    if (key == nullptr) {
        return;
    }
    if (key->scanCode == GRAVE_SCAN_CODE) {
        Toggle();
    }
    if (key->scanCode == LEFT_SHIFT_SCAN_CODE || key->scanCode == RIGHT_SHIFT_SCAN_CODE) {
        shift = true;
    } else if (key->scanCode == CAPS_LOCK_SCAN_CODE) {
        shift = !shift;
    }
    // Toggle has left the state at OPENING or CLOSING by now, so the grave key's own character
    // never enters the input line.
    OnCharacter(key->character);
}

void Console::OnKeyUp(const Message& message) {
    const auto* key = dynamic_cast<const KeyMessage*>(&message);
    if (key != nullptr && (key->scanCode == LEFT_SHIFT_SCAN_CODE || key->scanCode == RIGHT_SHIFT_SCAN_CODE)) {
        shift = false;
    }
}

void Console::OnCharacter(uint32_t character) {
    if (state != OPEN || character == '\t' || character == '~') {
        return;
    }
    if (character == LINE_FEED) {
        // The copy lets the input line be emptied before the line is echoed and its command runs.
        const std::string line = inputLine;
        inputLine.clear();
        Print(line);
        Execute(line);
        return;
    }
    if (shift) {
        character = Shifted(character);
    }
    if (character == CARRIAGE_RETURN) {
        // pop_back on an empty string is undefined, hence the check.
        if (!inputLine.empty()) {
            inputLine.pop_back();
        }
    } else if (character != 0 && character <= MAXIMUM_CHARACTER) {
        inputLine.push_back(static_cast<char>(character));
    }
}

void Console::Execute(const std::string& line) {
    // Without a blank, find returns npos and the whole line is the word. For "fov 90" the word is
    // "fov", but the command gets the full line, as it reads its argument at a fixed position.
    const std::string word = line.substr(0, line.find(' '));
    const auto found = commandTable.find(word);
    if (found != commandTable.end()) {
        (this->*found->second)(line);
    }
}

void Console::RegisterCommand(const std::string& word, Command operation) {
    commandTable[word] = operation;
}

std::vector<std::string> Console::GetCommandWords() const {
    std::vector<std::string> words;
    for (const auto& [word, operation] : commandTable) {
        words.push_back(word);
    }
    return words;
}

void Console::Post(Message& message, int id) {
    // The id must be set before broadcasting: several requests share one message class, such as
    // ValueMessage, and differ by id.
    message.SetId(id);
    Broadcast(message);
}

ConsoleRectangle Console::GetCurrentRectangle() const {
    return {Blend(closedRectangle.topLeft, openRectangle.topLeft, progress),
            Blend(closedRectangle.bottomRight, openRectangle.bottomRight, progress)};
}

void Console::Render() {
    // Done before the early return, so lines are collected even while the box is closed.
    TakeHandedOverLines();
    if (progress < VISIBLE_PROGRESS || Singleton<Graphics>::Find() == nullptr) {
        return;
    }
    Graphics* graphics = Singleton<Graphics>::Get();
    const ConsoleRectangle box = GetCurrentRectangle();
    TextureManager* textures = Singleton<TextureManager>::Find();
    Gfx::Texture* texture = textures != nullptr ? textures->GetTexture(BOX_TEXTURE) : nullptr;
    graphics->SetTextured2DStates();
    graphics->DrawTexturedRect({box.topLeft.x, box.topLeft.y}, {box.bottomRight.x, box.bottomRight.y}, color, texture);
    if (Singleton<FontManager>::Find() == nullptr) {
        return;
    }
    // The input line at the box's foot; above it the printed lines, the oldest lowest.
    FontManager* fonts = Singleton<FontManager>::Get();
    float y = box.bottomRight.y - INPUT_LINE_OFFSET;
    fonts->DrawText(TEXT_FONT, inputLine, {box.topLeft.x, y, 0.0f}, TEXT_COLOR);
    for (const std::string& line : lines) {
        // With the box's bottom at 480 the input line stands at 460, the oldest printed line at
        // 445 and the next at 430.
        y -= LINE_SPACING;
        fonts->DrawText(TEXT_FONT, line, {box.topLeft.x, y, 0.0f}, TEXT_COLOR);
    }
}
