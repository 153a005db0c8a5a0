/*
 * Moves raw bytes to and from memory or a file for the typed reads and stores of ByteStream. The
 * write stream owns a growing block, while the read stream only walks over memory that its caller
 * must keep alive. Failures raise no error: reads are filled with zeros and stores are dropped.
 */
#include "Physics/Stream.h"

#include <cstring>
#include <limits>

namespace {

// The growth step of a memory stream beyond what a store needs.
constexpr uint32_t WRITE_STREAM_GROWTH = 4096;

}  // namespace

void MemoryWriteStream::ReadBuffer(void* buffer, size_t size) {
    if (buffer != nullptr && size > 0) {
        std::memset(buffer, 0, size);
    }
}

MemoryWriteStream& MemoryWriteStream::StoreBuffer(const void* buffer, size_t size) {
    if (buffer == nullptr || size == 0) {
        return *this;
    }
    // Taking the growth step off first means that neither needed nor grown below can wrap around
    // 32 bits.
    const size_t room = std::numeric_limits<uint32_t>::max() - WRITE_STREAM_GROWTH - usedSize;
    if (size > room) {
        return *this;
    }
    const uint32_t needed = usedSize + static_cast<uint32_t>(size);
    if (needed > capacity) {
        // A first store of 4 bytes allocates 4100, so the next 4096 bytes fit without another
        // copy.
        const uint32_t grown = needed + WRITE_STREAM_GROWTH;
        auto block = std::make_unique<uint8_t[]>(grown);
        if (usedSize > 0) {
            std::memcpy(block.get(), data.get(), usedSize);
        }
        // The old block is released here, so its bytes must have been copied by now.
        data = std::move(block);
        capacity = grown;
    }
    std::memcpy(data.get() + usedSize, buffer, size);
    usedSize = needed;
    return *this;
}

MemoryReadStream::MemoryReadStream(const uint8_t* data, uint32_t size)
    : cursor(data), end(data == nullptr ? nullptr : data + size) {}

void MemoryReadStream::ReadBuffer(void* buffer, size_t size) {
    if (buffer == nullptr || size == 0) {
        return;
    }
    // A read is all or nothing: with 2 bytes left, a 4-byte read gives four zeros and drops those
    // 2.
    if (static_cast<size_t>(end - cursor) < size) {
        std::memset(buffer, 0, size);
        cursor = end;
        overrun = true;
        return;
    }
    std::memcpy(buffer, cursor, size);
    cursor += size;
}

FileStream::FileStream(const char* fileName, bool load) : file(std::fopen(fileName, load ? "rb" : "wb")) {}

FileStream::~FileStream() {
    if (file != nullptr) {
        std::fclose(file);
    }
}

void FileStream::ReadBuffer(void* buffer, size_t size) {
    if (buffer == nullptr || size == 0) {
        return;
    }
    const size_t read = file != nullptr ? std::fread(buffer, 1, size, file) : 0;
    // Unlike the memory stream, a short file read keeps the bytes it got and zeros only the rest.
    if (read < size) {
        std::memset(static_cast<uint8_t*>(buffer) + read, 0, size - read);
    }
}

FileStream& FileStream::StoreBuffer(const void* buffer, size_t size) {
    if (file != nullptr && buffer != nullptr && size > 0) {
        std::fwrite(buffer, 1, size, file);
    }
    return *this;
}
