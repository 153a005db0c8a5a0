#include "Graphics/LoadingScreen.h"

#include "Graphics/Map.h"
#include "Platform/Clock/Clock.h"
#include "Platform/Process/Process.h"
#include "Platform/Window/Window.h"
#include "Utility/Singleton.h"
#include "Utility/ThreadManager.h"
#include "Utility/Timer.h"

namespace {

constexpr unsigned FRAME_MILLISECONDS = 20;
constexpr float CREEP_SECONDS = 1.0f;
constexpr float CREEP_STEP = 0.01f;
constexpr float INTRO_CREEP_LIMIT = 0.99f;
constexpr float INTRO_SEQUENCE_SECONDS = 60.0f;
constexpr float SKIPPABLE_PROGRESS = 0.99f;

// Space or Enter skips the intro's pictures once the level has loaded. A request to end the
// program does too, so the loader's wait ends and the frame loop can shut down in order.
bool SkipRequested(float progress) {
    const bool keyDown = Platform::IsWatchedKeyDown(Platform::WatchedKey::SPACE) ||
                         Platform::IsWatchedKeyDown(Platform::WatchedKey::ENTER);
    return (progress > SKIPPABLE_PROGRESS && keyDown) || Platform::TerminationRequested();
}

}  // namespace

void LoadScreenNoComicProcedure(ThreadData* data) {
    auto* loading = static_cast<LoadingScreenData*>(data);
    const Timer timer;
    TimerMark creep;
    timer.Mark(creep);
    while (loading->running) {
        float progress = loading->progress;
        if (timer.SecondsSince(creep) > CREEP_SECONDS) {
            progress += CREEP_STEP;
            loading->progress = progress;
            timer.Mark(creep);
        }
        Platform::SleepMilliseconds(FRAME_MILLISECONDS);
    }
}

void LoadScreenProcedure(ThreadData* data) {
    auto* loading = static_cast<LoadingScreenData*>(data);
    const Timer timer;
    TimerMark sequence;
    TimerMark creep;
    timer.Mark(sequence);
    timer.Mark(creep);
    while (loading->running) {
        float progress = loading->progress;
        if (timer.SecondsSince(sequence) > INTRO_SEQUENCE_SECONDS || SkipRequested(progress)) {
            // The objective text is reset before the flag clears, while the loader still waits
            // on the flag and so the Map is sure to exist.
            if (Singleton<Map>::Exists()) {
                Singleton<Map>::Get()->SetObjectiveTimer(0.0f);
            }
            loading->running = false;
            break;
        }
        if (timer.SecondsSince(creep) > CREEP_SECONDS) {
            if (progress < INTRO_CREEP_LIMIT) {
                progress += CREEP_STEP;
            }
            loading->progress = progress;
            timer.Mark(creep);
        }
        Platform::SleepMilliseconds(FRAME_MILLISECONDS);
    }
}
