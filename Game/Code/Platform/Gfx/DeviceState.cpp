/*
 * Turns the game's state numbers into GL calls before a draw. ApplyStates attaches the back
 * buffer, then sends the whole state, but only if stateGeneration has moved since this context
 * last sent it. The helpers above it translate single values and fall back to a default for any
 * they do not list. BindTextures does not look at the generation: it binds every unit on each call
 * and uploads textures that are not yet on the GL side.
 */
#include "Platform/Gfx/DeviceCore.h"

namespace Gfx {

namespace {

GLenum GlCompare(uint32_t compare) {
    switch (compare) {
        case CMP_NEVER:
            return GL_NEVER;
        case CMP_LESS:
            return GL_LESS;
        case CMP_EQUAL:
            return GL_EQUAL;
        case CMP_LESSEQUAL:
            return GL_LEQUAL;
        case CMP_GREATER:
            return GL_GREATER;
        case CMP_NOTEQUAL:
            return GL_NOTEQUAL;
        case CMP_GREATEREQUAL:
            return GL_GEQUAL;
        // CMP_ALWAYS arrives here too, together with unlisted values, which thus let everything
        // pass.
        default:
            return GL_ALWAYS;
    }
}

GLenum GlBlend(uint32_t blend) {
    switch (blend) {
        case BLEND_ZERO:
            return GL_ZERO;
        case BLEND_SRCCOLOR:
            return GL_SRC_COLOR;
        case BLEND_INVSRCCOLOR:
            return GL_ONE_MINUS_SRC_COLOR;
        case BLEND_SRCALPHA:
            return GL_SRC_ALPHA;
        case BLEND_INVSRCALPHA:
            return GL_ONE_MINUS_SRC_ALPHA;
        case BLEND_DESTALPHA:
            return GL_DST_ALPHA;
        case BLEND_INVDESTALPHA:
            return GL_ONE_MINUS_DST_ALPHA;
        case BLEND_DESTCOLOR:
            return GL_DST_COLOR;
        case BLEND_INVDESTCOLOR:
            return GL_ONE_MINUS_DST_COLOR;
        case BLEND_SRCALPHASAT:
            return GL_SRC_ALPHA_SATURATE;
        // Covers BLEND_ONE as well as factors with no case of their own.
        default:
            return GL_ONE;
    }
}

GLenum GlBlendOp(uint32_t op) {
    switch (op) {
        case BLENDOP_SUBTRACT:
            return GL_FUNC_SUBTRACT;
        case BLENDOP_REVSUBTRACT:
            return GL_FUNC_REVERSE_SUBTRACT;
        case BLENDOP_MIN:
            return GL_MIN;
        case BLENDOP_MAX:
            return GL_MAX;
        default:
            return GL_FUNC_ADD;
    }
}

GLint GlAddress(uint32_t address) {
    switch (address) {
        case TADDRESS_MIRROR:
            return GL_MIRRORED_REPEAT;
        case TADDRESS_CLAMP:
            return GL_CLAMP_TO_EDGE;
        case TADDRESS_BORDER:
            return GL_CLAMP_TO_BORDER;
        default:
            return GL_REPEAT;
    }
}

// GL packs both filters into one value: linear within a level and TEXF_POINT between levels gives
// GL_LINEAR_MIPMAP_NEAREST. TEXF_NONE reads the base level only. Filters ranked above TEXF_LINEAR
// count as linear.
GLint GlMinFilter(uint32_t minFilter, uint32_t mipFilter) {
    const bool linear = minFilter >= TEXF_LINEAR;
    if (mipFilter == TEXF_NONE) {
        return linear ? GL_LINEAR : GL_NEAREST;
    }
    if (mipFilter == TEXF_POINT) {
        return linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    }
    return linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
}

void Enable(GLenum capability, bool on) {
    if (on) {
        glEnable(capability);
    } else {
        glDisable(capability);
    }
}

}  // namespace

void DeviceCore::ApplyStates(ContextState& context, GLenum) {
    // Comes before the early return, because a new back buffer does not advance stateGeneration
    // and another frame buffer may be bound.
    AttachBackBuffer(context);
    // Each context keeps its own mark: a change made by one thread is sent once by main and once
    // by worker, each at its next draw.
    if (context.appliedGeneration == stateGeneration) {
        return;
    }
    const auto& rs = state.renderStates;
    // GL writes no depth while the test is off, whatever the depth mask says.
    Enable(GL_DEPTH_TEST, rs[RS_ZENABLE] != 0);
    glDepthFunc(GlCompare(rs[RS_ZFUNC]));
    glDepthMask(rs[RS_ZWRITEENABLE] != 0 ? GL_TRUE : GL_FALSE);
    Enable(GL_BLEND, rs[RS_ALPHABLENDENABLE] != 0);
    glBlendFunc(GlBlend(rs[RS_SRCBLEND]), GlBlend(rs[RS_DESTBLEND]));
    glBlendEquation(GlBlendOp(rs[RS_BLENDOP]));
    // Rows run from the top, which mirrors the frame: a face clockwise on the screen is
    // counter-clockwise to GL. The game's default culls counter-clockwise faces, GL's back.
    if (rs[RS_CULLMODE] == CULL_NONE) {
        glDisable(GL_CULL_FACE);
    } else {
        glEnable(GL_CULL_FACE);
        glFrontFace(GL_CCW);
        // With CULL_CCW, a face counter-clockwise on the screen is clockwise to GL, hence a back
        // face, and is dropped.
        glCullFace(rs[RS_CULLMODE] == CULL_CW ? GL_FRONT : GL_BACK);
    }
    const uint32_t fill = rs[RS_FILLMODE];
    glPolygonMode(GL_FRONT_AND_BACK, fill == FILL_WIREFRAME ? GL_LINE : fill == FILL_POINT ? GL_POINT : GL_FILL);
    const uint32_t mask = rs[RS_COLORWRITEENABLE];
    // Bits 0 to 3 are red, green, blue and alpha: a mask of 7 writes the colours and keeps the
    // stored alpha.
    glColorMask((mask & 1) != 0, (mask & 2) != 0, (mask & 4) != 0, (mask & 8) != 0);
    glDisable(GL_SCISSOR_TEST);
    const Viewport& viewport = state.viewport;
    // The viewport's y counts from the top and needs no flip, since GL's lowest row holds the top
    // of the frame.
    glViewport(static_cast<GLint>(viewport.x), static_cast<GLint>(viewport.y), static_cast<GLsizei>(viewport.width),
               static_cast<GLsizei>(viewport.height));
    glDepthRange(viewport.minZ, viewport.maxZ);
    for (int unit = 0; unit < MAX_TEXTURE_STAGES; ++unit) {
        const uint32_t* sampler = state.samplerStates[unit];
        const GLuint object = context.samplers[unit];
        // Set on this context's sampler objects, not on the textures, so one texture can be
        // sampled differently on two units.
        glSamplerParameteri(object, GL_TEXTURE_WRAP_S, GlAddress(sampler[SAMP_ADDRESSU]));
        glSamplerParameteri(object, GL_TEXTURE_WRAP_T, GlAddress(sampler[SAMP_ADDRESSV]));
        glSamplerParameteri(object, GL_TEXTURE_MAG_FILTER,
                            sampler[SAMP_MAGFILTER] >= TEXF_LINEAR ? GL_LINEAR : GL_NEAREST);
        glSamplerParameteri(object, GL_TEXTURE_MIN_FILTER,
                            GlMinFilter(sampler[SAMP_MINFILTER], sampler[SAMP_MIPFILTER]));
    }
    // Recorded only after everything was sent, so a match means that GL holds this state.
    context.appliedGeneration = stateGeneration;
}

void DeviceCore::BindTextures(ContextState&) {
    for (int unit = 0; unit < MAX_TEXTURE_STAGES; ++unit) {
        glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
        Texture* texture = state.textures[unit];
        if (texture == nullptr) {
            // Unbinds, so that a texture from an earlier draw is not sampled here.
            glBindTexture(GL_TEXTURE_2D, 0);
            continue;
        }
        if (!texture->uploaded) {
            UploadTexture(*texture);
        }
        // Binding after the upload leaves this texture on the unit, whatever the upload bound
        // meanwhile.
        glBindTexture(GL_TEXTURE_2D, texture->glTexture);
    }
    // Code that binds a texture without choosing a unit, such as MakeBackBuffer, then works on
    // unit 0.
    glActiveTexture(GL_TEXTURE0);
}

}  // namespace Gfx
