#include "Game/App.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "Ai/EnemyThink.h"
#include "Ai/WaypointGraph.h"
#include "Game/Profile.h"
#include "Graphics/Graphics.h"
#include "Input/KeyMap.h"
#include "Interface/Interface.h"
#include "Network/Client.h"
#include "Platform/Process/Process.h"
#include "Platform/Window/Window.h"
#include "Scripting/ScriptManager.h"
#include "System/Event/MessageBus.h"
#include "System/SystemHandler.h"
#include "Utility/DebugOutput.h"
#include "Utility/Singleton.h"
#include "Utility/Timer.h"

namespace {

// A setting's line in the file; the value held without a valid file is the Application's.
struct SettingDefault {
    const char* key;
    int written;  // what the first-run file says
    const char* indent;
};

const char* const TWENTY_BLANKS = "                    ";
const char* const FIVE_TABS = "\t\t\t\t\t";

// TEXTURE_DETAIL runs at 512 although the first-run file says 256.
const SettingDefault SETTING_DEFAULTS[App::SETTING_COUNT] = {
    {"WIDTHDEFAULT", 1280, ""},           {"HEIGHTDEFAULT", 960, TWENTY_BLANKS},
    {"WIDTHSAVED", 1024, TWENTY_BLANKS},  {"HEIGHTSAVED", 768, TWENTY_BLANKS},
    {"WINDOWED", 1, TWENTY_BLANKS},       {"REFRESHINTERVAL", 1, TWENTY_BLANKS},
    {"GAME_STATE", 1, TWENTY_BLANKS},     {"PARALLAX_MAPPING", 1, TWENTY_BLANKS},
    {"NORMAL_MAPPING", 1, TWENTY_BLANKS}, {"SPECULAR_MAPPING", 1, TWENTY_BLANKS},
    {"TEXTURE_DETAIL", 256, FIVE_TABS},
};

// The sizes the layout scale and the aspect ratio divide by.
bool IsDivisorSetting(int index) {
    return index >= App::WIDTHDEFAULT && index <= App::HEIGHTSAVED;
}

// Reads an integer the way "%i" does (decimal, hexadecimal after "0x", octal after a leading
// "0"), held to the range of a 32-bit integer. False when no digit follows.
bool ReadScanInteger(FILE* file, int& value) {
    int c = std::fgetc(file);
    while (c != EOF && std::isspace(c)) {
        c = std::fgetc(file);
    }
    std::string text;
    if (c == '+' || c == '-') {
        text += static_cast<char>(c);
        c = std::fgetc(file);
    }
    int base = 10;
    if (c == '0') {
        text += '0';
        base = 8;
        c = std::fgetc(file);
        if (c == 'x' || c == 'X') {
            text += 'x';
            base = 16;
            c = std::fgetc(file);
        }
    }
    const auto isDigit = [base](int ch) {
        if (base == 16) {
            return std::isxdigit(ch) != 0;
        }
        return base == 8 ? (ch >= '0' && ch <= '7') : std::isdigit(ch) != 0;
    };
    bool digits = base == 8;  // a lone "0" is a number
    while (c != EOF && isDigit(c)) {
        text += static_cast<char>(c);
        digits = true;
        c = std::fgetc(file);
    }
    if (c != EOF) {
        std::ungetc(c, file);
    }
    if (base == 16 && !digits) {
        value = 0;  // "0x" without hex digits reads as the 0 before the x
        return true;
    }
    if (!digits) {
        return false;
    }
    errno = 0;
    const long long parsed = std::strtoll(text.c_str(), nullptr, 0);
    if (parsed > INT_MAX) {
        value = INT_MAX;
    } else if (parsed < INT_MIN) {
        value = INT_MIN;
    } else {
        value = static_cast<int>(parsed);
    }
    return true;
}

void WriteDefaultSettingsFile() {
    FILE* file = std::fopen(App::SETTINGS_FILE, "w");
    if (file == nullptr) {
        return;
    }
    for (const SettingDefault& setting : SETTING_DEFAULTS) {
        std::fprintf(file, "%s-\t%d\t;%s\n", setting.indent, setting.written, setting.key);
    }
    std::fclose(file);
}

}  // namespace

App::App() = default;

App::~App() = default;

void App::Initialize() {
    // A key pressed or a window closed before the program began is not the program's.
    Platform::ResetWindowEvents();
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    LoadSettings();
    CreateCoreObjects();
    CreateSingletons();
    // The enemies join the server's gameplay, and their waypoint graph keeps every level's
    // waypoints, for the run.
    Singleton<EnemyRules>::Create();
    Singleton<WaypointGraph>::Create();
    RegisterScriptBindings(*Singleton<ScriptManager>::Get());
    activeSystems = 0xFFFF;
    timer->Start();
    Singleton<Profile>::Get()->Init();
    Singleton<Client>::Get()->Initialize();
    systemHandler->StartAll();
    Singleton<KeyMap>::Get()->Load();
    Singleton<ScriptManager>::Get()->RunScript("Scripts\\GameInitialize.lua");
}

void App::Run() {
    while (running) {
        timer->Tick();
        const float frameTime = static_cast<float>(timer->GetFrameTime());
        Graphics* graphics = Singleton<Graphics>::Find();
        if (settings[WINDOWED] != 0 && graphics != nullptr) {
            Platform::SetWindowTitle(Singleton<Graphics>::Get()->GetWindow()->GetHandle(), FormatFrameTitle(frameTime));
        }
        if (!PumpMessages()) {
            break;
        }
        messageBus->Dispatch();
        systemHandler->UpdateAll();
    }
}

void App::Shutdown() {
    SaveSettings();
    activeSystems = 0;
    Singleton<KeyMap>::Get()->Save();
    systemHandler->StopAll();
    DestroySingletons();
    DestroyCoreObjects();
}

void App::LoadSettings() {
    UseDefaultSettings();
    FILE* file = std::fopen(SETTINGS_FILE, "r");
    if (file == nullptr) {
        WriteDefaultSettingsFile();
        return;
    }
    // Only the sequence of '-' markers counts: each is followed by one separator character and
    // the value; the keys and everything else between are skipped. A read error ends the
    // reading as the end of the file does.
    int count = 0;
    int lastValue = 0;
    for (int c = 0; count < SETTING_COUNT && (c = std::fgetc(file)) != EOF;) {
        if (c != '-') {
            continue;
        }
        std::fgetc(file);
        int value = 0;
        if (ReadScanInteger(file, value)) {
            lastValue = value;
        }
        settings[count] = lastValue;
        ++count;
    }
    const bool unreadable = std::ferror(file) != 0;
    std::fclose(file);
    // A file that opens but cannot be read (a folder of that name, a failing disk) counts as a
    // missing one.
    if (unreadable) {
        UseDefaultSettings();
        WriteDefaultSettingsFile();
        return;
    }
    for (int i = 0; i < SETTING_COUNT; ++i) {
        if (IsDivisorSetting(i) && settings[i] <= 0) {
            settings[i] = GetDefaultSetting(i);
        }
    }
}

void App::SaveSettings() const {
    FILE* file = std::fopen(SETTINGS_FILE, "w");
    if (file == nullptr) {
        return;
    }
    for (int i = 0; i < SETTING_COUNT; ++i) {
        std::fprintf(file, "-\t%d\t;%s\n", settings[i], SETTING_DEFAULTS[i].key);
    }
    std::fclose(file);
}

std::string App::FormatFrameTitle(float frameTime) {
    char title[512];
    std::snprintf(title, sizeof(title), "Quelmarvik - Update Length: %f secs     FPS: %f", frameTime, 1.0f / frameTime);
    return title;
}

bool App::PumpMessages() {
    if (Platform::TerminationRequested()) {
        Platform::ClearTerminationRequest();
        Quit();
    }
    // At most one window message a frame, handed to its window's procedure (the Escape rule,
    // and a closed window ending the program as "KillGame" does).
    Platform::WindowMessage message;
    if (Platform::PeekWindowMessage(message)) {
        Platform::DispatchWindowMessage(message);
    }
    return true;
}

App* GetApp() {
    return Singleton<App>::Get();
}

Console* GetConsole() {
    return Singleton<Interface>::Get()->GetConsole();
}

Graphics* GetGraphics() {
    return Singleton<Graphics>::Get();
}
