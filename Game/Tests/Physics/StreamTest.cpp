/*
 * Exercises the binary streams: one that grows in memory, one that reads a given block, and one
 * over a file. Stores are chained and reads must follow in the same order with the same types,
 * since nothing here marks where a value begins. Both memory tests and the file test also use a
 * stream in the wrong direction, which must yield zero or have no effect.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Physics/Stream.h"
#include "Platform/Physics/Cooking.h"
#include "Support/TestSupport.h"

namespace {

TEST(MemoryWriteStream, GrowsToWhatAStoreNeedsPlus4096AndKeepsTheBytes) {
    MemoryWriteStream stream;
    EXPECT_EQ(nullptr, stream.GetData());
    // The first byte needs 1 and sets the capacity to 1 + 4096 = 4097; the other 18 bytes fit, so
    // it does not grow again.
    stream.StoreByte(0x11).StoreWord(0x2233).StoreDword(0x44556677u).StoreFloat(1.5f).StoreDouble(-2.25);
    EXPECT_EQ(19u, stream.GetUsedSize());
    EXPECT_EQ(1u + 4096u, stream.GetCapacity());
    std::vector<uint8_t> block(5000, 0xAB);
    stream.StoreBuffer(block.data(), block.size());
    EXPECT_EQ(5019u, stream.GetUsedSize());
    // 19 + 5000 = 5019 exceeds 4097, so the stream grows once more, to 9115.
    EXPECT_EQ(5019u + 4096u, stream.GetCapacity());
    EXPECT_EQ(0xAB, stream.GetData()[5018]);
    // Reading a write stream gives nothing.
    EXPECT_EQ(0u, stream.ReadDword());
    EXPECT_EQ(0.0, stream.ReadDouble());
}

TEST(MemoryReadStream, ReadsBackWhatWasStoredAndNeverPastTheEnd) {
    MemoryWriteStream written;
    written.StoreByte(7).StoreWord(600).StoreDword(70000).StoreFloat(0.25f).StoreDouble(1e100);
    const char text[] = "tail";
    written.StoreBuffer(text, sizeof(text));
    MemoryReadStream read(written.GetData(), written.GetUsedSize());
    EXPECT_EQ(7, read.ReadByte());
    EXPECT_EQ(600, read.ReadWord());
    EXPECT_EQ(70000u, read.ReadDword());
    EXPECT_EQ(0.25f, read.ReadFloat());
    EXPECT_EQ(1e100, read.ReadDouble());
    char back[sizeof(text)];
    read.ReadBuffer(back, sizeof(back));
    EXPECT_STREQ("tail", back);
    // Reading exactly to the end is no overrun; only the next read sets the flag.
    EXPECT_FALSE(read.HasOverrun());
    EXPECT_EQ(0u, read.ReadDword());
    EXPECT_TRUE(read.HasOverrun());
    // Storing into a read stream changes nothing.
    read.StoreDword(5);
    EXPECT_EQ(0u, read.ReadDword());
    MemoryReadStream empty(nullptr, 0);
    EXPECT_EQ(0.0f, empty.ReadFloat());
}

TEST(FileStream, StoresAndLoadsTheSameValues) {
    TemporaryWorkingDirectory directory;
    {
        FileStream out("cooked.bin", false);
        ASSERT_TRUE(out.IsOpen());
        out.StoreDword(0xCAFEF00Du).StoreFloat(3.5f).StoreByte(9);
        EXPECT_EQ(0u, out.ReadDword());
    }
    // Opened after the block above has destroyed the writer.
    FileStream in("cooked.bin", true);
    ASSERT_TRUE(in.IsOpen());
    EXPECT_EQ(0xCAFEF00Du, in.ReadDword());
    EXPECT_EQ(3.5f, in.ReadFloat());
    EXPECT_EQ(9, in.ReadByte());
    EXPECT_EQ(0, in.ReadWord());  // past the end
    FileStream missing("missing.bin", true);
    EXPECT_FALSE(missing.IsOpen());
    EXPECT_EQ(0.0, missing.ReadDouble());
    missing.StoreDword(1);
}

}  // namespace
