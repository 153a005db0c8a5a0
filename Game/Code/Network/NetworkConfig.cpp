#include "Network/NetworkConfig.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <string>

#include "Platform/Net/Net.h"

namespace {

constexpr size_t ADDRESS_CAPACITY = 259;
constexpr size_t COMMENT_CAPACITY = 254;

// The reading of one file: each value first, the rest of its line skipped as a comment.
class ConfigReader {
public:
    explicit ConfigReader(FILE* file) : file(file) {}

    // A word up to white space, of at most ADDRESS_CAPACITY characters (a longer word's rest
    // belongs to the comment). False when the file ends before it.
    bool ReadAddress(std::string& address) {
        if (!SkipWhiteSpace()) {
            return false;
        }
        std::string word;
        int c = std::fgetc(file);
        while (c != EOF && !std::isspace(c) && word.size() < ADDRESS_CAPACITY) {
            word += static_cast<char>(c);
            c = std::fgetc(file);
        }
        if (c != EOF) {
            std::ungetc(c, file);
        }
        address = word;
        return SkipComment();
    }

    // A decimal integer, held to the range of an int. False when none stands there.
    bool ReadPort(int& port) {
        if (!SkipWhiteSpace()) {
            return false;
        }
        int c = std::fgetc(file);
        bool negative = false;
        if (c == '+' || c == '-') {
            negative = c == '-';
            c = std::fgetc(file);
        }
        long long value = 0;
        bool digits = false;
        while (c != EOF && std::isdigit(c)) {
            digits = true;
            if (value <= INT_MAX) {
                value = value * 10 + (c - '0');
            }
            c = std::fgetc(file);
        }
        if (c != EOF) {
            std::ungetc(c, file);
        }
        if (!digits) {
            return false;
        }
        value = negative ? -value : value;
        port = static_cast<int>(value > INT_MAX ? INT_MAX : (value < INT_MIN ? INT_MIN : value));
        return SkipComment();
    }

private:
    // Skips blanks and line ends; false at the end of the file.
    bool SkipWhiteSpace() {
        int c = std::fgetc(file);
        while (c != EOF && std::isspace(c)) {
            c = std::fgetc(file);
        }
        if (c == EOF) {
            return false;
        }
        std::ungetc(c, file);
        return true;
    }

    // The rest of the line, through its line end; false when it is too long.
    bool SkipComment() {
        size_t length = 0;
        int c = std::fgetc(file);
        while (c != EOF && c != '\n') {
            ++length;
            c = std::fgetc(file);
        }
        return length <= COMMENT_CAPACITY;
    }

    FILE* file;
};

}  // namespace

void NetworkConfig::Load() {
    *this = NetworkConfig{};
    FILE* file = std::fopen(FILE_NAME, "r");
    if (file == nullptr) {
        return;
    }
    // The seven value lines in file order: each is an address or a port. The reading stops at
    // the first that cannot be read.
    struct ValueLine {
        std::string NetworkConfig::*address;
        int NetworkConfig::*port;
    };
    static constexpr ValueLine VALUE_LINES[] = {
        {&NetworkConfig::masterAddress, nullptr},
        {nullptr, &NetworkConfig::masterPort},
        {&NetworkConfig::localServerAddress, nullptr},
        {nullptr, &NetworkConfig::localServerPort},
        {nullptr, &NetworkConfig::clientPort},
        {&NetworkConfig::lanGroupAddress, nullptr},
        {nullptr, &NetworkConfig::lanPort},
    };
    ConfigReader reader(file);
    for (const ValueLine& line : VALUE_LINES) {
        if (line.address != nullptr) {
            std::string address;
            if (!reader.ReadAddress(address)) {
                break;
            }
            this->*line.address = address;
        } else {
            int port = 0;
            if (!reader.ReadPort(port)) {
                break;
            }
            this->*line.port = port;
        }
    }
    std::fclose(file);
    ownAddress = Platform::ResolveOwnAddress();
}
