#pragma once

#include <cstddef>
#include <cstdint>

namespace Platform {

// The byte stream that triangle-mesh cooking writes and mesh creation reads. Values are stored
// in the machine's byte order; a stream only has to support the direction it is used in.
class PhysicsStream {
public:
    virtual ~PhysicsStream() = default;

    virtual uint8_t ReadByte() = 0;
    virtual uint16_t ReadWord() = 0;
    virtual uint32_t ReadDword() = 0;
    virtual float ReadFloat() = 0;
    virtual double ReadDouble() = 0;
    // Fills size bytes of buffer.
    virtual void ReadBuffer(void* buffer, size_t size) = 0;

    virtual PhysicsStream& StoreByte(uint8_t value) = 0;
    virtual PhysicsStream& StoreWord(uint16_t value) = 0;
    virtual PhysicsStream& StoreDword(uint32_t value) = 0;
    virtual PhysicsStream& StoreFloat(float value) = 0;
    virtual PhysicsStream& StoreDouble(double value) = 0;
    virtual PhysicsStream& StoreBuffer(const void* buffer, size_t size) = 0;
};

}  // namespace Platform
