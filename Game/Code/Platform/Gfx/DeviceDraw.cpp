/*
 * Connects vertex data and device states to the GL program about to draw. SetUpVertices walks a
 * vertex layout, checks that the bound streams hold the vertices asked for, and records where each
 * program input reads in the context's own vertex array. ApplyFixedFunction hands the states
 * shared by both contexts to the calling context's built-in program.
 */
#include "Platform/Gfx/DeviceCore.h"

namespace Gfx {

namespace {

// Locations 0 to 15 are those of VERTEX_INPUT_DECLARATIONS, where 5 is inColor0 and 6 is inColor1;
// the numbers must change together.
constexpr int ATTRIBUTE_LOCATIONS = 16;
constexpr int DIFFUSE_LOCATION = 5;
constexpr int SPECULAR_LOCATION = 6;

// What a program reads at an input the vertices do not have: white for the diffuse colour,
// black for the specular one, (0, 0, 0, 1) for everything else.
void SetMissingAttribute(int location) {
    if (location == DIFFUSE_LOCATION) {
        glVertexAttrib4f(static_cast<GLuint>(location), 1.0f, 1.0f, 1.0f, 1.0f);
    } else if (location == SPECULAR_LOCATION) {
        glVertexAttrib4f(static_cast<GLuint>(location), 0.0f, 0.0f, 0.0f, 0.0f);
    } else {
        glVertexAttrib4f(static_cast<GLuint>(location), 0.0f, 0.0f, 0.0f, 1.0f);
    }
}

}  // namespace

bool DeviceCore::SetUpVertices(ContextState& context, const VertexLayout& layout, uint32_t memoryStride,
                               uint32_t firstVertex, uint32_t vertexCount) {
    const bool fromMemory = memoryStride != 0;
    glBindVertexArray(context.vertexArray);
    bool used[ATTRIBUTE_LOCATIONS] = {};
    for (const VertexAttribute& attribute : layout.attributes) {
        // A negative location has no input to feed, and of two attributes with the same location
        // the first wins.
        if (attribute.location < 0 || used[attribute.location]) {
            continue;
        }
        const VertexElement& element = attribute.element;
        const uint64_t elementEnd = element.offset + DeclTypeSize(element.type);
        GLuint buffer = context.streamBuffer;
        uint64_t base = 0;
        uint32_t stride = memoryStride;
        if (!fromMemory) {
            const DeviceState::Stream& stream = state.streams[element.stream];
            if (stream.buffer == nullptr || stream.buffer->glBuffer == 0) {
                return false;
            }
            // Every vertex drawn must lie inside the buffer.
            const uint64_t last =
                stream.offset + static_cast<uint64_t>(firstVertex + vertexCount - 1) * stream.stride + elementEnd;
            // With offset 0, stride 24, an element ending at byte 16 and vertices 10 to 14, last
            // is 14 * 24 + 16 = 352, so a buffer of 352 bytes is enough: the last vertex needs no
            // full stride.
            if (last > stream.buffer->GetLength()) {
                return false;
            }
            buffer = stream.buffer->glBuffer;
            base = stream.offset;
            stride = stream.stride;
        } else if (element.stream != 0) {
            // Vertices copied from memory form one stream, number 0.
            return false;
        }
        // glVertexAttribPointer records the buffer bound at this moment, so the bind must come
        // first.
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
        const GLuint location = static_cast<GLuint>(attribute.location);
        glEnableVertexAttribArray(location);
        glVertexAttribPointer(location, attribute.bgra ? GL_BGRA : attribute.components, attribute.glType,
                              attribute.normalized ? GL_TRUE : GL_FALSE, static_cast<GLsizei>(stride),
                              reinterpret_cast<const void*>(static_cast<uintptr_t>(base + element.offset)));
        used[attribute.location] = true;
    }
    for (int location = 0; location < ATTRIBUTE_LOCATIONS; ++location) {
        if (!used[location]) {
            // The vertex array keeps its enabled inputs between draws, so one left on by an
            // earlier layout would still read that layout's buffer.
            glDisableVertexAttribArray(static_cast<GLuint>(location));
            SetMissingAttribute(location);
        }
    }
    return true;
}

void DeviceCore::ApplyFixedFunction(ContextState& context, bool points) {
    // The layout is dereferenced here, so one must be set before this call.
    context.fixedFunction.Use(state, *state.layout, points, maxPointSize);
}

}  // namespace Gfx
