/*
 * Turns clock time into the index, opacity and drift of one slide. Slides are stored under
 * consecutive indices, Start sets the times per slide and rewinds, and each Update passes the time
 * since the shared mark to Advance, which writes into the current slide.
 */
#include "Graphics/IntroSequence.h"

#include <algorithm>
#include <cmath>

IntroSequence::IntroSequence() : timer(std::make_unique<Timer>()) {
    timer->Mark(mark);
}

IntroSequence::~IntroSequence() = default;

void IntroSequence::AddSlide(const std::string& texture, const Vector3& position, const Vector3& velocity) {
    auto slide = std::make_unique<IntroSlide>();
    slide->texture = texture;
    slide->position = position;
    slide->velocity = velocity;
    slides[slideCount] = std::move(slide);
    ++slideCount;
}

void IntroSequence::Start(float fadeInFraction, float holdFraction, float fadeOutFraction, float total, int count,
                          const Vector3& size) {
    totalTime = total;
    // A count below one shows no slide: the times stay zero and nothing fades.
    timePerSlide = count > 0 ? total / static_cast<float>(count) : 0.0f;
    // For example, a total of 26 over 13 slides gives 2 seconds each; fractions 0.25, 0.5 and 0.25
    // then give 0.5, 1 and 0.5 seconds.
    fadeInTime = fadeInFraction * timePerSlide;
    holdTime = holdFraction * timePerSlide;
    fadeOutTime = fadeOutFraction * timePerSlide;
    timer->Mark(mark);
    elapsed = 0.0f;
    lastStep = 0.0f;
    current = 0;
    slideSize = size;
}

void IntroSequence::Update() {
    Advance(timer->Lap(mark));
}

void IntroSequence::Advance(float seconds) {
    lastStep = seconds;
    elapsed += seconds;
    if (slideCount == 0 || !(timePerSlide > 0.0f)) {
        return;
    }
    // After the total time the last slide stays current, and its period keeps cycling.
    const double index = std::floor(static_cast<double>(elapsed) / static_cast<double>(timePerSlide));
    // Clamped as a double, so a huge index cannot overflow the cast. With 13 slides of 2 seconds,
    // 5 seconds picks index 2, and 30 gives 15, held at 12.
    current = index > static_cast<double>(slideCount - 1) ? slideCount - 1 : static_cast<int>(std::max(index, 0.0));
    const float local = std::fmod(elapsed, timePerSlide);
    IntroSlide& slide = *slides[current];
    // A zero fade-in time fails this test once local is 0 or more, which avoids dividing by zero.
    if (local < fadeInTime) {
        slide.alpha = local / fadeInTime;
    } else if (local < fadeInTime + holdTime) {
        slide.alpha = 1.0f;
    } else {
        slide.alpha = fadeOutTime > 0.0f ? 1.0f - (local - fadeInTime - holdTime) / fadeOutTime : 0.0f;
    }
    // The whole step moves the slide current at its end, even if the step began in the previous
    // slide's time.
    slide.position += slide.velocity * seconds;
}

IntroSlide* IntroSequence::GetCurrentSlide() {
    const auto found = slides.find(current);
    return found != slides.end() ? found->second.get() : nullptr;
}

const IntroSlide* IntroSequence::GetSlide(int index) const {
    const auto found = slides.find(index);
    return found != slides.end() ? found->second.get() : nullptr;
}
