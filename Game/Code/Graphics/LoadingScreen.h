#pragma once

struct LoadingScreenData;
struct ThreadData;

// The loading-screen workers that Map::LoadMap starts while it reads a level: they keep the
// screen alive and share only the running flag and the progress of their LoadingScreenData.
// Each frame advances the shared progress and waits its 20 ms; the drawing of the frames (the
// bar, the intro's pictures and skip prompt) comes with the graphics layer, and the intro's
// skip on Space or Enter with the input devices.

// "LoadScreenNoComic": the bar alone. Runs until the loader clears the running flag; the
// progress creeps by 0.01 each second between the loader's stages, without limit.
void LoadScreenNoComicProcedure(ThreadData* data);

// "LoadScreen": the intro level's picture sequence. Ends itself, clearing the running flag
// and starting the objective text, when the 60-second sequence has run; the creep stops at
// 0.99.
void LoadScreenProcedure(ThreadData* data);

// What a loading screen keeps between its frames, in seconds of the clock that drives it.
struct LoadingScreenTimes {
    double start = 0.0;      // when the screen began
    double lastCreep = 0.0;  // when the progress last crept
};

// One frame of each screen at the time `now` of its clock; false when the screen has ended.
// The procedures above run them on the real clock every 20 ms.
bool LoadScreenNoComicFrame(LoadingScreenData& loading, LoadingScreenTimes& times, double now);
bool LoadScreenFrame(LoadingScreenData& loading, LoadingScreenTimes& times, double now);
