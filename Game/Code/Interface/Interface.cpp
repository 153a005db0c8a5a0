/*
 * Connects the debug console, the intro slides and the front-end draw calls to the rest of the
 * program. Start lays out the console, fills an intro sequence and then publishes it through its
 * Singleton; Stop and the destructor withdraw it before it is freed. The Hud and the widgets are
 * not owned here but looked up on every call, so they may come and go between frames.
 */
#include "Interface/Interface.h"

#include "Interface/Hud/Hud.h"
#include "Interface/Widgets/Widgets.h"
#include "System/Application.h"
#include "Utility/Singleton.h"

namespace {

// The slides start in the four corners in turn (top-left, top-right, bottom-right, bottom-left)
// and drift towards the opposite corner at 40 layout units a second on each axis.
struct SlideStart {
    const char* texture;
    Vector3 position;
    Vector3 velocity;
};

constexpr Vector3 TOP_LEFT{10.0f, 10.0f, 0.0f};
constexpr Vector3 TOP_RIGHT{250.0f, 10.0f, 0.0f};
constexpr Vector3 BOTTOM_RIGHT{250.0f, 200.0f, 0.0f};
constexpr Vector3 BOTTOM_LEFT{10.0f, 200.0f, 0.0f};
constexpr Vector3 DOWN_RIGHT{40.0f, 40.0f, 1.0f};
constexpr Vector3 DOWN_LEFT{-40.0f, 40.0f, 1.0f};
constexpr Vector3 UP_LEFT{-40.0f, -40.0f, 1.0f};
constexpr Vector3 UP_RIGHT{40.0f, -40.0f, 1.0f};

// Thirteen slides make three rounds of the four corners plus one, so intro13 starts at the top
// left like intro1. The array takes its size from the sequence's constant: an entry too many does
// not compile, and a missing one would leave a null texture name.
const SlideStart INTRO_SLIDES[IntroSequence::INTRO_SLIDE_COUNT] = {
    {"intro1", TOP_LEFT, DOWN_RIGHT},  {"intro2", TOP_RIGHT, DOWN_LEFT},   {"intro3", BOTTOM_RIGHT, UP_LEFT},
    {"intro4", BOTTOM_LEFT, UP_RIGHT}, {"intro5", TOP_LEFT, DOWN_RIGHT},   {"intro6", TOP_RIGHT, DOWN_LEFT},
    {"intro7", BOTTOM_RIGHT, UP_LEFT}, {"intro8", BOTTOM_LEFT, UP_RIGHT},  {"intro9", TOP_LEFT, DOWN_RIGHT},
    {"intro10", TOP_RIGHT, DOWN_LEFT}, {"intro11", BOTTOM_RIGHT, UP_LEFT}, {"intro12", BOTTOM_LEFT, UP_RIGHT},
    {"intro13", TOP_LEFT, DOWN_RIGHT},
};

}  // namespace

Interface::Interface() {
    name = "Interface";
}

Interface::~Interface() {
    // An Interface that goes without its stop must not leave its slides standing for the
    // loading screen of a later run.
    Singleton<IntroSequence>::Withdraw(introSequence.get());
}

void Interface::Print(const std::string& line) {
    console.Print(line);
}

void Interface::Start() {
    const auto width = static_cast<float>(Singleton<Application>::Get()->GetSetting(Application::WIDTHDEFAULT));
    // The first rectangle is the open box, the second the closed one. The closed bottom of -1 lies
    // above the top edge at 0, so the box has no visible height when closed.
    console.Setup({{0.0f, 0.0f, 0.0f}, {width, CONSOLE_OPEN_BOTTOM, 0.0f}},
                  {{0.0f, 0.0f, 0.0f}, {width, CONSOLE_CLOSED_BOTTOM, 0.0f}}, CONSOLE_COLOR, CONSOLE_SLIDE_SECONDS);
    introSequence = std::make_unique<IntroSequence>();
    for (const SlideStart& slide : INTRO_SLIDES) {
        introSequence->AddSlide(slide.texture, slide.position, slide.velocity);
    }
    // Published only after the loop, so whoever finds the sequence sees it with its slides already
    // added.
    Singleton<IntroSequence>::Provide(introSequence.get());
}

void Interface::Update() {
    console.Update();
}

void Interface::Stop() {
    // Withdrawn while the object still exists; resetting first would leave the Singleton pointing
    // at freed memory.
    Singleton<IntroSequence>::Withdraw(introSequence.get());
    introSequence.reset();
}

bool Interface::IsConsoleClosed() const {
    return console.GetState() == ConsoleOutputBox::CLOSED;
}

bool Interface::IsMenuOpen() const {
    const WidgetManager* widgets = Singleton<WidgetManager>::Find();
    // Without a widget manager no menu can hold the mouse, so the answer is false.
    return widgets != nullptr && widgets->HoldsCursor();
}

void Interface::DrawGun() {
    if (Hud* hud = Singleton<Hud>::Find()) {
        hud->RenderGun();
    }
}

void Interface::DrawHud() {
    if (Hud* hud = Singleton<Hud>::Find()) {
        hud->Render();
    }
}

void Interface::DrawWidgets() {
    if (WidgetManager* widgets = Singleton<WidgetManager>::Find()) {
        widgets->Render();
    }
}

void Interface::DrawConsole() {
    console.Render();
}
