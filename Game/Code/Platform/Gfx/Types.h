#pragma once

#include <cstdint>
#include <cstring>

#include "Platform/Window/Window.h"

// The vocabulary of the graphics device: results, states and their values, vertex formats and
// declarations, formats, pools and the records the device fills. The value enumerations keep the
// numbers of the Direct3D 9 interface the game is written against (a cull mode of 3 culls
// counter-clockwise faces, a colour operation of 1 disables a stage, format 0x44 is a screen
// vertex with a colour), so numbers the game passes mean what its design says.
namespace Gfx {

enum Result : int32_t {
    OK = 0,
    ERR_DEVICELOST,      // nothing can be drawn or reset yet
    ERR_DEVICENOTRESET,  // lost, and a Reset brings it back
    ERR_INVALIDCALL,     // bad arguments or the wrong moment
    ERR_NOTAVAILABLE,    // the platform cannot do it
    ERR_OUTOFVIDEOMEMORY,
    ERR_NOTFOUND,  // a file, technique or parameter that does not exist
    ERR_FAIL,      // anything else (a file that does not decode, a program that does not link)
};

inline bool Succeeded(Result result) {
    return result == OK;
}

// The value D3DX takes for "choose for me" in sizes, mip counts and filters.
constexpr uint32_t DEFAULT_VALUE = 0xFFFFFFFF;
// A size taken from the file as it is, without rounding up to a power of two.
constexpr uint32_t DEFAULT_NONPOW2 = 0xFFFFFFFE;

// Float-valued states travel as the bits of the float.
inline uint32_t FloatBits(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

inline float BitsFloat(uint32_t bits) {
    float value;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

// Render states the device keeps; each notes its kind of value.
enum RenderState : int {
    RS_ZENABLE = 0,        // bool
    RS_FILLMODE,           // FillMode
    RS_ZWRITEENABLE,       // bool
    RS_ALPHATESTENABLE,    // bool
    RS_SRCBLEND,           // Blend
    RS_DESTBLEND,          // Blend
    RS_CULLMODE,           // Cull
    RS_ZFUNC,              // Compare
    RS_ALPHAREF,           // 0 to 255
    RS_ALPHAFUNC,          // Compare
    RS_ALPHABLENDENABLE,   // bool
    RS_BLENDOP,            // BlendOp
    RS_TEXTUREFACTOR,      // colour
    RS_LIGHTING,           // bool
    RS_AMBIENT,            // colour
    RS_COLORVERTEX,        // bool
    RS_LOCALVIEWER,        // bool
    RS_SPECULARENABLE,     // bool
    RS_POINTSIZE,          // float
    RS_POINTSIZE_MIN,      // float
    RS_POINTSIZE_MAX,      // float
    RS_POINTSPRITEENABLE,  // bool
    RS_POINTSCALEENABLE,   // bool
    RS_POINTSCALE_A,       // float
    RS_POINTSCALE_B,       // float
    RS_POINTSCALE_C,       // float
    RS_COLORWRITEENABLE,   // mask: 1 red, 2 green, 4 blue, 8 alpha
    RENDER_STATE_COUNT
};

enum FillMode : uint32_t { FILL_POINT = 1, FILL_WIREFRAME = 2, FILL_SOLID = 3 };
enum Cull : uint32_t { CULL_NONE = 1, CULL_CW = 2, CULL_CCW = 3 };
enum Compare : uint32_t {
    CMP_NEVER = 1,
    CMP_LESS,
    CMP_EQUAL,
    CMP_LESSEQUAL,
    CMP_GREATER,
    CMP_NOTEQUAL,
    CMP_GREATEREQUAL,
    CMP_ALWAYS
};
enum Blend : uint32_t {
    BLEND_ZERO = 1,
    BLEND_ONE,
    BLEND_SRCCOLOR,
    BLEND_INVSRCCOLOR,
    BLEND_SRCALPHA,
    BLEND_INVSRCALPHA,
    BLEND_DESTALPHA,
    BLEND_INVDESTALPHA,
    BLEND_DESTCOLOR,
    BLEND_INVDESTCOLOR,
    BLEND_SRCALPHASAT
};
enum BlendOp : uint32_t { BLENDOP_ADD = 1, BLENDOP_SUBTRACT, BLENDOP_REVSUBTRACT, BLENDOP_MIN, BLENDOP_MAX };

// Texture-stage states of the fixed-function stages.
enum TextureStageState : int {
    TSS_COLOROP = 0,
    TSS_COLORARG1,
    TSS_COLORARG2,
    TSS_ALPHAOP,
    TSS_ALPHAARG1,
    TSS_ALPHAARG2,
    TSS_TEXCOORDINDEX,
    TEXTURE_STAGE_STATE_COUNT
};

enum TextureOp : uint32_t {
    TOP_DISABLE = 1,
    TOP_SELECTARG1,
    TOP_SELECTARG2,
    TOP_MODULATE,
    TOP_MODULATE2X,
    TOP_MODULATE4X,
    TOP_ADD,
    TOP_ADDSIGNED,
    TOP_ADDSIGNED2X,
    TOP_SUBTRACT,
    TOP_ADDSMOOTH,
    TOP_BLENDDIFFUSEALPHA,
    TOP_BLENDTEXTUREALPHA,
    TOP_BLENDFACTORALPHA,
    TOP_BLENDTEXTUREALPHAPM,
    TOP_BLENDCURRENTALPHA
};

// Stage arguments, optionally with the modifiers or-ed in.
enum TextureArg : uint32_t {
    TA_DIFFUSE = 0,
    TA_CURRENT = 1,
    TA_TEXTURE = 2,
    TA_TFACTOR = 3,
    TA_SPECULAR = 4,
    TA_COMPLEMENT = 0x10,
    TA_ALPHAREPLICATE = 0x20
};

enum SamplerState : int {
    SAMP_ADDRESSU = 0,
    SAMP_ADDRESSV,
    SAMP_MAGFILTER,
    SAMP_MINFILTER,
    SAMP_MIPFILTER,
    SAMPLER_STATE_COUNT
};
enum TextureAddress : uint32_t { TADDRESS_WRAP = 1, TADDRESS_MIRROR, TADDRESS_CLAMP, TADDRESS_BORDER };
enum TextureFilter : uint32_t { TEXF_NONE = 0, TEXF_POINT, TEXF_LINEAR, TEXF_ANISOTROPIC };

// The fixed-function stages and samplers the device offers.
constexpr int MAX_TEXTURE_STAGES = 4;
constexpr int MAX_STREAMS = 4;

enum TransformState : int { TS_WORLD = 0, TS_VIEW, TS_PROJECTION, TRANSFORM_STATE_COUNT };

enum PrimitiveType : uint32_t {
    PT_POINTLIST = 1,
    PT_LINELIST,
    PT_LINESTRIP,
    PT_TRIANGLELIST,
    PT_TRIANGLESTRIP,
    PT_TRIANGLEFAN
};

// Clear targets.
enum ClearFlags : uint32_t { CLEAR_TARGET = 1, CLEAR_ZBUFFER = 2, CLEAR_STENCIL = 4 };

// Fixed vertex formats: the bits of a vertex's fields, in the order they lie in the vertex.
enum FvfBits : uint32_t {
    FVF_XYZ = 0x002,
    FVF_XYZRHW = 0x004,  // a position already in screen pixels, with the reciprocal of w
    FVF_NORMAL = 0x010,
    FVF_PSIZE = 0x020,
    FVF_DIFFUSE = 0x040,
    FVF_SPECULAR = 0x080,
    FVF_TEX0 = 0x000,
    FVF_TEX1 = 0x100,
    FVF_TEX2 = 0x200,
    FVF_TEXCOUNT_MASK = 0xF00,
    FVF_TEXCOUNT_SHIFT = 8,
    FVF_POSITION_MASK = 0x00E,
};

// The number of floats of texture set `index` (2 unless said otherwise), in the bits above 16.
constexpr uint32_t FvfTexCoordSize(int size, int index) {
    const uint32_t code = size == 1 ? 3u : size == 3 ? 1u : size == 4 ? 2u : 0u;
    return code << (index * 2 + 16);
}

enum DeclType : uint8_t {
    DECLTYPE_FLOAT1 = 0,
    DECLTYPE_FLOAT2,
    DECLTYPE_FLOAT3,
    DECLTYPE_FLOAT4,
    DECLTYPE_D3DCOLOR,
    DECLTYPE_UBYTE4,
    DECLTYPE_SHORT2,
    DECLTYPE_SHORT4,
    DECLTYPE_UBYTE4N,
    DECLTYPE_SHORT2N,
    DECLTYPE_SHORT4N,
    DECLTYPE_USHORT2N,
    DECLTYPE_USHORT4N,
    DECLTYPE_UDEC3,
    DECLTYPE_DEC3N,
    DECLTYPE_FLOAT16_2,
    DECLTYPE_FLOAT16_4,
    DECLTYPE_UNUSED
};
enum DeclMethod : uint8_t { DECLMETHOD_DEFAULT = 0 };
enum DeclUsage : uint8_t {
    DECLUSAGE_POSITION = 0,
    DECLUSAGE_BLENDWEIGHT,
    DECLUSAGE_BLENDINDICES,
    DECLUSAGE_NORMAL,
    DECLUSAGE_PSIZE,
    DECLUSAGE_TEXCOORD,
    DECLUSAGE_TANGENT,
    DECLUSAGE_BINORMAL,
    DECLUSAGE_TESSFACTOR,
    DECLUSAGE_POSITIONT,
    DECLUSAGE_COLOR,
    DECLUSAGE_FOG,
    DECLUSAGE_DEPTH,
    DECLUSAGE_SAMPLE
};

// One field of a vertex; a list of them ends with DECL_END.
struct VertexElement {
    uint16_t stream = 0;
    uint16_t offset = 0;
    uint8_t type = DECLTYPE_UNUSED;
    uint8_t method = DECLMETHOD_DEFAULT;
    uint8_t usage = DECLUSAGE_POSITION;
    uint8_t usageIndex = 0;
};

constexpr VertexElement DECL_END = {0xFF, 0, DECLTYPE_UNUSED, 0, 0, 0};

inline bool IsDeclEnd(const VertexElement& element) {
    return element.stream == 0xFF && element.type == DECLTYPE_UNUSED;
}

enum Format : uint32_t {
    FMT_UNKNOWN = 0,
    FMT_A8R8G8B8,  // 32 bits, bytes blue, green, red, alpha in memory
    FMT_X8R8G8B8,  // the same, alpha unused
    FMT_A8,
    FMT_DXT1,
    FMT_DXT3,
    FMT_DXT5,
    FMT_D24S8,
};

enum Pool : uint32_t { POOL_DEFAULT = 0, POOL_MANAGED, POOL_SYSTEMMEM, POOL_SCRATCH };

enum LockFlags : uint32_t { LOCK_READONLY = 0x10, LOCK_DISCARD = 0x2000, LOCK_NOOVERWRITE = 0x1000 };

// Device behaviour at creation.
enum CreateFlags : uint32_t {
    CREATE_MULTITHREADED = 0x04,
    CREATE_SOFTWARE_VERTEXPROCESSING = 0x20,
    CREATE_HARDWARE_VERTEXPROCESSING = 0x40,
};

enum DeviceType : uint32_t { DEVTYPE_HAL = 1, DEVTYPE_REF = 2 };
enum SwapEffect : uint32_t { SWAPEFFECT_DISCARD = 1, SWAPEFFECT_FLIP = 2, SWAPEFFECT_COPY = 3 };
enum PresentInterval : uint32_t {
    PRESENT_INTERVAL_DEFAULT = 0,
    PRESENT_INTERVAL_ONE = 1,
    PRESENT_INTERVAL_IMMEDIATE = 0x80000000
};

struct PresentParameters {
    uint32_t backBufferWidth = 0;  // 0: the window's size
    uint32_t backBufferHeight = 0;
    Format backBufferFormat = FMT_UNKNOWN;
    uint32_t backBufferCount = 0;
    uint32_t multiSampleType = 0;
    uint32_t multiSampleQuality = 0;
    SwapEffect swapEffect = SWAPEFFECT_DISCARD;
    Platform::WindowHandle deviceWindow = nullptr;
    bool windowed = true;
    bool enableAutoDepthStencil = false;
    Format autoDepthStencilFormat = FMT_UNKNOWN;
    uint32_t flags = 0;
    uint32_t fullScreenRefreshRate = 0;
    uint32_t presentationInterval = PRESENT_INTERVAL_DEFAULT;
};

struct Viewport {
    uint32_t x = 0;
    uint32_t y = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    float minZ = 0.0f;
    float maxZ = 1.0f;
};

struct DisplayMode {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t refreshRate = 0;
    Format format = FMT_UNKNOWN;
};

struct SurfaceDesc {
    Format format = FMT_UNKNOWN;
    Pool pool = POOL_DEFAULT;
    uint32_t width = 0;
    uint32_t height = 0;
};

// A rectangle in pixels: left and top inside, right and bottom just outside.
struct Rect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

struct LockedRect {
    int pitch = 0;  // bytes from one row (of blocks, for compressed formats) to the next
    void* bits = nullptr;
};

// Options of loading a texture file (the arguments of D3DXCreateTextureFromFileEx after the
// device and the file name).
struct TextureLoadOptions {
    uint32_t width = DEFAULT_VALUE;  // DEFAULT_VALUE: the file's, rounded up to a power of two
    uint32_t height = DEFAULT_VALUE;
    uint32_t mipLevels = DEFAULT_VALUE;  // DEFAULT_VALUE or 0: the whole chain
    uint32_t usage = 0;
    Format format = FMT_UNKNOWN;  // FMT_UNKNOWN: the file's own
    Pool pool = POOL_MANAGED;
    uint32_t filter = DEFAULT_VALUE;
    uint32_t mipFilter = DEFAULT_VALUE;
    uint32_t colorKey = 0;  // ARGB; 0 for none; matching texels become transparent black
};

enum ImageFileFormat : uint32_t { IFF_BMP = 0, IFF_JPG = 1, IFF_TGA = 2, IFF_PNG = 3, IFF_DDS = 4 };

}  // namespace Gfx
