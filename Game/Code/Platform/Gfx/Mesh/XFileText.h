#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace Gfx {

// The text form of a ".x" file read as the importer reads it: tokens, whole numbers, decimals,
// separators and strings (the rules are in XFileCheck.h). Only the check, which reads the
// objects out of them, uses it. A reading that does not find what it asks for records why and
// on which line (the first such reason stays) and gives false.
class XFileText {
public:
    explicit XFileText(std::string_view bytes) : text(bytes) {}

    // The header: "xof ", a version, "txt ", a float size, then nothing but blanks on its line.
    bool Header();
    // True when nothing but blanks and comments is left.
    bool AtEnd();

    // The next token: a delimiter ('{', '}', ';' or ',') alone, or a run of characters up to a
    // blank or a delimiter; empty at the end of the file or at a character that is not
    // printable.
    std::string_view Next();
    bool Expect(std::string_view token);
    // An object's optional name and its opening brace, and its closing brace.
    bool Open();
    bool Close() { return Expect("}"); }

    bool Separator();
    bool Semicolon();
    void OptionalSeparator();
    // Each number with the one separator after it.
    bool Whole(uint32_t& value, uint32_t maximum, const char* what);
    bool WholeEqual(uint32_t expected, const char* what);
    bool Decimal();
    bool Decimals(uint32_t count);
    // A vector, colour or coordinate pair: its values, and one more separator if there is one.
    bool Vector(uint32_t count);
    // Sixteen values and a semicolon.
    bool Matrix();
    // A quoted string and the semicolon straight after it.
    bool Quoted(std::string_view* value = nullptr);

    static bool IsName(std::string_view token);
    // A token as a reason shows it: its beginning only.
    static std::string Shown(std::string_view token);

    bool Fail(const std::string& why);
    const std::string& Reason() const { return reason; }

private:
    char At(size_t i) const { return i < text.size() ? text[i] : '\0'; }
    std::string Found(size_t at) const;
    void SkipBlank();

    std::string_view text;
    size_t pos = 0;
    int line = 1;
    bool badCharacter = false;
    std::string reason;
};

}  // namespace Gfx
