/*
 * Reads the line-based text of an effect into an EffectSource and gathers every error with its
 * file and line number. Run takes the text line by line: outside a block a line is split into
 * words and handled as a statement, inside one it is copied unread as shader code until "end".
 * Passes attach to the latest technique, and states to the latest pass. Names that may refer
 * forward are checked after the last line. The tables at the top turn state, value and type words
 * into the numbers the device and the GLSL text need.
 */
#include "Platform/Gfx/EffectFile.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <sstream>

#include "Platform/Gfx/Types.h"

namespace Gfx {

namespace {

// Says which words and number format a state accepts. It is needed because words repeat: "None" is
// both a cull mode and a filter, "Point" both a fill mode and a filter.
enum class ValueKind { BOOL, BLEND, COMPARE, CULL, FILL, BLENDOP, FLOAT, INTEGER, ADDRESS, FILTER };

struct StateName {
    const char* name;
    // Later used directly as an index into the device's state array, without another check.
    int index;
    ValueKind kind;
};

const StateName RENDER_STATES[] = {
    {"ZEnable", RS_ZENABLE, ValueKind::BOOL},
    {"FillMode", RS_FILLMODE, ValueKind::FILL},
    {"ZWriteEnable", RS_ZWRITEENABLE, ValueKind::BOOL},
    {"AlphaTestEnable", RS_ALPHATESTENABLE, ValueKind::BOOL},
    {"SrcBlend", RS_SRCBLEND, ValueKind::BLEND},
    {"DestBlend", RS_DESTBLEND, ValueKind::BLEND},
    {"CullMode", RS_CULLMODE, ValueKind::CULL},
    {"ZFunc", RS_ZFUNC, ValueKind::COMPARE},
    {"AlphaRef", RS_ALPHAREF, ValueKind::INTEGER},
    {"AlphaFunc", RS_ALPHAFUNC, ValueKind::COMPARE},
    {"AlphaBlendEnable", RS_ALPHABLENDENABLE, ValueKind::BOOL},
    {"BlendOp", RS_BLENDOP, ValueKind::BLENDOP},
    {"TextureFactor", RS_TEXTUREFACTOR, ValueKind::INTEGER},
    {"Lighting", RS_LIGHTING, ValueKind::BOOL},
    {"Ambient", RS_AMBIENT, ValueKind::INTEGER},
    {"ColorVertex", RS_COLORVERTEX, ValueKind::BOOL},
    {"LocalViewer", RS_LOCALVIEWER, ValueKind::BOOL},
    {"SpecularEnable", RS_SPECULARENABLE, ValueKind::BOOL},
    {"PointSize", RS_POINTSIZE, ValueKind::FLOAT},
    {"PointSize_Min", RS_POINTSIZE_MIN, ValueKind::FLOAT},
    {"PointSize_Max", RS_POINTSIZE_MAX, ValueKind::FLOAT},
    {"PointSpriteEnable", RS_POINTSPRITEENABLE, ValueKind::BOOL},
    {"PointScaleEnable", RS_POINTSCALEENABLE, ValueKind::BOOL},
    {"PointScale_A", RS_POINTSCALE_A, ValueKind::FLOAT},
    {"PointScale_B", RS_POINTSCALE_B, ValueKind::FLOAT},
    {"PointScale_C", RS_POINTSCALE_C, ValueKind::FLOAT},
    {"ColorWriteEnable", RS_COLORWRITEENABLE, ValueKind::INTEGER},
};

// Kept apart from the render states, so "state MinFilter Linear" is an unknown state and only a
// "sampler" line can set it.
const StateName SAMPLER_STATES[] = {
    {"AddressU", SAMP_ADDRESSU, ValueKind::ADDRESS},  {"AddressV", SAMP_ADDRESSV, ValueKind::ADDRESS},
    {"MagFilter", SAMP_MAGFILTER, ValueKind::FILTER}, {"MinFilter", SAMP_MINFILTER, ValueKind::FILTER},
    {"MipFilter", SAMP_MIPFILTER, ValueKind::FILTER},
};

struct ValueName {
    ValueKind kind;
    const char* name;
    uint32_t value;
};

// Looked up by kind and name together. A new word needs a row here; without one only its number
// can be written.
const ValueName VALUE_NAMES[] = {
    {ValueKind::BOOL, "true", 1},
    {ValueKind::BOOL, "false", 0},
    {ValueKind::BLEND, "Zero", BLEND_ZERO},
    {ValueKind::BLEND, "One", BLEND_ONE},
    {ValueKind::BLEND, "SrcColor", BLEND_SRCCOLOR},
    {ValueKind::BLEND, "InvSrcColor", BLEND_INVSRCCOLOR},
    {ValueKind::BLEND, "SrcAlpha", BLEND_SRCALPHA},
    {ValueKind::BLEND, "InvSrcAlpha", BLEND_INVSRCALPHA},
    {ValueKind::BLEND, "DestAlpha", BLEND_DESTALPHA},
    {ValueKind::BLEND, "InvDestAlpha", BLEND_INVDESTALPHA},
    {ValueKind::BLEND, "DestColor", BLEND_DESTCOLOR},
    {ValueKind::BLEND, "InvDestColor", BLEND_INVDESTCOLOR},
    {ValueKind::BLEND, "SrcAlphaSat", BLEND_SRCALPHASAT},
    {ValueKind::COMPARE, "Never", CMP_NEVER},
    {ValueKind::COMPARE, "Less", CMP_LESS},
    {ValueKind::COMPARE, "Equal", CMP_EQUAL},
    {ValueKind::COMPARE, "LessEqual", CMP_LESSEQUAL},
    {ValueKind::COMPARE, "Greater", CMP_GREATER},
    {ValueKind::COMPARE, "NotEqual", CMP_NOTEQUAL},
    {ValueKind::COMPARE, "GreaterEqual", CMP_GREATEREQUAL},
    {ValueKind::COMPARE, "Always", CMP_ALWAYS},
    {ValueKind::CULL, "None", CULL_NONE},
    {ValueKind::CULL, "CW", CULL_CW},
    {ValueKind::CULL, "CCW", CULL_CCW},
    {ValueKind::FILL, "Point", FILL_POINT},
    {ValueKind::FILL, "Wireframe", FILL_WIREFRAME},
    {ValueKind::FILL, "Solid", FILL_SOLID},
    {ValueKind::BLENDOP, "Add", BLENDOP_ADD},
    {ValueKind::BLENDOP, "Subtract", BLENDOP_SUBTRACT},
    {ValueKind::BLENDOP, "RevSubtract", BLENDOP_REVSUBTRACT},
    {ValueKind::BLENDOP, "Min", BLENDOP_MIN},
    {ValueKind::BLENDOP, "Max", BLENDOP_MAX},
    {ValueKind::ADDRESS, "Wrap", TADDRESS_WRAP},
    {ValueKind::ADDRESS, "Mirror", TADDRESS_MIRROR},
    {ValueKind::ADDRESS, "Clamp", TADDRESS_CLAMP},
    {ValueKind::ADDRESS, "Border", TADDRESS_BORDER},
    {ValueKind::FILTER, "None", TEXF_NONE},
    {ValueKind::FILTER, "Point", TEXF_POINT},
    {ValueKind::FILTER, "Linear", TEXF_LINEAR},
    {ValueKind::FILTER, "Anisotropic", TEXF_ANISOTROPIC},
};

struct TypeName {
    const char* name;
    EffectParameterType type;
    const char* glsl;
    // How many default values a declaration may give, and how many floats the setters may fill; 0
    // for a texture, which has no number to hold.
    int floats;
};

const TypeName TYPE_NAMES[] = {
    {"float", EffectParameterType::FLOAT, "float", 1},       {"float2", EffectParameterType::FLOAT2, "vec2", 2},
    {"float3", EffectParameterType::FLOAT3, "vec3", 3},      {"float4", EffectParameterType::FLOAT4, "vec4", 4},
    {"float4x4", EffectParameterType::FLOAT4X4, "mat4", 16}, {"int", EffectParameterType::INT, "int", 1},
    {"bool", EffectParameterType::BOOL, "bool", 1},          {"texture", EffectParameterType::TEXTURE, "sampler2D", 0},
};

// Compares without regard to case, so "zenable" finds "ZEnable". The whole word has to match: when
// one runs out first, the test at the end sees the other's remaining letters and fails.
bool SameWord(const std::string& a, const char* b) {
    size_t i = 0;
    for (; i < a.size() && b[i] != '\0'; ++i) {
        // The casts matter because tolower is undefined for negative values, which a plain char
        // can hold.
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return i == a.size() && b[i] == '\0';
}

// Splits at white space and stops at a word that begins with "//". A "//" in the middle of a word
// is not a comment: "a//b" stays one word.
std::vector<std::string> Words(const std::string& line) {
    std::istringstream stream(line);
    std::vector<std::string> words;
    std::string word;
    while (stream >> word) {
        if (word.rfind("//", 0) == 0) {
            break;
        }
        words.push_back(word);
    }
    return words;
}

// Parameter names are pasted into GLSL as uniform names, so they have to keep to letters, digits
// and underscores and not start with a digit.
bool IsIdentifier(const std::string& word) {
    if (word.empty() || !(std::isalpha(static_cast<unsigned char>(word[0])) || word[0] == '_')) {
        return false;
    }
    return std::all_of(word.begin(), word.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}

// An include names a file in the effect's own folder: no separators, no "..".
bool IsPlainFileName(const std::string& word) {
    // Single dots pass the test below, for file extensions, so a double one has to be ruled out
    // here; "a..b" is refused along with it.
    if (word.empty() || word.find("..") != std::string::npos) {
        return false;
    }
    return std::all_of(word.begin(), word.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.';
    });
}

bool ParseFloat(const std::string& word, float& value) {
    char* end = nullptr;
    value = std::strtof(word.c_str(), &end);
    // The number has to take up the whole word: "1.5" passes, "1.5f" fails at the f. On failure
    // value has been written all the same, so callers must drop it.
    return end != word.c_str() && *end == '\0';
}

// Tries the words of the kind first, then a number. The result is the 32-bit value that goes into
// the state array as it is.
bool ParseValue(const std::string& word, ValueKind kind, uint32_t& value) {
    for (const ValueName& name : VALUE_NAMES) {
        if (name.kind == kind && SameWord(word, name.name)) {
            value = name.value;
            return true;
        }
    }
    if (kind == ValueKind::FLOAT) {
        float number = 0.0f;
        if (!ParseFloat(word, number)) {
            return false;
        }
        // State slots are uint32_t, so a float goes in through FloatBits; a plain cast would turn
        // 0.5 into 0.
        value = FloatBits(number);
        return true;
    }
    // Every other kind also takes its number as written (as the device's values are).
    char* end = nullptr;
    // Base 0 follows the prefix: "0x10" is 16, "010" is octal 8, "10" is ten. The limit matters
    // where unsigned long has 64 bits and the cast below would drop the upper half.
    const unsigned long number = std::strtoul(word.c_str(), &end, 0);
    if (end == word.c_str() || *end != '\0' || number > 0xFFFFFFFFul) {
        return false;
    }
    value = static_cast<uint32_t>(number);
    return true;
}

const StateName* FindState(const StateName* table, size_t count, const std::string& word) {
    for (size_t i = 0; i < count; ++i) {
        if (SameWord(word, table[i].name)) {
            return &table[i];
        }
    }
    return nullptr;
}

class Parser {
public:
    // Keeps references to both arguments, so they have to outlive the parser. The source is filled
    // as lines are read, also when errors turn up.
    Parser(const std::string& fileName, EffectSource& source) : fileName(fileName), source(source) {}

    bool Run(const std::string& text) {
        std::istringstream stream(text);
        std::string line;
        // Counts every line, those inside blocks too, so that messages and the GLSL line numbers
        // match the file.
        int number = 0;
        while (std::getline(stream, line)) {
            ++number;
            // getline removes only the line feed; files with CR LF endings would otherwise keep
            // the CR in the shader code.
            if (!line.empty() && line.back() == '\r') {
                line.pop_back();
            }
            if (block != nullptr) {
                // The line has to hold "end" alone, though a comment may follow: "end // done"
                // closes the block, "end;" is copied as code.
                if (Words(line).size() == 1 && Words(line)[0] == "end") {
                    block = nullptr;
                } else {
                    *block += line + "\n";
                }
                continue;
            }
            Statement(Words(line), number);
        }
        if (block != nullptr) {
            // Reported at the line that opened the block, since the missing "end" swallowed
            // everything down to the last line.
            Error(blockLine, "block not closed with \"end\"");
        }
        // Runs even after earlier errors, so one run shows as many problems as it can; a rejected
        // statement may therefore cause a second message here.
        Check();
        return errors.empty();
    }

    std::string errors;

private:
    void Error(int line, const std::string& message) {
        errors += fileName + "(" + std::to_string(line) + "): " + message + "\n";
    }

    // Handles one line outside a block. Keywords are matched with their case, unlike state and
    // value names. An error drops the statement, and reading goes on with the next line.
    void Statement(const std::vector<std::string>& words, int line) {
        // Blank lines and pure comment lines have no words.
        if (words.empty()) {
            return;
        }
        const std::string& keyword = words[0];
        if (keyword == "parameter") {
            Parameter(words, line);
        } else if (keyword == "vertex" || keyword == "fragment") {
            if (words.size() != 2 || !IsIdentifier(words[1])) {
                Error(line, "expected \"" + keyword + " <name>\"");
                return;
            }
            for (const EffectProgramSource& program : source.programs) {
                if (program.name == words[1]) {
                    // Does not return: the program is still added and its block opened, so its
                    // code is not misread as statements. The recorded error fails the parse
                    // anyway. A vertex and a fragment program may not share a name either.
                    Error(line, "program \"" + words[1] + "\" defined twice");
                }
            }
            EffectProgramSource program;
            program.name = words[1];
            program.vertex = keyword == "vertex";
            // The code starts on the line after the keyword; this number ends up in the #line
            // directive.
            program.firstLine = line + 1;
            source.programs.push_back(program);
            // Points into the vector, which stays valid because no program can be added until this
            // block is closed.
            block = &source.programs.back().code;
            blockLine = line;
        } else if (keyword == "include") {
            if (words.size() != 2 || !IsPlainFileName(words[1])) {
                Error(line, "expected \"include <file name>\" naming a file beside the effect");
                return;
            }
            // Only the name and line are recorded; the file's text is filled in by the effect's
            // creation, and never parsed as statements.
            source.includes.push_back({words[1], line, {}});
        } else if (keyword == "common") {
            if (words.size() != 1 || !source.common.empty()) {
                Error(line, "one \"common\" block, with no name");
                return;
            }
            source.commonLine = line + 1;
            block = &source.common;
            blockLine = line;
        } else if (keyword == "technique") {
            if (words.size() != 2 || !IsIdentifier(words[1])) {
                Error(line, "expected \"technique <name>\"");
                return;
            }
            EffectTechniqueSource technique;
            technique.name = words[1];
            technique.line = line;
            // A technique has no closing word: it takes the passes that follow until the next
            // technique begins.
            source.techniques.push_back(technique);
        } else if (keyword == "pass") {
            if (source.techniques.empty()) {
                Error(line, "a pass outside a technique");
                return;
            }
            if (words.size() != 2 || !IsIdentifier(words[1])) {
                Error(line, "expected \"pass <name>\"");
                return;
            }
            EffectPassSource pass;
            pass.name = words[1];
            pass.line = line;
            source.techniques.back().passes.push_back(pass);
        } else if (keyword == "state" || keyword == "sampler" || keyword == "programs") {
            if (source.techniques.empty() || source.techniques.back().passes.empty()) {
                Error(line, "\"" + keyword + "\" outside a pass");
                return;
            }
            PassStatement(source.techniques.back().passes.back(), words, line);
        } else {
            Error(line, "unknown statement \"" + keyword + "\"");
        }
    }

    // Reads "parameter <type> <name> [values]". The parameter is added only at the very end, so
    // any error leaves the list as it was.
    void Parameter(const std::vector<std::string>& words, int line) {
        if (words.size() < 3 || !IsIdentifier(words[2])) {
            Error(line, "expected \"parameter <type> <name> [values]\"");
            return;
        }
        const TypeName* type = nullptr;
        for (const TypeName& candidate : TYPE_NAMES) {
            if (words[1] == candidate.name) {
                type = &candidate;
            }
        }
        if (type == nullptr) {
            Error(line, "unknown parameter type \"" + words[1] + "\"");
            return;
        }
        for (const EffectParameterSource& other : source.parameters) {
            if (other.name == words[2]) {
                Error(line, "parameter \"" + words[2] + "\" declared twice");
                return;
            }
        }
        EffectParameterSource parameter;
        parameter.name = words[2];
        parameter.type = type->type;
        // Cannot wrap below zero, because fewer than three words were refused above. "parameter
        // float4 tint 1 0 0" has six words and gives 3; the fourth value keeps its initial one.
        const size_t given = words.size() - 3;
        if (given > static_cast<size_t>(type->floats)) {
            Error(line, "too many values for \"" + parameter.name + "\"");
            return;
        }
        if (type->type == EffectParameterType::FLOAT4X4 && given == 0) {
            for (int i = 0; i < 4; ++i) {
                // Steps of 5 walk the diagonal of a 4x4 array: 0, 5, 10, 15. A matrix with any
                // value written gets no identity underneath.
                parameter.values[i * 5] = 1.0f;  // the identity
            }
        }
        for (size_t i = 0; i < given; ++i) {
            uint32_t flag = 0;
            // Lets a BOOL be written as "true" or "false". Other types, and a BOOL that is neither
            // a word nor a whole number, go to ParseFloat, and all are stored as floats.
            if (type->type == EffectParameterType::BOOL && ParseValue(words[3 + i], ValueKind::BOOL, flag)) {
                parameter.values[i] = static_cast<float>(flag);
            } else if (!ParseFloat(words[3 + i], parameter.values[i])) {
                Error(line, "\"" + words[3 + i] + "\" is not a number");
                return;
            }
        }
        if (type->type == EffectParameterType::TEXTURE) {
            // The unit is the number of textures declared before this one, so the third texture
            // gets unit 2. Reordering the declarations moves textures to other stages, and
            // "sampler" lines, which name the stage by number, have to follow.
            int units = 0;
            for (const EffectParameterSource& other : source.parameters) {
                units += other.type == EffectParameterType::TEXTURE ? 1 : 0;
            }
            if (units >= MAX_TEXTURE_STAGES) {
                Error(line, "more than " + std::to_string(MAX_TEXTURE_STAGES) + " textures");
                return;
            }
            parameter.unit = units;
        }
        source.parameters.push_back(parameter);
    }

    void PassStatement(EffectPassSource& pass, const std::vector<std::string>& words, int line) {
        const std::string& keyword = words[0];
        if (keyword == "programs") {
            if (words.size() != 3) {
                Error(line, "expected \"programs <vertex program> <fragment program>\"");
                return;
            }
            // The names are not looked up yet, as the programs may be defined further down; Check
            // does that. A second "programs" line replaces the first.
            pass.vertexProgram = words[1];
            pass.fragmentProgram = words[2];
            return;
        }
        const bool sampler = keyword == "sampler";
        // A sampler line has the stage before the state name. "state ZEnable true" has its name at
        // 1 and 3 words in all; "sampler 0 MinFilter Linear" has it at 2 and 4 words.
        const size_t nameAt = sampler ? 2 : 1;
        if (words.size() != nameAt + 2) {
            Error(line,
                  sampler ? "expected \"sampler <stage> <state> <value>\"" : "expected \"state <state> <value>\"");
            return;
        }
        EffectStateSource state;
        state.sampler = sampler;
        if (sampler) {
            char* end = nullptr;
            const long unit = std::strtol(words[1].c_str(), &end, 10);
            // Tested as a long, before the cast to int, so a huge number cannot wrap into range.
            // BeginPass uses the stage as an array index and relies on this limit.
            if (end == words[1].c_str() || *end != '\0' || unit < 0 || unit >= MAX_TEXTURE_STAGES) {
                Error(line, "sampler stage \"" + words[1] + "\" out of range");
                return;
            }
            state.unit = static_cast<int>(unit);
        }
        const StateName* name = sampler ? FindState(SAMPLER_STATES, std::size(SAMPLER_STATES), words[nameAt])
                                        : FindState(RENDER_STATES, std::size(RENDER_STATES), words[nameAt]);
        if (name == nullptr) {
            Error(line, "unknown state \"" + words[nameAt] + "\"");
            return;
        }
        state.index = name->index;
        if (!ParseValue(words[nameAt + 1], name->kind, state.value)) {
            Error(line, "\"" + words[nameAt + 1] + "\" is not a value of " + name->name);
            return;
        }
        // Order is kept, so when a pass sets the same state twice the later line wins as the pass
        // begins.
        pass.states.push_back(state);
    }

    // References between the parts, once everything is read.
    void Check() {
        if (source.techniques.empty()) {
            // There is no line to blame for something absent, so the first one is given.
            Error(1, "no technique");
        }
        for (const EffectTechniqueSource& technique : source.techniques) {
            if (technique.passes.empty()) {
                Error(technique.line, "technique \"" + technique.name + "\" has no pass");
            }
            for (const EffectPassSource& pass : technique.passes) {
                // Catches a misspelled name, a program of the other kind, and a pass without a
                // "programs" line. Linking relies on it, since a name not found there gives shader
                // 0.
                if (!HasProgram(pass.vertexProgram, true)) {
                    Error(pass.line, "pass \"" + pass.name + "\" names no vertex program of this file");
                }
                if (!HasProgram(pass.fragmentProgram, false)) {
                    Error(pass.line, "pass \"" + pass.name + "\" names no fragment program of this file");
                }
            }
        }
    }

    bool HasProgram(const std::string& name, bool vertex) const {
        return std::any_of(source.programs.begin(), source.programs.end(), [&](const EffectProgramSource& program) {
            return program.name == name && program.vertex == vertex;
        });
    }

    const std::string& fileName;
    EffectSource& source;
    // The code string being filled, or null between blocks; it decides whether Run copies a line
    // or reads it as a statement.
    std::string* block = nullptr;
    int blockLine = 0;
};

}  // namespace

bool ParseEffect(const std::string& text, const std::string& fileName, EffectSource& source, std::string& errors) {
    // Clears what the caller passed in, so nothing from an earlier parse is mixed in. On failure
    // source is left partly filled and should not be used.
    source = EffectSource{};
    Parser parser(fileName, source);
    const bool parsed = parser.Run(text);
    // Replaces the old text rather than adding to it; it is empty exactly when the parse
    // succeeded.
    errors = parser.errors;
    return parsed;
}

// Gives the type word for a uniform declaration, "vec3" for FLOAT3. A type missing from the table
// falls back to "float".
const char* GlslTypeOf(EffectParameterType type) {
    for (const TypeName& name : TYPE_NAMES) {
        if (name.type == type) {
            return name.glsl;
        }
    }
    return "float";
}

int FloatCountOf(EffectParameterType type) {
    for (const TypeName& name : TYPE_NAMES) {
        if (name.type == type) {
            return name.floats;
        }
    }
    // With 0 for an unlisted type, SetVector and SetValue refuse it and nothing is copied.
    return 0;
}

}  // namespace Gfx
