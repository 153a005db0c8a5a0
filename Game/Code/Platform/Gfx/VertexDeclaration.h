#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Platform/Gfx/Types.h"

namespace Gfx {

// Where one vertex field goes in the device's programs.
struct VertexAttribute {
    VertexElement element;
    int location = -1;  // -1: a field no program reads
    int components = 0;
    uint32_t glType = 0;
    bool normalized = false;
    bool bgra = false;
};

// The fields of a vertex and how the device feeds them to its programs. Shared between the
// declaration objects and the device, so a declaration may go while the device still uses it.
struct VertexLayout {
    std::vector<VertexElement> elements;  // without the end marker
    std::vector<VertexAttribute> attributes;
    uint32_t fvf = 0;             // the format it was made from, or 0
    bool preTransformed = false;  // positions are screen pixels with 1/w
    bool hasDiffuse = false;
    bool hasPointSize = false;
};

// A vertex layout made from elements. Program inputs by usage: POSITION and POSITIONT at
// location 0, BLENDWEIGHT 1, BLENDINDICES 2, NORMAL 3, PSIZE 4, COLOR0 5, COLOR1 6, TANGENT 7,
// BINORMAL 8, FOG 9, TEXCOORD0 to TEXCOORD5 at 10 to 15.
class VertexDeclaration {
public:
    explicit VertexDeclaration(std::shared_ptr<const VertexLayout> layout) : layout(std::move(layout)) {}

    // Copies the elements, with the end marker, into the caller's array of at least
    // MAX_ELEMENTS entries, and says how many it wrote (the marker included).
    Result GetDeclaration(VertexElement* elements, uint32_t& count) const;
    const std::shared_ptr<const VertexLayout>& GetLayout() const { return layout; }

    static constexpr uint32_t MAX_ELEMENTS = 65;

private:
    std::shared_ptr<const VertexLayout> layout;
};

// The program input location of a usage, or -1.
int AttributeLocation(uint8_t usage, uint8_t usageIndex);
// Builds a layout from elements ending with DECL_END; null when an element is malformed.
std::shared_ptr<const VertexLayout> MakeVertexLayout(const VertexElement* elements);
// The elements of a fixed vertex format (without the end marker); false for a format the
// device does not take.
bool ElementsFromFvf(uint32_t fvf, std::vector<VertexElement>& elements);
// Bytes of a vertex of the format; 0 for one the device does not take.
uint32_t FvfVertexSize(uint32_t fvf);
// Bytes of one element of the type; 0 for an unknown type.
uint32_t DeclTypeSize(uint8_t type);

}  // namespace Gfx
