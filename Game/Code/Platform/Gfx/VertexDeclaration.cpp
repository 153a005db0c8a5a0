/*
 * Translates Direct3D vertex descriptions into what GL attribute setup needs. A fixed vertex
 * format is first expanded by ElementsFromFvf into a list of elements, and MakeVertexLayout checks
 * such a list, ended by DECL_END, and pairs each field with its GL type and attribute location.
 * Both lean on the DECL_TYPES table for sizes. GetDeclaration hands the stored elements back in
 * the form they came in.
 */
#include "Platform/Gfx/VertexDeclaration.h"

#include <epoxy/gl.h>

#include <algorithm>

namespace Gfx {

namespace {

// How GL reads one declaration type: its bytes in the vertex, component count and type, whether
// integers are scaled to the 0 to 1 or -1 to 1 range, and whether the bytes come blue first.
struct DeclTypeInfo {
    uint32_t size;
    int components;
    GLenum glType;
    bool normalized;
    bool bgra;
};

// By declaration type; the two packed 10-bit types have no entry (size 0: not taken).
const DeclTypeInfo DECL_TYPES[] = {
    {4, 1, GL_FLOAT, false, false},          // FLOAT1
    {8, 2, GL_FLOAT, false, false},          // FLOAT2
    {12, 3, GL_FLOAT, false, false},         // FLOAT3
    {16, 4, GL_FLOAT, false, false},         // FLOAT4
    {4, 4, GL_UNSIGNED_BYTE, true, true},    // D3DCOLOR
    {4, 4, GL_UNSIGNED_BYTE, false, false},  // UBYTE4
    {4, 2, GL_SHORT, false, false},          // SHORT2
    {8, 4, GL_SHORT, false, false},          // SHORT4
    {4, 4, GL_UNSIGNED_BYTE, true, false},   // UBYTE4N
    {4, 2, GL_SHORT, true, false},           // SHORT2N
    {8, 4, GL_SHORT, true, false},           // SHORT4N
    {4, 2, GL_UNSIGNED_SHORT, true, false},  // USHORT2N
    {8, 4, GL_UNSIGNED_SHORT, true, false},  // USHORT4N
    {0, 0, 0, false, false},                 // UDEC3
    {0, 0, 0, false, false},                 // DEC3N
    {4, 2, GL_HALF_FLOAT, false, false},     // FLOAT16_2
    {8, 4, GL_HALF_FLOAT, false, false},     // FLOAT16_4
};

// Equals DECLTYPE_UNUSED, 17, as the table has one row for each type before it. Rows must stay in
// the order of DeclType, which is used as the index.
constexpr size_t DECL_TYPE_COUNT = sizeof(DECL_TYPES) / sizeof(DECL_TYPES[0]);

VertexElement Element(uint16_t offset, uint8_t type, uint8_t usage, uint8_t index = 0) {
    return VertexElement{0, offset, type, DECLMETHOD_DEFAULT, usage, index};
}

}  // namespace

// Returns 0 both for types past the table and for the packed ones, so callers need a single test.
uint32_t DeclTypeSize(uint8_t type) {
    return type < DECL_TYPE_COUNT ? DECL_TYPES[type].size : 0;
}

// Fixed slots from 0 to 15: the two colours take 5 and 6, and texture sets 0 to 5 take 10 to 15.
// Both kinds of position share slot 0. -1 means the field has no slot.
int AttributeLocation(uint8_t usage, uint8_t usageIndex) {
    switch (usage) {
        case DECLUSAGE_POSITION:
        case DECLUSAGE_POSITIONT:
            return usageIndex == 0 ? 0 : -1;
        case DECLUSAGE_BLENDWEIGHT:
            return usageIndex == 0 ? 1 : -1;
        case DECLUSAGE_BLENDINDICES:
            return usageIndex == 0 ? 2 : -1;
        case DECLUSAGE_NORMAL:
            return usageIndex == 0 ? 3 : -1;
        case DECLUSAGE_PSIZE:
            return usageIndex == 0 ? 4 : -1;
        case DECLUSAGE_COLOR:
            return usageIndex <= 1 ? 5 + usageIndex : -1;
        case DECLUSAGE_TANGENT:
            return usageIndex == 0 ? 7 : -1;
        case DECLUSAGE_BINORMAL:
            return usageIndex == 0 ? 8 : -1;
        case DECLUSAGE_FOG:
            return usageIndex == 0 ? 9 : -1;
        case DECLUSAGE_TEXCOORD:
            return usageIndex <= 5 ? 10 + usageIndex : -1;
        default:
            return -1;
    }
}

// Returns null for a missing list or any field it cannot take. An element whose usage has no slot
// is still accepted and kept with location -1.
std::shared_ptr<const VertexLayout> MakeVertexLayout(const VertexElement* elements) {
    if (elements == nullptr) {
        return nullptr;
    }
    auto layout = std::make_shared<VertexLayout>();
    for (size_t i = 0; !IsDeclEnd(elements[i]); ++i) {
        // The end marker counts towards the limit, so at most MAX_ELEMENTS - 1 fields fit, and a
        // list without a marker is given up here.
        if (i + 1 >= VertexDeclaration::MAX_ELEMENTS) {
            return nullptr;
        }
        const VertexElement& element = elements[i];
        if (element.stream >= MAX_STREAMS || element.type >= DECL_TYPE_COUNT || DeclTypeSize(element.type) == 0) {
            return nullptr;
        }
        layout->elements.push_back(element);
        const DeclTypeInfo& info = DECL_TYPES[element.type];
        VertexAttribute attribute;
        attribute.element = element;
        attribute.location = AttributeLocation(element.usage, element.usageIndex);
        attribute.components = info.components;
        attribute.glType = info.glType;
        attribute.normalized = info.normalized;
        attribute.bgra = info.bgra;
        layout->attributes.push_back(attribute);
        if (element.usage == DECLUSAGE_POSITIONT) {
            layout->preTransformed = true;
        }
        // Only colour 0 counts as diffuse; colour 1 is the specular one.
        if (element.usage == DECLUSAGE_COLOR && element.usageIndex == 0) {
            layout->hasDiffuse = true;
        }
        if (element.usage == DECLUSAGE_PSIZE) {
            layout->hasPointSize = true;
        }
    }
    return layout;
}

// Fields are laid out in a fixed order with no gaps, each offset being the sum of the sizes before
// it. 0x44 gives a four-float screen position at 0 and a colour at 16; 0x112 gives a position at
// 0, a normal at 12 and one texture set at 24. After a false result the list may hold the fields
// found so far.
bool ElementsFromFvf(uint32_t fvf, std::vector<VertexElement>& elements) {
    elements.clear();
    uint16_t offset = 0;
    const uint32_t position = fvf & FVF_POSITION_MASK;
    if (position == FVF_XYZ) {
        elements.push_back(Element(offset, DECLTYPE_FLOAT3, DECLUSAGE_POSITION));
        offset += 12;
    } else if (position == FVF_XYZRHW) {
        elements.push_back(Element(offset, DECLTYPE_FLOAT4, DECLUSAGE_POSITIONT));
        offset += 16;
    } else if (position != 0) {
        return false;  // blend-weight positions are not taken
    }
    if ((fvf & FVF_NORMAL) != 0) {
        elements.push_back(Element(offset, DECLTYPE_FLOAT3, DECLUSAGE_NORMAL));
        offset += 12;
    }
    if ((fvf & FVF_PSIZE) != 0) {
        elements.push_back(Element(offset, DECLTYPE_FLOAT1, DECLUSAGE_PSIZE));
        offset += 4;
    }
    if ((fvf & FVF_DIFFUSE) != 0) {
        elements.push_back(Element(offset, DECLTYPE_D3DCOLOR, DECLUSAGE_COLOR, 0));
        offset += 4;
    }
    if ((fvf & FVF_SPECULAR) != 0) {
        elements.push_back(Element(offset, DECLTYPE_D3DCOLOR, DECLUSAGE_COLOR, 1));
        offset += 4;
    }
    const uint32_t sets = (fvf & FVF_TEXCOUNT_MASK) >> FVF_TEXCOUNT_SHIFT;
    // Also keeps the shift below in range: the last set, 7, has its size code at bits 30 and 31.
    if (sets > 8) {
        return false;
    }
    for (uint32_t set = 0; set < sets; ++set) {
        // Two bits per set, the inverse of FvfTexCoordSize: codes 0, 1, 2 and 3 mean 2, 3, 4 and 1
        // floats. Three floats for set 1 are stored as 1 << 18, and shifting right by 18 gives
        // code 1, FLOAT3.
        const uint32_t code = (fvf >> (set * 2 + 16)) & 3;
        static const uint8_t TYPES[4] = {DECLTYPE_FLOAT2, DECLTYPE_FLOAT3, DECLTYPE_FLOAT4, DECLTYPE_FLOAT1};
        elements.push_back(Element(offset, TYPES[code], DECLUSAGE_TEXCOORD, static_cast<uint8_t>(set)));
        offset += static_cast<uint16_t>(DeclTypeSize(TYPES[code]));
    }
    return true;
}

// The furthest end of any field: for 0x44 the colour at 16 ends at 20. 0 means the format was
// refused or has no fields.
uint32_t FvfVertexSize(uint32_t fvf) {
    std::vector<VertexElement> elements;
    if (!ElementsFromFvf(fvf, elements)) {
        return 0;
    }
    uint32_t size = 0;
    for (const VertexElement& element : elements) {
        size = std::max(size, element.offset + DeclTypeSize(element.type));
    }
    return size;
}

// count is output only and includes the end marker, so the caller's array needs room for every
// field plus one. On failure count is left as it was.
Result VertexDeclaration::GetDeclaration(VertexElement* elements, uint32_t& count) const {
    if (elements == nullptr || !layout) {
        return ERR_INVALIDCALL;
    }
    count = 0;
    for (const VertexElement& element : layout->elements) {
        elements[count++] = element;
    }
    elements[count++] = DECL_END;
    return OK;
}

}  // namespace Gfx
