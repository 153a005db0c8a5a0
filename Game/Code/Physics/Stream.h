#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>

#include "Platform/Physics/PhysicsStream.h"

// The streams the level mesh is cooked through. Each supports one direction; the operations
// of the other direction read zero and store nothing.

// The typed reads and stores, each as the bytes of its value, over the two buffer operations a
// stream implements.
class ByteStream : public Platform::PhysicsStream {
public:
    uint8_t ReadByte() final { return Read<uint8_t>(); }
    uint16_t ReadWord() final { return Read<uint16_t>(); }
    uint32_t ReadDword() final { return Read<uint32_t>(); }
    float ReadFloat() final { return Read<float>(); }
    double ReadDouble() final { return Read<double>(); }

    ByteStream& StoreByte(uint8_t value) final { return Store(value); }
    ByteStream& StoreWord(uint16_t value) final { return Store(value); }
    ByteStream& StoreDword(uint32_t value) final { return Store(value); }
    ByteStream& StoreFloat(float value) final { return Store(value); }
    ByteStream& StoreDouble(double value) final { return Store(value); }

private:
    template <typename T>
    T Read() {
        T value{};
        ReadBuffer(&value, sizeof(value));
        return value;
    }
    template <typename T>
    ByteStream& Store(T value) {
        StoreBuffer(&value, sizeof(value));
        return *this;
    }
};

// Grows a block of memory as values are stored; the level mesh is cooked into one.
class MemoryWriteStream : public ByteStream {
public:
    MemoryWriteStream() = default;

    void ReadBuffer(void* buffer, size_t size) override;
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
class MemoryReadStream : public ByteStream {
public:
    MemoryReadStream(const uint8_t* data, uint32_t size);

    void ReadBuffer(void* buffer, size_t size) override;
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
class FileStream : public ByteStream {
public:
    FileStream(const char* fileName, bool load);
    ~FileStream() override;
    FileStream(const FileStream&) = delete;
    FileStream& operator=(const FileStream&) = delete;

    bool IsOpen() const { return file != nullptr; }

    void ReadBuffer(void* buffer, size_t size) override;
    FileStream& StoreBuffer(const void* buffer, size_t size) override;

private:
    std::FILE* file;
};
