#pragma once

#include <string>

#include "Platform/Gfx/Image.h"

// Drawing tests compare a frame read back from the device with a picture the project keeps under
// Game/Tests/References/<name>.png. The references change only on purpose:
//
//     QUELMARVIK_UPDATE_REFERENCES=1 ./test.sh -R <test>
//
// writes the frames those tests draw as the new references (look at them before committing).
// A failed comparison leaves the frame and a difference picture under
// <build>/Game/Tests/ReferenceFailures/ for a look.

// How far a frame may stray from its reference: a pixel differs when one of its channels is
// more than channelTolerance apart, and the frame matches while at most differingFraction of its
// pixels differ (software rasterisers round edges and mip levels a little differently).
struct ReferenceTolerance {
    int channelTolerance = 8;
    double differingFraction = 0.002;
};

// The outcome of one comparison, with a sentence for the test's failure message.
struct ReferenceComparison {
    bool matches = false;
    std::string explanation;
};

// Compares the frame with the reference of the name (or, when updating, stores it as the new one).
ReferenceComparison CompareWithReference(const std::string& name, const Gfx::Image& frame,
                                         const ReferenceTolerance& tolerance = {});

// The frame as an image: pixels 0x00RRGGBB in rows from the top, as the device reads them back.
Gfx::Image ImageFromPixels(const uint32_t* pixels, uint32_t width, uint32_t height);
