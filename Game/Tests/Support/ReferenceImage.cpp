/*
 * Decides whether a drawn frame still looks like its stored picture. CompareWithReference either
 * writes the frame as the new reference, when the environment asks for it, or loads the old one,
 * checks the sizes and then counts the differing pixels. A failed comparison saves the frame for
 * inspection, with a difference picture when the sizes agree. ImageFromPixels prepares device
 * pixels for this comparison.
 */
#include "Support/ReferenceImage.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "Support/TestSupport.h"

namespace {

// Only the exact value "1" switches to writing; unset, "0" or "true" all compare.
bool UpdatingReferences() {
    const char* value = std::getenv("QUELMARVIK_UPDATE_REFERENCES");
    return value != nullptr && std::string(value) == "1";
}

std::filesystem::path ReferencePath(const std::string& name) {
    return SourceDirectory() / "Game" / "Tests" / "References" / (name + ".png");
}

// Makes the folder as well, so the result can be handed straight to a save.
std::filesystem::path FailurePath(const std::string& name, const std::string& suffix) {
    const std::filesystem::path folder = GameDirectory().parent_path() / "Game" / "Tests" / "ReferenceFailures";
    std::filesystem::create_directories(folder);
    return folder / (name + suffix + ".png");
}

// Red where the frames differ beyond the tolerance, the frame darkened elsewhere.
Gfx::Image DifferencePicture(const Gfx::Image& frame, const Gfx::Image& reference, int channelTolerance) {
    // Both images must have the same size, which the caller has checked, since one index serves
    // both. Starting from a copy keeps the size and the alpha of the frame.
    Gfx::Image difference = frame;
    for (size_t i = 0; i + 3 < frame.rgba.size(); i += 4) {
        bool differs = false;
        for (size_t c = 0; c < 3; ++c) {
            differs = differs || std::abs(int(frame.rgba[i + c]) - int(reference.rgba[i + c])) > channelTolerance;
        }
        for (size_t c = 0; c < 3; ++c) {
            // A differing pixel becomes 255, 0, 0; elsewhere a channel of 200 becomes 50, so that
            // the red stands out.
            difference.rgba[i + c] = differs ? (c == 0 ? 255 : 0) : uint8_t(frame.rgba[i + c] / 4);
        }
    }
    return difference;
}

}  // namespace

Gfx::Image ImageFromPixels(const uint32_t* pixels, uint32_t width, uint32_t height) {
    Gfx::Image image;
    image.width = width;
    image.height = height;
    // Widened before multiplying, so that the product is not computed in 32 bits.
    image.rgba.resize(size_t(width) * height * 4);
    for (size_t i = 0; i < size_t(width) * height; ++i) {
        // The cast keeps the low byte after the shift: 0x00FF8000 gives 255, 128, 0. The top byte
        // is ignored and the picture is made opaque.
        image.rgba[i * 4 + 0] = uint8_t(pixels[i] >> 16);
        image.rgba[i * 4 + 1] = uint8_t(pixels[i] >> 8);
        image.rgba[i * 4 + 2] = uint8_t(pixels[i]);
        image.rgba[i * 4 + 3] = 255;
    }
    return image;
}

ReferenceComparison CompareWithReference(const std::string& name, const Gfx::Image& frame,
                                         const ReferenceTolerance& tolerance) {
    const std::filesystem::path path = ReferencePath(name);
    // This comes before loading, so a reference that does not exist yet can be created.
    if (UpdatingReferences()) {
        std::filesystem::create_directories(path.parent_path());
        const bool saved = Gfx::SaveRgbPng(path.string(), frame);
        return {saved, saved ? "reference written: " + path.string() : "could not write " + path.string()};
    }
    Gfx::Image reference;
    std::string error;
    if (!Gfx::LoadImageFile(path.string(), reference, error)) {
        Gfx::SaveRgbPng(FailurePath(name, "-frame").string(), frame);
        return {false, "no reference picture " + path.string() + " (" + error +
                           "); make it with QUELMARVIK_UPDATE_REFERENCES=1"};
    }
    if (reference.width != frame.width || reference.height != frame.height) {
        Gfx::SaveRgbPng(FailurePath(name, "-frame").string(), frame);
        std::ostringstream text;
        text << "frame is " << frame.width << "x" << frame.height << ", reference " << reference.width << "x"
             << reference.height;
        return {false, text.str()};
    }
    size_t differing = 0;
    for (size_t i = 0; i + 3 < frame.rgba.size(); i += 4) {
        for (size_t c = 0; c < 3; ++c) {
            if (std::abs(int(frame.rgba[i + c]) - int(reference.rgba[i + c])) > tolerance.channelTolerance) {
                ++differing;
                // A pixel counts once, however many of its channels differ. Alpha is not compared.
                break;
            }
        }
    }
    const size_t pixelCount = size_t(frame.width) * frame.height;
    // An empty frame would otherwise divide zero by zero, and the resulting NaN would fail the
    // test below.
    const double fraction = pixelCount == 0 ? 0.0 : double(differing) / double(pixelCount);
    std::ostringstream text;
    text << differing << " of " << pixelCount << " pixels differ from " << path.string();
    // With the default tolerance a frame of 800x600 has 480000 pixels, so 960 may differ and 961
    // fail.
    if (fraction <= tolerance.differingFraction) {
        return {true, text.str()};
    }
    Gfx::SaveRgbPng(FailurePath(name, "-frame").string(), frame);
    Gfx::SaveRgbPng(FailurePath(name, "-difference").string(),
                    DifferencePicture(frame, reference, tolerance.channelTolerance));
    // The empty name suffix does not matter here, as only the folder is used.
    text << " (frame and difference under " << FailurePath(name, "").parent_path().string() << ")";
    return {false, text.str()};
}
