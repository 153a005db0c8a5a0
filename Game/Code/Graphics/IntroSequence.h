#pragma once

#include <map>
#include <memory>
#include <string>

#include "Platform/Math/Math.h"
#include "Utility/Timer.h"

// One picture of the intro sequence.
struct IntroSlide {
    Vector3 position;  // top-left corner in layout units; z carries no meaning
    Vector3 velocity;  // drift per second while the slide is current
    std::string texture;
    float alpha = 0.0f;  // 0 to 1, written by IntroSequence::Update
};

// Full-screen pictures shown one after another, each fading in, holding and fading out while it
// drifts. The sequence keeps its own clock, so it measures real time whatever the App's frames
// do. It is started, updated and read by one thread at a time (the loading screen's, while a
// level loads).
class IntroSequence {
public:
    // The pictures of the intro level's story: "intro1" to "intro13".
    static constexpr int INTRO_SLIDE_COUNT = 13;

    IntroSequence();
    ~IntroSequence();
    IntroSequence(const IntroSequence&) = delete;
    IntroSequence& operator=(const IntroSequence&) = delete;

    // Appends a slide under the next index.
    void AddSlide(const std::string& texture, const Vector3& position, const Vector3& velocity);
    // Starts from the first slide: the three fractions of each slide's time (total / count) for
    // fading in, holding and fading out. Slides keep the positions and alphas they last had.
    void Start(float fadeInFraction, float holdFraction, float fadeOutFraction, float total, int count,
               const Vector3& size);
    // Measures the time since the last update (or Start) and advances by it.
    void Update();
    // Advances by the given seconds: picks the current slide, sets its alpha and drifts it.
    void Advance(float seconds);

    // The slide of the current index; null before any slide was added.
    IntroSlide* GetCurrentSlide();
    // A slide by index; null outside 0 to count - 1.
    const IntroSlide* GetSlide(int index) const;
    int GetCurrentIndex() const { return current; }
    int GetSlideCount() const { return slideCount; }
    float GetElapsed() const { return elapsed; }
    float GetLastStep() const { return lastStep; }
    Vector3 GetSlideSize() const { return slideSize; }
    float GetFadeInTime() const { return fadeInTime; }
    float GetHoldTime() const { return holdTime; }
    float GetFadeOutTime() const { return fadeOutTime; }
    float GetTimePerSlide() const { return timePerSlide; }
    // The sequence's own clock (a test drives it instead of waiting for real seconds).
    Timer& GetTimer() { return *timer; }

private:
    float fadeInTime = 0.0f;
    float holdTime = 0.0f;
    float fadeOutTime = 0.0f;
    float timePerSlide = 0.0f;
    float totalTime = 0.0f;
    float elapsed = 0.0f;
    float lastStep = 0.0f;
    TimerMark mark = 0;
    std::unique_ptr<Timer> timer;
    std::map<int, std::unique_ptr<IntroSlide>> slides;
    int current = 0;
    int slideCount = 0;
    Vector3 slideSize;
};
