#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>

#include "Platform/Physics/PhysicsStream.h"

// The streams the level mesh is cooked through. Each supports one direction; the operations
// of the other direction read zero and store nothing.

// Grows a block of memory as values are stored; the level mesh is cooked into one.
class MemoryWriteStream : public Platform::PhysicsStream {
public:
    MemoryWriteStream() = default;

    uint8_t ReadByte() override { return 0; }
    uint16_t ReadWord() override { return 0; }
    uint32_t ReadDword() override { return 0; }
    float ReadFloat() override { return 0.0f; }
    double ReadDouble() override { return 0.0; }
    void ReadBuffer(void* buffer, size_t size) override;

    MemoryWriteStream& StoreByte(uint8_t value) override;
    MemoryWriteStream& StoreWord(uint16_t value) override;
    MemoryWriteStream& StoreDword(uint32_t value) override;
    MemoryWriteStream& StoreFloat(float value) override;
    MemoryWriteStream& StoreDouble(double value) override;
    // Appends the bytes, growing the block to used size + size + 4096 when it is too small. A
    // store that would pass 4 GiB is dropped.
    MemoryWriteStream& StoreBuffer(const void* buffer, size_t size) override;

    const uint8_t* GetData() const { return data.get(); }
    uint32_t GetUsedSize() const { return usedSize; }
    uint32_t GetCapacity() const { return capacity; }

private:
    uint32_t usedSize = 0;
    uint32_t capacity = 0;
    std::unique_ptr<uint8_t[]> data;
};

// Reads back what a MemoryWriteStream holds, from a cursor that never passes the end: a read
// beyond it gives zeros and leaves the cursor at the end.
class MemoryReadStream : public Platform::PhysicsStream {
public:
    MemoryReadStream(const uint8_t* data, uint32_t size);

    uint8_t ReadByte() override;
    uint16_t ReadWord() override;
    uint32_t ReadDword() override;
    float ReadFloat() override;
    double ReadDouble() override;
    void ReadBuffer(void* buffer, size_t size) override;

    MemoryReadStream& StoreByte(uint8_t) override { return *this; }
    MemoryReadStream& StoreWord(uint16_t) override { return *this; }
    MemoryReadStream& StoreDword(uint32_t) override { return *this; }
    MemoryReadStream& StoreFloat(float) override { return *this; }
    MemoryReadStream& StoreDouble(double) override { return *this; }
    MemoryReadStream& StoreBuffer(const void*, size_t) override { return *this; }

    // True once a read asked for more than was left.
    bool HasOverrun() const { return overrun; }

private:
    const uint8_t* cursor;
    const uint8_t* end;
    bool overrun = false;
};

// The same operations over a file opened "rb" (load) or "wb" (store). Reads of a file that
// did not open, or past its end, give zeros.
class FileStream : public Platform::PhysicsStream {
public:
    FileStream(const char* fileName, bool load);
    ~FileStream() override;
    FileStream(const FileStream&) = delete;
    FileStream& operator=(const FileStream&) = delete;

    bool IsOpen() const { return file != nullptr; }

    uint8_t ReadByte() override;
    uint16_t ReadWord() override;
    uint32_t ReadDword() override;
    float ReadFloat() override;
    double ReadDouble() override;
    void ReadBuffer(void* buffer, size_t size) override;

    FileStream& StoreByte(uint8_t value) override;
    FileStream& StoreWord(uint16_t value) override;
    FileStream& StoreDword(uint32_t value) override;
    FileStream& StoreFloat(float value) override;
    FileStream& StoreDouble(double value) override;
    FileStream& StoreBuffer(const void* buffer, size_t size) override;

private:
    std::FILE* file;
};
