/*
 * Writes small image files into a temporary directory, loads them with CreateTextureFromFileEx and
 * checks the size, format, level count and texels of the resulting texture. PNG files come from
 * SaveRgbPng, while DDS files are assembled byte by byte so that their headers can also be made
 * wrong on purpose. Texels are compared by locking a level and decoding it, which works for
 * compressed and plain formats alike. The last test needs no device and checks the block encoder
 * against the decoder.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "GfxFixture.h"
#include "Platform/Gfx/Dds.h"
#include "Platform/Gfx/Image.h"
#include "Platform/Gfx/TextureFile.h"
#include "Support/TestSupport.h"

namespace {

using Gfx::OK;

Gfx::Image SolidImage(uint32_t width, uint32_t height, uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
    Gfx::Image image;
    image.width = width;
    image.height = height;
    for (uint32_t i = 0; i < width * height; ++i) {
        // Four bytes per texel in the order red, green, blue, alpha, so a 20 x 10 image holds 800
        // bytes.
        image.rgba.insert(image.rgba.end(), {r, g, b, a});
    }
    return image;
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    // Binary mode keeps bytes that look like line ends from being translated.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void Put32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        // Lowest byte first, as DDS stores its fields: 0x21007 becomes 07 10 02 00. The four bytes
        // must already exist in the vector, as nothing is appended.
        bytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

// A DDS file: the header, then the given levels as they are.
std::vector<uint8_t> DdsFile(uint32_t width, uint32_t height, const char* fourCc,
                             const std::vector<std::vector<uint8_t>>& levels, uint32_t rgbBits = 0) {
    // 4 bytes of magic and a 124-byte header. Fields not written below stay zero.
    std::vector<uint8_t> bytes(128, 0);
    std::memcpy(bytes.data(), "DDS ", 4);
    Put32(bytes, 4, 124);
    Put32(bytes, 8, 0x1007 | 0x20000);
    // Height comes before width in a DDS header.
    Put32(bytes, 12, height);
    Put32(bytes, 16, width);
    Put32(bytes, 28, static_cast<uint32_t>(levels.size()));
    Put32(bytes, 76, 32);
    // With a four-character code the header names a block format; without one it describes plain
    // texels by bit count and one mask per channel.
    if (fourCc != nullptr) {
        Put32(bytes, 80, 0x4);
        std::memcpy(&bytes[84], fourCc, 4);
    } else {
        Put32(bytes, 80, 0x40 | 0x1);
        Put32(bytes, 88, rgbBits);
        Put32(bytes, 92, 0x00FF0000);
        Put32(bytes, 96, 0x0000FF00);
        Put32(bytes, 100, 0x000000FF);
        Put32(bytes, 104, 0xFF000000);
    }
    for (const auto& level : levels) {
        // Levels follow each other with no padding, so the caller must pass them from the largest
        // down.
        bytes.insert(bytes.end(), level.begin(), level.end());
    }
    return bytes;
}

class GfxTextureFile : public GfxFixture {
protected:
    Gfx::TextureLoadOptions Options(uint32_t size, Gfx::Format format) const {
        Gfx::TextureLoadOptions options;
        options.width = size;
        options.height = size;
        options.format = format;
        return options;
    }

    // The color of texel (0, 0) of a level, decoded from whatever format it is in.
    uint32_t FirstTexel(Gfx::Texture& texture, uint32_t level) {
        Gfx::SurfaceDesc desc;
        texture.GetLevelDesc(level, desc);
        Gfx::LockedRect rect;
        EXPECT_EQ(OK, texture.LockRect(level, rect, 0));
        const auto* bytes = static_cast<const uint8_t*>(rect.bits);
        // Copied before the unlock, because the locked pointer may not be used after it. The rows
        // are taken as lying directly one after another.
        std::vector<uint8_t> data(bytes, bytes + Gfx::LevelByteSize(texture.GetFormat(), desc.width, desc.height));
        texture.UnlockRect(level);
        Gfx::Image image;
        EXPECT_TRUE(Gfx::DecodeLevel(data, texture.GetFormat(), desc.width, desc.height, image));
        // Reorders RGBA bytes into an ARGB word, so opaque red (255, 0, 0, 255) reads as
        // 0xFFFF0000.
        return (static_cast<uint32_t>(image.rgba[3]) << 24) | (static_cast<uint32_t>(image.rgba[0]) << 16) |
               (static_cast<uint32_t>(image.rgba[1]) << 8) | image.rgba[2];
    }

    // As a member it exists before SetUp runs, so tests can write and load files by bare name.
    TemporaryWorkingDirectory directory;
};

TEST_F(GfxTextureFile, APngLoadsAtTheAskedSizeWithItsWholeChainCompressed) {
    ASSERT_TRUE(Gfx::SaveRgbPng("red.png", SolidImage(20, 10, 255, 0, 0)));
    std::unique_ptr<Gfx::Texture> texture;
    ASSERT_EQ(OK, Gfx::CreateTextureFromFileEx(*device, "red.png", Options(64, Gfx::FMT_DXT5), texture));
    EXPECT_EQ(device->SupportsCompressedTextures() ? Gfx::FMT_DXT5 : Gfx::FMT_A8R8G8B8, texture->GetFormat());
    // A full chain from 64 down to 1: 64, 32, 16, 8, 4, 2, 1.
    EXPECT_EQ(7u, texture->GetLevelCount());
    Gfx::SurfaceDesc desc;
    texture->GetLevelDesc(0, desc);
    EXPECT_EQ(64u, desc.width);
    EXPECT_EQ(64u, desc.height);
    texture->GetLevelDesc(6, desc);
    EXPECT_EQ(1u, desc.width);
    // Exact equality is fair even after compression, since channels of 0 and 255 survive the 5 and
    // 6 bit colours of a block unchanged.
    EXPECT_EQ(0xFFFF0000u, FirstTexel(*texture, 0));
    EXPECT_EQ(0xFFFF0000u, FirstTexel(*texture, 6));

    // Drawn, it is red on the screen.
    device->SetFVF(Gfx::FVF_XYZRHW | Gfx::FVF_DIFFUSE | Gfx::FVF_TEX1);
    // Field order follows the FVF flags above: position, diffuse colour, texture coordinate. The
    // vertices are white so that the red can come only from the texture.
    struct Vertex {
        float x, y, z, rhw;
        uint32_t color;
        float u, v;
    };
    const Vertex quad[4] = {{0, 0, 0.5f, 1, 0xFFFFFFFF, 0, 0},
                            {40, 0, 0.5f, 1, 0xFFFFFFFF, 1, 0},
                            {40, 40, 0.5f, 1, 0xFFFFFFFF, 1, 1},
                            {0, 40, 0.5f, 1, 0xFFFFFFFF, 0, 1}};
    device->SetTexture(0, texture.get());
    device->Clear(Gfx::CLEAR_TARGET | Gfx::CLEAR_ZBUFFER, 0, 1.0f, 0);
    device->DrawPrimitiveUP(Gfx::PT_TRIANGLEFAN, 2, quad, sizeof(Vertex));
    // Pixel (20, 20) is the middle of the 40 x 40 quad, away from its edges.
    EXPECT_EQ(0xFF0000u, ReadBack()[20 * WIDTH + 20]);
}

TEST_F(GfxTextureFile, TheDefaultSizeRoundsUpToAPowerOfTwoAndKeepsTheFileFormat) {
    ASSERT_TRUE(Gfx::SaveRgbPng("odd.png", SolidImage(20, 10, 0, 0, 255)));
    std::unique_ptr<Gfx::Texture> texture;
    Gfx::TextureLoadOptions options;
    ASSERT_EQ(OK, Gfx::CreateTextureFromFileEx(*device, "odd.png", options, texture));
    Gfx::SurfaceDesc desc;
    texture->GetLevelDesc(0, desc);
    // 20 rounds up to 32 and 10 to 16, each side on its own.
    EXPECT_EQ(32u, desc.width);
    EXPECT_EQ(16u, desc.height);
    EXPECT_EQ(Gfx::FMT_A8R8G8B8, texture->GetFormat());
    // These values ask for the file's own size, so the width stays 20.
    options.width = Gfx::DEFAULT_NONPOW2;
    options.height = Gfx::DEFAULT_NONPOW2;
    options.mipLevels = 1;
    ASSERT_EQ(OK, Gfx::CreateTextureFromFileEx(*device, "odd.png", options, texture));
    texture->GetLevelDesc(0, desc);
    EXPECT_EQ(20u, desc.width);
    EXPECT_EQ(1u, texture->GetLevelCount());
}

TEST_F(GfxTextureFile, ADdsOfTheAskedSizeAndFormatKeepsItsOwnBlocks) {
    // The levels are given unrelated colours on purpose, so that a chain rebuilt from level 0
    // could not pass for the stored one.
    const auto level0 = Gfx::EncodeLevel(SolidImage(8, 8, 0, 255, 0), Gfx::FMT_DXT5);
    const auto level1 = Gfx::EncodeLevel(SolidImage(4, 4, 255, 0, 255), Gfx::FMT_DXT5);
    const auto level2 = Gfx::EncodeLevel(SolidImage(2, 2, 255, 255, 0), Gfx::FMT_DXT5);
    const auto level3 = Gfx::EncodeLevel(SolidImage(1, 1, 0, 0, 255), Gfx::FMT_DXT5);
    WriteBytes("blocks.dds", DdsFile(8, 8, "DXT5", {level0, level1, level2, level3}));
    std::unique_ptr<Gfx::Texture> texture;
    ASSERT_EQ(OK, Gfx::CreateTextureFromFileEx(*device, "blocks.dds", Options(8, Gfx::FMT_DXT5), texture));
    // The load above must succeed even without block compression; just the block checks are
    // skipped.
    if (!device->SupportsCompressedTextures()) {
        GTEST_SKIP() << "no block compression on this renderer";
    }
    // Each level is the file's own (a chain made by halving would be green throughout).
    EXPECT_EQ(0xFF00FF00u, FirstTexel(*texture, 0));
    EXPECT_EQ(0xFFFF00FFu, FirstTexel(*texture, 1));
    EXPECT_EQ(0xFFFFFF00u, FirstTexel(*texture, 2));

    // Asked for another size, the file is decoded, scaled and compressed again.
    ASSERT_EQ(OK, Gfx::CreateTextureFromFileEx(*device, "blocks.dds", Options(32, Gfx::FMT_DXT5), texture));
    Gfx::SurfaceDesc desc;
    texture->GetLevelDesc(0, desc);
    EXPECT_EQ(32u, desc.width);
    EXPECT_EQ(0xFF00FF00u, FirstTexel(*texture, 0));
}

TEST_F(GfxTextureFile, AnUncompressedDdsReadsItsChannelsByTheirMasks) {
    std::vector<uint8_t> texels;
    for (int i = 0; i < 4; ++i) {
        // Read as a little-endian word this is 0x80112233, and the header's masks then pick 0x11
        // as red, 0x22 as green and 0x33 as blue.
        texels.insert(texels.end(), {0x33, 0x22, 0x11, 0x80});  // blue, green, red, alpha in memory
    }
    WriteBytes("plain.dds", DdsFile(2, 2, nullptr, {texels}, 32));
    std::unique_ptr<Gfx::Texture> texture;
    Gfx::TextureLoadOptions options;
    options.mipLevels = 1;
    ASSERT_EQ(OK, Gfx::CreateTextureFromFileEx(*device, "plain.dds", options, texture));
    EXPECT_EQ(Gfx::FMT_A8R8G8B8, texture->GetFormat());
    EXPECT_EQ(0x80112233u, FirstTexel(*texture, 0));
}

TEST_F(GfxTextureFile, BrokenFilesAreRefusedWithoutReadingPastThem) {
    const auto level0 = Gfx::EncodeLevel(SolidImage(64, 64, 0, 255, 0), Gfx::FMT_DXT1);
    std::vector<uint8_t> truncated = DdsFile(64, 64, "DXT1", {level0});
    // DXT1 takes 8 bytes per 4 x 4 block, so the level needs 256 * 8 = 2048 bytes. The cut leaves
    // 1948.
    truncated.resize(truncated.size() - 100);
    WriteBytes("short.dds", truncated);
    // At half a byte per texel these sides call for 2^39 bytes, more than 32 bits can count, while
    // the file ends after its header.
    WriteBytes("huge.dds", DdsFile(1u << 20, 1u << 20, "DXT1", {}));
    WriteBytes("cube.dds", [] {
        auto bytes = DdsFile(4, 4, "DXT1", {std::vector<uint8_t>(8, 0)});
        // Marks the file as a cube map. Its one 8-byte block is the right amount for 4 x 4, so the
        // data is not too short and the flag is what must be refused.
        Put32(bytes, 112, 0x200);
        return bytes;
    }());
    WriteBytes("garbage.png", {0x89, 'P', 'N', 'G', 1, 2, 3});
    // The magic is right, but the file stops long before the 128 bytes of a full header.
    WriteBytes("header.dds", {'D', 'D', 'S', ' ', 124, 0});
    std::unique_ptr<Gfx::Texture> texture;
    for (const char* file : {"short.dds", "huge.dds", "cube.dds", "garbage.png", "header.dds"}) {
        EXPECT_EQ(Gfx::ERR_FAIL, Gfx::CreateTextureFromFileEx(*device, file, Options(64, Gfx::FMT_DXT5), texture))
            << file;
        EXPECT_EQ(nullptr, texture);
    }
    // A missing file has its own code, apart from the one for a file that cannot be decoded.
    EXPECT_EQ(Gfx::ERR_NOTFOUND,
              Gfx::CreateTextureFromFileEx(*device, "absent.png", Options(64, Gfx::FMT_DXT5), texture));
}

TEST_F(GfxTextureFile, TheColorKeyMakesItsTexelsTransparentBlack) {
    Gfx::Image image = SolidImage(4, 4, 255, 0, 255);
    image.rgba[0] = 10;  // one texel that is not the key
    std::vector<uint8_t> png;
    ASSERT_TRUE(Gfx::SaveRgbPng("keyed.png", image));
    // The asked size equals the image's, so no scaling can mix the odd texel with its neighbours.
    Gfx::TextureLoadOptions options = Options(4, Gfx::FMT_A8R8G8B8);
    options.mipLevels = 1;
    // An ARGB value, opaque magenta, which the other 15 texels match exactly.
    options.colorKey = 0xFFFF00FF;
    std::unique_ptr<Gfx::Texture> texture;
    ASSERT_EQ(OK, Gfx::CreateTextureFromFileEx(*device, "keyed.png", options, texture));
    Gfx::LockedRect rect;
    texture->LockRect(0, rect, 0);
    const auto* texels = static_cast<const uint32_t*>(rect.bits);
    // The first texel differs from the key in red alone, 10 or 0x0A, and must be kept: the match
    // is exact.
    EXPECT_EQ(0xFF0A00FFu, texels[0]);
    EXPECT_EQ(0u, texels[1]);
    texture->UnlockRect(0);
}

TEST(GfxImage, BlockFormatsRoundTripTwoColorsWithinTheirPrecision) {
    Gfx::Image image = SolidImage(8, 8, 200, 40, 10, 255);
    // The first 32 texels are the top 4 rows, which are whole blocks, so no block has to hold both
    // colours.
    for (uint32_t i = 0; i < 32; ++i) {
        image.rgba[i * 4 + 0] = 20;
        image.rgba[i * 4 + 2] = 220;
        image.rgba[i * 4 + 3] = 64;
    }
    for (Gfx::Format format : {Gfx::FMT_DXT1, Gfx::FMT_DXT3, Gfx::FMT_DXT5}) {
        Gfx::Image decoded;
        ASSERT_TRUE(Gfx::DecodeLevel(Gfx::EncodeLevel(image, format), format, 8, 8, decoded));
        for (size_t i = 0; i < image.rgba.size(); ++i) {
            const bool alpha = i % 4 == 3;
            // DXT1 is expected to lose the alpha of 64 and come back opaque.
            const int expected = alpha && format == Gfx::FMT_DXT1 ? 255 : image.rgba[i];
            // The tolerances follow the coarsest steps: 4-bit alpha in DXT3 moves by 255 / 15 =
            // 17, and 5-bit colour by about 8.2.
            ASSERT_NEAR(expected, decoded.rgba[i], alpha ? 17 : 9) << "format " << format << " byte " << i;
        }
    }
}

}  // namespace
