/*
 * Turns a parsed effect into GL programs and applies them, pass by pass, to the device state
 * shared through core. Creation reads and parses the text, compiles every program once, then links
 * a program for each pass and looks up its uniform locations. The setters change only values kept
 * in the effect; Upload sends them when a pass begins or on CommitChanges. Calls run SetTechnique,
 * Begin, then BeginPass and EndPass for a pass at a time, then End, which puts the saved device
 * states back unless Begin was told not to save.
 */
#include "Platform/Gfx/Effect.h"

#include <cstring>

#include "Platform/Gfx/Device.h"
#include "Platform/Gfx/DeviceCore.h"
#include "Platform/Gfx/EffectFile.h"
#include "Platform/Gfx/Image.h"

namespace Gfx {

// Holds a copy of the parsed declaration, whose values start as the file's defaults and are
// overwritten by the setters. The texture is a borrowed pointer, cleared by OnResourceGone.
struct Effect::Parameter {
    EffectParameterSource source;
    Texture* texture = nullptr;
    // Starts true so that a value never sent counts as pending.
    bool changed = true;
};

struct EffectPass {
    GLuint program = 0;
    std::string log;
    std::vector<EffectStateSource> states;
    // Entry i belongs to parameters[i]; -1 marks a parameter the linked program does not use. Left
    // empty when the link failed.
    std::vector<GLint> locations;  // by parameter
};

struct EffectTechnique {
    // Lets the effect refuse a handle that came from another effect.
    const Effect* owner = nullptr;
    std::string name;
    std::vector<EffectPass> passes;
    bool valid = false;
    std::string log;
};

// The device state as Begin found it. The array sizes have to match those in core->state, since
// Begin and End copy them whole with memcpy.
struct Effect::SavedStates {
    std::array<uint32_t, RENDER_STATE_COUNT> renderStates{};
    uint32_t samplerStates[MAX_TEXTURE_STAGES][SAMPLER_STATE_COUNT] = {};
    Texture* textures[MAX_TEXTURE_STAGES] = {};
};

namespace {

// 4 << 20 is 4194304 bytes; the limit holds for the effect file and for each included file
// separately.
constexpr uint64_t LARGEST_EFFECT_FILE = 4ull << 20;

std::string ProgramText(const EffectSource& source, const EffectProgramSource& program) {
    std::string text = "#version 330 core\n";
    if (program.vertex) {
        text += VERTEX_INPUT_DECLARATIONS;
        text += CLIP_SPACE_CONVERSION;
    }
    for (const EffectParameterSource& parameter : source.parameters) {
        // Every parameter is declared in every program, used or not; the ones a linked program
        // does not use get location -1 later.
        text += std::string("uniform ") + GlslTypeOf(parameter.type) + " " + parameter.name + ";\n";
    }
    // Each included file counts as a source string of its own in the compiler's messages.
    for (size_t i = 0; i < source.includes.size(); ++i) {
        // The second number names the source string, so include 0 reports as string 1 and the
        // effect file stays string 0. The closing directive returns to string 0 for what follows.
        text += "#line 1 " + std::to_string(i + 1) + "\n" + source.includes[i].code + "\n#line 1 0\n";
    }
    if (!source.common.empty()) {
        text += "#line " + std::to_string(source.commonLine) + "\n" + source.common;
    }
    if (program.vertex) {
        // The program writes the engine's clip space; its main runs inside the one that
        // converts it to GL's.
        text += "#define main EffectVertexMain\n";
    }
    // Added after the define, so only this body has its main renamed; the included and common code
    // above keeps its own text.
    text += "#line " + std::to_string(program.firstLine) + "\n" + program.code;
    if (program.vertex) {
        text +=
            "\n#undef main\nvoid main() {\n    EffectVertexMain();\n    gl_Position = "
            "EngineToGlClip(gl_Position);\n}\n";
    }
    return text;
}

}  // namespace

Effect::Effect(std::shared_ptr<DeviceCore> owner) : Resource(std::move(owner)) {}

Effect::~Effect() {
    // Done here and not left to the base destructor: by then the override of ReleaseGpu and the
    // members it walks would be gone.
    Detach();
}

Result Effect::CreateFromFile(Device& device, const std::string& path, std::unique_ptr<Effect>& effect,
                              std::string& errors) {
    effect.reset();
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(path, bytes, LARGEST_EFFECT_FILE)) {
        errors = path + ": the file cannot be read\n";
        return ERR_NOTFOUND;
    }
    EffectSource source;
    if (!ParseEffect(std::string(bytes.begin(), bytes.end()), path, source, errors)) {
        return ERR_FAIL;
    }
    // For "Shaders/a.txt" the slash is at 7 and the folder becomes "Shaders/"; a path without a
    // slash gives an empty folder, so includes open relative to the working directory.
    const size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    for (EffectIncludeSource& include : source.includes) {
        std::vector<uint8_t> included;
        if (!ReadWholeFile(folder + include.file, included, LARGEST_EFFECT_FILE)) {
            errors += path + "(" + std::to_string(include.line) + "): the included file \"" + include.file +
                      "\" cannot be read\n";
            // Goes on to the next include so that one run reports every file that cannot be read.
            continue;
        }
        include.code.assign(included.begin(), included.end());
    }
    if (!errors.empty()) {
        return ERR_FAIL;
    }
    return CreateFromSource(device, source, path, effect, errors);
}

Result Effect::CreateFromText(Device& device, const std::string& text, const std::string& name,
                              std::unique_ptr<Effect>& effect, std::string& errors) {
    effect.reset();
    errors.clear();
    EffectSource source;
    if (!ParseEffect(text, name, source, errors)) {
        return ERR_FAIL;
    }
    // Text in memory has no folder to look in, so an include is refused before anything is
    // compiled.
    if (!source.includes.empty()) {
        errors = name + "(" + std::to_string(source.includes[0].line) + "): only an effect file can include files\n";
        return ERR_FAIL;
    }
    return CreateFromSource(device, source, name, effect, errors);
}

// Shared end of both ways of creating an effect. A program that does not compile fails the whole
// creation, while a pass that does not link only makes its technique invalid: the result is still
// OK, and the caller picks a usable technique with FindNextValidTechnique. The effect is handed
// over only at the end, so it stays null on failure.
Result Effect::CreateFromSource(Device& device, const EffectSource& source, const std::string& name,
                                std::unique_ptr<Effect>& effect, std::string& errors) {
    effect.reset();
    errors.clear();
    // Has to live until the function returns, since everything below makes GL calls.
    DeviceCall call(*device.core);
    if (!call) {
        errors = name + ": no device to compile on\n";
        return ERR_INVALIDCALL;
    }
    // Runs parallel to source.programs, with 0 for a program that did not compile. The loop does
    // not stop at a failure, so errors gathers the text of all failing programs.
    std::vector<GLuint> compiled(source.programs.size(), 0);
    for (size_t i = 0; i < source.programs.size(); ++i) {
        const EffectProgramSource& program = source.programs[i];
        std::string log;
        compiled[i] =
            CompileShader(program.vertex ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER, ProgramText(source, program), log);
        if (compiled[i] == 0) {
            errors +=
                name + ": " + (program.vertex ? "vertex" : "fragment") + " program \"" + program.name + "\":\n" + log;
        }
    }
    const auto deleteShaders = [&compiled] {
        for (GLuint shader : compiled) {
            if (shader != 0) {
                glDeleteShader(shader);
            }
        }
    };
    if (!errors.empty()) {
        deleteShaders();
        return ERR_FAIL;
    }
    // A program is matched by name and kind together, the same test the parser makes when it
    // checks a pass. The shader may be shared by several passes.
    const auto shaderOf = [&](const std::string& programName, bool vertex) -> GLuint {
        for (size_t i = 0; i < source.programs.size(); ++i) {
            if (source.programs[i].name == programName && source.programs[i].vertex == vertex) {
                return compiled[i];
            }
        }
        return 0;
    };
    std::unique_ptr<Effect> made(new Effect(device.core));
    for (const EffectParameterSource& parameterSource : source.parameters) {
        auto parameter = std::make_unique<Parameter>();
        parameter->source = parameterSource;
        // Kept in file order, because pass.locations is filled and read by the same index.
        made->parameters.push_back(std::move(parameter));
    }
    for (const EffectTechniqueSource& techniqueSource : source.techniques) {
        auto technique = std::make_unique<EffectTechnique>();
        // Moving the unique_ptr into effect later does not move the object, so this address stays
        // right.
        technique->owner = made.get();
        technique->name = techniqueSource.name;
        technique->valid = true;
        for (const EffectPassSource& passSource : techniqueSource.passes) {
            EffectPass pass;
            pass.states = passSource.states;
            pass.program = LinkProgram(shaderOf(passSource.vertexProgram, true),
                                       shaderOf(passSource.fragmentProgram, false), pass.log);
            if (pass.program == 0) {
                technique->valid = false;
                technique->log += name + ": pass \"" + passSource.name + "\" of technique \"" + techniqueSource.name +
                                  "\" does not link:\n" + pass.log;
            } else {
                // glUniform1i writes to the program in use, so it has to be bound first. A
                // sampler's unit never changes after this; Upload then only has to put the texture
                // in that stage.
                glUseProgram(pass.program);
                for (const auto& parameter : made->parameters) {
                    const GLint location = glGetUniformLocation(pass.program, parameter->source.name.c_str());
                    pass.locations.push_back(location);
                    if (parameter->source.type == EffectParameterType::TEXTURE && location >= 0) {
                        glUniform1i(location, parameter->source.unit);
                    }
                }
            }
            technique->passes.push_back(std::move(pass));
        }
        made->techniques.push_back(std::move(technique));
    }
    glUseProgram(0);
    // Waits until all passes are linked, as one shader can serve several of them. Linked programs
    // go on working after their shaders are deleted.
    deleteShaders();
    if (device.core->hasWorker) {
        // Pushes the queued GL commands out now when the core has a worker, so the new programs do
        // not sit unsent in this context.
        glFlush();
    }
    effect = std::move(made);
    return OK;
}

// Zeroing each program after its deletion makes a second call harmless.
void Effect::ReleaseGpu() {
    for (const auto& technique : techniques) {
        for (EffectPass& pass : technique->passes) {
            if (pass.program != 0) {
                glDeleteProgram(pass.program);
                pass.program = 0;
            }
        }
    }
    // The shared program is cleared only when this effect has a pass open; otherwise it may belong
    // to another effect.
    if (core->effectProgram != 0 && activePass >= 0) {
        core->effectProgram = 0;
    }
}

// Compares addresses and never reads through the pointer, so it works for a resource already on
// its way out. The saved textures are cleared too, or End would put a dead pointer back into the
// device state.
void Effect::OnResourceGone(const Resource* resource) {
    for (const auto& parameter : parameters) {
        if (static_cast<const Resource*>(parameter->texture) == resource) {
            parameter->texture = nullptr;
        }
    }
    if (saved) {
        for (Texture*& texture : saved->textures) {
            if (static_cast<const Resource*>(texture) == resource) {
                texture = nullptr;
            }
        }
    }
}

// Case matters, and the first match in file order wins. The handle points into the effect and is
// good only as long as the effect lives.
TechniqueHandle Effect::GetTechniqueByName(const std::string& name) const {
    for (const auto& technique : techniques) {
        if (technique->name == name) {
            return technique.get();
        }
    }
    return nullptr;
}

uint32_t Effect::GetTechniqueCount() const {
    return static_cast<uint32_t>(techniques.size());
}

// Reports the link result recorded at creation; no GL call is made.
Result Effect::ValidateTechnique(TechniqueHandle technique) const {
    if (technique == nullptr || technique->owner != this) {
        return ERR_INVALIDCALL;
    }
    return technique->valid ? OK : ERR_FAIL;
}

Result Effect::FindNextValidTechnique(TechniqueHandle after, TechniqueHandle& next) const {
    next = nullptr;
    size_t start = 0;
    if (after != nullptr) {
        if (after->owner != this) {
            return ERR_INVALIDCALL;
        }
        // Finds the position of the given handle and starts one past it: for the technique at 0
        // the search begins at 1. After the last one the loop below has nothing to visit and the
        // answer is ERR_NOTFOUND.
        while (start < techniques.size() && techniques[start].get() != after) {
            ++start;
        }
        ++start;
    }
    for (size_t i = start; i < techniques.size(); ++i) {
        if (techniques[i]->valid) {
            next = techniques[i].get();
            return OK;
        }
    }
    return ERR_NOTFOUND;
}

Result Effect::SetTechnique(TechniqueHandle technique) {
    // Refused between Begin and End, because the open pass index and the pass count given out by
    // Begin belong to the current technique.
    if (technique == nullptr || technique->owner != this || !technique->valid || begun) {
        return ERR_INVALIDCALL;
    }
    current = technique;
    return OK;
}

std::string Effect::GetValidationLog(TechniqueHandle technique) const {
    return technique != nullptr && technique->owner == this ? technique->log : std::string();
}

Result Effect::Begin(uint32_t& passes, uint32_t flags) {
    std::lock_guard<std::recursive_mutex> lock(core->mutex);
    if (current == nullptr || begun || !core->alive) {
        return ERR_INVALIDCALL;
    }
    // Saving is the default: flags 0 saves, and bit FX_DONOTSAVESTATE turns it off. The choice is
    // kept for End.
    savedState = (flags & FX_DONOTSAVESTATE) == 0;
    if (savedState) {
        saved = std::make_unique<SavedStates>();
        saved->renderStates = core->state.renderStates;
        std::memcpy(saved->samplerStates, core->state.samplerStates, sizeof(saved->samplerStates));
        std::memcpy(saved->textures, core->state.textures, sizeof(saved->textures));
    }
    begun = true;
    passes = static_cast<uint32_t>(current->passes.size());
    return OK;
}

// Passes may begin in any order, but one has to end before the next begins. The pass's states go
// into the shared device state first, then its program and the values of all parameters.
Result Effect::BeginPass(uint32_t pass) {
    DeviceCall call(*core);
    if (!call || !begun || activePass >= 0 || pass >= current->passes.size()) {
        return ERR_INVALIDCALL;
    }
    const EffectPass& source = current->passes[pass];
    for (const EffectStateSource& state : source.states) {
        if (state.sampler) {
            // Neither unit nor index is checked here; both were limited by the parser, through its
            // range test and its state tables.
            core->state.samplerStates[state.unit][state.index] = state.value;
        } else {
            core->state.renderStates[state.index] = state.value;
        }
    }
    core->Changed();
    activePass = static_cast<int>(pass);
    core->effectProgram = source.program;
    // Sends everything, changed or not: uniform values live in each GL program, so this one may
    // still hold old values that were meanwhile sent to another pass.
    Upload(false);
    return OK;
}

// Sends the values set since the last upload to the open pass, for changes between two draws.
// Without an open pass there is no program to send to.
Result Effect::CommitChanges() {
    DeviceCall call(*core);
    if (!call || activePass < 0) {
        return ERR_INVALIDCALL;
    }
    Upload(true);
    return OK;
}

Result Effect::EndPass() {
    std::lock_guard<std::recursive_mutex> lock(core->mutex);
    if (activePass < 0) {
        return ERR_INVALIDCALL;
    }
    // Ends the pass without undoing its states; they stay in force until End or until another pass
    // overwrites them.
    activePass = -1;
    core->effectProgram = 0;
    return OK;
}

Result Effect::End() {
    std::lock_guard<std::recursive_mutex> lock(core->mutex);
    if (!begun) {
        return ERR_INVALIDCALL;
    }
    if (activePass >= 0) {
        // EndPass takes the same lock again, which works because the mutex is recursive.
        EndPass();
    }
    // Restores textures as well as states, since Upload replaces the stages of the texture
    // parameters. Anything else the caller changed in these arrays after Begin is undone too.
    if (savedState && saved) {
        core->state.renderStates = saved->renderStates;
        std::memcpy(core->state.samplerStates, saved->samplerStates, sizeof(saved->samplerStates));
        std::memcpy(core->state.textures, saved->textures, sizeof(saved->textures));
        core->Changed();
    }
    saved.reset();
    begun = false;
    return OK;
}

// Needs an open pass, as activePass indexes the pass list, and a caller that holds a DeviceCall
// for the GL calls.
void Effect::Upload(bool onlyChanged) {
    const EffectPass& pass = current->passes[static_cast<size_t>(activePass)];
    glUseProgram(pass.program);
    for (size_t i = 0; i < parameters.size(); ++i) {
        Parameter& parameter = *parameters[i];
        if (onlyChanged && !parameter.changed) {
            continue;
        }
        const EffectParameterSource& source = parameter.source;
        if (source.type == EffectParameterType::TEXTURE) {
            // The stage is set even when the program does not use the sampler, and a null texture
            // empties it.
            core->state.textures[source.unit] = parameter.texture;
            continue;
        }
        const GLint location = i < pass.locations.size() ? pass.locations[i] : -1;
        if (location < 0) {
            continue;
        }
        const float* v = source.values;
        switch (source.type) {
            case EffectParameterType::FLOAT:
                glUniform1f(location, v[0]);
                break;
            case EffectParameterType::FLOAT2:
                glUniform2fv(location, 1, v);
                break;
            case EffectParameterType::FLOAT3:
                glUniform3fv(location, 1, v);
                break;
            case EffectParameterType::FLOAT4:
                glUniform4fv(location, 1, v);
                break;
            case EffectParameterType::FLOAT4X4:
                // Row-major, as the engine keeps them: programs multiply row vectors, v * M.
                glUniformMatrix4fv(location, 1, GL_TRUE, v);
                break;
            case EffectParameterType::INT:
            case EffectParameterType::BOOL:
                // Values are kept as floats and cut to whole numbers here, so 0.5 set on a BOOL
                // arrives as 0, which is false.
                glUniform1i(location, static_cast<GLint>(v[0]));
                break;
            default:
                break;
        }
    }
    // Clearing all flags loses nothing for the other passes, because BeginPass ignores the flags.
    for (const auto& parameter : parameters) {
        parameter->changed = false;
    }
}

Effect::Parameter* Effect::Find(const std::string& name) {
    for (const auto& parameter : parameters) {
        if (parameter->source.name == name) {
            return parameter.get();
        }
    }
    return nullptr;
}

bool Effect::HasParameter(const std::string& name) const {
    // Find changes nothing itself; the cast is needed only because it returns a pointer that can
    // be written through.
    return const_cast<Effect*>(this)->Find(name) != nullptr;
}

Result Effect::SetMatrix(const std::string& name, const Matrix& matrix) {
    Parameter* parameter = Find(name);
    if (parameter == nullptr) {
        return ERR_NOTFOUND;
    }
    if (parameter->source.type != EffectParameterType::FLOAT4X4) {
        return ERR_INVALIDCALL;
    }
    std::memcpy(parameter->source.values, &matrix.m[0][0], sizeof(float) * 16);
    parameter->changed = true;
    return OK;
}

Result Effect::SetVector(const std::string& name, const Vector4& vector) {
    Parameter* parameter = Find(name);
    if (parameter == nullptr) {
        return ERR_NOTFOUND;
    }
    // FLOAT2 gives 2, so x and y are copied and z and w ignored. A texture (0) and a matrix (16)
    // fall outside 1 to 4; INT and BOOL count 1 and have to be named.
    const int count = FloatCountOf(parameter->source.type);
    if (count < 1 || count > 4 || parameter->source.type == EffectParameterType::INT ||
        parameter->source.type == EffectParameterType::BOOL) {
        return ERR_INVALIDCALL;
    }
    const float values[4] = {vector.x, vector.y, vector.z, vector.w};
    std::memcpy(parameter->source.values, values, sizeof(float) * static_cast<size_t>(count));
    parameter->changed = true;
    return OK;
}

Result Effect::SetFloat(const std::string& name, float value) {
    Parameter* parameter = Find(name);
    if (parameter == nullptr) {
        return ERR_NOTFOUND;
    }
    // Every type but a texture is taken; on a vector or matrix the other components keep their
    // values.
    if (parameter->source.type == EffectParameterType::TEXTURE) {
        return ERR_INVALIDCALL;
    }
    parameter->source.values[0] = value;
    parameter->changed = true;
    return OK;
}

Result Effect::SetInt(const std::string& name, int value) {
    // Goes through a float, which holds whole numbers exactly up to 16777216 in size.
    return SetFloat(name, static_cast<float>(value));
}

Result Effect::SetBool(const std::string& name, bool value) {
    return SetInt(name, value ? 1 : 0);
}

Result Effect::SetValue(const std::string& name, const void* data, size_t bytes) {
    Parameter* parameter = Find(name);
    if (parameter == nullptr) {
        return ERR_NOTFOUND;
    }
    // Room is counted in floats: a FLOAT3 takes up to 12 bytes, and fewer leave the rest as it
    // was. The bytes are copied unconverted, so the data has to be floats, for INT and BOOL as
    // well. A texture has room 0 and so refuses any size.
    const size_t room = sizeof(float) * static_cast<size_t>(FloatCountOf(parameter->source.type));
    if (data == nullptr || bytes == 0 || bytes > room) {
        return ERR_INVALIDCALL;
    }
    std::memcpy(parameter->source.values, data, bytes);
    parameter->changed = true;
    return OK;
}

Result Effect::SetTexture(const std::string& name, Texture* texture) {
    Parameter* parameter = Find(name);
    if (parameter == nullptr) {
        return ERR_NOTFOUND;
    }
    if (parameter->source.type != EffectParameterType::TEXTURE) {
        return ERR_INVALIDCALL;
    }
    // Only the pointer is kept and the caller still owns the texture. Null is accepted and empties
    // the stage at the next upload.
    parameter->texture = texture;
    parameter->changed = true;
    return OK;
}

}  // namespace Gfx
