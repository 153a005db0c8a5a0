#include "Graphics/LoadingScreen.h"

#include <algorithm>
#include <limits>
#include <memory>

#include "Graphics/Graphics.h"
#include "Graphics/IntroSequence.h"
#include "Graphics/Map.h"
#include "Graphics/TextRenderer.h"
#include "Graphics/TextureManager.h"
#include "Platform/Clock/Clock.h"
#include "Platform/Process/Process.h"
#include "Platform/Window/Window.h"
#include "Utility/Singleton.h"
#include "Utility/ThreadManager.h"
#include "Utility/Timer.h"

namespace {

// Each frame waits this long before it is shown, so the loader keeps most of the processor.
constexpr unsigned FRAME_MILLISECONDS = 20;
// Between the loader's stages the progress creeps by a step each second; the intro's screen
// stops the creep short of the end, which only the loader reaches.
constexpr float CREEP_SECONDS = 1.0f;
constexpr float CREEP_STEP = 0.01f;
constexpr float INTRO_CREEP_LIMIT = 0.99f;
constexpr float NO_CREEP_LIMIT = std::numeric_limits<float>::infinity();
constexpr float SKIPPABLE_PROGRESS = 0.99f;

// The intro's pictures: each slide's time split 0.3 fading in, 0.55 held, 0.15 fading out, over
// a total of 60 seconds for the thirteen slides, each drawn 980 x 785 layout units.
constexpr float SLIDE_FADE_IN = 0.3f;
constexpr float SLIDE_HOLD = 0.55f;
constexpr float SLIDE_FADE_OUT = 0.15f;
constexpr float INTRO_SEQUENCE_SECONDS = 60.0f;
constexpr int INTRO_SLIDES = IntroSequence::INTRO_SLIDE_COUNT;
constexpr Vector3 SLIDE_SIZE{980.0f, 785.0f, 0.0f};

// The bar and its frame, in layout units: 600 wide at full progress.
constexpr float BAR_LEFT = 340.0f;
constexpr float BAR_TOP = 860.0f;
constexpr float BAR_RIGHT = 940.0f;
constexpr float BAR_BOTTOM = 910.0f;
constexpr float BAR_WIDTH = BAR_RIGHT - BAR_LEFT;
constexpr Color OPAQUE_WHITE = 0xFFFFFFFF;
// Once the intro level has loaded, the prompt stands where the bar was.
const char* const SKIP_PROMPT = "Press Space To Skip";
constexpr int SKIP_PROMPT_FONT = TextRenderer::HEADING_FONT;
constexpr ColorValue PROMPT_COLOR{1.0f, 1.0f, 1.0f, 1.0f};
constexpr Color CLEAR_COLOR = 0x00000000;

// The skip keys' presses so far, both keys together.
uint32_t SkipKeyPresses() {
    return Platform::GetWatchedKeyPresses(Platform::WatchedKey::SPACE) +
           Platform::GetWatchedKeyPresses(Platform::WatchedKey::ENTER);
}

// Space or Enter skips the intro's pictures once the level has loaded: held, or pressed since
// the screen last looked (a quick tap may go down and up between two looks). A request to end
// the program does too, so the loader's wait ends and the frame loop can shut down in order.
bool SkipRequested(float progress, uint32_t& pressesSeen) {
    const uint32_t presses = SkipKeyPresses();
    const bool pressed = presses != pressesSeen || Platform::IsWatchedKeyDown(Platform::WatchedKey::SPACE) ||
                         Platform::IsWatchedKeyDown(Platform::WatchedKey::ENTER);
    pressesSeen = presses;
    return (progress > SKIPPABLE_PROGRESS && pressed) || Platform::TerminationRequested();
}

Gfx::Texture* LoadingTexture(const std::string& key) {
    TextureManager* textures = Singleton<TextureManager>::Find();
    return textures != nullptr ? textures->GetTexture(key) : nullptr;
}

// A frame of either screen: begun and cleared to black, then shown. Without a device (a server
// without a window) the frames are only timed.
void BeginFrame() {
    Graphics* graphics = Singleton<Graphics>::Find();
    if (graphics != nullptr && graphics->GetDevice() != nullptr) {
        graphics->GetDevice()->BeginScene();
        graphics->GetDevice()->Clear(Gfx::CLEAR_TARGET | Gfx::CLEAR_ZBUFFER, CLEAR_COLOR, 1.0f, 0);
    }
}

void EndFrame() {
    Graphics* graphics = Singleton<Graphics>::Find();
    if (graphics != nullptr && graphics->GetDevice() != nullptr) {
        graphics->GetDevice()->EndScene();
        graphics->GetDevice()->Present();
    }
}

// The Interface's slide sequence when it has one (from its Start to its Stop); otherwise one of
// the screen's own, without pictures, that keeps the sequence's time.
IntroSequence& SlidesToShow(std::unique_ptr<IntroSequence>& own) {
    if (IntroSequence* sequence = Singleton<IntroSequence>::Find()) {
        return *sequence;
    }
    own = std::make_unique<IntroSequence>();
    return *own;
}

// The intro's screen ends itself: the objective text starts, and the loader, which waits on
// the running flag, goes on. The timer is reset before the flag clears, while the loader still
// waits and so the Map is sure to exist.
void EndIntroScreen(LoadingScreenData& loading) {
    if (Map* map = Singleton<Map>::Find()) {
        map->SetObjectiveTimer(0.0f);
    }
    loading.Stop();
}

}  // namespace

void CreepProgress(LoadingScreenData& loading, double now, double& lastCreep, float limit) {
    if (now - lastCreep <= CREEP_SECONDS) {
        return;
    }
    const float progress = loading.GetProgress();
    if (progress < limit) {
        loading.SetProgress(progress + CREEP_STEP);
    }
    lastCreep = now;
}

void DrawLoadingBar(float progress) {
    Graphics* graphics = Singleton<Graphics>::Find();
    if (graphics == nullptr || graphics->GetDevice() == nullptr) {
        return;
    }
    graphics->SetTextured2DStates();
    graphics->DrawTexturedRect({BAR_LEFT, BAR_TOP}, {BAR_RIGHT, BAR_BOTTOM}, OPAQUE_WHITE,
                               LoadingTexture("loadBarFrame"));
    graphics->DrawTexturedRectUV({BAR_LEFT, BAR_TOP}, {BAR_LEFT + BAR_WIDTH * progress, BAR_BOTTOM}, {0.0f, progress},
                                 {0.0f, 1.0f}, OPAQUE_WHITE, LoadingTexture("loadBar"));
}

void DrawIntroSlide(const IntroSlide& slide, const Vector3& size) {
    Graphics* graphics = Singleton<Graphics>::Find();
    if (graphics == nullptr || graphics->GetDevice() == nullptr) {
        return;
    }
    const auto alpha = static_cast<uint32_t>(std::clamp(slide.alpha, 0.0f, 1.0f) * 255.0f);
    graphics->SetTextured2DStates();
    graphics->DrawTexturedRect({slide.position.x, slide.position.y},
                               {slide.position.x + size.x, slide.position.y + size.y},
                               ColorArgb(alpha, 0xFF, 0xFF, 0xFF), LoadingTexture(slide.texture));
}

void DrawSkipPrompt() {
    Graphics* graphics = Singleton<Graphics>::Find();
    TextRenderer* text = Singleton<TextRenderer>::Find();
    if (graphics == nullptr || graphics->GetDevice() == nullptr || text == nullptr) {
        return;
    }
    // In pixels: the bar's corner at the current layout scale.
    const Vector2 scale = graphics->GetLayoutScale();
    Vector2 position{BAR_LEFT * scale.x, BAR_TOP * scale.y};
    text->DrawTextAt(SKIP_PROMPT, position, PROMPT_COLOR, false, SKIP_PROMPT_FONT);
}

void LoadScreenNoComicProcedure(ThreadData* data) {
    RunLoadScreenNoComic(*static_cast<LoadingScreenData*>(data), Timer());
}

void LoadScreenProcedure(ThreadData* data) {
    RunLoadScreen(*static_cast<LoadingScreenData*>(data), Timer());
}

void RunLoadScreenNoComic(LoadingScreenData& loading, const Timer& clock) {
    TimerMark start;
    clock.Mark(start);
    double lastCreep = 0.0;
    while (loading.IsRunning()) {
        BeginFrame();
        CreepProgress(loading, clock.SecondsSince(start), lastCreep, NO_CREEP_LIMIT);
        DrawLoadingBar(loading.GetProgress());
        Platform::SleepMilliseconds(FRAME_MILLISECONDS);
        EndFrame();
    }
}

void RunLoadScreen(LoadingScreenData& loading, const Timer& clock) {
    std::unique_ptr<IntroSequence> ownSequence;
    IntroSequence& sequence = SlidesToShow(ownSequence);
    sequence.Start(SLIDE_FADE_IN, SLIDE_HOLD, SLIDE_FADE_OUT, INTRO_SEQUENCE_SECONDS, INTRO_SLIDES, SLIDE_SIZE);
    TimerMark start;
    clock.Mark(start);
    double lastCreep = 0.0;
    uint32_t skipPressesSeen = SkipKeyPresses();
    while (loading.IsRunning()) {
        float progress = loading.GetProgress();
        if (sequence.GetElapsed() > INTRO_SEQUENCE_SECONDS || SkipRequested(progress, skipPressesSeen)) {
            EndIntroScreen(loading);
            break;
        }
        BeginFrame();
        sequence.Update();
        if (const IntroSlide* slide = sequence.GetCurrentSlide()) {
            DrawIntroSlide(*slide, sequence.GetSlideSize());
        }
        CreepProgress(loading, clock.SecondsSince(start), lastCreep, INTRO_CREEP_LIMIT);
        progress = loading.GetProgress();
        if (progress > SKIPPABLE_PROGRESS) {
            DrawSkipPrompt();
        } else {
            DrawLoadingBar(progress);
        }
        Platform::SleepMilliseconds(FRAME_MILLISECONDS);
        EndFrame();
    }
}
