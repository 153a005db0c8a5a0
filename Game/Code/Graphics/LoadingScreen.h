#pragma once

class Timer;
struct IntroSlide;
struct LoadingScreenData;
struct ThreadData;
struct Vector3;

// The loading-screen workers that Map::LoadMap starts while it reads a level. Each draws a
// frame every 20 ms or so with the device of Graphics (through the device's second context) and
// presents it; the loader and the worker share only the running flag and the progress of the
// worker's LoadingScreenData. The main thread draws nothing until the loader has joined the
// worker. Without a device the frames are only timed.

// "LoadScreenNoComic": the bar in its frame. Runs until the loader clears the running flag; the
// progress creeps by 0.01 each second between the loader's stages, without limit.
void LoadScreenNoComicProcedure(ThreadData* data);

// "LoadScreen": the intro level's slide sequence over the bar, and "Press Space To Skip" once
// the level has loaded. Ends itself, clearing the running flag and starting the objective
// text, when Space or Enter is pressed after the load or the 60-second sequence has run; the
// creep stops at 0.99.
void LoadScreenProcedure(ThreadData* data);

// The two screens' loops, timing the creep on the clock given: the procedures run them on the
// performance counter; a test moves a clock of its own instead of waiting for real seconds.
void RunLoadScreenNoComic(LoadingScreenData& loading, const Timer& clock);
void RunLoadScreen(LoadingScreenData& loading, const Timer& clock);

// Between the loader's stages the progress creeps: at a frame `now` seconds into the screen,
// once more than a second has passed since `lastCreep`, it grows by 0.01 up to `limit` and
// `lastCreep` becomes `now`. Both screens creep through it on their own clock.
void CreepProgress(LoadingScreenData& loading, double now, double& lastCreep, float limit);

// The pieces of a loading screen's frame, drawn inside a scene, in 1280 x 960 layout units.
// The bar in its frame, filled to the progress (600 units at 1.0).
void DrawLoadingBar(float progress);
// A slide of the intro sequence at its position and alpha.
void DrawIntroSlide(const IntroSlide& slide, const Vector3& size);
// "Press Space To Skip" where the bar stands.
void DrawSkipPrompt();
