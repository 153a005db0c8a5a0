#include "Graphics/LoadingScreen.h"

#include <limits>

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

// The progress creeps by CREEP_STEP each time more than CREEP_SECONDS have passed, up to the
// limit.
void Creep(LoadingScreenData& loading, LoadingScreenTimes& times, double now, float limit) {
    if (now - times.lastCreep > CREEP_SECONDS) {
        float progress = loading.progress;
        if (progress < limit) {
            progress += CREEP_STEP;
        }
        loading.progress = progress;
        times.lastCreep = now;
    }
}

// Runs the frames on the real clock until one ends the screen or the loader clears the flag.
void RunFrames(ThreadData* data, bool (*frame)(LoadingScreenData&, LoadingScreenTimes&, double)) {
    auto* loading = static_cast<LoadingScreenData*>(data);
    const Timer timer;
    TimerMark begin;
    timer.Mark(begin);
    LoadingScreenTimes times;
    while (loading->running && frame(*loading, times, timer.SecondsSince(begin))) {
        Platform::SleepMilliseconds(FRAME_MILLISECONDS);
    }
}

}  // namespace

bool LoadScreenNoComicFrame(LoadingScreenData& loading, LoadingScreenTimes& times, double now) {
    Creep(loading, times, now, std::numeric_limits<float>::infinity());
    return true;
}

bool LoadScreenFrame(LoadingScreenData& loading, LoadingScreenTimes& times, double now) {
    if (now - times.start > INTRO_SEQUENCE_SECONDS || SkipRequested(loading.progress)) {
        // The objective text is reset before the flag clears, while the loader still waits on
        // the flag and so the Map is sure to exist.
        if (Singleton<Map>::Exists()) {
            Singleton<Map>::Get()->SetObjectiveTimer(0.0f);
        }
        loading.running = false;
        return false;
    }
    Creep(loading, times, now, INTRO_CREEP_LIMIT);
    return true;
}

void LoadScreenNoComicProcedure(ThreadData* data) {
    RunFrames(data, &LoadScreenNoComicFrame);
}

void LoadScreenProcedure(ThreadData* data) {
    RunFrames(data, &LoadScreenFrame);
}
